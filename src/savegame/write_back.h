// Loading a save and writing the record back so that no bytes are ever lost:
// before every write-back the file is copied into the backup store, and a
// file that changed since it was last seen is only written over once the
// caller has asked. One write-back for the screens and the command line
// alike; no screen code: each front end asks and waits in its own way.
#pragma once

#include <functional>
#include <string>

#include "locked_save.h"
#include "saved_game.h"
#include "system/dos_errors.h"
#include "system/file_ops.h"

// What the program last saw of a save: which file it was and its record.
struct SaveSnapshot {
  bool known = false;  // false until a save has been read
  platform::FileIdentity identity;
  SavedGame record{};
};

// What the screens last saw of the loaded save (set by LoadGame,
// ReadGameRecord and every write-back).
extern SaveSnapshot GameSeen;

// Reads the record of the save at `path` into `record` under a shared
// lock, waiting for it as `wait` says, and remembers the file in `seen`.
// Gives done, platform::LockGivenUp or the DOS number of the failed step,
// which goes into *failedStep (Open, Read or Close). On a failure `record`
// may be partly read and `seen` is unchanged. `readOnly`: the file is
// opened for reading alone.
platform::Result ReadSave(const std::string& path, SavedGame& record, SaveSnapshot& seen,
                          platform::IoStep* failedStep = nullptr,
                          const platform::LockWait& wait = {}, bool readOnly = false);

// What a write-back found under the lock, before it writes.
struct WriteBackCheck {
  // The whole file as it was is in the store, durably; backupName is the
  // backup's file name (an existing identical newest backup counts).
  bool backedUp = false;
  std::string backupName;
  // When no backup could be made: why, and that in a few words.
  platform::Result backupError;
  std::string backupProblem;
  // The file is not the one last seen: another file now, or another record.
  // A file whose modification time alone changed has not changed.
  bool changed = false;
  // What the file held at the check.
  SaveSnapshot onDisk;

  // The caller is asked before the write (no backup, or a changed file).
  bool NeedsAnswer() const { return !backedUp || changed; }
};

// The record to write, made from what the file holds at the locked read:
// 0 writes `record`; any other number (the caller's own, no DOS number)
// writes nothing and is what the write-back gives back as `refused`.
using WriteBackChange = std::function<int(const SavedGame& onDisk, SavedGame& record)>;
// Asked when a check needs an answer: true writes, false abandons the write.
using WriteBackQuestion = std::function<bool(const WriteBackCheck&)>;

struct WriteBackRequest {
  std::string path;
  // What the caller last saw, compared with the file and, once written,
  // what it holds; nullptr: the caller has seen nothing but what `change`
  // is given, under the same lock.
  SaveSnapshot* seen = nullptr;
  WriteBackChange change;
  WriteBackQuestion ask;
  // A person answers: the lock is let go while the question is up, and the
  // file is checked again once it is taken back.
  bool askWithoutLock = false;
  platform::LockWait wait;
};

struct WriteBackOutcome {
  // Done, or why nothing was written: platform::LockGivenUp,
  // WriteBackPathMoved or the DOS number of the failed step (101 for a file
  // that no longer holds a whole record), with failedStep. A failure of the
  // final close comes after the write.
  platform::Result error;
  int refused = 0;  // the change's own number, when it wrote nothing
  platform::IoStep failedStep = platform::IoStep::Other;
  bool written = false;  // false with error 0: the question was answered no
  WriteBackCheck check;  // the last check made
};

// Opens and locks the save (exclusively, waiting as the request says),
// checks that the path still leads to the open file, reads the record,
// makes the record to write, copies the whole file into the backup store
// (the copy and its folder fsynced) and compares it with what was seen;
// asks when needed; then writes the record over the first 43,778 bytes in
// place (same file, same length), fsyncs and closes it. When the lock was
// let go for the question and the file changed meanwhile, it all starts
// again: a new backup, a new question.
WriteBackOutcome WriteBack(const WriteBackRequest& request);
