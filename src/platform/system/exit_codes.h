// The exit codes that the screens and the command line both give, beside
// the DOS numbers of a failed file step (system/dos_errors.h).
#pragma once

namespace platform {

// qvu found no qvu-cli to run a verb (as a shell reports a command not found).
constexpr int NoCommandLineExitCode = 127;
// On Windows: the console window closed, a logoff or a shutdown, which end
// the program as a hang-up does on Linux (128 + 1, as a shell reports a
// death by SIGHUP).
constexpr int ConsoleClosedExitCode = 129;
// Ctrl-Break.
constexpr int BreakExitCode = 255;

}  // namespace platform
