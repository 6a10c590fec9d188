/*
 * Routes system calls through one swappable pointer, and answers for systems without holes or
 * kernel copies.
 */
#include "system/system_calls.h"

namespace platform {
namespace {

const SystemCalls* current = &NativeSystemCalls;

}  // namespace

const SystemCalls& systemCalls() { return *current; }

// Only the address is kept, so `calls` must outlive its use.
const SystemCalls& swapSystemCalls(const SystemCalls& calls) {
  const SystemCalls& before = *current;
  current = &calls;
  return before;
}

namespace without {

int nextData(Handle, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
             std::uint64_t& end) {
  // Offset 100 of size 500 gives [100, 500); offset 500 gives start == size, no data left.
  start = offset;
  end = size;
  return 0;
}

int punchHole(Handle, std::uint64_t, std::uint64_t) { return DosInvalidFunction; }

int copyRange(Handle, Handle, std::uint64_t, std::size_t, std::size_t& copied) {
  copied = 0;
  return DosInvalidFunction;
}

}  // namespace without

}  // namespace platform
