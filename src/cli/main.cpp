// qvu-cli: the verbs of `qvu VERB ...`, which qvu hands its command line to.
#include "cli/command_line.h"

int main(int argc, char** argv) { return RunCommandLine(argc, argv); }
