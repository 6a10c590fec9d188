#include "dos_errors.h"

#include <sys/stat.h>

#include <cerrno>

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

const char* dosErrorText(int number) {
  switch (number) {
    case 2: return "no such file";
    case 3: return "no such folder, or a part of the path is not a folder";
    case 4: return "too many open files";
    case 5: return "access denied (no permission, locked, or not a regular file)";
    case 6: return "the file is not open";
    case 8: return "not enough memory";
    case DosReadPastEnd: return "the file is shorter than a saved game";
    case DosShortWrite:
      return "the record could not be written whole (disk full, file size limit, or the file "
             "shrank since it was loaded)";
    case 150: return "the disk is write-protected";
    case 152: return "the drive is not ready";
    case 160: return "write fault";
    case 161: return "read fault";
    case 162: return "general failure";
    default: return "error";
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
