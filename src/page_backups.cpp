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

// "restore\nSAVE\nBACKUP": gives "0 NAME" once restored, else "N WORDS".
std::string runPageTask(const std::string& task) {
  const std::size_t first = task.find('\n'), second = task.find('\n', first + 1);
  if (task.compare(0, first, "restore") != 0 || second == std::string::npos)
    return "1 not a task of the page";
  RestoreRequest request;
  request.savePath = task.substr(first + 1, second - first - 1);
  request.which = task.substr(second + 1);
  const RestoreOutcome outcome = RestoreBackup(request);
  if (outcome.error != 0)
    return std::to_string(outcome.error) + " " + BackupErrorText(outcome.error);
  return "0 " + outcome.restoredName;
}

const bool tasksSet = (platform::setPageTasks(runPageTask), true);

}  // namespace

// The save's backups, newest first, as JSON: [{"name", "path", "time",
// "size", "byRestore"}], or {"error": N, "words": "..."}. Valid until the
// next call.
extern "C" __attribute__((used)) const char* qvu_list_backups(const char* save) {
  static std::string json;
  std::vector<BackupEntry> backups;
  if (const int error = ListBackups(save, backups); error != 0) {
    json = "{\"error\":" + std::to_string(error) + ",\"words\":" + quoted(BackupErrorText(error)) +
           "}";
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
