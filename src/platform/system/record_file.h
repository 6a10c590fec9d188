// A file of fixed-size records, opened only as an existing file for reading
// and writing (or, with readOnly, for reading alone): these steps never
// create, truncate or extend it (a restore,
// which may do all three, replaces the file whole through file_ops.h). Every
// step gives 0 or a DOS error number, to be checked at once with checkIo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/system_calls.h"

namespace platform {

struct RecordFile {
  std::string path;
  std::size_t recordSize = 0;
  Handle handle;
  long position = 0;      // in records
  bool readOnly = false;  // as the Pascal FileMode 0: resetFile opens for reading only
  bool isOpen() const { return handle.isOpen(); }
};

// Whether a file reaching `end` bytes would cross the file size limit
// (ulimit -f). The system would cut such a write at the limit, leaving a
// torn file, so it is refused before anything is written.
bool crossesFileSizeLimit(std::uint64_t end);

// Writes all the bytes at the offset, going on after a partial write: 0, or
// the DOS number of the failure (101 for a write that writes nothing).
int writeAllAt(const RecordFile& file, const void* bytes, std::size_t size, std::uint64_t offset);

// Binds the file variable to a path and a record size; touches no file.
void assignFile(platform::RecordFile& file, const std::string& path, std::size_t recordSize);
// Opens the existing file for reading and writing (reading alone with
// readOnly) at record 0.
int resetFile(platform::RecordFile& file);
int seekRecord(platform::RecordFile& file, long record);
// One whole record at the position; fewer bytes than a record give 100.
int readRecord(platform::RecordFile& file, void* record);
// One whole record at the position, flushed to disk; fewer bytes give 101.
int writeRecord(platform::RecordFile& file, const void* record);
int closeFile(platform::RecordFile& file);

}  // namespace platform
