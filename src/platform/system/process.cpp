// The program's arguments, its text output, a wait, and the handing over
// to qvu-cli, on the table of system calls.
#include "system/process.h"

#include <algorithm>
#include <filesystem>

#include "system/file_ops.h"
#include "system/standard_input.h"
#include "system/system_calls.h"

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  return systemCalls().arguments(argc, argv);
}

TextOutput::TextOutput() : saved_(systemCalls().beginTextOutput()) {}
TextOutput::~TextOutput() { systemCalls().endTextOutput(saved_); }

void sleepMilliseconds(int milliseconds) { systemCalls().sleep(milliseconds); }

bool standardInputIsTerminal() { return systemCalls().isTerminal(systemCalls().standardStream(0)); }

bool standardOutputIsTerminal() {
  return systemCalls().isTerminal(systemCalls().standardStream(1));
}

void execHelper(const std::string& name, const std::string& relativeFolder, char** argv,
                std::string& error) {
  std::vector<std::string> candidates;
  const auto from = [&](const std::string& program) {
    const std::string folder = parentFolder(program);
    for (const std::string& candidate :
         {joinPath(joinPath(folder, relativeFolder), name), joinPath(folder, name)})
      if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
        candidates.push_back(candidate);
  };
  std::string self;
  if (systemCalls().executablePath(self) == 0) from(self);
  // Started by a path: from there too, where the system cannot tell the
  // running program's own path and gives where it is installed.
  if (argv[0] != nullptr && lastPart(argv[0]) != argv[0]) from(argv[0]);
  for (const std::string& candidate : candidates) {
    std::string why;
    systemCalls().replaceProcess(candidate, argv, why);
    error += (error.empty() ? "" : "; ") +
             std::filesystem::path(candidate).lexically_normal().string() + ": " + why;
  }
}

}  // namespace platform
