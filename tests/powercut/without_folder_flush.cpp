// qvu-cli with one flush the store relies on left out: every flush of a
// folder is dropped, as a disk would that never did it. The power-cut test
// recorded on it must find saves lost or torn, or it could not fail.
#include "cli/command_line.h"
#include "system/process.h"
#include "test_calls.h"

int main(int argc, char** argv) {
  TestCalls calls;
  calls.drop("flushFolder");
  return RunCommandLineProgram(platform::programArguments(argc, argv));
}
