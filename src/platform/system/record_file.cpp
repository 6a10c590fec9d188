// The record file's steps, on any system, through the table of system calls.
#include "system/record_file.h"

#include <limits>

#include "system/dos_errors.h"
#include "system/file_ops.h"
#include "system/system_calls.h"

namespace platform {
namespace {

// Lets go of a handle where the outcome is already settled: the step has
// failed, or the handle was left by a run that ended in a failure.
int dropHandle(RecordFile& file, int result) {
  systemCalls().close(file.handle);
  return result;
}

std::uint64_t recordOffset(const RecordFile& file) {
  return static_cast<std::uint64_t>(file.position) * file.recordSize;
}

}  // namespace

bool crossesFileSizeLimit(std::uint64_t end) { return end > systemCalls().largestFile(); }

int writeAllAt(const RecordFile& file, const void* bytes, std::size_t size, std::uint64_t offset) {
  const auto* from = static_cast<const char*>(bytes);
  for (std::size_t done = 0; done < size;) {
    std::size_t put = 0;
    if (const int result =
            systemCalls().writeAt(file.handle, from + done, size - done, offset + done, put);
        result != 0)
      return result;
    if (put == 0) return DosShortWrite;
    done += put;
  }
  return 0;
}

int readFileAt(const RecordFile& file, std::uint8_t* into, std::size_t size, std::uint64_t offset,
               std::size_t& got) {
  for (got = 0; got < size;) {
    std::size_t n = 0;
    if (const int result =
            systemCalls().readAt(file.handle, into + got, size - got, offset + got, n);
        result != 0)
      return result;
    if (n == 0) break;
    got += n;
  }
  return 0;
}

void assignFile(RecordFile& file, const std::string& path, std::size_t recordSize) {
  file.path = path;
  file.recordSize = recordSize;
  file.position = 0;
}

int resetFile(RecordFile& file) {
  if (file.isOpen()) dropHandle(file, 0);
  if (const int result = systemCalls().open(
          CurrentFolder, file.path, file.readOnly ? Access::Read : Access::ReadWrite, file.handle);
      result != 0)
    return result;
  file.position = 0;
  FileFacts facts;
  if (const int result = systemCalls().facts(file.handle, facts); result != 0)
    return dropHandle(file, result);
  // A FIFO, a device or a directory is no saved game; reading one could
  // wait for ever or have side effects: access denied.
  if (facts.kind != FileKind::Regular) return dropHandle(file, DosNotRegularFile);
  return 0;
}

int seekRecord(RecordFile& file, long record) {
  if (!file.isOpen()) return 6;
  // The record must end within the largest offset.
  const auto maxRecord = static_cast<long long>(std::numeric_limits<std::int64_t>::max() /
                                                static_cast<std::int64_t>(file.recordSize));
  if (record < 0 || record >= maxRecord) return DosGeneralFailure;
  file.position = record;
  return 0;
}

int readRecord(RecordFile& file, void* record) {
  std::size_t got = 0;
  if (const int result = readFileAt(file, static_cast<std::uint8_t*>(record), file.recordSize,
                                    recordOffset(file), got);
      result != 0)
    return result;
  if (got < file.recordSize) return DosReadPastEnd;
  ++file.position;
  return 0;
}

int writeRecord(RecordFile& file, const void* record) {
  const std::uint64_t start = recordOffset(file);
  // The file may have shrunk since it was read; writing the record would
  // then make it longer, which a saved game must never become.
  FileFacts facts;
  if (const int result = systemCalls().facts(file.handle, facts); result != 0) return result;
  if (facts.size < start + file.recordSize) return DosShortWrite;
  // The system would cut such a write at the limit, leaving a torn file.
  if (crossesFileSizeLimit(start + file.recordSize)) return DosShortWrite;
  if (const int result = writeAllAt(file, record, file.recordSize, start); result != 0)
    return result;
  // Done means on the disk. A failed flush is not tried again: the system
  // may already have dropped the pages it could not write, and a second
  // flush would then succeed with the data lost.
  if (const int result = systemCalls().flush(file.handle); result != 0) return result;
  ++file.position;
  return 0;
}

int closeFile(RecordFile& file) {
  if (!file.isOpen()) return 6;
  return systemCalls().close(file.handle);
}

}  // namespace platform
