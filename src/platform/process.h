// Handing the run over to another program of qvu's own; waiting a while.
#pragma once

#include <string>

namespace platform {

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
