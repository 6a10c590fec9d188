// The calls Linux has beyond POSIX: a rename that never replaces, the data
// and holes of a sparse file, a hole punched, a copy in the kernel, and the
// running program's own path. Each has its plain POSIX form in
// posix/portable_extras.cpp, which other systems and the portable build use.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "posix_calls.h"

namespace platform::extras {

using posix::descriptor;
using posix::dosNumber;
using posix::folderDescriptor;

int renameNoReplace(Handle fromFolder, const std::string& from, Handle toFolder,
                    const std::string& to) {
  if (::renameat2(folderDescriptor(fromFolder), from.c_str(), folderDescriptor(toFolder),
                  to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  // FAT, some FUSE and network file systems, or an old kernel.
  if (errno == EINVAL || errno == ENOSYS) return DosInvalidFunction;
  return dosNumber(errno, true);
}

int nextData(Handle file, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
             std::uint64_t& end) {
  start = offset;
  end = size;
  const off_t data = ::lseek(descriptor(file), static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) {
    // ENXIO: only a hole follows; anything else: holes are not reported.
    if (errno == ENXIO) start = size;
    return 0;
  }
  start = std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size);
  const off_t hole = ::lseek(descriptor(file), data, SEEK_HOLE);
  if (hole >= 0) end = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
  return 0;
}

int punchHole(Handle file, std::uint64_t from, std::uint64_t size) {
  if (::fallocate(descriptor(file), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                  static_cast<off_t>(from), static_cast<off_t>(size)) == 0)
    return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? DosInvalidFunction
                                                                   : dosNumber(errno, true);
}

int copyRange(Handle from, Handle to, std::uint64_t offset, std::size_t size, std::size_t& copied) {
  copied = 0;
  loff_t inAt = static_cast<loff_t>(offset), outAt = static_cast<loff_t>(offset);
  ssize_t n;
  do {
    n = ::copy_file_range(descriptor(from), &inAt, descriptor(to), &outAt, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) {
    copied = static_cast<std::size_t>(n);
    return 0;
  }
  // Not between these two files (other file systems, an old kernel).
  if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
    return DosInvalidFunction;
  return dosNumber(errno, true);
}

int executablePath(std::string& path) {
  char link[4096];
  const ssize_t size = ::readlink("/proc/self/exe", link, sizeof link);
  // No /proc (a chroot, a container): where the program is installed.
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof link)
    return posix::installedProgram(path);
  path.assign(link, static_cast<std::size_t>(size));
  return 0;
}

}  // namespace platform::extras
