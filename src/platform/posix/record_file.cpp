#include "system/record_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "system/dos_errors.h"

namespace {

using platform::dosErrorFromErrno;
using platform::IoStep;

// Lets go of a descriptor where the outcome is already settled: the step
// has failed, or the descriptor was left by a run that ended in a failure.
int dropDescriptor(platform::RecordFile& file, int result) {
  ::close(file.fd);
  file.fd = -1;
  return result;
}

off_t recordOffset(const platform::RecordFile& file) {
  return static_cast<off_t>(file.position) * static_cast<off_t>(file.recordSize);
}

}  // namespace

bool platform::crossesFileSizeLimit(std::uint64_t end) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         end > limit.rlim_cur;
}

int platform::writeAllAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset) {
  const auto* from = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, from + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return dosErrorFromErrno(errno, IoStep::Write);
    if (put == 0) return DosShortWrite;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

namespace platform {

void assignFile(platform::RecordFile& file, const std::string& path, std::size_t recordSize) {
  file.path = path;
  file.recordSize = recordSize;
  file.position = 0;
}

int resetFile(platform::RecordFile& file) {
  if (file.fd >= 0) dropDescriptor(file, 0);
  // No O_CREAT, O_TRUNC or O_APPEND: the file must exist and keep its length.
  // O_NONBLOCK keeps a FIFO or a device from stalling the open; it is cleared
  // below once the file is known to be a regular one.
  int fd;
  do {
    fd = ::open(file.path.c_str(),
                (file.readOnly ? O_RDONLY : O_RDWR) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return platform::dosOpenError(errno, file.path);
  file.fd = fd;
  file.position = 0;

  struct stat info {};
  if (::fstat(fd, &info) != 0) return dropDescriptor(file, dosErrorFromErrno(errno, IoStep::Open));
  // A FIFO, a device or a directory is no saved game; reading one could
  // wait for ever or have side effects.
  if (!S_ISREG(info.st_mode)) return dropDescriptor(file, platform::DosNotRegularFile);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return dropDescriptor(file, dosErrorFromErrno(errno, IoStep::Open));
  }
  return 0;
}

int seekRecord(platform::RecordFile& file, long record) {
  if (file.fd < 0) return dosErrorFromErrno(EBADF, IoStep::Other);
  // The record must end within the largest offset.
  const auto maxRecord = std::numeric_limits<off_t>::max() / static_cast<off_t>(file.recordSize);
  if (record < 0 || record >= maxRecord) return dosErrorFromErrno(EINVAL, IoStep::Other);
  file.position = record;
  return 0;
}

int readRecord(platform::RecordFile& file, void* record) {
  auto* bytes = static_cast<char*>(record);
  const off_t start = recordOffset(file);
  std::size_t done = 0;
  while (done < file.recordSize) {
    const ssize_t got =
        ::pread(file.fd, bytes + done, file.recordSize - done, start + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return dosErrorFromErrno(errno, IoStep::Read);
    if (got == 0) return platform::DosReadPastEnd;
    done += static_cast<std::size_t>(got);
  }
  ++file.position;
  return 0;
}

int writeRecord(platform::RecordFile& file, const void* record) {
  const off_t start = recordOffset(file);
  // The file may have shrunk since it was read; writing the record would
  // then make it longer, which a saved game must never become.
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return dosErrorFromErrno(errno, IoStep::Write);
  if (info.st_size < start + static_cast<off_t>(file.recordSize)) return platform::DosShortWrite;
  if (platform::crossesFileSizeLimit(static_cast<std::uint64_t>(start) + file.recordSize))
    return platform::DosShortWrite;

  if (const int result =
          platform::writeAllAt(file.fd, record, file.recordSize, static_cast<std::uint64_t>(start));
      result != 0) {
    return result;
  }
  // Done means on the disk. A failed fsync is not tried again: the kernel
  // may already have dropped the pages it could not write, and a second
  // fsync would then succeed with the data lost.
  if (::fsync(file.fd) != 0) return dosErrorFromErrno(errno, IoStep::Write);
  ++file.position;
  return 0;
}

int closeFile(platform::RecordFile& file) {
  if (file.fd < 0) return dosErrorFromErrno(EBADF, IoStep::Other);
  // Never closed twice: on Linux the descriptor is gone even when close fails.
  const int result = ::close(file.fd);
  file.fd = -1;
  // A close can report a failed write-back of cached data: a write fault.
  return result == 0 ? 0 : dosErrorFromErrno(errno, IoStep::Close);
}

}  // namespace platform
