// A file written under a name of its own until it is complete, which
// removes itself unless it was given its name: when the object goes (every
// error path, an exception), at exit, and on the signals and events that
// end the program (Ctrl-Break, SIGTERM, SIGHUP; on Windows also the
// console's close, logoff and shutdown), from the names listed in advance.
#pragma once

#include <string>

#include "system/record_file.h"

namespace platform {

class Temporary {
 public:
  Temporary() = default;
  ~Temporary() { discard(); }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // Makes a new empty file in the folder under a name of its own that
  // starts with "." and `stem`, opened for reading and writing, as
  // makeTemporary does (in the folder `in` is open on, when given, which
  // stays open as long as the temporary: it is removed there).
  int make(const std::string& folder, const std::string& stem, unsigned mode,
           Handle in = CurrentFolder);
  RecordFile& file() { return file_; }
  // Gives the (closed) file the name `to` in the same folder, never
  // replacing a file that has it (DosFileExists), or with `replace`,
  // replacing it. Once named it is no temporary: nothing removes it.
  int name(const std::string& to, bool replace = false);
  // It was given its name by the caller (through the folder's handle):
  // nothing is left to remove.
  void named();
  // Closes it if open and removes it now.
  void discard();

 private:
  RecordFile file_;
  Handle folder_ = CurrentFolder;
  int slot_ = -1;  // its place in the list the signals read
  bool made_ = false;
};

// Removes every temporary not yet named, with async-signal-safe calls
// only: for the ends of the program that run no destructors (a fatal
// signal, a closed console).
void removeTemporaries();
// Removes them on Ctrl-Break, SIGTERM and SIGHUP (on Windows the console's
// events) where nothing else handles these: for the verbs, whose ends they
// are. The screens' terminal session handles them itself.
void removeTemporariesOnEndingSignals();

}  // namespace platform
