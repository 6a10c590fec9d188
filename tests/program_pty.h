// The real program on a pseudo-terminal of 80 x 25: keys written as the
// terminal's bytes, its output read back, its end and the terminal's modes
// afterwards checked. Waits are for what the program shows, with a guard of
// seconds; no durations are measured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "program_under_test.h"

struct ProgramOptions {
  // "NAME=value" sets, "NAME" alone unsets; HOME, XDG_STATE_HOME,
  // XDG_CACHE_HOME and TERM are set to scratch folders and xterm first.
  std::vector<std::string> environment;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  // Standard error a pipe whose reading end is closed at once.
  bool deadStderr = false;
};

class ProgramOnPty {
 public:
  // Guard for every wait: long enough for a sanitizer build on a busy machine.
  static constexpr auto Guard = std::chrono::seconds(30);

  ProgramOnPty(const std::filesystem::path& directory, const ProgramOptions& options = {}) {
    const std::filesystem::path scratch = directory / ".home";
    std::filesystem::create_directories(scratch);
    std::vector<std::string> environment = {"HOME=" + scratch.string(),
                                            "XDG_STATE_HOME=" + (scratch / "state").string(),
                                            "XDG_CACHE_HOME=" + (scratch / "cache").string(),
                                            "TERM=xterm-256color",
                                            "LC_ALL=C.UTF-8",
                                            "PATH=/usr/bin:/bin"};
    for (const auto& setting : options.environment) {
      const std::string name = setting.substr(0, setting.find('='));
      std::erase_if(environment,
                    [&name](const std::string& s) { return s.starts_with(name + "="); });
      if (setting.find('=') != std::string::npos) environment.push_back(setting);
    }
    int errorPipe[2];
    EXPECT_EQ(pipe2(errorPipe, O_CLOEXEC), 0);
    winsize size{25, 80, 0, 0};
    const std::string& program = ProgramUnderTest();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      dup2(errorPipe[1], 2);
      if (chdir(directory.c_str()) != 0) _exit(126);
      rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      std::vector<char*> envp;
      for (auto& setting : environment) envp.push_back(setting.data());
      envp.push_back(nullptr);
      char name[] = "qvu";
      char* argv[] = {name, nullptr};
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
    close(errorPipe[1]);
    errors_ = errorPipe[0];
    if (options.deadStderr) {
      close(errors_);
      errors_ = -1;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~ProgramOnPty() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    if (errors_ >= 0) close(errors_);
  }

  pid_t pid() const { return pid_; }
  // Everything the program wrote on the terminal so far.
  const std::string& output() const { return output_; }

  // Writes the bytes, reading the program's output meanwhile so that
  // neither side blocks on a full buffer.
  void send(std::string_view bytes) {
    const auto end = std::chrono::steady_clock::now() + Guard;
    while (!bytes.empty() && std::chrono::steady_clock::now() < end) {
      const ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
      pollfd fds{master_, POLLIN | POLLOUT, 0};
      poll(&fds, 1, 100);
      readOutput();
    }
    EXPECT_TRUE(bytes.empty()) << "the program stopped reading its keys";
  }

  // Waits until the output since the last wait holds the text; false (and
  // a failure) when the guard runs out first.
  bool waitFor(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + Guard;
    for (;;) {
      const std::size_t found = output_.find(text, mark_);
      if (found != std::string::npos) {
        mark_ = found + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() >= end || ended_) break;
      pollfd fds{master_, POLLIN, 0};
      poll(&fds, 1, 100);
      readOutput();
      reap();
    }
    ADD_FAILURE() << "no \"" << text << "\" in the output";
    return false;
  }

  // Waits for the program to end; its wait status.
  int wait() {
    const auto end = std::chrono::steady_clock::now() + Guard;
    while (!ended_ && std::chrono::steady_clock::now() < end) {
      pollfd fds{master_, POLLIN, 0};
      poll(&fds, 1, 100);
      readOutput();
      reap();
    }
    if (!ended_) {
      ADD_FAILURE() << "the program did not end";
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    readOutput();
    return status_;
  }

  // What the program wrote on standard error (read once it has ended).
  std::string errors() {
    std::string out;
    char buffer[4096];
    ssize_t count;
    while (errors_ >= 0 && (count = read(errors_, buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<std::size_t>(count));
    return out;
  }

  // The terminal's modes as the program left them.
  termios modes() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }

  // Peak resident memory of the running program, in KiB.
  long peakMemoryKiB() const {
    FILE* status = fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
    long peak = -1;
    char line[256];
    while (status && fgets(line, sizeof line, status))
      if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
    if (status) fclose(status);
    return peak;
  }

 private:
  void readOutput() {
    char buffer[65536];
    ssize_t count;
    while ((count = read(master_, buffer, sizeof buffer)) > 0)
      output_.append(buffer, static_cast<std::size_t>(count));
  }
  void reap() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int errors_ = -1;
  std::string output_;
  std::size_t mark_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

// The terminal in the modes a fresh pseudo-terminal starts in, as a shell
// wants it back: line editing, echo, Ctrl-C and Ctrl-Z as signals.
inline bool Cooked(const termios& modes) {
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG) &&
         (modes.c_iflag & ICRNL) && (modes.c_iflag & IXON) && modes.c_cc[VINTR] == 3 &&
         modes.c_cc[VSUSP] == 26 && modes.c_cc[VQUIT] == 28;
}
