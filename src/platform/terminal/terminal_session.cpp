#include "terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "system/temporary.h"
#include "tty_wait.h"

namespace platform {
namespace {

int tty = -1;
int wakeRead = -1;
int wakeWrite = -1;
termios savedTermios{};
termios rawTermios{};

// A change to the terminal and what takes it back.
struct Step {
  std::function<void()> set;
  std::function<void()> undo;
};
std::vector<Step> terminalSteps;
bool active = false;
// What the session itself set up (handlers, descriptors), undone at its end.
std::vector<std::function<void()>> sessionUndo;
// On the way to dying of a signal: output that does not go through at once
// is dropped.
bool dying = false;

volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t interruptPending = 0;
volatile sig_atomic_t terminationSignal = 0;
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t continuePending = 0;

// What a handler of a fatal signal may do: write this prepared text and put
// the saved termios back. Kept in fixed storage, as a handler cannot
// allocate; armed only while the terminal is set up.
std::array<char, 128> restoreText{};
std::size_t restoreTextLength = 0;
volatile sig_atomic_t restoreArmed = 0;

// Faults of the program itself.
constexpr std::array crashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Every other signal whose default action ends the process, but for the
// ones that end it in order (INT, TERM, HUP); the real-time signals too
// (realTimeSignals). SIGSTKFLT and SIGPWR are Linux's, SIGEMT the BSDs'
// and macOS's; SIGIO ends a process on Linux alone (elsewhere it is
// dropped, and a handler would put the terminal back under the program).
constexpr std::array fatalSignals = {
    SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP,
#ifdef __linux__
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
// The real-time signals, where the system has them (macOS has none). Not
// constants on Linux, and past NSIG on FreeBSD (65 to 126, NSIG 32).
std::pair<int, int> realTimeSignals() {
#ifdef SIGRTMIN
  return {SIGRTMIN, SIGRTMAX};
#else
  return {1, 0};
#endif
}
// The highest signal the session handles: the size of previousActions.
int highestSignal() {
  int highest = std::max({SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT});
  for (int signal : crashSignals) highest = std::max(highest, signal);
  for (int signal : fatalSignals) highest = std::max(highest, signal);
  return std::max(highest, realTimeSignals().second);
}
// Each handled signal's action before the session, by signal number. Sized
// once, before the first handler is set, and never again: a handler reads it.
std::vector<struct sigaction> previousActions;
std::terminate_handler previousTerminate = nullptr;

void wake() {
  const int savedErrno = errno;
  [[maybe_unused]] auto ignored = ::write(wakeWrite, "s", 1);
  errno = savedErrno;
}

void onResize(int) {
  resizePending = 1;
  wake();
}

void onInterrupt(int) {
  interruptPending = 1;
  wake();
}

void onTermination(int signal) {
  terminationSignal = signal;
  wake();
}

void onStop(int signal) {
  stopSignal = signal;
  wake();
}

void onContinue(int) {
  continuePending = 1;
  wake();
}

// The restore text, from a signal handler: when the terminal does not take
// it (its output queue is full), what it has not read yet is dropped first.
void writeRestoreText() {
  std::size_t done = 0;
  bool flushed = false;
  while (done < restoreTextLength) {
    const ssize_t written = ::write(tty, restoreText.data() + done, restoreTextLength - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN && !flushed) {
      tcflush(tty, TCOFLUSH);
      flushed = true;
    } else {
      return;
    }
  }
}

void onFatalSignal(int signal) {
  if (tty >= 0 && restoreArmed) {
    const int savedErrno = errno;
    writeRestoreText();
    tcsetattr(tty, TCSANOW, &savedTermios);
    errno = savedErrno;
  }
  // The previous handler (or the default action) takes the signal, so the
  // process still dies of it.
  sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
  raise(signal);
}

[[noreturn]] void dieOf(int signal);

void writeAll(std::string_view bytes) {
  bool flushed = false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(tty, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return;  // the terminal is gone; nothing left to show anything on
    if (dying) {
      // The terminal does not read: what it has not taken is dropped, and
      // the restore text gets one short wait for room.
      if (flushed) {
        TtyReady room;
        if (waitForTty(TtyWaitCall, tty, true, -1, 200, room) <= 0) return;
      }
      tcflush(tty, TCOFLUSH);
      flushed = true;
      continue;
    }
    // Waits for room, or for a signal that ends the program.
    TtyReady ready;
    if (waitForTty(TtyWaitCall, tty, true, wakeRead, -1, ready) > 0 && ready.wake) {
      drainWake();
      if (const int signal = terminationSignal) dieOf(signal);
    }
  }
}

// Every signal held back for as long as it lives (see install).
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

void install(int signal, void (*handler)(int), bool keepIgnored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // One call sets the handler and learns the old action: with 56 signals,
  // a second call each is a tenth of a millisecond at every start.
  // A signal ignored on start (nohup) stays ignored; the caller holds the
  // signals back meanwhile, so that one arriving in between is still dropped.
  auto& previous = previousActions.at(static_cast<std::size_t>(signal));
  sigaction(signal, &action, &previous);
  if (keepIgnored && previous.sa_handler == SIG_IGN) {
    sigaction(signal, &previous, nullptr);
    return;
  }
  sessionUndo.push_back(
      [signal] { sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr); });
}

// A step that writes `set` and, to take it back, `undo`; the undo texts,
// newest first, are also what a fatal signal's handler writes.
void screenStep(std::string set, std::string undo) {
  std::string text = undo + std::string(restoreText.data(), restoreTextLength);
  if (text.size() <= restoreText.size()) {
    std::memcpy(restoreText.data(), text.data(), text.size());
    restoreTextLength = text.size();
  }
  terminalSteps.push_back(
      {[set = std::move(set)] { writeAll(set); }, [undo = std::move(undo)] { writeAll(undo); }});
}

void setUp() {
  for (const auto& step : terminalSteps) step.set();
  active = true;
  restoreArmed = 1;
}

void takeDown() {
  if (!active) return;
  restoreArmed = 0;
  for (auto step = terminalSteps.rbegin(); step != terminalSteps.rend(); ++step) step->undo();
  active = false;
}

bool inForeground() { return tcgetpgrp(tty) == getpgrp(); }

// Stops the process as the signal's default action would, and its whole
// process group with it: a script or make that started the program stops
// too, so that the shell sees its job stopped and gets its prompt back.
// Returns once the program is continued.
void stopProcess(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  sigaction(signal, &byDefault, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  kill(0, signal);
  sigaction(signal, &ours, nullptr);
}

// The wake pipe, both ends non-blocking and closed on exec. pipe2 does it
// in one call where there is one (Linux); elsewhere pipe and fcntl, which
// no other thread can race here.
bool makeWakePipe(int (&ends)[2]) {
#if defined(__linux__) && !defined(QVU_PORTABLE_POSIX)
  return pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0;
#else
  if (::pipe(ends) != 0) return false;
  for (int end : ends) {
    const int flags = ::fcntl(end, F_GETFL);
    if (flags < 0 || ::fcntl(end, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
      const int savedErrno = errno;
      ::close(ends[0]);
      ::close(ends[1]);
      errno = savedErrno;
      return false;
    }
  }
  return true;
#endif
}

[[noreturn]] void dieOf(int signal) {
  dying = true;
  endSession();
  // No destructor runs from here on: a backup's copy under way goes now.
  platform::removeTemporaries();
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

bool startSession(TerminalKind kind, std::string& error) {
  if (tty >= 0) return true;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("needs a terminal (cannot open /dev/tty: ") + std::strerror(errno) + ")";
    return false;
  }
  termios original{};
  if (tcgetattr(fd, &original) != 0) {
    error = std::string("needs a terminal (/dev/tty: ") + std::strerror(errno) + ")";
    ::close(fd);
    return false;
  }
  int pipeEnds[2];
  if (!makeWakePipe(pipeEnds)) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (previousActions.empty())
    previousActions.resize(static_cast<std::size_t>(highestSignal()) + 1);
  tty = fd;
  savedTermios = original;
  wakeRead = pipeEnds[0];
  wakeWrite = pipeEnds[1];
  restoreTextLength = 0;
  resizePending = 0;
  interruptPending = 0;
  terminationSignal = 0;
  stopSignal = 0;
  continuePending = 0;
  dying = false;
  sessionUndo.push_back([] {
    ::close(wakeRead);
    ::close(wakeWrite);
    ::close(tty);
    wakeRead = wakeWrite = tty = -1;
  });

  // Handlers first, so that from the first change on every way out puts
  // the terminal back. Ctrl-Break arrives as SIGINT (below), so SIGINT is
  // caught even when the program was started with it ignored.
  {
    const HeldSignals held;
    install(SIGWINCH, onResize, false);
    install(SIGINT, onInterrupt, false);
    install(SIGTERM, onTermination, true);
    install(SIGHUP, onTermination, true);
    for (int signal : crashSignals) install(signal, onFatalSignal, false);
    for (int signal : fatalSignals) install(signal, onFatalSignal, true);
    const auto [firstRealTime, lastRealTime] = realTimeSignals();
    for (int signal = firstRealTime; signal <= lastRealTime; ++signal)
      install(signal, onFatalSignal, true);
  }
  // A write to a closed pipe or past the file size limit fails with an
  // error the program reports, instead of killing it. Kept after the
  // session: standard error is written after it.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  previousTerminate = std::set_terminate([] {
    endSession();
    std::abort();
  });
  sessionUndo.push_back([] { std::set_terminate(previousTerminate); });

  // Output waits in writeAll, together with the signals.
  const int flags = ::fcntl(tty, F_GETFL);
  if (flags >= 0) ::fcntl(tty, F_SETFL, flags | O_NONBLOCK);
  sessionUndo.push_back([flags] {
    if (flags >= 0) ::fcntl(tty, F_SETFL, flags);
  });

  // Raw mode: every key arrives as its bytes (Ctrl-C, Ctrl-Z, Ctrl-S,
  // Ctrl-Q included), Enter as 13; but Ctrl-\ is left to the kernel as
  // the interrupt character, so that Ctrl-Break acts at once however many
  // keys wait unread. The other signal characters are off; NOFLSH keeps
  // the keys typed ahead, which a menu that ignores Ctrl-Break still reads.
  rawTermios = original;
  rawTermios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  rawTermios.c_lflag |= ISIG | NOFLSH;
  rawTermios.c_iflag &=
      ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  rawTermios.c_cc[VMIN] = 0;
  rawTermios.c_cc[VTIME] = 0;
  rawTermios.c_cc[VINTR] = 28;
  rawTermios.c_cc[VQUIT] = _POSIX_VDISABLE;
  rawTermios.c_cc[VSUSP] = _POSIX_VDISABLE;
  // TCSANOW keeps keys typed ahead, and never waits on a terminal that
  // does not read.
  terminalSteps.push_back({[] { tcsetattr(tty, TCSANOW, &rawTermios); },
                           [] { tcsetattr(tty, TCSANOW, &savedTermios); }});
  screenStep("\x1b[?1049h", "\x1b[?1049l");
  // Auto-wrap off: the bottom right cell is written without scrolling.
  screenStep("\x1b[?7l", "\x1b[?7h");
  screenStep("\x1b[?25l", "\x1b[?25h");
  screenStep("", kind == TerminalKind::LinuxConsole ? "\x1b[?0c" : "\x1b[0 q");
  screenStep("", "\x1b[0m");
  // A SIGTSTP from outside between the set-up and the job control handlers
  // would stop the program with the terminal raw: it waits for them. (The
  // kernel's SIGTTOU stays open: see below.)
  sigset_t stop, beforeStop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &beforeStop);
  // Started in the background, the first change stops the process (the
  // kernel's SIGTTOU) until the shell brings it to the foreground.
  setUp();

  // Job control once the terminal is the program's. A stop signal ignored
  // on start (a shell without job control) stays ignored.
  {
    const HeldSignals held;
    install(SIGTSTP, onStop, true);
    install(SIGTTIN, onStop, true);
    install(SIGTTOU, onStop, true);
    install(SIGCONT, onContinue, false);
  }
  sigprocmask(SIG_SETMASK, &beforeStop, nullptr);
  return true;
}

void endSession() {
  if (tty < 0) return;
  takeDown();
  terminalSteps.clear();
  while (!sessionUndo.empty()) {
    auto step = std::move(sessionUndo.back());
    sessionUndo.pop_back();
    step();
  }
  restoreTextLength = 0;
}

int ttyFd() { return tty; }
int wakeFd() { return wakeRead; }
bool terminalActive() { return active; }

void drainWake() {
  char buffer[64];
  while (::read(wakeRead, buffer, sizeof buffer) > 0) {}
}

bool takeResize() {
  if (!resizePending) return false;
  resizePending = 0;
  return true;
}

bool takeInterrupt() {
  if (!interruptPending) return false;
  interruptPending = 0;
  return true;
}

bool handleJobControl() {
  int signal = stopSignal;
  for (;;) {
    if (signal != 0) {
      stopSignal = 0;
      // In the background the terminal is the shell's: left alone.
      if (active && inForeground()) takeDown();
      active = false;
      restoreArmed = 0;
      continuePending = 0;
      stopProcess(signal);
      // The kernel drops a stop for a process group that no shell could
      // continue (an orphaned group, such as a session leader's): in the
      // foreground the program goes on, in the background its terminal is
      // lost to it, as on a hang-up.
      if (!continuePending) {
        if (!inForeground()) dieOf(SIGHUP);
        continuePending = 1;
      }
    }
    if (!continuePending) return false;
    continuePending = 0;
    if (inForeground()) {
      // After an outside SIGSTOP the terminal may still be set up, or the
      // shell may have reset it: the sets are made again either way.
      setUp();
      return true;
    }
    // Continued in the background: the program waits for keys, so it
    // stops as a background job that reads its terminal does, until the
    // shell brings it back (which continues it again).
    active = false;
    restoreArmed = 0;
    signal = SIGTTIN;
  }
}

void dieOnTerminationSignal() {
  if (const int signal = terminationSignal) dieOf(signal);
}

void dieOfHangUp() { dieOf(SIGHUP); }

void writeTty(std::string_view bytes) {
  if (tty >= 0 && active) writeAll(bytes);
}

}  // namespace platform
