// The command line: verbs for shells and scripts beside the screens. None
// of them touches the terminal's modes or the screen.
#pragma once

#include "cli/verbs.h"

// Exit codes beside 0 and the DOS error numbers (the last three as in
// sysexits.h).
constexpr int ExitDiffers = 1;         // diff: some values differ
constexpr int ExitUsage = 64;          // a bad command line
constexpr int ExitNoBackup = 73;       // no backup could be made, so nothing was written
constexpr int ExitChangedOnDisk = 75;  // the file changed between its read and its write

// Parses and runs a command line (argv[0] the program); gives the exit code.
// Built into qvu-cli alone: the parser's headers set up the standard streams
// at every start of the program that holds them, which the screens need not
// pay for.
int RunCommandLine(int argc, char** argv);
