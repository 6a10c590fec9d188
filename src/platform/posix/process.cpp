/*
 * Starts a helper program in place of the running one, and gives the program its sleep, arguments
 * and output through C stdio. Text written to stdout may stay buffered until flushOutput or the
 * TextOutput destructor flushes it.
 */
#include "system/process.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace platform {

// Returns only on failure, with the reason in `error`: a successful execv never comes back.
void execHelper(const std::string& name, const std::string& relativeFolder, char** argv,
                std::string& error) {
  std::error_code failure;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) {
    error = "cannot find the running program: " + failure.message();
    return;
  }
  const auto folder = self.parent_path();
  for (const auto& candidate : {folder / relativeFolder / name, folder / name}) {
    ::execv(candidate.c_str(), argv);
    // Each failed candidate adds its path and reason, joined by "; ".
    error += (error.empty() ? "" : "; ") + candidate.lexically_normal().string() + ": " +
             std::strerror(errno);
  }
}

}  // namespace platform

void platform::sleepMilliseconds(int milliseconds) {
  // 1500 gives 1 s and 500000000 ns; after a signal, `left` holds the rest, so the loop does not
  // start over.
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

std::vector<std::string> platform::programArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

platform::HostSystem platform::hostSystem() { return HostSystem::Posix; }

// Bytes go out as they are, and a terminal outlives the program.
platform::TextOutput::TextOutput() = default;
platform::TextOutput::~TextOutput() { std::fflush(stdout); }

void platform::writeOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}
void platform::writeError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}
// ferror also reports an earlier failed write, whose result writeOutput drops.
bool platform::flushOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }
