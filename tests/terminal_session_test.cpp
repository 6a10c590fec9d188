// The terminal session on a pseudo-terminal, in a forked child that makes it
// its controlling terminal: raw mode and the screen set-up, and the terminal
// put back after every way the program can end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/terminal/terminal_backend.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

const std::string SetUpText = "\x1b[?1049h\x1b[?7l\x1b[?25l";
const std::string Restore = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

struct ChildRun {
  int status = 0;
  std::string output;  // what the child wrote on the terminal
  std::string report;  // the child's failed checks
  termios after{};     // the terminal's modes once the child has gone
};

// The child's checks go back to the parent through a pipe.
int reportFd = -1;
void Check(bool ok, const std::string& what) {
  if (!ok) {
    const std::string line = what + "\n";
    [[maybe_unused]] auto ignored = write(reportFd, line.data(), line.size());
  }
}

std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    out.append(buffer, static_cast<std::size_t>(count));
  }
  return out;
}

// Runs the body in a child whose controlling terminal is a fresh
// pseudo-terminal in cooked mode; `typedAhead` is typed before it starts.
ChildRun RunOnTerminal(const std::function<void()>& body, const std::string& typedAhead = "") {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  ChildRun run;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return run;
  }
  if (!typedAhead.empty()) {
    EXPECT_EQ(write(master, typedAhead.data(), typedAhead.size()), ssize_t(typedAhead.size()));
  }
  int reportPipe[2];
  EXPECT_EQ(pipe(reportPipe), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    close(reportPipe[0]);
    reportFd = reportPipe[1];
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    body();
    _exit(0);
  }
  close(reportPipe[1]);
  // Drain the terminal while the child runs, so that it never blocks on output.
  for (;;) {
    run.output += ReadAll(master);
    if (waitpid(child, &run.status, WNOHANG) == child) break;
    pollfd ready{master, POLLIN, 0};
    poll(&ready, 1, 10);
  }
  run.output += ReadAll(master);
  run.report = ReadAll(reportPipe[0]);
  tcgetattr(slave, &run.after);
  close(reportPipe[0]);
  close(master);
  close(slave);
  return run;
}

bool Cooked(const termios& modes) {
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG) &&
         (modes.c_iflag & ICRNL) && (modes.c_iflag & IXON);
}

TEST(TerminalSession, OpenSetsRawModeAndCloseRestoresExactly) {
  const auto run = RunOnTerminal([] {
    termios before{}, during{}, after{};
    const int tty = open("/dev/tty", O_RDWR);
    tcgetattr(tty, &before);
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend != nullptr, "no backend: " + error);
    tcgetattr(tty, &during);
    Check(!(during.c_lflag & (ICANON | ECHO | IEXTEN)), "not raw (lflag)");
    // The kernel raises Ctrl-Break (Ctrl-\) as SIGINT; no other key signals.
    Check((during.c_lflag & (ISIG | NOFLSH)) == (ISIG | NOFLSH), "ISIG, NOFLSH");
    Check(during.c_cc[VINTR] == 28 && during.c_cc[VQUIT] == _POSIX_VDISABLE &&
              during.c_cc[VSUSP] == _POSIX_VDISABLE,
          "signal characters");
    Check(!(during.c_iflag & (IXON | ICRNL)), "not raw (iflag)");
    Check(during.c_cc[VMIN] == 0 && during.c_cc[VTIME] == 0, "VMIN/VTIME");
    Check(backend->screenSize() == std::pair(80, 25), "screen size");
    Check(backend->startColour() == 0x07, "start colour");
    platform::closeTerminal();
    platform::closeTerminal();
    backend.reset();
    tcgetattr(tty, &after);
    Check(before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
              before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
              std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0,
          "termios not restored exactly");
  });
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
  EXPECT_EQ(run.output, SetUpText + Restore) << "written once each, restore in reverse order";
}

TEST(TerminalSession, NoTerminalIsAnError) {
  int reportPipe[2];
  ASSERT_EQ(pipe(reportPipe), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(reportPipe[0]);
    reportFd = reportPipe[1];
    setsid();  // no controlling terminal
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend == nullptr, "a backend without a terminal");
    Check(error.find("terminal") != std::string::npos, "error says: " + error);
    _exit(0);
  }
  close(reportPipe[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(ReadAll(reportPipe[0]), "");
  close(reportPipe[0]);
}

TEST(TerminalSession, CrashSignalsRestoreTheTerminalAndStillKill) {
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    const auto run = RunOnTerminal([signal] {
      std::string error;
      auto backend = platform::openTerminal(error);
      Check(backend != nullptr, "no backend: " + error);
      raise(signal);
      Check(false, "survived the signal");
    });
    SCOPED_TRACE(strsignal(signal));
    EXPECT_EQ(run.report, "");
    EXPECT_NE(run.output.find(SetUpText + Restore), std::string::npos)
        << "restore string not written";
    EXPECT_TRUE(Cooked(run.after));
    // The sanitizer reports SEGV, BUS and FPE itself and exits.
    const bool sanitizerTakesIt = Sanitized && signal != SIGABRT && signal != SIGILL;
    if (!sanitizerTakesIt) {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal);
    }
  }
}

TEST(TerminalSession, TerminateHandlerRestoresThenAborts) {
  const auto run = RunOnTerminal([] {
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend != nullptr, "no backend: " + error);
    std::terminate();
  });
  EXPECT_EQ(run.report, "");
  EXPECT_NE(run.output.find(SetUpText + Restore), std::string::npos);
  EXPECT_TRUE(Cooked(run.after));
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT);
}

TEST(TerminalSession, TerminationSignalsEndAtTheNextWait) {
  for (int signal : {SIGTERM, SIGHUP}) {
    for (bool sleeping : {false, true}) {
      const auto run = RunOnTerminal([signal, sleeping] {
        std::string error;
        auto backend = platform::openTerminal(error);
        Check(backend != nullptr, "no backend: " + error);
        kill(getpid(), signal);
        if (sleeping) {
          backend->sleep(60'000);
        } else {
          backend->readKey(-1);
        }
        Check(false, "the wait came back");
      });
      SCOPED_TRACE(std::string(strsignal(signal)) + (sleeping ? " in sleep" : " in readKey"));
      EXPECT_EQ(run.report, "");
      EXPECT_NE(run.output.find(SetUpText + Restore), std::string::npos);
      EXPECT_TRUE(Cooked(run.after));
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal);
    }
  }
}

TEST(TerminalSession, BellRingsOncePerToneAndForEachRefusal) {
  const auto run = RunOnTerminal([] {
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend != nullptr, "no backend: " + error);
    // The three tones of the alert ring once; a tone after an off again.
    backend->toneOn(750);
    backend->toneOn(200);
    backend->toneOn(750);
    backend->toneOff();
    backend->toneOn(750);
    backend->bell();
    platform::closeTerminal();
  });
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.output, SetUpText + "\a\a\a" + Restore);
}

TEST(TerminalSession, KeysTypedAheadAndInterrupt) {
  // Typed while the terminal was still in cooked mode: Enter arrives as LF.
  const auto run = RunOnTerminal(
      [] {
        std::string error;
        auto backend = platform::openTerminal(error);
        Check(backend != nullptr, "no backend: " + error);
        auto key = [&backend] {
          return backend->readKey(2000).value_or(platform::KeyEvent{{99, 99}, false});
        };
        Check(key().key == pckeys::Down, "Down");
        Check(key().key == pckeys::Char('a'), "a");
        Check(key().key == pckeys::Enter, "Enter");
        // A lone Esc is given once its delay is over, even to a look without waiting.
        const auto esc = backend->readKey(0);
        Check(esc && esc->key == pckeys::Esc, "Esc");
        Check(!backend->readKey(0), "nothing more");
        kill(getpid(), SIGINT);
        Check(key().ctrlBreak, "SIGINT gives Ctrl-Break");
        Check(!backend->readKey(0), "Ctrl-Break given once");
        platform::closeTerminal();
      },
      "\x1b[Ba\r\x1b");
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
}

}  // namespace
