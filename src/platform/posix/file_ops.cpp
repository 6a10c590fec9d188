/*
 * Carries out file and folder steps through POSIX and Linux calls; the functions returning int
 * give 0 or a DOS error number, often translated from errno, and hand results back through
 * reference parameters. Opened files travel as a RecordFile, whose descriptor the locking, reading
 * and copying functions use. The largest path is copyContent, which walks the source by
 * alternating data and holes, clears the target where the source has a hole and copies the data by
 * kernel or buffer. Its lseek probes move the source's file offset, so its reads and copies pass
 * explicit offsets instead.
 */
#include "system/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "system/directory_search.h"
#include "system/dos_errors.h"

namespace platform {
namespace {

// Reads errno as it stands, so it must run before a call that may change it, such as close.
int errorOf(IoStep step) { return dosErrorFromErrno(errno, step); }

// A signal can interrupt an open, which is then repeated; any other failure returns a negative
// descriptor with errno left for the caller.
int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// pread may deliver less than asked, hence the loop. End of file is no error: the result is 0 with
// got below size, which copyRange uses to notice a source that has shrunk.
int readAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errorOf(IoStep::Read);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

// Where the next data from `offset` starts, by SEEK_DATA: the end when only
// a hole follows; `offset` itself where holes are not reported.
std::uint64_t nextData(int fd, std::uint64_t offset, std::uint64_t end) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (at < 0) return errno == ENXIO ? end : offset;
  // The file may have grown since its size was taken, so a position past the end is clipped.
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(at), end);
}

// The end of a file counts as a hole, so a file without holes gives its end. A failed probe also
// gives the end: the rest is then copied as data, which costs time but loses nothing.
std::uint64_t nextHole(int fd, std::uint64_t offset, std::uint64_t end) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
  if (at < 0) return end;
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(at), end);
}

// Bytes [from, to) of `to` made zero: a hole punched where the file system
// can, else written as zeros.
int zeroRange(int fd, std::uint64_t from, std::uint64_t to) {
  // Happens when copyContent meets a hole beyond the target's old end: with the hole at 8192 and
  // an old size of 4096 the range is [8192, 4096), and nothing stands there to clear.
  if (from >= to) return 0;
  // Whatever the reason for a refusal, zeros are written next, and that write reports any lasting
  // error.
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from)) == 0)
    return 0;
  static const std::uint8_t zeros[CopyPiece] = {};
  for (std::uint64_t at = from; at < to;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(CopyPiece, to - at));
    if (const int result = writeAllAt(fd, zeros, size, at); result != 0) return result;
    at += size;
  }
  return 0;
}

// Copies bytes [from, to) between the files: by copy_file_range while the
// kernel takes it (it may share the blocks), else through the buffer.
int copyRange(int in, int out, std::uint64_t from, std::uint64_t to, bool& kernelCopies,
              std::uint8_t* buffer, const std::function<void()>& between) {
  for (std::uint64_t at = from; at < to;) {
    if (between) between();
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(CopyPiece * 16, to - at));
    // The flag belongs to the caller, so one refusal turns the kernel copy off for the remaining
    // ranges of the same file too.
    if (kernelCopies) {
      // The call advances both offsets itself; fresh copies each round keep `at` the one true
      // position, moved by the bytes really copied.
      loff_t inAt = static_cast<loff_t>(at), outAt = static_cast<loff_t>(at);
      const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, size, 0);
      if (n > 0) {
        at += static_cast<std::uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // These errors mean the kernel cannot copy between this pair, and the buffer takes over;
      // others, such as a full disk, end the copy.
      if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EBADF)
        return errorOf(IoStep::Write);
      kernelCopies = false;  // not here (or the source ended early): the buffer then
    }
    std::size_t got = 0;
    // The buffer holds one CopyPiece, while size may be sixteen of them for the kernel.
    const std::size_t want = std::min(size, CopyPiece);
    if (const int result = readAt(in, buffer, want, at, got); result != 0) return result;
    if (got == 0) return DosReadPastEnd;  // the source shrank meanwhile
    if (const int result = writeAllAt(out, buffer, got, at); result != 0) return result;
    at += got;
  }
  return 0;
}

}  // namespace

// Works from the path upwards until a folder exists, then makes the missing ones on the way back
// down. stat follows links, so a link to a folder serves as one.
int makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return 3;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : 3;
  if (errno != ENOENT) return errorOf(IoStep::Other);
  const auto slash = path.rfind('/');
  // Skips doubled slashes: "a/b//c" has its last slash at 4 and the last other character before it
  // at 2, giving the parent "a/b". For "a/b/" the parent is "a/b", so the recursion makes the
  // folder itself and the mkdir here meets EEXIST.
  const auto parentEnd = slash == std::string::npos ? slash : path.find_last_not_of('/', slash);
  const std::string parent = slash == std::string::npos       ? "."
                             : parentEnd == std::string::npos ? "/"
                                                              : path.substr(0, parentEnd + 1);
  if (const int above = makeFolders(parent, mode); above != 0) return above;
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    if (errno != EEXIST) return errorOf(IoStep::Write);
    // Made by another program meanwhile.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : 3;
  }
  // The new folder's entry in its parent must survive a crash too, or so
  // would not what is stored in it.
  return syncFolder(parent);
}

// Makes one level; a missing parent gives 3. A name already taken gives 0 whatever its kind, which
// inspectFolder can tell.
int makeFolder(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST) return 0;
  return errno == ENOENT || errno == ENOTDIR ? 3 : errorOf(IoStep::Write);
}

// Uses lstat, so a link is described as itself: symlink is set and folder is not, even if it leads
// to a folder. A missing path is a result of 0 with exists false.
int inspectFolder(const std::string& path, FolderCheck& check) {
  check = {};
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? 0 : errorOf(IoStep::Other);
  }
  check.exists = true;
  check.folder = S_ISDIR(info.st_mode);
  check.symlink = S_ISLNK(info.st_mode);
  check.ours = info.st_uid == ::geteuid();
  // Mode 0775 sets this through the group's write bit; 0755 does not.
  check.othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return 0;
}

// A synced file can still lose its name in a crash until its folder is synced as well.
int syncFolder(const std::string& path) {
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errorOf(IoStep::Open);
  const int result = ::fsync(fd) == 0 ? 0 : errorOf(IoStep::Write);
  ::close(fd);
  return result;
}

int canonicalPath(const std::string& path, std::string& canonical) {
  // Given a null buffer, realpath allocates the result with malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return dosOpenError(errno, path);
  canonical = resolved.get();
  return 0;
}

int listFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dosOpenError(errno, path);
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    // Until fdopendir succeeds the descriptor is still ours to close; afterwards closedir closes
    // it.
    const int result = errorOf(IoStep::Read);
    ::close(fd);
    return result;
  }
  int result = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only a cleared errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) result = errorOf(IoStep::Read);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // An entry removed while the folder is read is simply not listed.
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The last value is the age in seconds, negative if the file's time lies ahead of the clock.
    entries.push_back({name, static_cast<std::uint64_t>(info.st_size), S_ISREG(info.st_mode),
                       static_cast<std::int64_t>(std::time(nullptr) - info.st_mtime)});
  }
  ::closedir(folder);
  return result;
}

int removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errorOf(IoStep::Write);
}

int readSmallFile(const std::string& path, ByteBuffer& bytes, std::size_t limit) {
  bytes.clear();
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer. The kind is then checked
  // on the open descriptor, so the file judged is the file read.
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return dosOpenError(errno, path);
  struct stat info {};
  int result = ::fstat(fd, &info) != 0                            ? errorOf(IoStep::Open)
               : !S_ISREG(info.st_mode)                           ? DosNotRegularFile
               : static_cast<std::uint64_t>(info.st_size) > limit ? 8
                                                                  : 0;
  if (result == 0) {
    // One byte more than allowed reveals a file that grew after fstat: with a limit of 100,
    // getting 101 bytes gives error 8.
    bytes.resize(limit + 1);
    std::size_t got = 0;
    result = readAt(fd, bytes.data(), bytes.size(), 0, got);
    bytes.resize(got);
    if (result == 0 && got > limit) result = 8;
  }
  ::close(fd);
  return result;
}

// Device and inode together name a file, so comparing with fileIdentity shows whether a path still
// leads to an open file.
int pathIdentity(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return dosOpenError(errno, path);
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return 0;
}

int waitForLock(const RecordFile& file, bool exclusive, const LockWait& wait) {
  // Each call of the lambda is one try that does not block; held reports that another holder is in
  // the way.
  return retryLock(wait, [&](bool& held) {
    int result;
    do {
      result = ::flock(file.fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : errno;
    } while (result == EINTR);
    held = result == EWOULDBLOCK;
    // Where the system offers no lock, the try ends like a successful one and the caller goes on
    // without it.
    if (result == 0 || held || result == ENOLCK || result == EOPNOTSUPP || result == ENOSYS)
      return 0;
    return dosErrorFromErrno(result, IoStep::Other);
  });
}

int unlockFile(const RecordFile& file) {
  // Closing the descriptor drops the lock in any case.
  if (::flock(file.fd, LOCK_UN) != 0 && errno == EBADF) return errorOf(IoStep::Other);
  return 0;
}

int fileIdentity(const RecordFile& file, FileIdentity& identity) {
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return errorOf(IoStep::Other);
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return 0;
}

int fileSize(const RecordFile& file, std::uint64_t& size) {
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return errorOf(IoStep::Other);
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int syncFile(const RecordFile& file) { return ::fsync(file.fd) == 0 ? 0 : errorOf(IoStep::Write); }

int makeTemporary(const std::string& folder, const std::string& stem, unsigned mode,
                  RecordFile& file) {
  // Seeded once per process. Stem "data" and number 42 give the name ".data.00000000002a"; O_EXCL
  // makes a taken name fail, and another number is tried.
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                             << 32};
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::string path = folder + "/." + stem + suffix;
    const int fd = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                                static_cast<mode_t>(mode));
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return dosOpenError(errno, path);
    file.path = path;
    file.fd = fd;
    file.position = 0;
    return 0;
  }
  return DosFileExists;
}

int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return DosFileExists;
  // Only these two errors lead to the link below, during which both names briefly refer to the
  // file.
  if (errno != EINVAL && errno != ENOSYS) return errorOf(IoStep::Write);
  // A file system without it: a link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0)
    return errno == EEXIST ? DosFileExists : errorOf(IoStep::Write);
  ::unlink(from.c_str());
  return 0;
}

// Replaces an existing target in one step. Both names must lie on one file system, else the result
// is 162.
int renameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errorOf(IoStep::Write);
}

// For a source of 12288 bytes with data only in [4096, 8192), the first round clears [0, 4096) and
// copies the data; the second finds no more data, clears up to 12288 and stops. Clearing never
// goes past the target's old size.
int copyContent(const RecordFile& from, const RecordFile& to,
                const std::function<void()>& between) {
  std::uint64_t size = 0, oldSize = 0;
  if (int result = fileSize(from, size); result != 0 || (result = fileSize(to, oldSize)) != 0)
    return result;
  if (crossesFileSizeLimit(size)) return DosShortWrite;
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[CopyPiece]);
  bool kernelCopies = true;
  for (std::uint64_t at = 0; at < size;) {
    const std::uint64_t data = nextData(from.fd, at, size);
    // A hole: nothing to copy, and what the target held there goes.
    if (const int result = zeroRange(to.fd, at, std::min(data, oldSize)); result != 0)
      return result;
    if (data >= size) break;
    // At least one byte of progress: if the source changes between the two probes, a hole reported
    // at data itself would otherwise repeat the round forever.
    const std::uint64_t hole = std::max(nextHole(from.fd, data, size), data + 1);
    if (const int result =
            copyRange(from.fd, to.fd, data, hole, kernelCopies, buffer.get(), between);
        result != 0)
      return result;
    at = hole;
  }
  // Cuts off a longer old tail, or extends the target over a hole at the source's end, where
  // nothing was written.
  if (::ftruncate(to.fd, static_cast<off_t>(size)) != 0) return errorOf(IoStep::Write);
  return 0;
}

int readFileAt(const RecordFile& file, std::uint8_t* into, std::size_t size, std::uint64_t offset,
               std::size_t& got) {
  return readAt(file.fd, into, size, offset, got);
}

std::uint64_t nextDataAt(const RecordFile& file, std::uint64_t offset, std::uint64_t end) {
  return nextData(file.fd, offset, end);
}

}  // namespace platform

namespace platform {

const char PathSeparator = '/';

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Works on the text alone: "a/b" gives "a", "/x" gives "/" and "x" gives ".".
std::string parentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leaves "..", "." and links as they are, so unlike canonicalPath it also serves a path that does
// not exist yet. If the current folder cannot be found, the path comes back still relative.
std::string absolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::string here;
  if (currentDirectory(here) != 0) return path;
  return joinPath(here, path);
}

// A link whose target is gone still counts as existing.
bool pathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool stateFolder(std::string& folder) {
  // Relative paths in XDG_STATE_HOME are to be ignored.
  const char* given = std::getenv("XDG_STATE_HOME");
  if (given != nullptr && given[0] == '/') {
    folder = given;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return false;
  folder = std::string(home) + "/.local/state";
  return true;
}

int readFileStart(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  // An empty path means standard input, which is left open at the end. It may be a pipe, so plain
  // read is used rather than pread.
  const int fd = path.empty() ? STDIN_FILENO : openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dosOpenError(errno, path);
  int result = 0;
  char buffer[65536];
  while (text.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result = errorOf(IoStep::Read);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (!path.empty()) ::close(fd);
  return result;
}

int writeNewFile(const std::string& path, const ByteBuffer& bytes) {
  // O_EXCL: the open itself fails on an existing file, with no window
  // between a test for it and the create.
  const int fd =
      openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? DosFileExists : dosOpenError(errno, path);
  int result = writeAllAt(fd, bytes.data(), bytes.size(), 0);
  // Some file systems report a failed write only at close; an earlier error takes precedence.
  if (::close(fd) != 0 && result == 0) result = errorOf(IoStep::Close);
  // O_EXCL proved the file to be newly made here, so removing the incomplete one destroys no older
  // content.
  if (result != 0) ::unlink(path.c_str());
  return result;
}

}  // namespace platform
