// The one way into a save for a write: opened, locked, and checked to be
// the file its path leads to once the lock is held. The write-back and
// the restore both come in this way.
#pragma once

#include <string>
#include <vector>

#include "system/file_ops.h"

// The path led to another file once the save was locked (renamed over
// while the lock was waited for): nothing was read or written.
inline constexpr platform::Result WriteBackPathMoved{platform::Result::Kind::PathMoved};

// What the openings of saves did with an intent they found, for the front
// end to say (and clear): our interrupted write finished, or, where the
// save or its store cannot be written, an interrupted save that waits.
struct IntentNews {
  std::string path;
  bool finished = false;  // false: it waits to be finished
};
extern std::vector<IntentNews> InterruptedSaveNews;

// Opens the save at `path` (for reading alone with `readOnly`) and takes
// its lock, exclusive or shared, waiting as `wait` says; `identity` is
// the file's. Gives 0 with the file open and locked, or, with the file
// closed, the DOS number of the open, platform::LockGivenUp, or
// WriteBackPathMoved. An intent of an interrupted write found beside the
// save's backups is settled first, under the exclusive lock (a reader
// takes it for that, reading and writing, and keeps it).
platform::Result OpenLockedSave(platform::RecordFile& file, const std::string& path, bool exclusive,
                                bool readOnly, const platform::LockWait& wait,
                                platform::FileIdentity& identity);
