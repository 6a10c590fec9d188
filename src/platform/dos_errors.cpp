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
    case ENOMEDIUM: return 152;                          // drive not ready
    case EIO: return step == IoStep::Write ? 160 : 161;  // write fault, read fault
    default: return 162;                                 // general failure
  }
}

const DosError DosErrors[13] = {
    {2, "no such file", "a file in the way"},
    {3, "no such folder, or a part of the path is not a folder", "a file in the way"},
    {4, "too many open files", "too many open files"},
    {5, "access denied (no permission, locked, or not a regular file)", "access denied"},
    {6, "the file is not open", nullptr},
    {8, "not enough memory", "not enough memory"},
    {DosReadPastEnd, "the file is shorter than a saved game", nullptr},
    {DosShortWrite,
     "the record could not be written whole (disk full, file size limit, or the file shrank "
     "since it was loaded)",
     "disk full"},
    {150, "the disk is write-protected", "read-only disk"},
    {152, "the drive is not ready", "drive not ready"},
    {160, "write fault", "write fault"},
    {161, "read fault", "read fault"},
    {162, "general failure", nullptr},
};

namespace {
const DosError* findDosError(int number) {
  for (const DosError& error : DosErrors)
    if (error.number == number) return &error;
  return nullptr;
}
}  // namespace

const char* dosErrorText(int number) {
  const DosError* error = findDosError(number);
  return error != nullptr ? error->words : "error";
}

std::string dosErrorShortText(int number) {
  const DosError* error = findDosError(number);
  return error != nullptr && error->shortWords != nullptr ? error->shortWords
                                                          : "error " + std::to_string(number);
}

std::string fileFaultLine(const std::string& path, int errorNumber) {
  return "qvu: " + path + ": " + dosErrorText(errorNumber) + " (error " +
         std::to_string(errorNumber) + ")";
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
