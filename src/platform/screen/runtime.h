// Ending the program: the normal end, Ctrl-Break and the run-time error
// report of a failed file step.
#pragma once

#include <cstdint>
#include <string>

#include "screen/types.h"
#include "system/result.h"

namespace platform {

// Thrown to end the program; main() catches it, puts the terminal back and
// exits with the code. `message` is what was written on the screen on the
// way out, to be repeated on standard error once the terminal is restored;
// `detail` a line for standard error alone.
struct ProgramExit {
  int code = 0;
  std::string message;
  std::string detail;
};

[[noreturn]] void halt(int code, std::string message = {}, std::string detail = {});

// The run-time error report: "Runtime error NNN at SSSS:OOOO." and a line
// break at the cursor, then the end of the program with the error number as
// its exit code. The place names the failing step in the program. With the
// file's path, standard error gets one more line that names the file and
// the fault in words.
[[noreturn]] void runError(int errorNumber, std::uint16_t segment, std::uint16_t offset,
                           const std::string& path = {});

// Checks the result of one file step at once: 0 goes on, anything else is
// reported by runError at the given place.
void checkIo(const Result& result, std::uint16_t segment, std::uint16_t offset,
             const std::string& path = {});

}  // namespace platform
