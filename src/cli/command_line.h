// The command line: verbs for shells and scripts beside the screens. None
// of them touches the terminal's modes or the screen.
#pragma once

#include <string_view>

// Exit codes beside 0 and the DOS error numbers (the last three as in
// sysexits.h).
constexpr int ExitDiffers = 1;         // diff: some values differ
constexpr int ExitUsage = 64;          // a bad command line
constexpr int ExitNoBackup = 73;       // no backup could be made, so nothing was written
constexpr int ExitChangedOnDisk = 75;  // the file changed between its read and its write

// One of the command line's verbs ("list", "set", ...).
bool IsCommandLineVerb(std::string_view word);

// Parses and runs a command line (argv[0] the program); gives the exit code.
int RunCommandLine(int argc, char** argv);
