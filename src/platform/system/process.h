// Handing the run over to another program of qvu's own; waiting a while.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments in UTF-8 (on Windows read as UTF-16 from the
// system, whatever the code page), the program's name first.
std::vector<std::string> programArguments(int argc, char** argv);

// While it lives, standard output and error take bytes as they are: UTF-8
// on a console (its output code page set, and put back after), lines
// ending in LF alone.
class TextOutput {
 public:
  TextOutput();
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

 private:
  unsigned saved_ = 0;
};

// Runs the program `name` from qvu's helper folder (relativeFolder, from the
// folder of the running program) or, in a build tree, from beside the
// running program, with the same arguments, in place of this process. Gives
// back only when neither can be run, with the reason in `error`.
void execHelper(const std::string& name, const std::string& relativeFolder, char** argv,
                std::string& error);

}  // namespace platform

namespace platform {

// Waits for the time, going on after a signal that is handled.
void sleepMilliseconds(int milliseconds);

}  // namespace platform
