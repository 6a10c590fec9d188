// Loading a save and writing the record back so that no bytes are ever lost:
// before every write-back the file is copied into the backup store, and a
// file that changed since it was last seen is only written over once the
// caller has asked. No screen code: the editor and the command line both
// use these and ask in their own way.
#pragma once

#include <functional>
#include <string>

#include "platform/file_ops.h"
#include "saved_game.h"

// What the program last saw of a save: which file it was and its record.
struct SaveSnapshot {
  bool known = false;  // false until a save has been read
  platform::FileIdentity identity;
  SavedGame record{};
};

// What the screens last saw of the loaded save (set by LoadGame,
// ReadGameRecord and every write-back).
extern SaveSnapshot GameSeen;

// Reads the record of the save at `path` into `record` and remembers the
// file in `seen`. Gives 0 or the DOS number of the failed step, which goes
// into *failedStep: 1 open, 2 read, 3 close. On a failure `record` may be
// partly read and `seen` is unchanged.
int ReadSave(const std::string& path, SavedGame& record, SaveSnapshot& seen,
             int* failedStep = nullptr);

// The outcome of the first half of a write-back.
struct WriteBackCheck {
  // 0, or the DOS number of a failed open or read of the save (101 for a
  // file that no longer holds a whole record): nothing was written, and
  // nothing else here counts. failedStep: 1 open, 2 read, 3 close.
  int error = 0;
  int failedStep = 0;
  // The whole file as it was is in the store, durably; backupName is the
  // backup's file name (an existing identical newest backup counts).
  bool backedUp = false;
  std::string backupName;
  // When no backup could be made: why, as a number for BackupErrorText and
  // in a few words.
  int backupError = 0;
  std::string backupProblem;
  // The file is not the one last seen: another file now, or another record.
  // A file whose modification time alone changed has not changed.
  bool changed = false;
  // What the file held at the check, which CommitWriteBack checks again.
  SaveSnapshot onDisk;

  // The caller asks before it commits (no backup, or a changed file).
  bool NeedsAnswer() const { return error == 0 && (!backedUp || changed); }
};

// Opens the save, locks it, reads it, copies the whole file into the
// backup store (the copy and its folder fsynced) and compares it with
// `seen`; then unlocks and closes it. Nothing of the save is written.
WriteBackCheck PrepareWriteBack(const std::string& path, const SaveSnapshot& seen);

// The file changed once more after PrepareWriteBack: nothing was written;
// prepare again (a new backup, a new question).
constexpr int WriteBackChangedAgain = 1000;

// Opens and locks the save, and when it still holds what `check` found,
// writes `record` over its first 43,778 bytes in place (same file, same
// length), fsyncs and closes it; `seen` then holds what was written.
// Gives 0, WriteBackChangedAgain, or a DOS number with *failedStep as for
// ReadSave (2: the read that checks the file again, or the write).
int CommitWriteBack(const std::string& path, const SavedGame& record, const WriteBackCheck& check,
                    SaveSnapshot& seen, int* failedStep = nullptr);

// Asked before a write-back that needs an answer (see NeedsAnswer): true
// writes, false abandons the write.
using WriteBackQuestion = std::function<bool(const WriteBackCheck&)>;
