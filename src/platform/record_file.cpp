/*
 * AssignFile stores the path and record size, while the other steps ignore their arguments and
 * give fixed nonzero numbers, which checkIo treats as failures.
 */
#include "record_file.h"

// placeholder until the file steps land
void AssignFile(platform::RecordFile& file, const std::string& path, std::size_t recordSize) {
  file.path = path;
  file.recordSize = recordSize;
}
int ResetFile(platform::RecordFile&) { return 2; }
int SeekRecord(platform::RecordFile&, long) { return 6; }
int ReadRecord(platform::RecordFile&, void*) { return 6; }
int WriteRecord(platform::RecordFile&, const void*) { return 6; }
int CloseFile(platform::RecordFile&) { return 6; }
