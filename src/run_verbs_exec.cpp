/*
 * Hands argv to qvu-cli, or reports why that could not start.
 */
#include "cli/exit_codes.h"
#include "run_verbs.h"
#include "system/process.h"

int RunVerbs(const std::vector<std::string>&, char** argv) {
  std::string error;
  platform::execHelper("qvu-cli", QVU_HELPER_FOLDER, argv, error);
  // A successful exec never returns to this line.
  platform::writeError("qvu: cannot run the command line (" + error + ")\n");
  return platform::NoCommandLineExitCode;
}
