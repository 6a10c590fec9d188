// The one way into a save for a write: opened, locked, and checked to be
// the file its path leads to once the lock is held. The write-back and
// the restore both come in this way.
#pragma once

#include <string>

#include "system/file_ops.h"

// The path led to another file once the save was locked (renamed over
// while the lock was waited for): nothing was read or written.
inline constexpr platform::Result WriteBackPathMoved{platform::Result::Kind::PathMoved};

// Opens the save at `path` (for reading alone with `readOnly`) and takes
// its lock, exclusive or shared, waiting as `wait` says; `identity` is
// the file's. Gives 0 with the file open and locked, or, with the file
// closed, the DOS number of the open, platform::LockGivenUp, or
// WriteBackPathMoved.
platform::Result OpenLockedSave(platform::RecordFile& file, const std::string& path, bool exclusive,
                                bool readOnly, const platform::LockWait& wait,
                                platform::FileIdentity& identity);
