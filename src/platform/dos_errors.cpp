#include "dos_errors.h"

#include <cerrno>

namespace platform {

int DosErrorFromErrno(int error, IoStep step) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosShortWrite;
    case EROFS: return 150;  // write-protected
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return 152;  // drive not ready
    case EIO: return step == IoStep::Read ? 161 : 160;
    default: return 162;
  }
}

}  // namespace platform
