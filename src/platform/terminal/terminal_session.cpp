#include "terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

namespace platform {
namespace {

int tty = -1;
int wakeRead = -1;
int wakeWrite = -1;
std::vector<std::function<void()>> undoSteps;
termios savedTermios{};

volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t interruptPending = 0;
volatile sig_atomic_t terminationSignal = 0;

// What a crash handler may do: write this prepared text and put the saved
// termios back. Kept in fixed storage, as a handler cannot allocate.
std::array<char, 128> crashText{};
std::size_t crashTextLength = 0;
volatile sig_atomic_t crashTermiosArmed = 0;

constexpr std::array crashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
std::array<struct sigaction, NSIG> previousActions{};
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

void onCrash(int signal) {
  if (tty >= 0) {
    [[maybe_unused]] auto ignored = ::write(tty, crashText.data(), crashTextLength);
    if (crashTermiosArmed) tcsetattr(tty, TCSANOW, &savedTermios);
  }
  // The previous handler (or the default action) takes the signal, so the
  // process still dies of it.
  sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
  raise(signal);
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone; nothing left to show anything on
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void install(int signal, void (*handler)(int), bool keepIgnored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  auto& previous = previousActions[static_cast<std::size_t>(signal)];
  sigaction(signal, nullptr, &previous);
  // A signal ignored on start (nohup) stays ignored.
  if (keepIgnored && previous.sa_handler == SIG_IGN) return;
  sigaction(signal, &action, nullptr);
  undoSteps.push_back(
      [signal] { sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr); });
}

// A step that writes `set` now and `undo` when the session ends; the undo
// texts, newest first, are also what a crash handler writes.
void screenStep(std::string_view set, std::string undo) {
  writeAll(tty, set);
  std::string text = undo + std::string(crashText.data(), crashTextLength);
  if (text.size() <= crashText.size()) {
    std::memcpy(crashText.data(), text.data(), text.size());
    crashTextLength = text.size();
  }
  undoSteps.push_back([undo = std::move(undo)] { writeAll(tty, undo); });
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
  if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  tty = fd;
  savedTermios = original;
  wakeRead = pipeEnds[0];
  wakeWrite = pipeEnds[1];
  crashTextLength = 0;
  resizePending = 0;
  interruptPending = 0;
  terminationSignal = 0;
  undoSteps.push_back([] {
    ::close(wakeRead);
    ::close(wakeWrite);
    ::close(tty);
    wakeRead = wakeWrite = tty = -1;
  });

  // Handlers first, so that from the first change on every way out puts
  // the terminal back.
  install(SIGWINCH, onResize, false);
  install(SIGINT, onInterrupt, true);
  install(SIGTERM, onTermination, true);
  install(SIGHUP, onTermination, true);
  for (int signal : crashSignals) install(signal, onCrash, false);
  previousTerminate = std::set_terminate([] {
    endSession();
    std::abort();
  });
  undoSteps.push_back([] { std::set_terminate(previousTerminate); });

  // Raw mode: every key arrives as its bytes (Ctrl-C, Ctrl-Z, Ctrl-\,
  // Ctrl-S, Ctrl-Q included), Enter as 13. TCSANOW keeps keys typed ahead.
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  undoSteps.push_back([] {
    crashTermiosArmed = 0;
    tcsetattr(tty, TCSADRAIN, &savedTermios);
  });
  crashTermiosArmed = 1;
  tcsetattr(tty, TCSANOW, &raw);

  screenStep("\x1b[?1049h", "\x1b[?1049l");
  // Auto-wrap off: the bottom right cell is written without scrolling.
  screenStep("\x1b[?7l", "\x1b[?7h");
  screenStep("\x1b[?25l", "\x1b[?25h");
  screenStep("", kind == TerminalKind::LinuxConsole ? "\x1b[?0c" : "\x1b[0 q");
  screenStep("", "\x1b[0m");
  return true;
}

void endSession() {
  if (tty < 0) return;
  while (!undoSteps.empty()) {
    auto step = std::move(undoSteps.back());
    undoSteps.pop_back();
    step();
  }
  crashTextLength = 0;
}

int ttyFd() { return tty; }
int wakeFd() { return wakeRead; }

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

namespace {
[[noreturn]] void dieOf(int signal) {
  endSession();
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}
}  // namespace

void dieOnTerminationSignal() {
  if (const int signal = terminationSignal) dieOf(signal);
}

void dieOfHangUp() { dieOf(SIGHUP); }

void writeTty(std::string_view bytes) {
  if (tty >= 0) writeAll(tty, bytes);
}

}  // namespace platform
