#include "system/system_calls.h"

namespace platform {
namespace {

const SystemCalls* current = &NativeSystemCalls;

}  // namespace

const SystemCalls& systemCalls() { return *current; }

const SystemCalls& swapSystemCalls(const SystemCalls& calls) {
  const SystemCalls& before = *current;
  current = &calls;
  return before;
}

}  // namespace platform
