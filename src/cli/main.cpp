// qvu-cli: the verbs of `qvu VERB ...`, which qvu hands its command line to.
#include <cstdio>
#include <new>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    // Whatever ran short, before or after the verb: DOS error 8.
    std::fputs("qvu: not enough memory (error 8)\n", stderr);
    return 8;
  }
}
