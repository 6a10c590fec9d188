// The system calls of POSIX (what Linux, macOS and the BSDs share), one per
// entry of the table, and the table itself.
#include "posix_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::posix {

int dosNumber(int error, bool writing) {
  switch (error) {
    case ENOENT: return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return 5;  // access denied; EAGAIN: a lease held by another program
    case EBADF: return 6;   // invalid handle: a step on a file that is not open
    case ENOMEM: return 8;  // insufficient memory
    case EEXIST: return 80;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;  // the record could not be written whole
    case EROFS: return 150;  // write-protected
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return 152;  // drive not ready
    case EIO:      // write fault, read fault
      return writing ? 160 : 161;
    default: return 162;  // general failure
  }
}

int folderDescriptor(Handle folder) {
  return folder == CurrentFolder ? AT_FDCWD : descriptor(folder);
}

int installedProgram(std::string& path) {
  path = QVU_INSTALLED_PROGRAM;
  return 0;
}

int dosOpenNumber(int error, Handle folder, const std::string& name) {
  if (error != ENOENT) return dosNumber(error, false);
  const auto slash = name.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : name.substr(0, slash);
  struct stat info {};
  return ::fstatat(folderDescriptor(folder), parent.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)
             ? 2
             : 3;
}

namespace {

int errorNumber(bool writing = false) { return dosNumber(errno, writing); }

int openRetrying(Handle folder, const std::string& name, int flags, mode_t mode, Handle& file) {
  int fd;
  do {
    fd = ::openat(folderDescriptor(folder), name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? 80 : dosOpenNumber(errno, folder, name);
  file = Handle(fd);
  return 0;
}

int open(Handle folder, const std::string& name, Access access, Handle& file) {
  // No O_CREAT, O_TRUNC or O_APPEND: the file must exist and keep its
  // length. O_NONBLOCK keeps a FIFO or a device from stalling the open; it
  // is cleared once the file is known to be a regular one.
  // A held folder is held by the *at() calls made in its descriptor: a
  // path swapped meanwhile changes nothing they reach.
  const int flags = access == Access::Folder       ? O_RDONLY | O_DIRECTORY
                    : access == Access::HeldFolder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW
                    : access == Access::Stream     ? O_RDONLY
                    : access == Access::Read       ? O_RDONLY | O_NONBLOCK
                                                   : O_RDWR | O_NONBLOCK;
  if (const int result = openRetrying(folder, name, flags, 0, file); result != 0) return result;
  if (access == Access::Folder || access == Access::HeldFolder || access == Access::Stream)
    return 0;
  struct stat info {};
  int result = 0;
  if (::fstat(descriptor(file), &info) != 0) {
    result = errorNumber();
  } else if (S_ISREG(info.st_mode)) {
    const int now = ::fcntl(descriptor(file), F_GETFL);
    if (now < 0 || ::fcntl(descriptor(file), F_SETFL, now & ~O_NONBLOCK) != 0)
      result = errorNumber();
  }
  if (result != 0) {
    ::close(descriptor(file));
    file = Handle();
  }
  return result;
}

int create(Handle folder, const std::string& name, unsigned mode, Handle& file) {
  // O_EXCL: the open itself fails on an existing file, with no window
  // between a test for it and the create.
  return openRetrying(folder, name, O_RDWR | O_CREAT | O_EXCL, static_cast<mode_t>(mode), file);
}

int close(Handle& file) {
  if (!file.isOpen()) return 6;
  // Never closed twice: on Linux the descriptor is gone even when close fails.
  const int result = ::close(descriptor(file));
  file = Handle();
  // A close can report a failed write-back of cached data: a write fault.
  return result == 0 ? 0 : errorNumber(true);
}

int readAt(Handle file, void* into, std::size_t size, std::uint64_t offset, std::size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = ::pread(descriptor(file), into, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errorNumber();
  got = static_cast<std::size_t>(n);
  return 0;
}

int writeAt(Handle file, const void* bytes, std::size_t size, std::uint64_t offset,
            std::size_t& put) {
  put = 0;
  ssize_t n;
  do {
    n = ::pwrite(descriptor(file), bytes, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errorNumber(true);
  put = static_cast<std::size_t>(n);
  return 0;
}

int readOn(Handle file, void* into, std::size_t size, std::size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = ::read(descriptor(file), into, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errorNumber();
  got = static_cast<std::size_t>(n);
  return 0;
}

Handle standardStream(int which) { return Handle(which); }

bool isTerminal(Handle file) { return ::isatty(descriptor(file)) == 1; }

void describe(const struct stat& info, FileFacts& facts) {
  facts.kind = S_ISREG(info.st_mode)   ? FileKind::Regular
               : S_ISDIR(info.st_mode) ? FileKind::Folder
               : S_ISLNK(info.st_mode) ? FileKind::Link
                                       : FileKind::Other;
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.identity.device = static_cast<std::uint64_t>(info.st_dev);
  facts.identity.inode = static_cast<std::uint64_t>(info.st_ino);
  facts.modified = static_cast<std::int64_t>(info.st_mtime);
  facts.ours = info.st_uid == ::geteuid();
  facts.othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int facts(Handle file, FileFacts& facts) {
  struct stat info {};
  if (::fstat(descriptor(file), &info) != 0) return errorNumber();
  describe(info, facts);
  return 0;
}

int setLength(Handle file, std::uint64_t length) {
  return ::ftruncate(descriptor(file), static_cast<off_t>(length)) == 0 ? 0 : errorNumber(true);
}

int flush(Handle file) { return ::fsync(descriptor(file)) == 0 ? 0 : errorNumber(true); }

int lock(Handle file, LockKind kind, bool& held) {
  held = false;
  int error;
  do {
    error =
        ::flock(descriptor(file), (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0
            ? 0
            : errno;
  } while (error == EINTR);
  held = error == EWOULDBLOCK;
  if (error == 0 || held || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return 0;
  return dosNumber(error, false);
}

int unlock(Handle file) {
  // Closing the descriptor drops the lock in any case.
  if (::flock(descriptor(file), LOCK_UN) != 0 && errno == EBADF) return errorNumber();
  return 0;
}

int renameReplacing(Handle fromFolder, const std::string& from, Handle toFolder,
                    const std::string& to) {
  return ::renameat(folderDescriptor(fromFolder), from.c_str(), folderDescriptor(toFolder),
                    to.c_str()) == 0
             ? 0
             : errorNumber(true);
}

int link(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to) {
  return ::linkat(folderDescriptor(fromFolder), from.c_str(), folderDescriptor(toFolder),
                  to.c_str(), 0) == 0
             ? 0
             : errorNumber(true);
}

int remove(Handle folder, const std::string& name) {
  return ::unlinkat(folderDescriptor(folder), name.c_str(), 0) == 0 ? 0 : errorNumber(true);
}

int makeFolder(Handle folder, const std::string& name, unsigned mode) {
  if (::mkdirat(folderDescriptor(folder), name.c_str(), static_cast<mode_t>(mode)) == 0) return 0;
  return errno == ENOENT ? 3 : errorNumber(true);
}

FileKind kindOf(unsigned char type) {
  switch (type) {
    case DT_REG: return FileKind::Regular;
    case DT_DIR: return FileKind::Folder;
    case DT_LNK: return FileKind::Link;
    default: return FileKind::Other;
  }
}

int listFolder(Handle folder, const std::string& name, bool withFacts, FolderVisit visit,
               void* context) {
  Handle opened;
  if (const int result = openRetrying(folder, name, O_RDONLY | O_DIRECTORY, 0, opened); result != 0)
    return result;
  const int fd = descriptor(opened);
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int result = errorNumber();
    ::close(fd);
    return result;
  }
  int result = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) result = errorNumber();
      break;
    }
    const char* entryName = entry->d_name;
    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
    FolderItem item;
    item.name = entryName;
    item.kind = kindOf(entry->d_type);
    item.hidden = entryName[0] == '.';
    // The folder tells the kind; only a file system that does not say, or
    // a call for the facts, needs a look at the file.
    if (withFacts || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      // An entry removed while the folder is read is simply not listed.
      if (::fstatat(fd, entryName, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      FileFacts facts;
      describe(info, facts);
      item.kind = facts.kind;
      item.size = facts.size;
      item.modified = facts.modified;
    }
    if (!visit(context, item)) break;
  }
  ::closedir(listing);
  return result;
}

int nameFacts(Handle folder, const std::string& name, bool follow, FileFacts& facts) {
  struct stat info {};
  if (::fstatat(folderDescriptor(folder), name.c_str(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) !=
      0)
    return dosOpenNumber(errno, folder, name);
  describe(info, facts);
  return 0;
}

int finalPath(Handle folder, const std::string& name, std::string& path) {
  // POSIX has no realpathat: a name below a folder handle has no path here.
  if (folder != CurrentFolder && !name.starts_with('/')) return DosInvalidFunction;
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return dosOpenNumber(errno, folder, name);
  path = resolved.get();
  return 0;
}

int currentFolder(std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  if (!here) return errorNumber();
  path = here.get();
  return 0;
}

int changeFolder(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : dosOpenNumber(errno, CurrentFolder, path);
}

int absolutePath(const std::string& name, std::string& path) {
  if (name.starts_with('/')) {
    path = name;
    return 0;
  }
  if (const int result = currentFolder(path); result != 0) return result;
  path += path.ends_with('/') ? name : "/" + name;
  return 0;
}

int reserve(Handle file, std::uint64_t from, std::uint64_t size) {
  const int error =
      ::posix_fallocate(descriptor(file), static_cast<off_t>(from), static_cast<off_t>(size));
  if (error == EINVAL || error == EOPNOTSUPP) return DosInvalidFunction;
  return error == 0 ? 0 : dosNumber(error, true);
}

int freeSpace(Handle file, std::uint64_t& bytes) {
  struct statvfs info {};
  if (::fstatvfs(descriptor(file), &info) != 0) return errorNumber();
  // The blocks left to a user who is not root.
  bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return 0;
}

std::uint64_t largestFile() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

int stateFolder(std::string& folder) {
  // Relative paths in XDG_STATE_HOME are to be ignored.
  const char* given = std::getenv("XDG_STATE_HOME");
  if (given != nullptr && given[0] == '/') {
    folder = given;
    return 0;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return 2;
  folder = std::string(home) + "/.local/state";
  return 0;
}

std::int64_t now() { return static_cast<std::int64_t>(::time(nullptr)); }

void sleep(int milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

void replaceProcess(const std::string& path, char** argv, std::string& why) {
  ::execv(path.c_str(), argv);
  why = std::strerror(errno);
}

void removeNow(const char* path) { ::unlinkat(AT_FDCWD, path, 0); }

void (*endingCleanup)() = nullptr;

void onEndingSignal(int signal) {
  endingCleanup();
  // The handler was reset as it ran: the signal ends the program as it
  // would have, once the handler returns.
  ::raise(signal);
}

void onEndingSignals(void (*cleanup)()) {
  endingCleanup = cleanup;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    // Taken by the program, or ignored as it was started: left alone.
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(signal, &action, nullptr);
  }
}

// A terminal takes UTF-8 as it is, and outlives the program.
int writeStream(Handle stream, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(descriptor(stream), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errorNumber(true);
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
bool consoleClosesWithProgram() { return false; }
void awaitKeyPress() {}

}  // namespace
}  // namespace platform::posix

namespace platform {

const SystemCalls NativeSystemCalls = {
    .open = posix::open,
    .create = posix::create,
    .close = posix::close,
    .readAt = posix::readAt,
    .writeAt = posix::writeAt,
    .readOn = posix::readOn,
    .standardStream = posix::standardStream,
    .isTerminal = posix::isTerminal,
    .facts = posix::facts,
    .setLength = posix::setLength,
    .flush = posix::flush,
    .flushFolder = posix::flush,
    .lock = posix::lock,
    .unlock = posix::unlock,
    .renameNoReplace = extras::renameNoReplace,
    .renameReplacing = posix::renameReplacing,
    .link = posix::link,
    .remove = posix::remove,
    .makeFolder = posix::makeFolder,
    .listFolder = posix::listFolder,
    .nameFacts = posix::nameFacts,
    .finalPath = posix::finalPath,
    .absolutePath = posix::absolutePath,
    .separators = "/",
    .driveLetters = false,
    .caseBlindNames = false,
    .nextData = extras::nextData,
    .punchHole = extras::punchHole,
    .copyRange = extras::copyRange,
    .reserve = posix::reserve,
    .freeSpace = posix::freeSpace,
    .largestFile = posix::largestFile,
    .executablePath = extras::executablePath,
    .currentFolder = posix::currentFolder,
    .changeFolder = posix::changeFolder,
    .stateFolder = posix::stateFolder,
    .now = posix::now,
    .sleep = posix::sleep,
    .arguments = posix::arguments,
    .replaceProcess = posix::replaceProcess,
    .writeStream = posix::writeStream,
    .consoleClosesWithProgram = posix::consoleClosesWithProgram,
    .awaitKeyPress = posix::awaitKeyPress,
    .host = HostSystem::Posix,
    .removeNow = posix::removeNow,
    .onEndingSignals = posix::onEndingSignals,
};

}  // namespace platform
