// Waiting on a terminal and the wake pipe, by poll() and by select() alike:
// the portable build (and macOS, where poll() on a terminal fails) takes
// select(), so both calls answer the same on a real pseudo-terminal.
#include "platform/terminal/tty_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using platform::TtyReady;
using platform::WaitCall;

class TtyWait : public ::testing::TestWithParam<WaitCall> {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
    // Raw, as the session sets it: a key is readable without a line end.
    termios modes{};
    ASSERT_EQ(tcgetattr(slave, &modes), 0);
    cfmakeraw(&modes);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
    ASSERT_EQ(pipe(wake), 0);
  }
  void TearDown() override {
    for (int fd : {master, slave, wake[0], wake[1]})
      if (fd >= 0) close(fd);
  }
  int Wait(int tty, bool forRoom, int wakeFd, int timeoutMs) {
    return platform::waitForTty(GetParam(), tty, forRoom, wakeFd, timeoutMs, ready);
  }

  int master = -1, slave = -1;
  int wake[2] = {-1, -1};
  TtyReady ready;
};

TEST_P(TtyWait, NothingToReadTimesOut) {
  EXPECT_EQ(Wait(slave, false, wake[0], 20), 0);
  EXPECT_FALSE(ready.tty);
  EXPECT_FALSE(ready.wake);
}

TEST_P(TtyWait, KeysAndTheWakePipeAreToldApart) {
  ASSERT_EQ(write(master, "k", 1), 1);
  EXPECT_EQ(Wait(slave, false, wake[0], 1000), 1);
  EXPECT_TRUE(ready.tty);
  EXPECT_FALSE(ready.wake);

  ASSERT_EQ(write(wake[1], "s", 1), 1);
  EXPECT_EQ(Wait(slave, false, wake[0], 1000), 2);
  EXPECT_TRUE(ready.tty);
  EXPECT_TRUE(ready.wake);

  // A terminal not waited for (the program in the background) is not
  // looked at, even with keys waiting.
  EXPECT_EQ(Wait(-1, false, wake[0], 1000), 1);
  EXPECT_FALSE(ready.tty);
  EXPECT_TRUE(ready.wake);

  // What was readable is the key, not an end.
  char byte = 0;
  EXPECT_EQ(read(slave, &byte, 1), 1);
  EXPECT_EQ(byte, 'k');
}

TEST_P(TtyWait, RoomToWrite) {
  EXPECT_EQ(Wait(slave, true, -1, 1000), 1);
  EXPECT_TRUE(ready.tty);
}

TEST_P(TtyWait, AHangUpWakesTheReadAndItsEmptyReadEnds) {
  close(master);
  master = -1;
  EXPECT_GE(Wait(slave, false, wake[0], 1000), 1);
  ASSERT_TRUE(ready.tty);
  // What the key loop does next: a read of nothing (or EIO) is the end.
  char byte;
  const ssize_t count = read(slave, &byte, 1);
  EXPECT_TRUE((count == 0 && ready.emptyReadEnds) || (count < 0 && errno == EIO)) << count;
}

INSTANTIATE_TEST_SUITE_P(Calls, TtyWait, ::testing::Values(WaitCall::Poll, WaitCall::Select),
                         [](const auto& call) {
                           return call.param == WaitCall::Poll ? "poll" : "select";
                         });

}  // namespace
