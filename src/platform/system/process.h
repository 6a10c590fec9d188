// Handing the run over to another program of qvu's own; waiting a while.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's arguments in UTF-8 (on Windows read as UTF-16 from the
// system, whatever the code page), the program's name first.
std::vector<std::string> programArguments(int argc, char** argv);

// The system the program runs on, for the words it says to its user: the
// keys, the folders, the quoting of its examples.
enum class HostSystem { Posix, Windows };
HostSystem hostSystem();

// While it lives, standard output and error take UTF-8 text: to a console
// whole lines (on Windows in UTF-16, whatever the code page), to files and
// pipes the bytes as they are, standard output buffered; lines end in LF
// alone. When the outermost of nested ones ends, having seen a message on
// standard error, and the program runs alone on a console of its own that
// closes with it (a double-click, a save dropped on the program) with its
// input from that console, "Press any key to close this window." goes under
// the message and a key is awaited, so that it can be read; from a shell,
// a script or with redirection it ends at once.
class TextOutput {
 public:
  TextOutput();
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
};

// Text for standard output and standard error, through the TextOutput.
void writeOutput(std::string_view text);
void writeError(std::string_view text);
// Sends what waits; false when standard output took it not all (a full
// disk, a closed pipe).
bool flushOutput();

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
