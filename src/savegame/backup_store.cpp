#include "backup_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/dos_errors.h"
#include "saved_game.h"

namespace {

using platform::ByteBuffer;

constexpr unsigned PrivateFolder = 0700;
constexpr unsigned PrivateFile = 0600;
// Names the folder of saves whose backups a store folder holds, for people
// who restore by hand.
constexpr const char* FolderNote = "saves-folder";
constexpr const char* Extension = ".bak";
constexpr const char* ByRestore = ".before-restore";
constexpr std::size_t StampLength = 16;  // 20261223T223318Z

// A name from outside (a save's, a folder's) as one safe file name in the
// store: letters, digits, '-', '_' and '.' stay, every other byte becomes
// %XX, and so does a leading '.', so that no name is "..", hidden or holds a
// '/'. Different names stay different; a long one is cut and its hash added.
std::string SafeName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                       (byte == '.' && !safe.empty());
    if (plain) {
      safe += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      safe += escaped;
    }
  }
  if (safe.size() > 120) safe = safe.substr(0, 100) + "~" + HashText(name);
  return safe;
}

std::string StampText(std::int64_t time) {
  using namespace std::chrono;
  const sys_seconds at{seconds{time}};
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss clock{at - day};
  char out[32];
  std::snprintf(out, sizeof out, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return out;
}

std::optional<std::int64_t> ParseStamp(const std::string& text) {
  if (text.size() != StampLength || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    return std::stoi(text.substr(at, length));
  };
  using namespace std::chrono;
  const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(4, 2))},
                            day{static_cast<unsigned>(number(6, 2))}};
  if (!date.ok() || number(9, 2) > 23 || number(11, 2) > 59 || number(13, 2) > 59) {
    return std::nullopt;
  }
  const auto at =
      sys_days{date} + hours{number(9, 2)} + minutes{number(11, 2)} + seconds{number(13, 2)};
  return at.time_since_epoch().count();
}

struct Stamped {
  BackupEntry entry;
  int counter = 1;
};

// "SAFE.STAMP[.N][.before-restore].bak" for the save whose safe name is
// `safe`; anything else in the folder is not one of its backups.
std::optional<Stamped> ParseBackupName(const std::string& name, const std::string& safe) {
  const std::string extension = Extension, byRestore = ByRestore;
  if (name.size() <= extension.size() || !name.ends_with(extension)) return std::nullopt;
  Stamped found;
  std::string rest = name.substr(0, name.size() - extension.size());
  if (rest.ends_with(byRestore)) {
    found.entry.madeByRestore = true;
    rest.resize(rest.size() - byRestore.size());
  }
  const auto dot = rest.rfind('.');
  if (dot != std::string::npos && dot + 1 < rest.size() && dot + 7 > rest.size() &&
      rest[dot + 1] != '0' &&
      std::all_of(rest.begin() + static_cast<long>(dot) + 1, rest.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    const int counter = std::stoi(rest.substr(dot + 1));
    // A counter only follows a stamp, and is never 1.
    if (counter >= 2 && dot >= StampLength &&
        ParseStamp(rest.substr(dot - StampLength, StampLength))) {
      found.counter = counter;
      rest.resize(dot);
    }
  }
  if (rest.size() != safe.size() + 1 + StampLength || !rest.starts_with(safe) ||
      rest[safe.size()] != '.') {
    return std::nullopt;
  }
  const auto time = ParseStamp(rest.substr(safe.size() + 1));
  if (!time) return std::nullopt;
  found.entry.name = name;
  found.entry.time = *time;
  return found;
}

std::string BackupName(const std::string& safe, std::int64_t time, int counter, bool byRestore) {
  return safe + "." + StampText(time) + (counter > 1 ? "." + std::to_string(counter) : "") +
         (byRestore ? ByRestore : "") + Extension;
}

// Where the backups of one save live, and under which name.
struct SavePlace {
  std::string savesFolder;  // canonical
  std::string storeFolder;
  std::string safeName;
};

int StoreRoot(std::string& root) {
  // Relative paths in XDG_STATE_HOME are to be ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    root = std::string(state) + "/qvu/backups";
    return 0;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return BackupNoHome;
  root = std::string(home) + "/.local/state/qvu/backups";
  return 0;
}

int PlaceOf(const std::string& savePath, SavePlace& place) {
  const auto slash = savePath.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : savePath.substr(0, slash);
  const std::string name = slash == std::string::npos ? savePath : savePath.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return platform::DosNotRegularFile;
  // A missing folder of the save is a path not found, as opening the save
  // would say, not the folder's own "no such file".
  if (const int result = platform::canonicalPath(folder, place.savesFolder); result != 0) {
    return result == 2 ? 3 : result;
  }
  std::string root;
  if (const int result = StoreRoot(root); result != 0) return result;
  const auto lastSlash = place.savesFolder.rfind('/');
  std::string last = place.savesFolder.substr(lastSlash + 1);
  if (last.empty()) last = "root";
  // Readable, yet one folder per canonical path.
  place.storeFolder = root + "/" + SafeName(last.substr(0, 40)) + "-" + HashText(place.savesFolder);
  place.safeName = SafeName(name);
  return 0;
}

int ListIn(const SavePlace& place, std::vector<Stamped>& newestFirst) {
  newestFirst.clear();
  std::vector<platform::FolderEntry> entries;
  const int result = platform::listFolder(place.storeFolder, entries);
  // No folder yet: no backups yet.
  if (result == 2 || result == 3) return 0;
  if (result != 0) return result;
  for (const auto& entry : entries) {
    if (!entry.regular) continue;
    if (auto found = ParseBackupName(entry.name, place.safeName)) {
      found->entry.path = place.storeFolder + "/" + entry.name;
      found->entry.size = entry.size;
      newestFirst.push_back(*found);
    }
  }
  std::sort(newestFirst.begin(), newestFirst.end(), [](const Stamped& a, const Stamped& b) {
    return a.entry.time != b.entry.time ? a.entry.time > b.entry.time : a.counter > b.counter;
  });
  return 0;
}

int MakeStoreFolder(const SavePlace& place) {
  if (const int result = platform::makeFolders(place.storeFolder, PrivateFolder); result != 0) {
    return result;
  }
  const std::string note = place.storeFolder + "/" + FolderNote;
  const ByteBuffer text(place.savesFolder.begin(), place.savesFolder.end());
  ByteBuffer withNewline = text;
  withNewline.push_back('\n');
  const int result = platform::writeNewFile(note, withNewline, PrivateFile);
  return result == platform::DosFileExists ? 0 : result;
}

}  // namespace

const char* BackupErrorText(int number) {
  switch (number) {
    case BackupNoHome: return "no home folder to keep backups in (HOME and XDG_STATE_HOME unset)";
    case BackupNoneToRestore: return "the save has no backup to restore";
    case platform::DosFileExists: return "the file exists";
    default: return platform::dosErrorText(number);
  }
}

std::string BackupProblemWords(int number) {
  return number == BackupNoHome ? "no home folder" : platform::dosErrorShortText(number);
}

int BackupFolder(const std::string& savePath, std::string& folder) {
  SavePlace place;
  if (const int result = PlaceOf(savePath, place); result != 0) return result;
  folder = place.storeFolder;
  return 0;
}

int StoreBackup(const std::string& savePath, const ByteBuffer& bytes, bool madeByRestore,
                std::string& name) {
  SavePlace place;
  std::vector<Stamped> backups;
  if (int result = PlaceOf(savePath, place);
      result != 0 || (result = MakeStoreFolder(place)) || (result = ListIn(place, backups))) {
    return result;
  }
  if (!backups.empty()) {
    ByteBuffer newest;
    if (platform::readWholeFile(backups.front().entry.path, newest) == 0 && newest == bytes) {
      name = backups.front().entry.name;
      return 0;
    }
  }
  // Never older than the newest backup, so that a clock set back cannot
  // make the new copy the first one pruned.
  std::int64_t time = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  int counter = 1;
  if (!backups.empty() && backups.front().entry.time >= time) {
    time = backups.front().entry.time;
    counter = backups.front().counter + 1;
  }
  std::string made;
  int result = platform::DosFileExists;
  // Another program storing a backup of the same save in the same second
  // takes a name first: the next counter then.
  for (int tries = 0; result == platform::DosFileExists && tries < 100; ++tries, ++counter) {
    made = BackupName(place.safeName, time, counter, madeByRestore);
    result = platform::writeNewFile(place.storeFolder + "/" + made, bytes, PrivateFile);
  }
  if (result != 0) return result;
  if (const int synced = platform::syncFolder(place.storeFolder); synced != 0) return synced;
  name = made;
  // Only now that the new copy is durable do the oldest go.
  if (ListIn(place, backups) == 0 && backups.size() > static_cast<std::size_t>(BackupsKept)) {
    for (std::size_t i = BackupsKept; i < backups.size(); ++i) {
      platform::removeFile(backups[i].entry.path);
    }
    platform::syncFolder(place.storeFolder);
  }
  return 0;
}

int ListBackups(const std::string& savePath, std::vector<BackupEntry>& newestFirst) {
  newestFirst.clear();
  SavePlace place;
  std::vector<Stamped> backups;
  if (int result = PlaceOf(savePath, place); result != 0 || (result = ListIn(place, backups))) {
    return result;
  }
  for (const auto& backup : backups) newestFirst.push_back(backup.entry);
  return 0;
}

std::string BackupTimeText(const BackupEntry& entry) {
  const std::string stamp = StampText(entry.time);
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + " UTC";
}

int RestoreBackup(const std::string& savePath, const BackupEntry* which,
                  std::string& restoredName) {
  std::vector<BackupEntry> backups;
  if (const int result = ListBackups(savePath, backups); result != 0) return result;
  const auto chosen = std::find_if(backups.begin(), backups.end(), [&](const BackupEntry& entry) {
    return which != nullptr ? entry.name == which->name : !entry.madeByRestore;
  });
  if (chosen == backups.end()) return which != nullptr ? 2 : BackupNoneToRestore;
  // Read first: backing up what is replaced may prune the chosen backup.
  ByteBuffer bytes;
  if (const int result = platform::readWholeFile(chosen->path, bytes); result != 0) return result;

  platform::RecordFile file;
  assignFile(file, savePath, SavedGameSize);
  bool created = false;
  if (const int result = platform::openCreating(file, 0666, created); result != 0) return result;
  auto fail = [&](int result) {
    closeFile(file);
    if (created) platform::removeFile(savePath);
    return result;
  };
  if (const int result = platform::lockFile(file, true); result != 0) return fail(result);
  ByteBuffer current;
  if (const int result = platform::readWholeOpenFile(file, current); result != 0) {
    return fail(result);
  }
  std::string replacedName;
  if (!created) {
    if (const int result = StoreBackup(savePath, current, true, replacedName); result != 0) {
      return fail(result);
    }
  }
  if (const int result = platform::replaceWholeFile(file, bytes); result != 0) {
    closeFile(file);
    return result;
  }
  platform::unlockFile(file);
  if (const int result = closeFile(file); result != 0) return result;
  if (created) {
    SavePlace place;
    if (const int result = PlaceOf(savePath, place); result != 0) return result;
    if (const int result = platform::syncFolder(place.savesFolder); result != 0) return result;
  }
  restoredName = chosen->name;
  return 0;
}
