#include "terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "key_decoder.h"
#include "screen/screen_backend.h"
#include "screen_writer.h"
#include "terminal_session.h"
#include "tty_wait.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsSince(Clock::time_point then) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
  return static_cast<int>(std::min<long long>(elapsed.count(), INT_MAX));
}

TerminalKind kindFromEnvironment() {
  const char* term = std::getenv("TERM");
  return term && std::string_view(term).starts_with("linux") ? TerminalKind::LinuxConsole
                                                             : TerminalKind::Xterm;
}

// A terminal that says it knows no escape sequences (an editor's shell
// buffer): the screens would come out as a stream of codes.
bool dumbTerminal() {
  const char* term = std::getenv("TERM");
  return term && std::string_view(term) == "dumb";
}

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(TerminalKind kind) : writer_(kind) {
    takeSize();
    decoder_.setEscapeDelay(
        escapeDelayFrom(std::getenv("ESCDELAY")).value_or(KeyDecoder::EscapeDelayMs));
  }
  ~TerminalBackend() override { endSession(); }

  // The PC's text screen, whatever the terminal's size.
  std::pair<int, int> screenSize() override { return {80, 25}; }
  Byte startColour() override { return 0x07; }
  void present(const Screen& screen) override { writeTty(writer_.render(screen)); }
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  // No speaker: the bell rings once as a tone starts.
  void toneOn(std::uint16_t) override {
    if (!toneSounding_) bell();
    toneSounding_ = true;
  }
  void toneOff() override { toneSounding_ = false; }
  void sleep(int milliseconds) override;
  void bell() override { writeTty("\a"); }
  void setDecisionKeys(bool on) override { decoder_.setDecisionKeys(on); }

 private:
  void takeSize() {
    winsize size{};
    if (ioctl(ttyFd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      writer_.resize(size.ws_col, size.ws_row);
    } else {
      writer_.resize(80, 25);
    }
  }
  // SIGTERM and SIGHUP end the program here; a stop and a continue are
  // acted on, and a resize is shown at once.
  void handleSignals() {
    dieOnTerminationSignal();
    if (handleJobControl()) {
      takeSize();
      writeTty(writer_.repaint());
    }
    if (takeResize()) {
      takeSize();
      writeTty(writer_.repaint());
    }
  }
  // Reads what the terminal has; false when nothing was there.
  bool readInput(bool emptyReadEnds);

  ScreenWriter writer_;
  KeyDecoder decoder_;
  Clock::time_point lastInput_ = Clock::now();
  bool toneSounding_ = false;
};

bool TerminalBackend::readInput(bool emptyReadEnds) {
  char buffer[4096];
  const ssize_t count = ::read(ttyFd(), buffer, sizeof buffer);
  if (count > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    lastInput_ = Clock::now();
    return true;
  }
  // With VMIN 0 an empty read is no end of file; a hang-up says so itself
  // (or gives EIO, once the terminal is gone).
  if ((count == 0 && emptyReadEnds) || (count < 0 && errno != EINTR && errno != EAGAIN))
    dieOfHangUp();
  return false;
}

std::optional<KeyEvent> TerminalBackend::readKey(int timeoutMs) {
  const auto start = Clock::now();
  bool hadInput = false;
  bool polled = false;
  for (;;) {
    handleSignals();
    if (takeInterrupt()) return KeyEvent{{}, true};
    if (auto event = decoder_.next(millisecondsSince(lastInput_))) return event;
    int wait = -1;
    // Stopped and continued in the background: the terminal is not read
    // until the program is in the foreground again.
    const bool reading = terminalActive();
    if (reading && decoder_.waiting()) {
      // Part of a sequence has come: wait for the rest, even when the caller
      // would not wait, so that a lone Esc is never given too early.
      wait = std::max(decoder_.delayMs() - millisecondsSince(lastInput_), 0);
    } else if (timeoutMs >= 0) {
      wait = std::max(timeoutMs - millisecondsSince(start), 0);
      if (wait == 0 && polled && !hadInput) return std::nullopt;
    }
    TtyReady ready;
    const int count = waitForTty(TtyWaitCall, reading ? ttyFd() : -1, false, wakeFd(), wait, ready);
    polled = true;
    hadInput = false;
    if (count < 0) continue;  // a signal: looked at on the next turn
    if (ready.wake) drainWake();
    if (ready.tty) hadInput = readInput(ready.emptyReadEnds);
  }
}

void TerminalBackend::sleep(int milliseconds) {
  const auto start = Clock::now();
  for (;;) {
    handleSignals();
    const int left = milliseconds - millisecondsSince(start);
    if (left <= 0) return;
    pollfd wake{wakeFd(), POLLIN, 0};
    if (::poll(&wake, 1, left) > 0) drainWake();
  }
}

}  // namespace

std::unique_ptr<Backend> openTerminal(std::string& error) {
  if (dumbTerminal()) {
    error = "TERM=dumb: this terminal cannot show the screens";
    return nullptr;
  }
  const TerminalKind kind = kindFromEnvironment();
  if (!startSession(kind, error)) return nullptr;
  return std::make_unique<TerminalBackend>(kind);
}

void closeTerminal() { endSession(); }

std::unique_ptr<Backend> openScreenBackend(std::string& error) { return openTerminal(error); }
void closeScreenBackend() { closeTerminal(); }

}  // namespace platform
