// The command line: verbs for shells and scripts beside the screens. None
// of them touches the terminal's modes or the screen.
#pragma once

#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/verbs.h"

// Parses and runs a command line (argv[0] the program); gives the exit code.
// Built into qvu-cli alone: the parser's headers set up the standard streams
// at every start of the program that holds them, which the screens need not
// pay for.
int RunCommandLine(int argc, char** argv);

// A whole run of the verbs, as a program's main() makes it: the arguments
// in UTF-8 (the program first), the standard streams made to take UTF-8
// bytes as they are, and memory that ran short anywhere DOS error 8.
int RunCommandLineProgram(const std::vector<std::string>& arguments);
