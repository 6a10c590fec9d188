/*
 * Repeats a lock attempt until the lock is no longer held elsewhere or `waiting` declines; any
 * pause between tries must come from that callback.
 */
#include <chrono>

#include "system/file_ops.h"

namespace platform {

Result retryLock(const LockWait& wait, const std::function<int(bool& held)>& tryOnce) {
  const auto start = std::chrono::steady_clock::now();
  bool waited = false;
  for (;;) {
    bool held = false;
    const int result = tryOnce(held);
    // With held false the result is final, a failure included: only a held lock is tried again.
    if (!held || !wait.waiting) {
      if (waited && wait.over) wait.over();
      return held ? LockGivenUp : result;
    }
    const std::chrono::duration<double> soFar = std::chrono::steady_clock::now() - start;
    waited = true;
    if (!wait.waiting(soFar.count())) {
      if (wait.over) wait.over();
      return LockGivenUp;
    }
  }
}

}  // namespace platform
