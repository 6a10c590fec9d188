// A file of fixed-size records, opened only as an existing file for reading
// and writing: never created, truncated or extended. Every step gives 0 or a
// DOS error number, to be checked at once with CheckIo.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct RecordFile {
  std::string path;
  std::size_t recordSize = 0;
  int fd = -1;
  long position = 0;  // in records
};

}  // namespace platform

// Binds the file variable to a path and a record size; touches no file.
void AssignFile(platform::RecordFile& file, const std::string& path, std::size_t recordSize);
// Opens the existing file for reading and writing at record 0.
int ResetFile(platform::RecordFile& file);
int SeekRecord(platform::RecordFile& file, long record);
// One whole record at the position; fewer bytes than a record give 100.
int ReadRecord(platform::RecordFile& file, void* record);
// One whole record at the position, flushed to disk; fewer bytes give 101.
int WriteRecord(platform::RecordFile& file, const void* record);
int CloseFile(platform::RecordFile& file);
