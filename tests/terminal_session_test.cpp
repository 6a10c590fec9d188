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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "platform/terminal/terminal_backend.h"
#include "screen/screen.h"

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

// How the parent side plays the terminal while the child runs.
struct Terminal {
  std::string typedAhead;  // typed before the child starts
  // Called with the output so far each time more came; may write keys to
  // the master, resize it, or close it (setting it to -1: a hang-up).
  std::function<void(const std::string& output, int& master)> drive;
  // False: a terminal that never reads what the child writes.
  bool reads = true;
};

Terminal Typing(std::string keys) {
  Terminal terminal;
  terminal.typedAhead = std::move(keys);
  return terminal;
}

Terminal Driven(std::function<void(const std::string&, int&)> drive) {
  Terminal terminal;
  terminal.drive = std::move(drive);
  return terminal;
}

Terminal NotReading() {
  Terminal terminal;
  terminal.reads = false;
  return terminal;
}

// Runs the body in a child whose controlling terminal is a fresh
// pseudo-terminal in cooked mode. A child that does not end within a
// generous guard is killed, and that is a failure.
ChildRun RunOnTerminal(const std::function<void()>& body, const Terminal& terminal = {}) {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  ChildRun run;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return run;
  }
  const std::string& typedAhead = terminal.typedAhead;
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
    // The sequences below are an xterm's, whatever terminal runs the tests
    // (a text console's linux, a builder's dumb); a body may set another.
    setenv("TERM", "xterm-256color", 1);
    body();
    _exit(0);
  }
  close(reportPipe[1]);
  // Drain the terminal while the child runs, so that it never blocks on
  // output (unless the terminal is one that does not read).
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    if (master >= 0 && terminal.reads) {
      const std::string more = ReadAll(master);
      run.output += more;
      if (terminal.drive && !more.empty()) terminal.drive(run.output, master);
    }
    if (waitpid(child, &run.status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > guard) {
      ADD_FAILURE() << "the child did not end";
      kill(child, SIGKILL);
      waitpid(child, &run.status, 0);
      break;
    }
    pollfd ready{master >= 0 && terminal.reads ? master : reportPipe[0], POLLIN, 0};
    poll(&ready, 1, 10);
  }
  if (master >= 0) run.output += ReadAll(master);
  run.report = ReadAll(reportPipe[0]);
  tcgetattr(slave, &run.after);
  close(reportPipe[0]);
  if (master >= 0) close(master);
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
  // A crash on the way would have said nothing in the report.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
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
      Typing("\x1b[Ba\r\x1b"));
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
}

// A screen of 80 x 25 cells, all the character and colour given, the
// cursor hidden and the border blue.
platform::Screen Filled(Byte ch, Byte attr = 0x1E) {
  platform::Screen screen;
  screen.fill(Cell{ch, attr});
  screen.setCursor({1, 1, platform::CursorShape::Hidden});
  screen.setBorder(0x01);
  return screen;
}

std::size_t Count(const std::string& text, char ch) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ch));
}

TEST(TerminalSession, CtrlBackslashIsRaisedByTheKernelAndKeysAroundItStay) {
  const auto run = RunOnTerminal(
      [] {
        std::string error;
        auto backend = platform::openTerminal(error);
        Check(backend != nullptr, "no backend: " + error);
        std::string keys;
        for (int i = 0; i < 3; ++i) {
          const auto event = backend->readKey(20'000);
          keys += !event ? "?" : event->ctrlBreak ? "^" : std::string(1, char(event->key.charCode));
        }
        // The Ctrl-Break may come before or after the 'a' typed with it, but
        // no key is lost to it.
        Check(keys == "^ab" || keys == "a^b", "keys: " + keys);
        platform::closeTerminal();
      },
      Driven([sent = false](const std::string& output, int& master) mutable {
        if (!sent && output.find(SetUpText) != std::string::npos) {
          sent = write(master,
                       "a\x1c"
                       "b",
                       3) == 3;
        }
      }));
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
}

TEST(TerminalSession, ResizeRepaintsTheWholeFrameAtTheNewSize) {
  const auto run = RunOnTerminal(
      [] {
        std::string error;
        auto backend = platform::openTerminal(error);
        Check(backend != nullptr, "no backend: " + error);
        backend->present(Filled('A'));
        // Waits through the resize for the key the parent sends after it.
        const auto event = backend->readKey(20'000);
        Check(event && event->key == pckeys::Char('q'), "no q after the resize");
        platform::closeTerminal();
      },
      Driven([resized = false, repaintAt = std::string::npos](const std::string& output,
                                                              int& master) mutable {
        if (!resized && Count(output, 'A') >= 2000) {
          winsize size{30, 100, 0, 0};
          ioctl(master, TIOCSWINSZ, &size);  // SIGWINCH to the child
          resized = true;
          repaintAt = output.size();
        } else if (resized && Count(output.substr(repaintAt), 'A') >= 2000) {
          [[maybe_unused]] auto ignored = write(master, "q", 1);
        }
      }));
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  // The second painting fills the new size: the surround's blanks come
  // first, two rows of 100 and ten cells, before the frame at row 3,
  // column 11.
  std::size_t firstPaintingEnd = 0;
  for (int i = 0; i < 2000; ++i) firstPaintingEnd = run.output.find('A', firstPaintingEnd) + 1;
  const std::size_t secondPainting = run.output.find('A', firstPaintingEnd);
  ASSERT_NE(secondPainting, std::string::npos);
  EXPECT_EQ(Count(run.output.substr(firstPaintingEnd, secondPainting - firstPaintingEnd), ' '),
            210u);
  EXPECT_EQ(Count(run.output, 'A'), 4000u);
}

TEST(TerminalSession, LinuxConsoleGetsItsColoursAndCursorReset) {
  struct Case {
    const char* term;
    std::string yellowOnBlue;
    std::string cursorReset;
  };
  const Case table[] = {
      {"linux", "\x1b[0;1;33;44m", "\x1b[?0c"},
      {"xterm-256color", "\x1b[0;93;44m", "\x1b[0 q"},
      {"screen", "\x1b[0;93;44m", "\x1b[0 q"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.term);
    const auto run = RunOnTerminal([term = c.term] {
      setenv("TERM", term, 1);
      std::string error;
      auto backend = platform::openTerminal(error);
      Check(backend != nullptr, "no backend: " + error);
      backend->present(Filled('A', 0x1E));
      platform::closeTerminal();
    });
    EXPECT_EQ(run.report, "");
    EXPECT_NE(run.output.find(c.yellowOnBlue + "A"), std::string::npos);
    EXPECT_TRUE(run.output.ends_with("\x1b[0m" + c.cursorReset + "\x1b[?25h\x1b[?7h\x1b[?1049l"));
  }
}

TEST(TerminalSession, HangUpEndsAsSighupEvenWhenSighupIsIgnored) {
  for (bool nohup : {false, true}) {
    SCOPED_TRACE(nohup ? "SIGHUP ignored (nohup)" : "SIGHUP at its default");
    const auto run = RunOnTerminal(
        [nohup] {
          if (nohup) signal(SIGHUP, SIG_IGN);
          std::string error;
          auto backend = platform::openTerminal(error);
          Check(backend != nullptr, "no backend: " + error);
          backend->readKey(-1);
          Check(false, "readKey came back after the hang-up");
        },
        Driven([](const std::string& output, int& master) {
          if (output.find(SetUpText) != std::string::npos) {
            close(master);
            master = -1;
          }
        }));
    EXPECT_EQ(run.report, "");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGHUP) << run.status;
  }
}

TEST(TerminalSession, IgnoredSighupStaysIgnored) {
  const auto run = RunOnTerminal([] {
    signal(SIGHUP, SIG_IGN);
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend != nullptr, "no backend: " + error);
    kill(getpid(), SIGHUP);
    Check(!backend->readKey(100), "a key from nowhere");
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    Check(now.sa_handler == SIG_IGN, "SIGHUP no longer ignored");
    platform::closeTerminal();
  });
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
}

// The session's table of the actions it replaced reaches the highest signal
// it handles: every one is put back as the session found it, a handler of
// the caller's own, an ignored real-time signal and the default alike.
TEST(TerminalSession, EveryActionIsPutBackAsItWasFound) {
  const auto run = RunOnTerminal([] {
    signal(SIGUSR1, SIG_IGN);
    signal(SIGQUIT, [](int) {});
    signal(SIGRTMAX, SIG_IGN);
    signal(SIGRTMIN, [](int) {});
    std::vector<struct sigaction> before(static_cast<std::size_t>(SIGRTMAX) + 1);
    for (int signal = 1; signal <= SIGRTMAX; ++signal)
      sigaction(signal, nullptr, &before[static_cast<std::size_t>(signal)]);
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend != nullptr, "no backend: " + error);
    struct sigaction during {};
    sigaction(SIGRTMAX - 1, nullptr, &during);
    Check(during.sa_handler != SIG_DFL, "no handler for the real-time signals");
    backend.reset();
    platform::closeTerminal();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      // Ignored on purpose, for the rest of the run.
      if (signal == SIGPIPE || signal == SIGXFSZ) continue;
      struct sigaction after {};
      sigaction(signal, nullptr, &after);
      Check(after.sa_handler == before[static_cast<std::size_t>(signal)].sa_handler,
            std::string("not put back: ") + strsignal(signal));
    }
  });
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
}

// A terminal that does not read: the output queue fills and a write waits.
// SIGTERM still ends the program at once, the unsent output dropped and the
// terminal put back.
TEST(TerminalSession, TerminationWhileTheTerminalDoesNotRead) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const auto run = RunOnTerminal(
        [signal] {
          std::string error;
          auto backend = platform::openTerminal(error);
          Check(backend != nullptr, "no backend: " + error);
          kill(getpid(), signal);
          // Some 3 MB of frames, far more than a terminal's queue holds.
          const platform::Screen a = Filled('A'), b = Filled('B');
          for (int i = 0; i < 500; ++i) {
            backend->present(a);
            backend->present(b);
          }
          Check(false, "the writes came back");
        },
        NotReading());
    EXPECT_EQ(run.report, "");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << run.status;
    EXPECT_TRUE(run.output.ends_with(Restore));
    EXPECT_TRUE(Cooked(run.after));
  }
}

// Waits (with a generous guard) until the terminal's line mode is as wanted.
bool AwaitLineMode(int tty, bool canonical) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  termios modes{};
  while (std::chrono::steady_clock::now() < guard) {
    if (tcgetattr(tty, &modes) == 0 && ((modes.c_lflag & ICANON) != 0) == canonical) return true;
    usleep(1000);
  }
  return false;
}

// The child plays the shell with job control: the program runs as a job of
// its own process group, is stopped with SIGTSTP, continued in the
// background, and brought back to the foreground.
TEST(TerminalSession, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
  const auto run = RunOnTerminal([] {
    signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal on from the background
    const int tty = open("/dev/tty", O_RDWR);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_DFL);
      while (tcgetpgrp(tty) != getpgrp()) usleep(1000);
      std::string error;
      auto backend = platform::openTerminal(error);
      Check(backend != nullptr, "no backend: " + error);
      backend->present(Filled('A'));
      backend->readKey(-1);  // until SIGTERM ends it
      _exit(0);
    }
    setpgid(job, job);
    tcsetpgrp(tty, job);
    Check(AwaitLineMode(tty, false), "the job did not set the terminal up");
    int status = 0;
    // Ctrl-Z, as a shell's user would send it from another terminal.
    kill(job, SIGTSTP);
    waitpid(job, &status, WUNTRACED);
    Check(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP, "not stopped by SIGTSTP");
    Check(AwaitLineMode(tty, true), "stopped, but the terminal not put back");
    tcsetpgrp(tty, getpgrp());
    // bg: it leaves the terminal alone and stops again, wanting it.
    kill(job, SIGCONT);
    waitpid(job, &status, WUNTRACED);
    Check(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTIN, "no stop for the terminal");
    termios modes{};
    tcgetattr(tty, &modes);
    Check((modes.c_lflag & ICANON) != 0, "the background job changed the terminal");
    // fg: the terminal set up again and the screen painted anew.
    tcsetpgrp(tty, job);
    kill(job, SIGCONT);
    Check(AwaitLineMode(tty, false), "fg did not set the terminal up again");
    kill(job, SIGTERM);
    waitpid(job, &status, 0);
    Check(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, "the job did not die of SIGTERM");
  });
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_TRUE(Cooked(run.after));
  // Set up, the frame, put back at the stop; nothing in the background; set
  // up again and the whole frame again; put back at the end.
  const std::size_t stop = run.output.find(Restore);
  ASSERT_NE(stop, std::string::npos);
  const std::string first = run.output.substr(0, stop);
  const std::string second = run.output.substr(stop + Restore.size());
  EXPECT_TRUE(first.starts_with(SetUpText));
  EXPECT_EQ(Count(first, 'A'), 2000u);
  EXPECT_TRUE(second.starts_with(SetUpText)) << "the background job wrote something";
  EXPECT_EQ(Count(second, 'A'), 2000u) << "not repainted in full";
  EXPECT_TRUE(second.ends_with(Restore));
}

// A session leader, as under `ssh -t host qvu`: no shell could continue it,
// so the kernel drops the stop, and the program takes its terminal again.
TEST(TerminalSession, AStopThatCannotBeMadeGoesOn) {
  const auto run = RunOnTerminal([] {
    std::string error;
    auto backend = platform::openTerminal(error);
    Check(backend != nullptr, "no backend: " + error);
    backend->present(Filled('A'));
    kill(getpid(), SIGTSTP);
    Check(!backend->readKey(100), "a key from nowhere");
    platform::closeTerminal();
  });
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output.find(SetUpText), 0u);
  const std::size_t stop = run.output.find(Restore);
  ASSERT_NE(stop, std::string::npos);
  const std::string after = run.output.substr(stop + Restore.size());
  EXPECT_TRUE(after.starts_with(SetUpText)) << "not set up again";
  EXPECT_EQ(Count(after, 'A'), 2000u) << "not repainted";
  EXPECT_TRUE(after.ends_with(Restore));
}

}  // namespace
