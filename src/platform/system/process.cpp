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

HostSystem hostSystem() { return systemCalls().host; }

namespace {

// One standard stream: a terminal, and standard error anywhere, take whole
// lines, so that a console never sees half a character and a message never
// waits; files and pipes take standard output in large writes.
struct Stream {
  int which;
  std::string pending;
  bool terminal = false;
  bool failed = false;
};

Stream out{1, {}};
Stream err{2, {}};
int depth = 0;
bool messageSeen = false;

constexpr std::size_t LargeWrite = 64 * 1024;

void send(Stream& stream, bool all) {
  std::size_t end = stream.pending.size();
  if (!all && (stream.terminal || stream.which == 2)) {
    const auto newline = stream.pending.rfind('\n');
    end = newline == std::string::npos ? 0 : newline + 1;
  } else if (!all && end < LargeWrite) {
    end = 0;
  }
  if (end == 0) return;
  if (systemCalls().writeStream(systemCalls().standardStream(stream.which), stream.pending.data(),
                                end) != 0)
    stream.failed = true;
  stream.pending.erase(0, end);
}

}  // namespace

TextOutput::TextOutput() {
  if (depth++ > 0) return;
  out.terminal = systemCalls().isTerminal(systemCalls().standardStream(1));
  err.terminal = systemCalls().isTerminal(systemCalls().standardStream(2));
  messageSeen = false;
}

TextOutput::~TextOutput() {
  if (--depth > 0) return;
  send(out, true);
  send(err, true);
  if (messageSeen && systemCalls().consoleClosesWithProgram()) {
    err.pending = "Press any key to close this window.";
    send(err, true);
    systemCalls().awaitKeyPress();
  }
}

void writeOutput(std::string_view text) {
  out.pending.append(text);
  send(out, false);
}

void writeError(std::string_view text) {
  if (!text.empty()) messageSeen = true;
  err.pending.append(text);
  send(err, false);
}

bool flushOutput() {
  send(out, true);
  return !out.failed;
}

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
