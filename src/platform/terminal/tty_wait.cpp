/*
 * Waits on the terminal and the wake pipe through one of two system calls and reports both in the
 * same TtyReady. waitForTty clears the result first, so nothing from an earlier wait survives a
 * timeout or an error, then picks the call. Both ways leave out a negative descriptor and fill in
 * the result only when the system call returns more than 0.
 */
#include "tty_wait.h"

#include <poll.h>
#include <sys/select.h>

#include <array>

namespace platform {
namespace {

int byPoll(int tty, bool forRoom, int wake, int timeoutMs, TtyReady& ready) {
  const short ttyEvents = forRoom ? POLLOUT : POLLIN;
  std::array<pollfd, 2> fds{};
  nfds_t count = 0;
  if (tty >= 0) fds[count++] = {tty, ttyEvents, 0};
  if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
  const int result = ::poll(fds.data(), count, timeoutMs);
  if (result <= 0) return result;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd == tty) {
      // poll() reports POLLHUP and POLLERR unasked; counted as ready, they let the caller go on to
      // a read or write that meets the hang-up.
      ready.tty = (fds[i].revents & (ttyEvents | POLLHUP | POLLERR)) != 0;
      ready.emptyReadEnds = (fds[i].revents & POLLHUP) != 0;
    } else {
      ready.wake = (fds[i].revents & POLLIN) != 0;
    }
  }
  return result;
}

int bySelect(int tty, bool forRoom, int wake, int timeoutMs, TtyReady& ready) {
  fd_set readable, writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  if (tty >= 0) FD_SET(tty, forRoom ? &writable : &readable);
  if (wake >= 0) FD_SET(wake, &readable);
  // 1500 ms becomes 1 s and 500000 us. A negative time is no valid limit, so the call gets nullptr
  // then.
  timeval limit{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
  const int result = ::select((tty > wake ? tty : wake) + 1, &readable, &writable, nullptr,
                              timeoutMs < 0 ? nullptr : &limit);
  if (result <= 0) return result;
  if (tty >= 0) ready.tty = FD_ISSET(tty, forRoom ? &writable : &readable);
  // Set for a readable terminal even with bytes waiting, so it means something only after a read
  // has returned nothing.
  ready.emptyReadEnds = ready.tty && !forRoom;
  if (wake >= 0) ready.wake = FD_ISSET(wake, &readable);
  return result;
}

}  // namespace

int waitForTty(WaitCall call, int tty, bool forRoom, int wake, int timeoutMs, TtyReady& ready) {
  ready = {};
  // select() cannot name a descriptor past FD_SETSIZE: poll() it is.
  if (call == WaitCall::Select && tty < FD_SETSIZE && wake < FD_SETSIZE)
    return bySelect(tty, forRoom, wake, timeoutMs, ready);
  return byPoll(tty, forRoom, wake, timeoutMs, ready);
}

}  // namespace platform
