#include "system/result.h"

#include "system/dos_errors.h"

namespace platform {

const char* Result::words() const {
  switch (kind_) {
    case Kind::Done: return "done";
    case Kind::Dos:
      // A file that should be new, and exists: a number of the program's
      // own use, not in DOS's table of its errors.
      return dos_ == DosFileExists ? "the file exists" : dosErrorText(dos_);
    case Kind::LockGivenUp: return "locked by another program";
    case Kind::PathMoved: return "the file was replaced while it was being opened";
    case Kind::NoHome: return "no home folder to keep backups in (HOME and XDG_STATE_HOME unset)";
    case Kind::NotPrivate:
      return "the backup store is not private (a folder of it is another user's, or others may "
             "write in it)";
    case Kind::NoneToRestore: return "the save has no backup to restore";
    case Kind::NoBackupMade: return "no backup could be made";
  }
  return "error";
}

std::string Result::shortWords() const {
  switch (kind_) {
    case Kind::NoHome: return "no home folder";
    case Kind::NotPrivate: return "store not private";
    default: return dosErrorShortText(dos_);
  }
}

}  // namespace platform
