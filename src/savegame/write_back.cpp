#include "write_back.h"

#include <cstring>
#include <memory>

#include "backup_store.h"

SaveSnapshot GameSeen;

namespace {

using platform::IoStep;

// Lets go of a file whose outcome is already settled by a failed step.
platform::Result Drop(platform::RecordFile& file, platform::Result result) {
  if (file.isOpen()) closeFile(file);
  return result;
}

platform::Result Fail(IoStep* failedStep, IoStep step, platform::Result result) {
  if (failedStep != nullptr) *failedStep = step;
  return result;
}

// The same file holding the same record: a newer modification time alone
// is no change.
bool SameSave(const SaveSnapshot& a, const SaveSnapshot& b) {
  return a.identity == b.identity && std::memcmp(&a.record, &b.record, sizeof(SavedGame)) == 0;
}

// Opens and locks the save and takes what it holds now: its identity and
// its record. The lock is checked to hold the file the path leads to now:
// a file renamed over the save while the lock was waited for gives
// WriteBackPathMoved. A file too short for a record gives `shortFile`.
platform::Result OpenAndRead(platform::RecordFile& file, const std::string& path, bool exclusive,
                             bool readOnly, const platform::LockWait& wait, SaveSnapshot& now,
                             int shortFile, IoStep* failedStep) {
  if (const platform::Result result =
          OpenLockedSave(file, path, exclusive, readOnly, wait, now.identity);
      result != 0)
    return Fail(failedStep, IoStep::Open, result);
  if (const platform::Result result = readRecord(file, &now.record); result != 0) {
    return Fail(failedStep, IoStep::Read,
                Drop(file, result == platform::DosReadPastEnd ? shortFile : result));
  }
  now.known = true;
  return 0;
}

platform::Result UnlockAndClose(platform::RecordFile& file, IoStep* failedStep) {
  platform::unlockFile(file);
  if (const platform::Result result = closeFile(file); result != 0) {
    return Fail(failedStep, IoStep::Close, result);
  }
  return 0;
}

// Opens, locks and reads the save for a write; a path renamed over while
// the lock was waited for is opened again when a person is to be asked
// (the new file is then a changed one), else given up.
platform::Result OpenForWrite(platform::RecordFile& file, const WriteBackRequest& request,
                              SaveSnapshot& now, IoStep* failedStep) {
  for (;;) {
    // Short since it was loaded, the file fails as the write would.
    const int shortFile =
        request.seen != nullptr ? platform::DosShortWrite : platform::DosReadPastEnd;
    const platform::Result result =
        OpenAndRead(file, request.path, true, false, request.wait, now, shortFile, failedStep);
    if (result != WriteBackPathMoved || !request.askWithoutLock) return result;
  }
}

// Before the save's first byte is written, every byte the write changes
// is on the disk beside the backup of the old ones, so that whoever opens
// the save next can finish a write a power cut tore. A write that changes
// nothing needs none.
platform::Result RecordWriteIntent(const std::string& path, const platform::RecordFile& file,
                                   const WriteBackCheck& check, const SavedGame& record,
                                   const IntentPlace& intents, bool& intended) {
  Intent intent;
  intent.saveName = platform::lastPart(path);
  intent.oldBackup = check.backupName;
  if (const platform::Result result = platform::fileSize(file, intent.oldLength); result != 0) {
    return result;
  }
  intent.changes = ChangedRuns(reinterpret_cast<const unsigned char*>(&check.onDisk.record),
                               reinterpret_cast<const unsigned char*>(&record), SavedGameSize);
  if (intent.changes.empty()) return 0;
  if (const platform::Result result = RecordIntent(intents, intent); result != 0) return result;
  intended = true;
  return 0;
}

}  // namespace

platform::Result ReadSave(const std::string& path, SavedGame& record, SaveSnapshot& seen,
                          IoStep* failedStep, const platform::LockWait& wait, bool readOnly) {
  platform::RecordFile file;
  auto now = std::make_unique<SaveSnapshot>();
  platform::Result result;
  do {
    result =
        OpenAndRead(file, path, false, readOnly, wait, *now, platform::DosReadPastEnd, failedStep);
  } while (result == WriteBackPathMoved);
  // The caller's record holds what could be read, as a plain read leaves it.
  std::memcpy(&record, &now->record, sizeof record);
  if (result != 0) return result;
  if (const platform::Result closed = UnlockAndClose(file, failedStep); closed != 0) return closed;
  seen = *now;
  return 0;
}

WriteBackOutcome WriteBack(const WriteBackRequest& request) {
  WriteBackOutcome outcome;
  auto record = std::make_unique<SavedGame>();
  auto now = std::make_unique<SaveSnapshot>();
  for (;;) {
    platform::RecordFile file;
    WriteBackCheck& check = outcome.check;
    check = {};
    if (const platform::Result result =
            OpenForWrite(file, request, check.onDisk, &outcome.failedStep);
        !result.ok()) {
      outcome.error = result;
      return outcome;
    }
    if (const int refused = request.change(check.onDisk.record, *record); refused != 0) {
      Drop(file, 0);
      outcome.refused = refused;
      return outcome;
    }
    IntentPlace intents;
    check.backupError =
        StoreBackup(request.path, file, false, check.backupName, request.wait, &intents);
    check.backedUp = check.backupError == 0;
    if (!check.backedUp) check.backupProblem = check.backupError.shortWords();
    check.changed =
        request.seen != nullptr && (!request.seen->known || !SameSave(*request.seen, check.onDisk));
    if (check.NeedsAnswer()) {
      if (!request.askWithoutLock) {
        if (!request.ask(check)) {
          Drop(file, 0);
          return outcome;
        }
      } else {
        if (const platform::Result result = UnlockAndClose(file, &outcome.failedStep);
            result != 0) {
          outcome.error = result;
          return outcome;
        }
        if (!request.ask(check)) return outcome;
        if (const platform::Result result = OpenForWrite(file, request, *now, &outcome.failedStep);
            !result.ok()) {
          outcome.error = result;
          return outcome;
        }
        // Changed while the question was up: a new backup, a new question.
        if (!SameSave(*now, check.onDisk)) {
          Drop(file, 0);
          continue;
        }
      }
    }
    if (request.wait.stopPoint) request.wait.stopPoint();
    bool intended = false;
    if (check.backedUp) {
      if (const platform::Result result =
              RecordWriteIntent(request.path, file, check, *record, intents, intended);
          result != 0) {
        outcome.error = Fail(&outcome.failedStep, IoStep::Write, Drop(file, result));
        return outcome;
      }
    }
    seekRecord(file, 0);
    if (const platform::Result result = writeRecord(file, record.get()); result != 0) {
      outcome.error = Fail(&outcome.failedStep, IoStep::Write, Drop(file, result));
      return outcome;
    }
    if (intended) DropIntent(intents);
    outcome.written = true;
    if (request.seen != nullptr) {
      request.seen->known = true;
      request.seen->identity = check.onDisk.identity;
      std::memcpy(&request.seen->record, record.get(), sizeof(SavedGame));
    }
    outcome.error = UnlockAndClose(file, &outcome.failedStep);
    return outcome;
  }
}
