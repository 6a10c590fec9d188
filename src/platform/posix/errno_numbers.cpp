// The DOS numbers of the errno values a file step meets.
#include <sys/stat.h>

#include <cerrno>

#include "system/dos_errors.h"

namespace platform {

int dosErrorFromErrno(int error, IoStep step) {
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
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosShortWrite;
    case EROFS: return 150;  // write-protected
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return 152;  // drive not ready
    case EIO:                    // write fault, read fault
      return step == IoStep::Write || step == IoStep::Close ? 160 : 161;
    default: return 162;  // general failure
  }
}

int dosOpenError(int error, const std::string& path) {
  if (error != ENOENT) return dosErrorFromErrno(error, IoStep::Open);
  const auto slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  struct stat info {};
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 2 : 3;
}

}  // namespace platform
