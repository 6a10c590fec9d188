// The backup store: a copy of every save before a write-back or a restore
// replaces it, in $XDG_STATE_HOME/qvu/backups/ (~/.local/state/qvu/backups/
// without it), one folder per folder of saves, the newest 20 copies of each
// save. Folders 0700, files 0600: a backup may hold a private game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_ops.h"

struct BackupEntry {
  std::string name;       // the file name in the store
  std::string path;       // the whole path of the backup
  std::int64_t time = 0;  // when it was made, seconds since 1970 UTC (to the second)
  std::uint64_t size = 0;
  bool madeByRestore = false;  // what a restore replaced
};

// Kept per save; older backups go once a new one is durable.
constexpr int BackupsKept = 20;

// Numbers of the store's own, beside the DOS numbers it gives.
constexpr int BackupNoHome = 1001;       // neither XDG_STATE_HOME nor HOME is set
constexpr int BackupNoneToRestore = 18;  // DOS "no more files": the save has no backup to restore

// The fault of any number the store, the write-back or the record file
// gives, in a few words.
const char* BackupErrorText(int number);
// The same in at most 20 characters, for a prompt: "disk full".
std::string BackupProblemWords(int number);

// The store's folder for the folder that holds the save (keyed by that
// folder's canonical path). Gives 0 or a number as above.
int BackupFolder(const std::string& savePath, std::string& folder);

// Copies the bytes (the whole save file) into the store as the newest
// backup of the save, durably (the copy, then its folder, fsynced), unless
// the newest backup already holds the same bytes; then removes the
// backups beyond BackupsKept. `name` is the backup that holds the bytes.
int StoreBackup(const std::string& savePath, const platform::ByteBuffer& bytes, bool madeByRestore,
                std::string& name);

// The backups of the save, newest first. A save without backups gives 0
// and an empty list.
int ListBackups(const std::string& savePath, std::vector<BackupEntry>& newestFirst);

// "2026-12-23 22:33:18 UTC": a backup's time for people.
std::string BackupTimeText(const BackupEntry& entry);

// Brings back the whole save file as the backup holds it (`which`, or with
// nullptr the newest backup not made by a restore): the file may grow,
// shrink or be made anew. What it replaces is backed up first (marked as
// made by a restore); when that backup fails, nothing is written.
// `restoredName` is the name of the backup brought back.
int RestoreBackup(const std::string& savePath, const BackupEntry* which, std::string& restoredName);
