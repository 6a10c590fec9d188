// The real program on a pseudo-terminal: signals, terminal replies at the
// prompt that decides a write, a flood of input, a file size limit, a dead
// standard error, TERM, and what standard error says after a failure.
#include "program_pty.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string Up = "\x1b[A", Enter = "\r", F2 = "\x1bOQ", F9 = "\x1b[20~", F10 = "\x1b[21~",
                  Esc = "\x1b";
const std::string Restore = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
constexpr std::size_t RecordSize = 43778;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = dir.path() / "GAME1.SAV";
    WriteBytes(game, std::vector<unsigned char>(RecordSize, 0));
  }

  // From the title screen to the EDITING screen of site 1.
  void ToEditing(ProgramOnPty& program) {
    ASSERT_TRUE(program.waitFor("QUORVANTELIS"));
    program.send(Up + Enter);
    ASSERT_TRUE(program.waitFor("GAME1.SAV"));
    program.send(Enter);
    ASSERT_TRUE(program.waitFor("ACTIVE"));
    program.send("1" + Enter);
    ASSERT_TRUE(program.waitFor("VIEWING"));
    program.send(F2);
    ASSERT_TRUE(program.waitFor("EDITING"));
  }

  // On to the F9/F10 prompt, site 1's Ore changed to 5.
  void ToDecisionPrompt(ProgramOnPty& program) {
    ToEditing(program);
    program.send(" 5" + Enter + Esc);
    ASSERT_TRUE(program.waitFor("Abort"));
  }

  // Once the roster is back (after the F9/F10 prompt), back to the shell.
  void Leave(ProgramOnPty& program) {
    ASSERT_TRUE(program.waitFor("ACTIVE"));
    program.send(Esc);
    ASSERT_TRUE(program.waitFor("QUORVANTELIS"));
    program.send(Esc);
    const int status = program.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  TempDir dir;
  fs::path game;
};

TEST_F(ProgramTest, RepliesAndMouseReportsAtTheDecidingPromptWriteNothing) {
  const std::vector<std::string> table = {
      "\x1b]11;rgb:0000/0000/0000\a",      // OSC reply to a colour query, to BEL
      "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",  // to ST
      "\x1bP1+r544e=787465726d\x1b\\",     // DCS
      "\x1b_Gi=1;OK\x1b\\",                // APC
      "\x1b^note\x1b\\",                   // PM
      "\x1bXtext\x1b\\",                   // SOS
      "\x1b[M !!",                         // X10 mouse press: its button byte is a Space
      "\x1b[M#\xe0\xf0",                   // X10 past column 160, one byte each
      "\x1b[M \xc3\x80!",                  // X10 in UTF-8
      "\x1b[<0;10;5M\x1b[<0;10;5m",        // SGR
      "\x1b[32;10;5M",                     // urxvt
  };
  for (const auto& bytes : table) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    {
      ProgramOnPty program(dir.path());
      ToDecisionPrompt(program);
      // F9 after the reply: the changes are thrown away.
      program.send(bytes + F9);
      Leave(program);
    }
    EXPECT_EQ(ReadBytes(game), std::vector<unsigned char>(RecordSize, 0))
        << "the record was written";
  }
  // The same steps with F10 do write (the prompt works at all).
  ProgramOnPty program(dir.path());
  ToDecisionPrompt(program);
  program.send(F10);
  Leave(program);
  EXPECT_EQ(ReadBytes(game)[9112], 5);
}

// Every signal whose default ends the process: the terminal is put back
// and the program dies of it. PIPE and XFSZ are ignored, INT is Ctrl-Break
// (ignored in the menu).
TEST_F(ProgramTest, SignalsLeaveTheTerminalSane) {
  const std::vector<int> deadly = {SIGTERM, SIGHUP,    SIGQUIT,  SIGUSR1, SIGUSR2, SIGALRM,
                                   SIGXCPU, SIGVTALRM, SIGPROF,  SIGSYS,  SIGTRAP, SIGSTKFLT,
                                   SIGPWR,  SIGIO,     SIGRTMIN, SIGRTMAX};
  for (int signal : deadly) {
    SCOPED_TRACE(strsignal(signal));
    ProgramOnPty program(dir.path());
    ASSERT_TRUE(program.waitFor("QUORVANTELIS"));
    kill(program.pid(), signal);
    const int status = program.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(program.output().ends_with(Restore));
    EXPECT_TRUE(Cooked(program.modes()));
  }
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ProgramOnPty program(dir.path());
    ASSERT_TRUE(program.waitFor("QUORVANTELIS"));
    kill(program.pid(), signal);
    program.send(Esc);
    const int status = program.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Cooked(program.modes()));
  }
}

TEST_F(ProgramTest, FloodOfInputKeepsMemoryBounded) {
  // Under AddressSanitizer freed blocks are held back for a while (256 MB
  // of them by default): that is the sanitizer's memory, not the program's.
  ProgramOptions options;
  options.environment = {"ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
  ProgramOnPty program(dir.path(), options);
  ToEditing(program);
  const long before = program.peakMemoryKiB();
  // 40 MiB of a key the EDITING screen ignores, then a change, Esc and F9.
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 40; ++i) program.send(chunk);
  program.send(" 5" + Enter + Esc);
  ASSERT_TRUE(program.waitFor("Abort"));
  const long after = program.peakMemoryKiB();
  // Holding every key unread took some 130 MB.
  EXPECT_LT(after - before, 16 * 1024)
      << "peak memory " << before << " KiB before, " << after << " KiB after 40 MiB of input";
  program.send(F9);
  Leave(program);
}

TEST_F(ProgramTest, FileSizeLimitIsError101WithNothingWritten) {
  // 40 KiB: the record's 43,778 bytes would cross it. No handler for
  // SIGXFSZ in the way: the program must see the limit itself.
  ProgramOptions options;
  options.fileSizeLimit = 40 * 1024;
  ProgramOnPty program(dir.path(), options);
  ToDecisionPrompt(program);
  program.send(F10);
  // The backup copy would cross the limit too: it is not made, and the
  // program asks before it writes.
  ASSERT_TRUE(program.waitFor("Anyway"));
  program.send(F10);
  const int status = program.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << status;
  EXPECT_EQ(ReadBytes(game), std::vector<unsigned char>(RecordSize, 0));
  EXPECT_TRUE(Cooked(program.modes()));
  const std::string errors = program.errors();
  EXPECT_NE(errors.find("Runtime error 101 at "), std::string::npos) << errors;
  EXPECT_NE(errors.find("qvu: " + game.string() + ": the record could not be written whole"),
            std::string::npos)
      << errors;
}

TEST_F(ProgramTest, ShortFileNamesItsPathAndFaultOnStandardError) {
  fs::remove(game);
  WriteBytes(dir.path() / "SHORT.SAV", std::vector<unsigned char>(RecordSize - 1, 0));
  for (bool deadStderr : {false, true}) {
    SCOPED_TRACE(deadStderr ? "standard error a pipe nobody reads" : "standard error read");
    ProgramOptions options;
    options.deadStderr = deadStderr;
    ProgramOnPty program(dir.path(), options);
    ASSERT_TRUE(program.waitFor("QUORVANTELIS"));
    program.send(Up + Enter);
    ASSERT_TRUE(program.waitFor("SHORT.SAV"));
    program.send(Enter);
    const int status = program.wait();
    // With nobody reading, the report fails quietly: the code stays 100.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 100) << status;
    EXPECT_TRUE(Cooked(program.modes()));
    if (!deadStderr) {
      EXPECT_EQ(program.errors(),
                "Runtime error 100 at 0003:0102.\nqvu: " + (dir.path() / "SHORT.SAV").string() +
                    ": the file is shorter than a saved game (error 100)\n");
    }
  }
}

TEST_F(ProgramTest, DumbTerminalIsRefusedAndNoTermIsNot) {
  {
    ProgramOptions options;
    options.environment = {"TERM=dumb"};
    ProgramOnPty program(dir.path(), options);
    const int status = program.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(program.errors(), "qvu: TERM=dumb: this terminal cannot show the screens\n");
    EXPECT_EQ(program.output().find('\x1b'), std::string::npos) << "escape codes written";
  }
  ProgramOptions options;
  options.environment = {"TERM"};
  ProgramOnPty program(dir.path(), options);
  ASSERT_TRUE(program.waitFor("QUORVANTELIS"));
  program.send(Esc);
  const int status = program.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
