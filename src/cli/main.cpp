// qvu-cli: the verbs of `qvu VERB ...`, which qvu hands its command line to.
#include "cli/command_line.h"
#include "system/process.h"

int main(int argc, char** argv) {
  return RunCommandLineProgram(platform::programArguments(argc, argv));
}
