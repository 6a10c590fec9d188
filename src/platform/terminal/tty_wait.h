// Waiting for the terminal and the wake pipe together. poll() where it can
// be trusted on a terminal (Linux); select() elsewhere: macOS answers poll()
// on a terminal with POLLNVAL, and a key loop on it would spin.
#pragma once

namespace platform {

enum class WaitCall { Poll, Select };

#if defined(__linux__) && !defined(QVU_PORTABLE_POSIX)
constexpr WaitCall TtyWaitCall = WaitCall::Poll;
#else
constexpr WaitCall TtyWaitCall = WaitCall::Select;
#endif

struct TtyReady {
  bool tty = false;   // readable (or, waiting for room, writable)
  bool wake = false;  // the wake pipe is readable
  // Whether a read of nothing from a readable terminal is its end: poll()
  // says so as POLLHUP, select() only by a readable terminal with nothing
  // to read.
  bool emptyReadEnds = false;
};

// Waits at most timeoutMs (negative: no limit) until the terminal `tty`
// can be read (or, with forRoom, written) or `wake` can be read; a
// descriptor of -1 is not waited for. The number of descriptors ready, 0
// when the time ran out, -1 with errno (EINTR for a signal).
int waitForTty(WaitCall call, int tty, bool forRoom, int wake, int timeoutMs, TtyReady& ready);

}  // namespace platform
