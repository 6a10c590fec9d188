#include <cstdio>

#include "cli/exit_codes.h"
#include "run_verbs.h"

// A page gives the program no arguments; the verbs are the installed
// program's.
int RunVerbs(const std::vector<std::string>&, char**) {
  std::fprintf(stderr, "qvu: the browser's qvu has no command line\n");
  return ExitUsage;
}
