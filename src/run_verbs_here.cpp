/*
 * Runs the verbs inside this process from arguments alone, ignoring argv.
 */
#include "cli/command_line.h"
#include "run_verbs.h"

int RunVerbs(const std::vector<std::string>& arguments, char**) {
  return RunCommandLineProgram(arguments);
}
