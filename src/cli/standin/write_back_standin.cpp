// Stand-in for the write-back and backup store until they are built: the
// same interface, no backups.
#include <cstring>
#include <memory>

#include "savegame/backup_store.h"
#include "savegame/write_back.h"

// `seen` is filled only when open, read and close all succeed, and `failedStep` is set only when
// the open fails.
int ReadSave(const std::string& path, SavedGame& record, SaveSnapshot& seen, int* failedStep) {
  platform::RecordFile file;
  assignFile(file, path, SavedGameSize);
  int error = resetFile(file);
  if (error != 0) {
    if (failedStep) *failedStep = 1;
    return error;
  }
  error = readRecord(file, &record);
  // The file is closed even after a failed read, and the read's error takes precedence over the
  // close's.
  const int closed = closeFile(file);
  if (error == 0) error = closed;
  if (error != 0) return error;
  seen.known = true;
  seen.record = record;
  return 0;
}

// Keeps the record found now in `onDisk`, which CommitWriteBack compares with the file again. A
// failed read returns before the other members are set.
WriteBackCheck PrepareWriteBack(const std::string& path, const SaveSnapshot& seen) {
  WriteBackCheck check;
  SaveSnapshot now;
  auto record = std::make_unique<SavedGame>();
  check.error = ReadSave(path, *record, now);
  if (check.error) return check;
  check.onDisk = now;
  check.changed = std::memcmp(&now.record, &seen.record, sizeof now.record) != 0;
  check.backupProblem = "the backup store is not built yet";
  return check;
}

// Compares with `check.onDisk`, not with `seen`, so a save already reported as changed can still
// be written, but one altered after PrepareWriteBack gives WriteBackChangedAgain and is left as it
// is.
int CommitWriteBack(const std::string& path, const SavedGame& record, const WriteBackCheck& check,
                    SaveSnapshot& seen, int*) {
  platform::RecordFile file;
  assignFile(file, path, SavedGameSize);
  if (int error = resetFile(file)) return error;
  auto now = std::make_unique<SavedGame>();
  int error = readRecord(file, now.get());
  if (error == 0 && std::memcmp(now.get(), &check.onDisk.record, sizeof *now) != 0)
    error = WriteBackChangedAgain;
  // Reading moved the position past the record, so without the seek the write would land behind
  // it.
  if (error == 0) error = seekRecord(file, 0);
  if (error == 0) error = writeRecord(file, &record);
  const int closed = closeFile(file);
  if (error == 0) error = closed;
  // Updated only after a clean close, so `seen` never claims a write that failed.
  if (error == 0) seen.record = record;
  return error;
}

const char* BackupErrorText(int) { return "the backup store is not built yet"; }
// Emptying the list keeps entries from an earlier call from showing; no backups is a success, not
// an error.
int ListBackups(const std::string&, std::vector<BackupEntry>& newestFirst) {
  newestFirst.clear();
  return 0;
}
std::string BackupTimeText(const BackupEntry&) { return {}; }
int RestoreBackup(const std::string&, const BackupEntry*, std::string&) {
  return BackupNoneToRestore;
}
