// The page's backups panel: a save's backups as the store lists them, and
// the store's own restore of one, asked by the page between two keys.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/web/web_backend.h"
#include "savegame/backup_store.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// What went wrong, in words, with its DOS number where it has one.
std::string wordsOf(const Result& result) {
  std::string words = result.words();
  if (result.dos() != 0) words += " (error " + std::to_string(result.dos()) + ")";
  return words;
}

// "restore\nSAVE\nBACKUP": gives "0 NAME" once restored, else "1 WORDS".
std::string runPageTask(const std::string& task) {
  const std::size_t first = task.find('\n'), second = task.find('\n', first + 1);
  if (task.compare(0, first, "restore") != 0 || second == std::string::npos)
    return "1 not a task of the page";
  RestoreRequest request;
  request.savePath = task.substr(first + 1, second - first - 1);
  request.which = task.substr(second + 1);
  const RestoreOutcome outcome = RestoreBackup(request);
  if (!outcome.error.ok()) return "1 " + wordsOf(outcome.error);
  return "0 " + outcome.restoredName;
}

const bool tasksSet = (platform::setPageTasks(runPageTask), true);

}  // namespace

// The save's backups, newest first, as JSON: [{"name", "path", "time",
// "size", "byRestore"}], or {"error": "..."}. Valid until the next call.
extern "C" __attribute__((used)) const char* qvu_list_backups(const char* save) {
  static std::string json;
  std::vector<BackupEntry> backups;
  if (const Result listed = ListBackups(save, backups); !listed.ok()) {
    json = "{\"error\":" + quoted(wordsOf(listed)) + "}";
    return json.c_str();
  }
  json = "[";
  for (const BackupEntry& entry : backups) {
    if (json.size() > 1) json += ",";
    json += "{\"name\":" + quoted(entry.name) + ",\"path\":" + quoted(entry.path) +
            ",\"time\":" + quoted(BackupTimeText(entry)) +
            ",\"size\":" + std::to_string(entry.size) +
            ",\"byRestore\":" + (entry.madeByRestore ? "true" : "false") + "}";
  }
  json += "]";
  return json.c_str();
}
