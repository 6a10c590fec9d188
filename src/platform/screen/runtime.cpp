#include "screen/runtime.h"

#include "screen/backend.h"
#include "screen/screen.h"
#include "system/dos_errors.h"

namespace platform {

[[noreturn]] void halt(int code, std::string message, std::string detail) {
  throw ProgramExit{code, std::move(message), std::move(detail)};
}

[[noreturn]] void runError(int errorNumber, std::uint16_t segment, std::uint16_t offset,
                           const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  auto hex4 = [](std::uint16_t v) {
    Text out(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = hex[v & 0xF];
    return out;
  };
  Text number = std::to_string(errorNumber);
  while (number.size() < 3) number.insert(number.begin(), '0');
  const Text message =
      "Runtime error " + number + " at " + hex4(segment) + ":" + hex4(offset) + ".";
  WriteLine(message);
  presentScreen();
  halt(errorNumber, message, path.empty() ? std::string() : fileFaultLine(path, errorNumber));
}

void checkIo(const Result& result, std::uint16_t segment, std::uint16_t offset,
             const std::string& path) {
  // The screens wait for a lock without end and open a path renamed over
  // again: what ends them here is a file step's DOS number.
  if (!result.ok())
    runError(result.dos() != 0 ? result.dos() : DosGeneralFailure, segment, offset, path);
}

}  // namespace platform
