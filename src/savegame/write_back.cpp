#include "write_back.h"

#include <cstring>

#include "backup_store.h"
#include "platform/dos_errors.h"

SaveSnapshot GameSeen;

namespace {

// Lets go of a file whose outcome is already settled by a failed step.
int Drop(platform::RecordFile& file, int result) {
  if (file.fd >= 0) closeFile(file);
  return result;
}

int Fail(int* failedStep, int step, int result) {
  if (failedStep != nullptr) *failedStep = step;
  return result;
}

// The same file holding the same record: a newer modification time alone
// is no change.
bool SameSave(const SaveSnapshot& a, const SaveSnapshot& b) {
  return a.identity == b.identity && std::memcmp(&a.record, &b.record, sizeof(SavedGame)) == 0;
}

// Opens and locks the save and takes what it holds now: its identity and
// its record (the whole file as well when `whole` is given). Steps as for
// ReadSave; a file too short for a record gives `shortFile`.
int OpenAndRead(platform::RecordFile& file, const std::string& path, bool exclusive,
                SaveSnapshot& now, platform::ByteBuffer* whole, int shortFile, int* failedStep) {
  assignFile(file, path, SavedGameSize);
  if (const int result = resetFile(file); result != 0) return Fail(failedStep, 1, result);
  if (const int result = platform::lockFile(file, exclusive); result != 0) {
    return Fail(failedStep, 1, Drop(file, result));
  }
  if (const int result = platform::fileIdentity(file, now.identity); result != 0) {
    return Fail(failedStep, 1, Drop(file, result));
  }
  if (whole != nullptr) {
    if (const int result = platform::readWholeOpenFile(file, *whole); result != 0) {
      return Fail(failedStep, 2, Drop(file, result));
    }
    if (whole->size() < SavedGameSize) return Fail(failedStep, 2, Drop(file, shortFile));
    std::memcpy(&now.record, whole->data(), SavedGameSize);
  } else if (const int result = readRecord(file, &now.record); result != 0) {
    return Fail(failedStep, 2, Drop(file, result == platform::DosReadPastEnd ? shortFile : result));
  }
  now.known = true;
  return 0;
}

int UnlockAndClose(platform::RecordFile& file, int* failedStep) {
  platform::unlockFile(file);
  if (const int result = closeFile(file); result != 0) return Fail(failedStep, 3, result);
  return 0;
}

}  // namespace

int ReadSave(const std::string& path, SavedGame& record, SaveSnapshot& seen, int* failedStep) {
  platform::RecordFile file;
  SaveSnapshot now;
  const int result =
      OpenAndRead(file, path, false, now, nullptr, platform::DosReadPastEnd, failedStep);
  // The caller's record holds what could be read, as a plain read leaves it.
  std::memcpy(&record, &now.record, sizeof record);
  if (result != 0) return result;
  if (const int closed = UnlockAndClose(file, failedStep); closed != 0) return closed;
  seen = now;
  return 0;
}

WriteBackCheck PrepareWriteBack(const std::string& path, const SaveSnapshot& seen) {
  WriteBackCheck check;
  platform::RecordFile file;
  platform::ByteBuffer whole;
  // A file that no longer holds a whole record fails as the write would.
  check.error = OpenAndRead(file, path, true, check.onDisk, &whole, platform::DosShortWrite,
                            &check.failedStep);
  if (check.error != 0) return check;
  check.backupError = StoreBackup(path, whole, false, check.backupName);
  check.backedUp = check.backupError == 0;
  if (!check.backedUp) check.backupProblem = BackupProblemWords(check.backupError);
  check.changed = !seen.known || !SameSave(seen, check.onDisk);
  check.error = UnlockAndClose(file, &check.failedStep);
  return check;
}

int CommitWriteBack(const std::string& path, const SavedGame& record, const WriteBackCheck& check,
                    SaveSnapshot& seen, int* failedStep) {
  platform::RecordFile file;
  SaveSnapshot now;
  if (const int result =
          OpenAndRead(file, path, true, now, nullptr, platform::DosShortWrite, failedStep);
      result != 0) {
    return result;
  }
  if (!SameSave(now, check.onDisk)) {
    return Drop(file, WriteBackChangedAgain);
  }
  seekRecord(file, 0);
  if (const int result = writeRecord(file, &record); result != 0) {
    return Fail(failedStep, 2, Drop(file, result));
  }
  if (const int result = UnlockAndClose(file, failedStep); result != 0) return result;
  seen.known = true;
  seen.identity = now.identity;
  std::memcpy(&seen.record, &record, sizeof record);
  return 0;
}
