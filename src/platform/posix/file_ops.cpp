#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/dos_errors.h"

namespace platform {
namespace {

int errorOf(IoStep step) { return dosErrorFromErrno(errno, step); }

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int writeAll(int fd, const ByteBuffer& bytes) {
  if (crossesFileSizeLimit(bytes.size())) return DosShortWrite;
  return writeAllAt(fd, bytes.data(), bytes.size(), 0);
}

int readAll(int fd, ByteBuffer& bytes) {
  bytes.clear();
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errorOf(IoStep::Read);
    if (got == 0) return 0;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

}  // namespace

int makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return 3;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : 3;
  if (errno != ENOENT) return errorOf(IoStep::Other);
  const auto slash = path.rfind('/');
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

int syncFolder(const std::string& path) {
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errorOf(IoStep::Open);
  const int result = ::fsync(fd) == 0 ? 0 : errorOf(IoStep::Write);
  ::close(fd);
  return result;
}

int canonicalPath(const std::string& path, std::string& canonical) {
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
    const int result = errorOf(IoStep::Read);
    ::close(fd);
    return result;
  }
  int result = 0;
  for (;;) {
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
    entries.push_back({name, static_cast<std::uint64_t>(info.st_size), S_ISREG(info.st_mode)});
  }
  ::closedir(folder);
  return result;
}

int removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errorOf(IoStep::Write);
}

int readWholeFile(const std::string& path, ByteBuffer& bytes) {
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return dosOpenError(errno, path);
  struct stat info {};
  int result = ::fstat(fd, &info) != 0  ? errorOf(IoStep::Open)
               : !S_ISREG(info.st_mode) ? DosNotRegularFile
                                        : readAll(fd, bytes);
  if (::close(fd) != 0 && result == 0) result = errorOf(IoStep::Read);
  return result;
}

int writeNewFile(const std::string& path, const ByteBuffer& bytes, unsigned mode) {
  const int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                              static_cast<mode_t>(mode));
  if (fd < 0) return errno == EEXIST ? DosFileExists : dosOpenError(errno, path);
  int result = writeAll(fd, bytes);
  // Once: after a failed fsync the kernel may have dropped the pages.
  if (result == 0 && ::fsync(fd) != 0) result = errorOf(IoStep::Write);
  if (::close(fd) != 0 && result == 0) result = errorOf(IoStep::Write);
  // A copy that is not whole is no backup: it must not be taken for one.
  if (result != 0) ::unlink(path.c_str());
  return result;
}

int lockFile(const RecordFile& file, bool exclusive) {
  while (::flock(file.fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
    return errorOf(IoStep::Other);
  }
  return 0;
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

int readWholeOpenFile(const RecordFile& file, ByteBuffer& bytes) { return readAll(file.fd, bytes); }

int openCreating(RecordFile& file, unsigned mode, bool& created) {
  if (file.fd >= 0) {
    ::close(file.fd);
    file.fd = -1;
  }
  created = false;
  // O_EXCL first, so that `created` is known for certain.
  int fd = openRetrying(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd >= 0) {
    created = true;
  } else if (errno == EEXIST) {
    fd = openRetrying(file.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) return dosOpenError(errno, file.path);
  file.fd = fd;
  file.position = 0;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  int result = ::fstat(fd, &info) != 0                                       ? errorOf(IoStep::Open)
               : !S_ISREG(info.st_mode)                                      ? DosNotRegularFile
               : flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? errorOf(IoStep::Open)
                                                                             : 0;
  if (result != 0) {
    ::close(fd);
    file.fd = -1;
  }
  return result;
}

int replaceWholeFile(const RecordFile& file, const ByteBuffer& bytes) {
  if (const int result = writeAll(file.fd, bytes); result != 0) return result;
  if (::ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0) return errorOf(IoStep::Write);
  return ::fsync(file.fd) == 0 ? 0 : errorOf(IoStep::Write);
}

}  // namespace platform
