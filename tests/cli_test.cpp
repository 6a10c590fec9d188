// The command line, run as the real program in a child process: its exit
// code, standard output (or the JSON in it), the first words on standard
// error, and the save's bytes afterwards. The child gets no TERM and a
// scratch HOME, XDG_STATE_HOME and XDG_CACHE_HOME.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli/sample_games.h"
#include "other_user.h"
#include "program_under_test.h"
#include "savegame/saved_game.h"
#include "system/directory_search.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Bytes = std::vector<unsigned char>;
using nlohmann::json;

// One finished run. `code` is the exit status, or 1000 plus the signal number if a signal ended
// the child, so a crash by signal 11 reads 1011 and cannot pass for an exit status, which ends at
// 255. `out` and `err` are copies, so they outlive the next run, which reuses the same files.
struct Result {
  int code = -1;
  std::string out, err;
};

// What a run changes from the plain case, where input and both outputs are files. For standard
// input `terminalInput` wins over `input`; for standard output `fullOutput` wins over
// `terminalOutput`. One pseudo-terminal serves both directions when both terminal flags are set.
struct RunOptions {
  std::string input;                     // standard input, from a file holding it
  bool terminalInput = false;            // standard input a pseudo-terminal instead
  bool fullOutput = false;               // standard output /dev/full
  bool terminalOutput = false;           // standard output a pseudo-terminal
  bool asNobody = false;                 // as a user file modes apply to, when run as root
  std::vector<std::string> environment;  // NAME=VALUE replacing the scratch ones
  std::function<void()> whileRunning;    // done once the child is started
};

// Takes the text by value and moves it in. Tests that need more set further members on the
// returned options.
RunOptions WithInput(std::string text) {
  RunOptions options;
  options.input = std::move(text);
  return options;
}

// Goes by the byte count, so NULs in the output survive; the checks of `list -0` depend on that.
std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// The byte offset of a value item (1..5) of a site (0..48) in the record.
std::size_t ValueOffset(int site, int item) {
  // The five values lie 4 bytes apart, starting at Ore, so item 1 is at Ore itself and item 5 is
  // 16 bytes further on. Both factors are widened to size_t before they are multiplied.
  return offsetof(SavedGame, Sites) + static_cast<std::size_t>(site) * sizeof(SiteRecord) +
         offsetof(SiteRecord, Ore) + static_cast<std::size_t>(item - 1) * 4;
}

// One expected value in the file. `site` counts from 0 and `item` from 1, so {2, 1, 9} is what the
// command line calls site 3 with ore=9.
struct Value {
  int site, item;
  std::uint16_t value;
};

// Takes the bytes by value, so the caller's `original` stays as it is and can be the base of many
// expectations. A value is stored low byte first: 9999 is 0x270F, written as 0x0F then 0x27. Just
// those two bytes of the item's four change. With an empty list the result equals the input, which
// is how refused cases expect an untouched save.
Bytes With(Bytes bytes, const std::vector<Value>& values) {
  for (const Value& v : values) {
    bytes[ValueOffset(v.site, v.item)] = static_cast<unsigned char>(v.value & 0xFF);
    bytes[ValueOffset(v.site, v.item) + 1] = static_cast<unsigned char>(v.value >> 8);
  }
  return bytes;
}

// The field is cleared first, so a shorter name is followed by NULs and nothing of an earlier name
// remains. The name must fit in the field, since its whole length is copied; a name that fills it
// has no NUL after it.
void SetName(SavedGame& game, int site, std::string_view name) {
  std::memset(game.Sites[site].Name, 0, sizeof game.Sites[site].Name);
  std::memcpy(game.Sites[site].Name, name.data(), name.size());
}

// SetUp writes the saves, Qvu runs the program on them in a child process, and the tests compare
// the bytes on disk with `original` changed by With. Tests use relative names and dir.path() for
// the same files, so the current folder has to be the scratch folder; the child inherits it
// through fork.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed before the first run: Qvu keeps its three stream files in env and points HOME,
    // XDG_STATE_HOME and XDG_CACHE_HOME at these folders.
    for (const char* folder : {"env/home", "env/state", "env/cache"})
      fs::create_directories(dir.path() / folder);
    SavedGame game;
    // Values not set below stay as the sample filler made them. Tests that need one of those read
    // it with SiteValueAt instead of spelling out a number.
    samples::FillSampleGame(game, 7, UsedSites);
    // Names of letters only, none like another, so that each test names
    // exactly the sites it means.
    for (int site = 0; site < UsedSites; ++site) {
      // Two letters count the sites in base 26: index 2 gives A and C, so "NACX", and index 40
      // gives 40 / 26 = 1 and 40 % 26 = 14, so "NBOX". Expected outputs spell out both names.
      const char name[] = {'N', static_cast<char>('A' + site / 26),
                           static_cast<char>('A' + site % 26), 'X'};
      // The length is passed because the array has no terminating NUL.
      SetName(game, site, std::string_view(name, 4));
    }
    // Matched in other letter cases and with blanks around it, and as "KEST", a beginning that
    // must not be taken for the whole name.
    SetName(game, 0, "KESTRA");
    SetName(game, 1, "\x8ERNHOLM   ");  // Ä in code page 437, padded with blanks
    // The same name at indexes 9 and 19, which are sites 10 and 20, makes "twin" ambiguous.
    SetName(game, 9, "TWIN");
    SetName(game, 19, "TWIN");
    // The leading blanks are kept when the name is printed or exported, but "padded" still has to
    // find the site.
    SetName(game, 48, "  PADDED");
    // Ten NULs, with the length given because a view made from the pointer alone would end at the
    // first one. Site 48 is therefore the site with an empty name.
    SetName(game, 47, std::string_view("\0\0\0\0\0\0\0\0\0\0", 10));
    // Values no editor could set, as games hold them.
    game.Sites[0].Ore.set(12345);
    // The largest value 16 bits can hold. Like the 12345 above it is over the 9999 that `set` and
    // `import` accept, so the tests can show that such a value is displayed, exported, and
    // accepted back when it is unchanged.
    game.Sites[0].Robots.set(65535);
    // Gives site 3 the values 100, 200, 300, 400 and 500, the "before" numbers in most of the
    // expected change lines.
    for (int item = 1; item <= 5; ++item)
      SiteValue(game.Sites[2], item).set(static_cast<std::uint16_t>(100 * item));
    // The size asked for is 300 bytes above SavedGameSize, so comparing whole files also covers
    // bytes that lie after the record.
    ASSERT_FALSE(
        samples::WriteSampleGame((dir.path() / "G.SAV").string(), game, SavedGameSize + 300));
    // The baseline is read back from disk, not built from `game`, so it holds exactly the bytes
    // the program will find.
    original = ReadBytes(dir.path() / "G.SAV");
    // Differs from G.SAV in ore of site 3 and robots of site 41, the two rows that the test of
    // `diff` expects.
    other = With(original, {{2, 1, 7}, {40, 5, 9999}});
    WriteBytes(dir.path() / "H.SAV", other);
    // One byte short of a record, the nearest length that must be refused.
    WriteBytes(dir.path() / "SHORT.SAV", Bytes(SavedGameSize - 1, 0x41));
  }

  // Runs qvu with the arguments in the test's folder.
  Result Qvu(const std::vector<std::string>& args, const RunOptions& options = {}) {
    // The same three files serve each run of a test and are rewritten by it, so runs within a test
    // must not overlap.
    const fs::path in = dir.path() / "env/stdin", out = dir.path() / "env/stdout",
                   err = dir.path() / "env/stderr";
    WriteBytes(in, Bytes(options.input.begin(), options.input.end()));
    // The child's complete environment: execve gets this list and nothing from the tests' own
    // environment, so a developer's settings cannot change a result.
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=" + (dir.path() / "env/home").string(),
        "XDG_STATE_HOME=" + (dir.path() / "env/state").string(),
        "XDG_CACHE_HOME=" + (dir.path() / "env/cache").string()};
    // A setting replaces the entry of the same name. "NAME=" with nothing after it just removes
    // the entry. The name is compared with its '=' included, so HOME= cannot match a longer name
    // that starts with HOME. Each setting must hold an '=': without one, npos + 1 wraps to 0, the
    // name is empty and matches the whole list.
    for (const std::string& setting : options.environment) {
      const std::string name = setting.substr(0, setting.find('=') + 1);
      std::erase_if(environment, [&](const std::string& s) { return s.starts_with(name); });
      if (setting.back() != '=') environment.push_back(setting);
    }
    int terminal = -1;
    std::string terminalPath;
    if (options.terminalInput || options.terminalOutput) {
      // The tests keep the master end and the child opens the other end by path. O_NOCTTY stops
      // the master from becoming the controlling terminal of the test process.
      terminal = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(terminal, 0);
      EXPECT_EQ(grantpt(terminal), 0);
      EXPECT_EQ(unlockpt(terminal), 0);
      // Copied into a string at once, as ptsname may return a buffer that the next call
      // overwrites.
      terminalPath = ptsname(terminal);
    }
    // Changing user takes root. Without root the child keeps the tests' own user, to whom file
    // modes apply anyway, so `asNobody` then changes nothing.
    const bool root = geteuid() == 0;
    const bool asNobody = options.asNobody && root;
    const std::string program =
        asNobody ? ProgramsForAnyUser(ProgramUnderTest()) : ProgramUnderTest();
    const pid_t child = fork();
    // From here to execve this is the child. It leaves through _Exit, not exit or return, so that
    // it neither runs the test process's exit handlers nor flushes its copy of buffered output a
    // second time.
    if (child == 0) {
      // No controlling terminal: nothing the child runs can reach the one
      // the tests run in.
      setsid();
      // After setsid the child leads a session without a terminal, and opening one without
      // O_NOCTTY could make it the controlling terminal, which would undo that step. The same
      // holds for the output below.
      const int input =
          ::open(options.terminalInput ? terminalPath.c_str() : in.c_str(), O_RDONLY | O_NOCTTY);
      // /dev/full accepts the open and fails each write with "no space left", so the program meets
      // the fault when it writes. The streams are opened before the change of user below, so an
      // unprivileged child can still write to files it could not have opened itself.
      const int output = ::open(options.fullOutput       ? "/dev/full"
                                : options.terminalOutput ? terminalPath.c_str()
                                                         : out.c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
      const int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      // 120, 121 and 122 mean that the child failed before the program ran. No test expects these
      // codes, so a broken setup shows up as a failure.
      if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
          dup2(error, 2) < 0)
        std::_Exit(120);
      // The group goes first: once setuid has given up root, setgid would be refused.
      if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(121);
      // argv[0] is the program's path, then come the arguments and a closing null. The casts
      // satisfy execve's signature; it does not write to the strings.
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      // These pointers lead into the strings of `environment`, which must not be changed between
      // here and execve.
      std::vector<char*> envp;
      for (std::string& setting : environment) envp.push_back(setting.data());
      envp.push_back(nullptr);
      ::execve(program.c_str(), argv.data(), envp.data());
      // Reached only if execve failed, since on success it does not return.
      std::_Exit(122);
    }
    // Runs in the parent, when the child may not have reached the program yet. It has to release
    // whatever the child waits for, such as a lock or a FIFO, because the waitpid below has no
    // time limit.
    if (options.whileRunning) options.whileRunning();
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    Result result;
    // For example, an abort (signal 6) gives 1006.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    // Standard output went to /dev/full, so there is nothing to read; the file could still hold
    // the text of an earlier run. For a terminal the same leftover is dropped by the clear below.
    result.out = options.fullOutput ? "" : ReadText(out);
    if (options.terminalOutput) {
      // What the terminal got, its line ends back as the program wrote them.
      result.out.clear();
      char buffer[4096];
      // The child has ended, so what it wrote is waiting in the terminal. Without O_NONBLOCK a
      // read could wait for more. As reading starts only now, the output has to fit in the
      // kernel's terminal buffer, or the child would block while the parent waits for it.
      fcntl(terminal, F_SETFL, O_NONBLOCK);
      // Ends at the first read that returns nothing or an error; with the child gone and the
      // buffer empty, an error is the normal end.
      for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, static_cast<std::size_t>(got));
      // The terminal driver turns each newline into a carriage return and a newline.
      std::erase(result.out, '\r');
    }
    if (terminal >= 0) ::close(terminal);
    result.err = ReadText(err);
    return result;
  }

  // For tests that write the save in several cases: each case then starts from the same bytes,
  // whatever the previous one left.
  void Restore() { WriteBytes(dir.path() / "G.SAV", original); }
  // A value as the fixture's save holds it.
  int SiteValueAt(int site, int item) const {
    // Low byte first, the reverse of With: 12345 is stored as 0x39 0x30, and 0x39 | 0x30 << 8
    // gives it back.
    return original[ValueOffset(site, item)] | original[ValueOffset(site, item) + 1] << 8;
  }
  // Reads the file anew at each call, so it shows what the latest run left.
  Bytes Save() { return ReadBytes(dir.path() / "G.SAV"); }

  TempDir dir;
  // The bytes of G.SAV and H.SAV as SetUp wrote them. Tests build changed copies with With and
  // leave these two alone.
  Bytes original, other;
};

// Only the usage line, "qvu: VERB: PROBLEM" (the verb when one is named),
// and the hint to that verb's help on standard error.
void ExpectUsageError(const Result& result, const std::string& verb, const std::string& problem) {
  // 64 is the code for anything wrong with the command line itself, as opposed to a fault in a
  // file.
  EXPECT_EQ(result.code, 64);
  const std::string prefix = verb.empty() ? "" : verb + ": ";
  EXPECT_TRUE(result.err.starts_with("qvu: " + prefix + problem)) << result.err;
  // For the verb "sites" this is "Try 'qvu sites --help'." on a line of its own, and without a
  // verb "Try 'qvu --help'.". The newline in front also ends the problem line.
  const std::string hint = "\nTry 'qvu " + (verb.empty() ? "" : verb + " ") + "--help'.\n";
  EXPECT_TRUE(result.err.ends_with(hint)) << result.err;
  // Exactly two lines. The checks of the beginning and the end alone would let extra text pass
  // between them.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
  EXPECT_EQ(result.out, "");
}

// Help and version must go to standard output with code 0 and leave standard error empty. Each
// usage error must do the reverse: code 64, words on standard error, nothing on standard output.
TEST_F(CommandLine, HelpVersionAndUsageErrors) {
  for (const char* help : {"--help", "-h"}) {
    const Result result = Qvu({help});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.out.starts_with("qvu views and edits")) << result.out;
    for (const char* verb : {"list", "sites", "show", "set", "export", "import", "diff", "backups",
                             "restore", "samples", "Exit status", "'ore=$270F'"})
      EXPECT_NE(result.out.find(verb), std::string::npos) << verb;
    EXPECT_EQ(result.err, "");
    // The words after the verbs are qvu's own, laid out as written: one
    // exit code a line however long, no wrapping by the parser.
    EXPECT_NE(result.out.find("\n   75  locked by another program for longer than --wait, "
                              "replaced while its lock was awaited, or changed since the export "
                              "(nothing written)\n"),
              std::string::npos);
    // The heading must be there as a line of its own, and the help must end with the pointer to
    // the manual page.
    EXPECT_NE(result.out.find("\nSubcommands:\n"), std::string::npos);
    EXPECT_TRUE(result.out.ends_with("\nSee qvu(1) for more.\n")) << result.out;
  }
  const Result verbHelp = Qvu({"set", "--help"});
  EXPECT_EQ(verbHelp.code, 0);
  EXPECT_NE(verbHelp.out.find("--dry-run"), std::string::npos);
  for (const char* version : {"--version", "-V"}) {
    const Result result = Qvu({version});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "qvu " QVU_VERSION "\n");
  }

  // In qvu's own words, about the verb given, the arguments in the order
  // given. A range the parsing library checks is said in the library's
  // words, which change from version to version: only the option, the
  // value and the bounds are pinned.
  const struct {
    // A `problem` that ends in a newline pins the whole line; one without pins only its beginning.
    // `mentions` lists words the first line must hold somewhere, for messages whose exact wording
    // is not fixed.
    std::vector<std::string> args;
    std::string verb, problem;
    std::vector<std::string> mentions = {};
  } usage[] = {
      {{"--bogus"}, "", "unknown option \"--bogus\"\n"},
      {{"sites", "--bogus", "G.SAV"}, "sites", "unknown option \"--bogus\"\n"},
      {{"frob", "G.SAV"}, "", "unknown verb \"frob\" (the verbs: list, sites,"},
      {{"lst", "G.SAV"}, "", "unknown verb \"lst\"; did you mean 'list'?\n"},
      {{"sites"}, "sites", "FILE is missing\n"},
      {{"show", "G.SAV"}, "show", "SITE is missing\n"},
      {{"diff", "G.SAV"}, "diff", "B is missing\n"},
      {{"sites", "G.SAV", "extra"}, "sites", "unexpected argument \"extra\"\n"},
      {{"show", "G.SAV", "1", "ore=8", "2"}, "show", "unexpected arguments \"ore=8\" \"2\"\n"},
      {{"samples", "--many", "0", "x"}, "samples", "--many: ", {"0", "1", "999"}},
      {{"samples", "--many", "1000", "x"}, "samples", "--many: ", {"1000", "999"}},
      {{"samples", "--many", "many", "x"}, "samples", "--many: ", {"many"}},
      {{"samples", "x", "--many"}, "samples", "--many needs a value\n"},
      {{"list", "-0", "--json"}, "list", "--null excludes --json\n"},
      {{"--json"}, "", "unknown option \"--json\"\n"},
      {{"-n"}, "", "unknown option \"-n\"\n"},
  };
  for (const auto& c : usage) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = Qvu(c.args);
    ExpectUsageError(result, c.verb, c.problem);
    // Only the first line is searched, so words in the hint that follows cannot satisfy a mention.
    const std::string line = result.err.substr(0, result.err.find('\n'));
    for (const std::string& mention : c.mentions)
      EXPECT_NE(line.find(mention), std::string::npos) << mention << " not in: " << line;
  }
  // One check after all the cases is enough, as none of these command lines may write to the save.
  EXPECT_EQ(Save(), original);
}

// Without a verb the program opens its screens, and with no terminal it must stop with code 1.
// NOPE.SAV gives the same message as G.SAV, so the terminal is asked about before a missing file
// is reported.
TEST_F(CommandLine, TheScreensNeedATerminalTheVerbsDoNot) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"G.SAV"}, {"NOPE.SAV"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Result result = Qvu(args);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.err.starts_with("qvu: needs a terminal")) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // Whatever TERM says.
  for (const char* term : {"TERM=dumb", "TERM=linux", "TERM=xterm-256color"}) {
    // TERM is not in the base environment, so this adds it. The output is then compared with that
    // of a run without it.
    RunOptions options;
    options.environment = {term};
    EXPECT_EQ(Qvu({"show", "G.SAV", "1"}, options).out, Qvu({"show", "G.SAV", "1"}).out) << term;
  }
  EXPECT_EQ(Save(), original);
}

TEST_F(CommandLine, SitesAndShowInColumns) {
  const Result sites = Qvu({"sites", "G.SAV"});
  ASSERT_EQ(sites.code, 0) << sites.err;
  EXPECT_EQ(sites.err, "");
  // Split at newlines, so text after the last newline would not count as a line. The heading comes
  // first, which makes lines[n] the row of site number n.
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = sites.out.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(sites.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0], "No  Name          Ore  Energy  Life support  Humans  Robots");
  EXPECT_EQ(lines[3], " 3  NACX          100     200           300     400     500");
  // Ä from 0x8E, the blanks after it dropped; a name of NULs is empty.
  EXPECT_TRUE(lines[2].starts_with(" 2  \u00C4RNHOLM     ")) << lines[2];
  // A name of NULs must leave blanks in its column, so that the values keep their places.
  EXPECT_TRUE(lines[48].starts_with("48" + std::string(14, ' '))) << lines[48];
  EXPECT_TRUE(lines[1].starts_with(" 1  KESTRA      12345")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("  65535")) << lines[1];

  const Result show = Qvu({"show", "G.SAV", "3"});
  EXPECT_EQ(show.code, 0);
  // One site is printed with the same heading and the same column widths as in the full table, so
  // its row is identical to the one there.
  EXPECT_EQ(show.out, lines[0] + "\n" + lines[3] + "\n");
}

// Digits are read as a decimal number whatever zeros precede them: "03" is 3, and 21 digits ending
// in 49 are 49. Numbers outside 1 to 49 are refused and quoted as typed. Names ignore letter case,
// Ä included, and blanks around them, but must match whole.
TEST_F(CommandLine, SitesByNumberNameOrAll) {
  const struct {
    std::string site;
    std::vector<int> numbers;  // empty: a usage error starting with `problem`
    std::string problem;
  } cases[] = {
      {"3", {3}, ""},
      {"03", {3}, ""},
      {"00001", {1}, ""},
      {"000000000000000000049", {49}, ""},
      {"49", {49}, ""},
      {"kestra", {1}, ""},
      {"  KeStRa ", {1}, ""},
      {"\u00C4RNHOLM", {2}, ""},
      {"\u00C4rnholm", {2}, ""},
      {"padded", {49}, ""},
      {"all", {}, ""},
      {"0", {}, "site number 0 is not 1 to 49"},
      {"0000", {}, "site number 0000 is not 1 to 49"},
      {"00050", {}, "site number 00050 is not 1 to 49"},
      {"50", {}, "site number 50 is not 1 to 49"},
      {"99999999999", {}, "site number 99999999999 is not 1 to 49"},
      {"twin", {}, "the name \"twin\" fits several sites (10 TWIN, 20 TWIN)"},
      {"KEST", {}, "no site is named \"KEST\" (sites with names like it: 1 KESTRA)"},
      {"nosuch", {}, "no site is named \"nosuch\""},
      {"  ", {}, "a site is a number 1 to 49, a name or \"all\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("site \"" + c.site + "\"");
    // JSON output makes the chosen site easy to check by its number.
    const Result result = Qvu({"show", "--json", "G.SAV", c.site});
    // `problem` decides whether a case must fail. The empty `numbers` of "all" does not make it an
    // error.
    if (!c.problem.empty()) {
      ExpectUsageError(result, "show", c.problem);
      continue;
    }
    ASSERT_EQ(result.code, 0) << result.err;
    const json shown = json::parse(result.out);
    // "all" gives an object with an array "sites", while a single site is the object itself, with
    // "number" at its top level.
    if (c.site == "all") {
      ASSERT_EQ(shown["sites"].size(), 49u);
      EXPECT_EQ(shown["sites"][48]["number"], 49);
    } else {
      EXPECT_EQ(shown["number"], c.numbers[0]);
    }
  }
}

// Numbers may be decimal or hexadecimal after a $, in either case: $270F is 9999, the largest
// allowed, and $2710 is one too many. The limit applies to the new value alone, so the 12345 held
// by site 1 can be replaced by 5. One command may name several sites, each followed by its own
// fields.
TEST_F(CommandLine, SetEveryFieldAndValue) {
  const struct {
    std::vector<std::string> args;  // after "set G.SAV"
    std::vector<Value> values;      // what the file holds after; none when refused
    std::string outOrProblem;       // the changes printed, or the usage problem
    int code = 0;
  } cases[] = {
      {{"3", "ore=0"}, {{2, 1, 0}}, "site 3 (NACX): ore 100 -> 0\n"},
      {{"3", "energy=9999"}, {{2, 2, 9999}}, "site 3 (NACX): energy 200 -> 9999\n"},
      {{"3", "life-support=$270F"}, {{2, 3, 9999}}, "site 3 (NACX): life-support 300 -> 9999\n"},
      {{"3", "humans= 42 "}, {{2, 4, 42}}, "site 3 (NACX): humans 400 -> 42\n"},
      {{"3", "robots=$a"}, {{2, 5, 10}}, "site 3 (NACX): robots 500 -> 10\n"},
      {{"kestra", "ore=5", "3", "humans=6", "robots=7"},
       {{0, 1, 5}, {2, 4, 6}, {2, 5, 7}},
       "site 1 (KESTRA): ore 12345 -> 5\nsite 3 (NACX): humans 400 -> 6\n"
       "site 3 (NACX): robots 500 -> 7\n"},
      // The later of two values for the same field counts.
      {{"3", "ore=1", "ore=2"}, {{2, 1, 2}}, "site 3 (NACX): ore 100 -> 2\n"},
      // A value the file already holds is no change, and nothing is written.
      {{"3", "ore=100"}, {}, ""},
      {{"3", "humans=10000"}, {}, "\"10000\" for humans is not a value from 0 to 9999", 64},
      {{"3", "robots=-1"}, {}, "\"-1\" for robots is not a value from 0 to 9999", 64},
      {{"3", "ore=$2710"}, {}, "\"$2710\" for ore is not a value from 0 to 9999", 64},
      {{"3", "ore=12x"}, {}, "\"12x\" for ore is not a value", 64},
      {{"3", "ore="}, {}, "\"\" for ore is not a value", 64},
      {{"3", "gold=1"}, {}, "unknown field \"gold\"", 64},
      {{"3", "life_support=1"}, {}, "unknown field \"life_support\"", 64},
      {{"ore=1"}, {}, "\"ore=1\" comes before any SITE", 64},
      {{"3", "ore=1", "4"}, {}, "site \"4\" is given no FIELD=VALUE", 64},
      {{"3", "4", "ore=1"}, {}, "site \"3\" is given no FIELD=VALUE", 64},
      {{"twin", "ore=1"}, {}, "the name \"twin\" fits several sites", 64},
      // Every value is checked before anything is written.
      {{"3", "ore=1", "nosuch", "ore=2"}, {}, "no site is named \"nosuch\"", 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Earlier cases have written to the save, and the expected "before" numbers are those of the
    // fixture.
    Restore();
    std::vector<std::string> args = {"set", "G.SAV"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result result = Qvu(args);
    if (c.code == 64) {
      ExpectUsageError(result, "set", c.outOrProblem);
    } else {
      EXPECT_EQ(result.code, c.code) << result.err;
      EXPECT_EQ(result.out, c.outOrProblem);
      EXPECT_EQ(result.err, "");
    }
    // Holds for refused cases too: their `values` are empty, so the save must equal `original`
    // byte for byte. That is what shows that a bad second site stops the good first one from being
    // written.
    EXPECT_EQ(Save(), With(original, c.values));
  }

  // all: 49 sites in one write-back.
  Restore();
  const Result all = Qvu({"set", "--json", "G.SAV", "all", "ore=1"});
  ASSERT_EQ(all.code, 0) << all.err;
  // One expected change for each site, so the comparison proves that all 49 were set and that
  // nothing else moved.
  std::vector<Value> ones;
  for (int site = 0; site < UsedSites; ++site) ones.push_back({site, 1, 1});
  EXPECT_EQ(Save(), With(original, ones));
  const json changes = json::parse(all.out);
  // Scripts learn from "written" that the file was changed. The entry checked next shows a
  // "before" value above the limit.
  EXPECT_EQ(changes["written"], true);
  EXPECT_EQ(
      changes["changes"][0],
      json({{"number", 1}, {"name", "KESTRA"}, {"field", "ore"}, {"before", 12345}, {"after", 1}}));
}

// A dry run prints the same change lines as a real one on standard output and puts its notice on
// standard error, so the two can be told apart.
TEST_F(CommandLine, DryRunShowsTheChangesAndWritesNothing) {
  for (const char* flag : {"--dry-run", "-n"}) {
    const Result result = Qvu({"set", flag, "G.SAV", "3", "ore=9"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "site 3 (NACX): ore 100 -> 9\n");
    EXPECT_TRUE(result.err.starts_with("qvu: G.SAV: a dry run; nothing written")) << result.err;
    EXPECT_EQ(Save(), original);
  }
  // `import` has the same option and must also leave the save alone.
  const Result import =
      Qvu({"import", "--dry-run", "G.SAV"}, WithInput(R"({"sites":[{"number":3,"ore":9}]})"));
  EXPECT_EQ(import.code, 0);
  EXPECT_EQ(import.out, "site 3 (NACX): ore 100 -> 9\n");
  EXPECT_EQ(Save(), original);
}

TEST_F(CommandLine, NoBackupPossibleWritesNothingUnlessAllowed) {
  // A file where the state folder should be: no backup store can be made.
  WriteBytes(dir.path() / "env/blocked", {});
  // Both variables point at the file, because the usual default for the state folder lies under
  // HOME. A path through a regular file fails for root too, so the test works for any user.
  RunOptions blocked;
  blocked.environment = {"XDG_STATE_HOME=" + (dir.path() / "env/blocked").string(),
                         "HOME=" + (dir.path() / "env/blocked").string()};
  const Result refused = Qvu({"set", "G.SAV", "3", "ore=9"}, blocked);
  EXPECT_EQ(refused.code, 73);
  EXPECT_TRUE(refused.err.starts_with("qvu: G.SAV: no backup could be made")) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(Save(), original);
  // A copy with a document added: the import must be stopped by the missing backup, not by its
  // input.
  RunOptions blockedImport = blocked;
  blockedImport.input = R"({"sites":[{"number":3,"ore":9}]})";
  const Result importRefused = Qvu({"import", "G.SAV"}, blockedImport);
  EXPECT_EQ(importRefused.code, 73);
  EXPECT_EQ(Save(), original);

  // The same blocked environment, now with leave to go on. The write succeeds, but standard error
  // still has to say that there is no backup.
  const Result allowed = Qvu({"set", "--no-backup", "G.SAV", "3", "ore=9"}, blocked);
  EXPECT_EQ(allowed.code, 0) << allowed.err;
  EXPECT_TRUE(allowed.err.starts_with("qvu: G.SAV: written without a backup (")) << allowed.err;
  EXPECT_EQ(Save(), With(original, {{2, 1, 9}}));
}

// The whole document comes before the save is opened: a save changed while
// the document arrives is what the document is applied to, and nothing the
// other program wrote is lost.
TEST_F(CommandLine, AFileChangedWhileTheDocumentArrivesIsWhatItIsAppliedTo) {
  // A FIFO lets the test decide when the document arrives and when it ends.
  ASSERT_EQ(mkfifo("DOC.json", 0600), 0);
  // What the other program writes in the meantime: energy of site 11 becomes 4321, a value the
  // document does not touch.
  const Bytes elsewhere = With(original, {{10, 2, 4321}});
  RunOptions options;
  // Opening the FIFO for writing waits until the child has opened it for reading, so the child is
  // already busy with the document when G.SAV is replaced. The child sees the end of the document
  // only at the close below, by which time the new save is in place. This fixes the order without
  // any sleeping.
  options.whileRunning = [&elsewhere] {
    const int fifo = ::open("DOC.json", O_WRONLY);
    ASSERT_GE(fifo, 0);
    WriteBytes("G.SAV", elsewhere);
    const std::string document = R"({"sites":[{"number":3,"ore":9}]})";
    EXPECT_EQ(::write(fifo, document.data(), document.size()),
              static_cast<ssize_t>(document.size()));
    ::close(fifo);
  };
  const Result result = Qvu({"import", "G.SAV", "DOC.json"}, options);
  EXPECT_EQ(result.code, 0) << result.err;
  // Both changes must be there: energy 4321 from the other program and ore 9 from the document. A
  // save read before the document had arrived would have lost the first.
  EXPECT_EQ(Save(), With(elsewhere, {{2, 1, 9}}));
  // The backup, too, must hold the save as it was just before the write, not as it was when the
  // child started. The store is searched by extension, so the test does not depend on its folder
  // names.
  std::vector<fs::path> backups;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "env/state"))
    if (entry.path().extension() == ".bak") backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadBytes(backups[0]), elsewhere);
}

// Another program holds the save's lock: every verb that opens the save
// waits as --wait says, saying so after half a second, then gives up with
// 75; a save renamed over while the lock is waited for is not written.
TEST_F(CommandLine, AVerbWaitsForAnotherProgramsLockAsLongAsItIsTold) {
  using namespace std::chrono_literals;
  // Expected only where the lock is held for longer than half a second and the verb is still
  // waiting by then.
  const std::string waiting = "qvu: G.SAV: waiting for another program to let go of it\n";
  // Robots of site 6 is 55 here, so a replaced save can be told from the one that was locked.
  const Bytes replacement = With(original, {{5, 5, 55}});
  // The locked descriptor, shared by the cases. It is declared out here because the function that
  // releases it runs inside Qvu.
  int held = -1;
  // The sleeps lie on chosen sides of the limits. 700 ms is past the half second, so silence shows
  // that --wait 0 does not wait. 1500 ms outlasts a wait of 0.7 s. 800 ms is long enough for the
  // waiting message but short enough for the default wait. 200 ms ends before the message is due.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> meanwhile;  // then the lock goes
    int code;
    std::string err;
    Bytes after;
  } cases[] = {
      {"--wait 0 tries once",
       {"set", "--wait", "0", "G.SAV", "3", "ore=9"},
       [] { std::this_thread::sleep_for(700ms); },
       75,
       "qvu: G.SAV: locked by another program; nothing written\n",
       original},
      {"a reading verb gives up after its time",
       {"sites", "--wait", "0.7", "G.SAV"},
       [] { std::this_thread::sleep_for(1500ms); },
       75,
       waiting + "qvu: G.SAV: locked by another program\n",
       original},
      {"a writer that gets the lock in time writes",
       {"set", "G.SAV", "3", "ore=9"},
       [] { std::this_thread::sleep_for(800ms); },
       0,
       waiting,
       With(original, {{2, 1, 9}})},
      {"renamed over while waiting",
       {"set", "--wait", "5", "G.SAV", "3", "ore=9"},
       [&] {
         // Gives the child time to open the old file and start waiting for its lock.
         std::this_thread::sleep_for(200ms);
         // Written under another name and moved into place, so G.SAV becomes a different file
         // while the child still holds the old one open. Writing G.SAV directly would change the
         // very file the child has open, and there would be no replacement to notice.
         WriteBytes("NEW.SAV", replacement);
         fs::rename("NEW.SAV", "G.SAV");
       },
       75,
       "qvu: G.SAV: the file was replaced while it was being opened; nothing written\n",
       replacement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    // O_CLOEXEC matters here. A flock lock belongs to the open file, which fork shares with the
    // child, and lasts until the last copy of the descriptor is closed. If the program inherited a
    // copy, the close in the parent would not release the lock.
    held = ::open("G.SAV", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RunOptions options;
    // Runs once the child is started: first the case's own delay or rename, then the close that
    // lets the lock go.
    options.whileRunning = [&] {
      if (c.meanwhile) c.meanwhile();
      ::close(held);
    };
    const Result result = Qvu(c.args, options);
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_EQ(result.err, c.err);
    // For the renamed case this is `replacement`: the change must not have gone into the file that
    // took the save's place.
    EXPECT_EQ(Save(), c.after);
  }
  // Negative, not a number, or beyond the upper bound: each is a usage error that quotes the value
  // as typed.
  for (const std::string wait : {"-1", "-0.5", "x", "1e99", "nan"})
    ExpectUsageError(Qvu({"sites", "--wait", wait, "G.SAV"}), "sites",
                     "--wait: a number of seconds from 0 to 1000000000, not " + wait + "\n");
}

// A store made by another user is not the user's: no backup, nothing
// written, and nothing read from it.
TEST_F(CommandLine, AStoreOfAnotherUserIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (RootWithoutOtherUsers()) GTEST_SKIP() << NoOtherUser;
  // Run as root, this makes the store and leaves one backup in it, so the other user later meets a
  // store that exists and has something to restore.
  ASSERT_EQ(Qvu({"set", "G.SAV", "3", "ore=9"}).code, 0);  // the store, root's
  // Opens the save and the folders down to env/state to everyone. What then stops the other user
  // is the ownership of the store inside, not a missing permission on the way to it.
  fs::permissions("G.SAV", fs::perms::all);
  fs::permissions(dir.path(), fs::perms::all);
  for (const char* folder : {"env", "env/state"})
    fs::permissions(dir.path() / folder, fs::perms::all);
  // Taken after root's write, so it already holds ore 9.
  const Bytes before = Save();
  RunOptions asNobody;
  asNobody.asNobody = true;
  // A different value from the 9 already there, so that there is something to write and a backup
  // is needed.
  const Result set = Qvu({"set", "G.SAV", "3", "ore=10"}, asNobody);
  EXPECT_EQ(set.code, 73);
  EXPECT_EQ(set.err,
            "qvu: G.SAV: no backup could be made (store not private); nothing written "
            "(--no-backup writes without one)\n");
  // Reading is refused with the same code as writing.
  for (const char* verb : {"backups", "restore"}) {
    const Result result = Qvu({verb, "G.SAV"}, asNobody);
    EXPECT_EQ(result.code, 73) << verb;
    EXPECT_TRUE(result.err.starts_with("qvu: G.SAV: the backup store is not private"))
        << result.err;
  }
  EXPECT_EQ(Save(), before);
}

// A save on a read-only disk can be viewed by every verb that does not
// write; set says why it cannot write.
TEST_F(CommandLine, ASaveOnAReadOnlyDiskCanBeViewed) {
  // The namespace is made private throughout, so the mounts below do not spread to the rest of the
  // system. Where that is not allowed the test is skipped, not failed.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  // In a mount namespace of this test's own, so that a test that dies
  // midway leaves no mount behind.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  if (::mount("qvu-test", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // Copied while the disk can still be written; it is made read-only afterwards.
  fs::copy_file("G.SAV", disk / "G.SAV");
  // Kept in a variable so that a failure here still reaches the umount below before the test is
  // skipped.
  const bool readOnly =
      ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  const std::string save = (disk / "G.SAV").string();
  if (readOnly) {
    // The verbs that only read must succeed with no word on standard error. Root gets past file
    // modes, but not past a read-only file system, so running as root does not weaken the test.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"sites", save},
                                                 {"show", save, "3"},
                                                 {"export", save},
                                                 {"diff", save, "G.SAV"}}) {
      SCOPED_TRACE(args[0]);
      const Result result = Qvu(args);
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_EQ(result.err, "");
    }
    // --no-backup leaves the save's own disk as the one reason to fail. The code is 150, distinct
    // from the 5 for a file without write permission.
    const Result set = Qvu({"set", "--no-backup", save, "3", "ore=9"});
    EXPECT_EQ(set.code, 150) << set.err;
    EXPECT_EQ(ReadBytes(disk / "G.SAV"), original);
  }
  ASSERT_EQ(::umount(disk.c_str()), 0);
  if (!readOnly) GTEST_SKIP() << "cannot make the tmpfs read-only";
}

// The exit code is the error number shown in the message, for each verb that opens a save. Lines
// in the table that end in a newline are pinned whole, the others by their beginning.
TEST_F(CommandLine, FileFaultsGiveTheirDosNumbers) {
  fs::create_directory("folder.SAV");
  // Opening a FIFO that nobody writes to can block for good, so this also shows that the program
  // refuses it instead of hanging.
  ASSERT_EQ(mkfifo("FIFO.SAV", 0600), 0);
  fs::copy_file("G.SAV", "RO.SAV");
  fs::permissions("RO.SAV", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Other users may enter and read the folder, so that the unprivileged run can reach RO.SAV and
  // is stopped by that file's mode alone.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const struct {
    std::string file;
    int code;
    std::string line;
  } cases[] = {
      {"NOPE.SAV", 2, "qvu: NOPE.SAV: no such file (error 2)\n"},
      {"nowhere/G.SAV", 3,
       "qvu: nowhere/G.SAV: no such folder, or a part of the path is not a folder (error 3)\n"},
      {"SHORT.SAV", 100, "qvu: SHORT.SAV: the file is shorter than a saved game (error 100)\n"},
      {"FIFO.SAV", 5, "qvu: FIFO.SAV: access denied"},
      {"folder.SAV", 5, "qvu: folder.SAV: access denied"},
      {"RO.SAV", 5, "qvu: RO.SAV: access denied"},
  };
  // A file mode binds only a user other than root.
  RunOptions asNobody;
  // Used for RO.SAV alone: root could write to it whatever its mode.
  asNobody.asNobody = true;
  for (const auto& c : cases) {
    // RO.SAV is the last row, so the rows before it have been checked when the test is skipped
    // here.
    if (c.file == "RO.SAV" && RootWithoutOtherUsers()) GTEST_SKIP() << NoOtherUser;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"sites", c.file},
                                                 {"show", c.file, "1"},
                                                 {"export", c.file},
                                                 {"set", "--no-backup", c.file, "1", "ore=1"},
                                                 {"diff", c.file, "G.SAV"}}) {
      SCOPED_TRACE(args[0] + " " + c.file);
      const Result result = Qvu(args, c.file == "RO.SAV" ? asNobody : RunOptions{});
      // A save one may read but not write can be viewed: only set fails.
      if (c.file == "RO.SAV" && args[0] != "set") {
        // `diff` gives 0 as well, because RO.SAV is a copy of G.SAV and there is nothing to
        // report.
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // A copy of G.SAV: no differences.
        if (args[0] != "diff") {
          EXPECT_NE(result.out, "");
        }
        // Goes on to the next verb, as the checks below expect the failure. For this file only
        // `set` gets to them.
        continue;
      }
      EXPECT_EQ(result.code, c.code);
      EXPECT_TRUE(result.err.starts_with(c.line)) << result.err;
      EXPECT_EQ(result.out, "");
    }
  }
  // Its backups too, as the save's own folder is missing.
  const Result backups = Qvu({"backups", "nowhere/G.SAV"});
  // The same code and line as for the other verbs with that path. An empty list would have hidden
  // that the folder does not exist.
  EXPECT_EQ(backups.code, 3);
  EXPECT_EQ(backups.err, cases[1].line);
  EXPECT_EQ(ReadBytes("RO.SAV"), original);
  EXPECT_EQ(ReadBytes("SHORT.SAV"), Bytes(SavedGameSize - 1, 0x41));

  // Output that cannot be written is no success.
  RunOptions fullOutput;
  // Standard output is /dev/full, so the table is made but cannot be written.
  fullOutput.fullOutput = true;
  const Result full = Qvu({"sites", "G.SAV"}, fullOutput);
  EXPECT_EQ(full.code, 160);
  EXPECT_EQ(full.err, "qvu: standard output: write fault (error 160)\n");
}

TEST_F(CommandLine, ExportThenImportLeavesEveryByte) {
  const Result exported = Qvu({"export", "G.SAV"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // "name" is the readable form and "name_bytes" the exact one: the ten bytes of the field as 20
  // hex digits. KESTRA is 4b4553545241, followed by four NULs as 00000000.
  const json document = json::parse(exported.out);
  EXPECT_EQ(document["format_version"], 1);
  ASSERT_EQ(document["sites"].size(), 49u);
  EXPECT_EQ(document["sites"][0], json({{"number", 1},
                                        {"name", "KESTRA"},
                                        {"name_bytes", "4b455354524100000000"},
                                        {"ore", 12345},
                                        {"energy", SiteValueAt(0, 2)},
                                        {"life_support", SiteValueAt(0, 3)},
                                        {"humans", SiteValueAt(0, 4)},
                                        {"robots", 65535}}));
  EXPECT_EQ(document["sites"][1]["name"], "\u00C4RNHOLM");
  // The three trailing blanks are there as 202020, although "name" above drops them, and Ä is the
  // single byte 8e.
  EXPECT_EQ(document["sites"][1]["name_bytes"], "8e524e484f4c4d202020");
  EXPECT_EQ(document["sites"][47]["name"], "");
  EXPECT_EQ(document["sites"][48]["name"], "  PADDED");

  // Values above 9,999 come back as they are; nothing changes, nothing is written.
  const Result imported = Qvu({"import", "G.SAV"}, WithInput(exported.out));
  // 12345 and 65535 would be refused as new values, but each equals what the save holds and so
  // counts as no change. The output is therefore empty.
  EXPECT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out, "");
  EXPECT_EQ(Save(), original);
  WriteBytes("G.json", Bytes(exported.out.begin(), exported.out.end()));
  EXPECT_EQ(Qvu({"import", "G.SAV", "G.json"}).code, 0);
  EXPECT_EQ(Save(), original);

  // The same document, edited, changes exactly its values.
  json edited = document;
  // The edited document still carries the fingerprint of its export. It is accepted because the
  // imports above left the save as it was.
  edited["sites"][2]["humans"] = 9999;
  edited["sites"][40]["ore"] = 0;
  const Result changed = Qvu({"import", "G.SAV"}, WithInput(edited.dump()));
  EXPECT_EQ(changed.code, 0) << changed.err;
  EXPECT_EQ(changed.out, "site 3 (NACX): humans 400 -> 9999\nsite 41 (NBOX): ore " +
                             std::to_string(SiteValueAt(40, 1)) + " -> 0\n");
  // Of the 245 values in the document just these two may differ from the original, and the bytes
  // after the record must be untouched.
  EXPECT_EQ(Save(), With(original, {{2, 4, 9999}, {40, 1, 0}}));

  // -0 is 0, as on the command line.
  const Result minusZero =
      Qvu({"import", "G.SAV"}, WithInput(R"({"sites":[{"number":3,"humans":-0}]})"));
  // Runs on the save as the import above left it, which is why the "before" value is 9999.
  EXPECT_EQ(minusZero.code, 0) << minusZero.err;
  EXPECT_EQ(minusZero.out, "site 3 (NACX): humans 9999 -> 0\n");
}

TEST_F(CommandLine, HostileDocumentsAreRefusedWhole) {
  // Balanced brackets, 100,000 deep: enough to exhaust the stack of a reader that called itself
  // for each level. It must be refused for its depth.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // A valid document of 12 bytes followed by 1 MiB of blanks, so its size is its one fault.
  const std::string large = R"({"sites":[]})" + std::string(std::size_t{1} << 20, ' ');
  // Each document has one fault, and the message must name it and where it is. Places count from
  // 1: the NUL after the 12 bytes of {"sites":[]} is byte 13, and in 007 the second 0, which no
  // JSON number allows, is column 30. Site 1 holds 12345, so 12346 shows that only the held value
  // itself may exceed the limit.
  const struct {
    std::string document;
    std::string problem;  // after "qvu: standard input: "
  } cases[] = {
      {R"({"sites":[{"number":3,"ore":1,"colour":2}]})", "site 3: unknown key \"colour\""},
      {R"({"sites":[],"extra":1})", "unknown key \"extra\""},
      {R"({"sites":[{"number":3,"ore":"1"}]})",
       "site 3: \"ore\" must be a whole number, not a string"},
      {R"({"sites":[{"number":3,"ore":1.0}]})",
       "site 3: \"ore\" must be a whole number, not a number with a fraction"},
      {R"({"sites":[{"number":3,"ore":1e3}]})",
       "site 3: \"ore\" must be a whole number, not a number with a fraction"},
      {R"({"sites":[{"number":3,"ore":true}]})",
       "site 3: \"ore\" must be a whole number, not a boolean"},
      {R"({"sites":[{"number":3,"ore":null}]})",
       "site 3: \"ore\" must be a whole number, not null"},
      {R"({"sites":[{"number":3,"ore":10000}]})",
       "site 3: \"ore\" is 10000, not a value from 0 to 9999"},
      {R"({"sites":[{"number":3,"ore":-1}]})", "site 3: \"ore\" is -1, not a value from 0 to 9999"},
      {R"({"sites":[{"number":1,"ore":12346}]})",
       "site 1: \"ore\" is 12346, not a value from 0 to 9999"},
      // Numbers beyond what the machine holds: out of range, never an abort.
      {R"({"sites":[{"number":3,"ore":99999999999999999999}]})",
       "entry 1 of \"sites\": \"ore\" is 99999999999999999999, a whole number out of range"},
      {R"({"sites":[{"number":3,"ore":-99999999999999999999}]})",
       "entry 1 of \"sites\": \"ore\" is -99999999999999999999, a whole number out of range"},
      {R"({"sites":[{"number":3,"ore":1e999}]})",
       "entry 1 of \"sites\": \"ore\" is 1e999, a number out of range"},
      {R"({"sites":[{"number":3,"ore":)" + std::string(400, '9') + "}]}",
       "entry 1 of \"sites\": \"ore\" is " + std::string(400, '9') +
           ", a whole number out of range"},
      {R"({"sites":[)" + std::string(400, '9') + "]}",
       "entry 1 of \"sites\": " + std::string(400, '9') + " is a whole number out of range"},
      {R"({"format_version":-1e400,"sites":[]})",
       "\"format_version\" is -1e400, a number out of range"},
      {R"({"sites":[{"number":3,"ore":-0.0}]})",
       "site 3: \"ore\" must be a whole number, not a number with a fraction"},
      {R"({"sites":[{"number":-0}]})",
       "entry 1 of \"sites\": \"number\" must be a site number from 1 to 49, not 0"},
      // A NUL would end the parse early, leaving the rest unread.
      {std::string(R"({"sites":[]})") + '\0' + " not JSON {{{", "byte 13 is a NUL"},
      {std::string(R"({"sites":[{"number":3,"ore":1)") + '\0' + "}]}", "byte 30 is a NUL"},
      {R"({"sites":[{"number":3,"ore":007}]})", "parse error at line 1, column 30"},
      {R"({"fingerprint":"12","sites":[]})",
       "\"fingerprint\" must be 16 hex digits as export writes them, not \"12\""},
      {R"({"fingerprint":7,"sites":[]})", "\"fingerprint\" must be 16 hex digits"},
      {R"({"sites":[{"number":3,"ore":1},{"number":3,"humans":2}]})", "site 3: given twice"},
      {R"({"sites":[{"number":3,"ore":1,"ore":2}]})",
       "entry 1 of \"sites\": the key \"ore\" is given twice"},
      {R"({"sites":[],"sites":[]})", "the key \"sites\" is given twice"},
      {R"({"sites":[{"number":50}]})",
       "entry 1 of \"sites\": \"number\" must be a site number from 1 to 49, not 50"},
      {R"({"sites":[{"number":"3"}]})", "entry 1 of \"sites\": \"number\" must be a site number"},
      {R"({"sites":[{"ore":1}]})", "entry 1 of \"sites\": no \"number\""},
      {R"({"sites":[{"number":3,"name":"NAC"}]})",
       "site 3: \"name\" is \"NAC\" but the save's is \"NACX\""},
      {R"({"sites":[{"number":2,"name_bytes":"00"}]})",
       "site 2: \"name_bytes\" is \"00\" but the save's is \"8e524e484f4c4d202020\""},
      {R"({"sites":[3]})", "entry 1 of \"sites\": a site must be an object, not a whole number"},
      {R"({"sites":{"number":3}})", "\"sites\" must be an array, not an object"},
      {R"({"format_version":2,"sites":[]})", "\"format_version\" is 2; this qvu reads version 1"},
      {R"({})", "no \"sites\""},
      {R"([])", "the document must be an object, not an array"},
      {R"({"sites":[{"number":3,"ore":[1]}]})",
       "entry 1 of \"sites\": a value nested deeper than the format has"},
      {deep, "a value nested deeper than the format has"},
      {large, "larger than 1 MiB"},
      {"{\"sites\":[\n  {\"number\":3,}\n]}", "parse error at line 2, column 15: syntax error"},
      {"", "parse error at line 1, column 1"},
  };
  for (const auto& c : cases) {
    // Shortened, since two of the documents run to 200,000 bytes and more.
    SCOPED_TRACE(c.document.substr(0, 80));
    const Result result = Qvu({"import", "--no-backup", "G.SAV"}, WithInput(c.document));
    EXPECT_EQ(result.code, 64);
    EXPECT_TRUE(result.err.starts_with("qvu: standard input: " + c.problem)) << result.err;
    // The beginning says what is wrong, the end that the save was left alone; the comparison below
    // proves it.
    EXPECT_TRUE(result.err.ends_with("; nothing written\n")) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Save(), original);
  }
}

// A document's bytes in UTF-16 after a BOM, as PowerShell's > writes it.
std::string Utf16(std::u16string_view text, bool little) {
  // Each 16-bit unit becomes two bytes, low first in the little-endian form: Ä, U+00C4, is C4 00
  // there and 00 C4 in the other. Units are not checked, so a lone half of a surrogate pair goes
  // through, as the tests of broken text need.
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST_F(CommandLine, DocumentsWithABomOrInUtf16AreRead) {
  // The same document in three encodings. It names site 2 on purpose: a name that differs from the
  // save's is refused, so the Ä must have been decoded correctly for the import to succeed.
  const std::u16string document =
      u"{\"sites\":[{\"number\":2,\"name\":\"\u00C4RNHOLM\",\"ore\":77}]}";
  const std::string utf8 = "{\"sites\":[{\"number\":2,\"name\":\"\u00C4RNHOLM\",\"ore\":77}]}";
  for (const std::string& bytes :
       {"\xEF\xBB\xBF" + utf8, Utf16(document, true), Utf16(document, false)}) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 4)));
    // Each round must find the old ore value, or there would be no change to report.
    WriteBytes("G.SAV", original);
    const Result result = Qvu({"import", "--no-backup", "G.SAV", "-"}, WithInput(bytes));
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "site 2 (\u00C4RNHOLM): ore " + std::to_string(SiteValueAt(1, 1)) + " -> 77\n");
    EXPECT_EQ(Save(), With(original, {{1, 1, 77}}));
  }
  WriteBytes("G.SAV", original);

  // The limit counts the bytes as they come, whatever the text they make;
  // the place of a fault too.
  const std::u16string wide(600 * 1024, u' ');
  // The blanks show how size is counted: 614,400 characters are below 1 MiB, but their 1,228,800
  // bytes are above it. Places include the BOM. In UTF-8 it takes 3 bytes, then come 12 of text,
  // so the NUL is byte 16. In UTF-16 it takes 2, then ten units take 20, so the half character
  // after them is bytes 23 and 24.
  const struct {
    std::string bytes;
    std::string problem;
  } refused[] = {
      {Utf16(u"{\"sites\":[]}" + wide, true), "larger than 1 MiB"},
      {"\xEF\xBB\xBF{\"sites\":[]}" + std::string(1, '\0'), "byte 16 is a NUL"},
      // UTF-16 without its BOM is no UTF-8.
      {Utf16(u"{\"sites\":[]}", true).substr(2), "byte 2 is a NUL"},
      {Utf16(u"{\"sites\":[]}", true) + "x", "UTF-16 with an odd number of bytes"},
      {Utf16(u"{\"sites\":[\xD800]}", false), "bytes 23 and 24 are half of a UTF-16 character"},
      {Utf16(u"{\"sites\":[]}\xDC00", true), "bytes 27 and 28 are half of a UTF-16 character"},
      {Utf16(std::u16string(u"{\"sites\":[]}") + u'\0', true), "bytes 27 and 28 are a NUL"},
      // A character beyond the first plane is a pair, read whole.
      {Utf16(u"{\"sites\":[{\"number\":2,\"name\":\"\U0001D11E\"}]}", true),
       "site 2: \"name\" is \"\U0001D11E\" but the save's is \"\u00C4RNHOLM\""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.problem);
    const Result result = Qvu({"import", "--no-backup", "G.SAV"}, WithInput(c.bytes));
    // All of these count as bad documents, including the last one, which is decoded properly and
    // then fails on the name.
    EXPECT_EQ(result.code, 64);
    EXPECT_TRUE(result.err.starts_with("qvu: standard input: " + c.problem)) << result.err;
    EXPECT_EQ(Save(), original);
  }
}

TEST_F(CommandLine, ImportNeedsADocumentNotATerminal) {
  RunOptions terminal;
  // With no document named, `import` would read standard input. From a terminal it must refuse
  // with a usage error instead of waiting for typing.
  terminal.terminalInput = true;
  ExpectUsageError(Qvu({"import", "G.SAV"}, terminal), "import",
                   "import reads its JSON from a file or from standard input");
  // The message names the document, not the save, because the document is the file that is
  // missing.
  const Result missing = Qvu({"import", "G.SAV", "NOPE.json"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE(missing.err.starts_with("qvu: NOPE.json: no such file (error 2)")) << missing.err;
  EXPECT_EQ(Save(), original);
}

// 0 for no differences, 1 for some. So 1 is not a fault here, and standard error stays empty.
TEST_F(CommandLine, DiffExitsAsDiffDoes) {
  const Result same = Qvu({"diff", "G.SAV", "G.SAV"});
  EXPECT_EQ(same.code, 0);
  EXPECT_EQ(same.out, "");
  const Result differ = Qvu({"diff", "G.SAV", "H.SAV"});
  EXPECT_EQ(differ.code, 1);
  // This value comes from the sample filler, so it is formatted here, right-aligned in five places
  // as the program prints column A.
  char robots[16];
  std::snprintf(robots, sizeof robots, "%5d", SiteValueAt(40, 5));
  EXPECT_EQ(differ.out,
            "No  Name        Field             A      B\n"
            " 3  NACX        ore             100      7\n"
            "41  NBOX        robots        " +
                std::string(robots) + "   9999\n");
  EXPECT_EQ(differ.err, "");
  const Result asJson = Qvu({"diff", "--json", "G.SAV", "H.SAV"});
  EXPECT_EQ(asJson.code, 1);
  EXPECT_EQ(json::parse(asJson.out)["differences"][0],
            json({{"number", 3}, {"name", "NACX"}, {"field", "ore"}, {"a", 100}, {"b", 7}}));
}

TEST_F(CommandLine, ListMatchesAsThePickerDoesWithoutItsLimit) {
  fs::create_directory("saves");
  // The files are made from inside the folder so that the links can have short relative targets.
  // The test goes back afterwards, because the runs below name the folder from outside.
  fs::current_path("saves");
  // The contents are a single byte, as `list` goes by names and kinds of file, not by whether a
  // file is a real save. The extension counts in any letter case; hidden names and other
  // extensions are left out.
  for (const char* name : {"B.SAV", "a.sav", "C.Sav", ".HIDDEN.SAV", "NOTES.TXT", "X.SAV.BAK"})
    WriteBytes(name, {1});
  // A link to a regular file is listed. The link to nothing, the folder and the FIFO below have
  // matching names but must not appear.
  fs::create_symlink("B.SAV", "LINK.SAV");
  fs::create_symlink("gone", "DANGLING.SAV");
  fs::create_directory("DIR.SAV");
  ASSERT_EQ(mkfifo("X.SAV", 0600), 0);
  fs::current_path(dir.path());

  // Sorted by bytes, so capitals come before small letters and a.sav is last. The folder is put in
  // front with one slash, whether or not the argument ended in one.
  const std::string expected = "saves/B.SAV\nsaves/C.Sav\nsaves/LINK.SAV\nsaves/a.sav\n";
  for (const char* folder : {"saves", "saves/"}) {
    const Result result = Qvu({"list", folder});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, expected);
  }
  std::vector<std::string> picked;
  // The picker's own search over the same folder must give the same files in the same order, so
  // the two cannot drift apart unnoticed.
  ASSERT_EQ(platform::listMatchingFiles("saves", "*.SAV", false, 500, picked), 0);
  EXPECT_EQ(picked, (std::vector<std::string>{"B.SAV", "C.Sav", "LINK.SAV", "a.sav"}));
  const json listed = json::parse(Qvu({"list", "--json", "saves"}).out);
  ASSERT_EQ(listed.size(), 4u);
  // "path_bytes" is the whole path in hex, folder included: 7361766573 is "saves" and 2f the
  // slash.
  EXPECT_EQ(listed[0], json({{"path", "saves/B.SAV"}, {"path_bytes", "73617665732f422e534156"}}));
  EXPECT_EQ(listed[3]["path"], "saves/a.sav");
  for (const char* null : {"-0", "--null"})
    EXPECT_EQ(Qvu({"list", null, "saves"}).out,
              "saves/B.SAV\0saves/C.Sav\0saves/LINK.SAV\0saves/a.sav\0"s);

  // A name that is no UTF-8, or holds a newline: its bytes as they are
  // for a script, and in JSON both as text and as bytes.
  fs::create_directory("odd");
  WriteBytes("odd/\xFF.SAV", {1});
  WriteBytes("odd/two\nlines.SAV", {1});
  // Output to a file is raw, so the newline inside the first name looks like the end of an entry.
  // The -0 form checked next tells the two names apart.
  EXPECT_EQ(Qvu({"list", "odd"}).out, "odd/two\nlines.SAV\nodd/\xFF.SAV\n");
  EXPECT_EQ(Qvu({"list", "-0", "odd"}).out, "odd/two\nlines.SAV\0odd/\xFF.SAV\0"s);
  const Result odd = Qvu({"list", "--json", "odd"});
  EXPECT_EQ(odd.code, 0) << odd.err;
  // JSON text cannot hold the byte FF, so "path" has the replacement character U+FFFD, while
  // "path_bytes" keeps the exact ff.
  EXPECT_EQ(json::parse(odd.out)[1],
            json({{"path", "odd/\uFFFD.SAV"}, {"path_bytes", "6f64642fff2e534156"}}));

  // The current folder by default, names alone.
  const Result here = Qvu({"list"});
  // Names come without a folder in front, and the saves in the subfolders made above do not
  // appear, so the search does not go down into them.
  EXPECT_EQ(here.out, "G.SAV\nH.SAV\nSHORT.SAV\n");

  // All 600, where the picker's window stops at 500.
  fs::create_directory("many");
  // Numbering from 1000 gives all names four digits, so byte order equals number order and the
  // first and last names can be predicted.
  for (int number = 0; number < 600; ++number)
    WriteBytes(dir.path() / "many" / ("M" + std::to_string(1000 + number) + ".SAV"), {1});
  const Result many = Qvu({"list", "many"});
  EXPECT_EQ(many.code, 0);
  EXPECT_EQ(std::count(many.out.begin(), many.out.end(), '\n'), 600);
  EXPECT_TRUE(many.out.starts_with("many/M1000.SAV\nmany/M1001.SAV\n"));
  EXPECT_TRUE(many.out.ends_with("many/M1599.SAV\n"));

  fs::create_directory("empty");
  const Result none = Qvu({"list", "empty"});
  EXPECT_EQ(none.code, 0);
  // An empty folder is a success with no output, unlike the missing one below.
  EXPECT_EQ(none.out, "");
  const Result missing = Qvu({"list", "nowhere"});
  EXPECT_EQ(missing.code, 3);
  EXPECT_TRUE(missing.err.starts_with("qvu: nowhere: no such folder")) << missing.err;
  const Result notFolder = Qvu({"list", "G.SAV"});
  // A file given where a folder belongs gets the same code as a missing folder.
  EXPECT_EQ(notFolder.code, 3);

  // A folder that cannot be read, as a user file modes apply to.
  fs::create_directory("locked");
  // Without any mode bits even the owner is refused, so this also works when the tests do not run
  // as root and the child keeps their user.
  fs::permissions("locked", fs::perms::none);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  if (RootWithoutOtherUsers()) GTEST_SKIP() << NoOtherUser;
  RunOptions asNobody;
  asNobody.asNobody = true;
  const Result locked = Qvu({"list", "locked"}, asNobody);
  EXPECT_EQ(locked.code, 5);
  EXPECT_TRUE(locked.err.starts_with("qvu: locked: access denied")) << locked.err;
  // Given back so that the folder can be read and removed again.
  fs::permissions("locked", fs::perms::owner_all);
}

// The program prints the path of each file it makes, and a second run must report the existing
// ones and leave them alone.
TEST_F(CommandLine, SamplesAreWrittenOnceAndNeverOverwritten) {
  const Result first = Qvu({"samples", "try"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "try/ALPHA.SAV\ntry/BETA.SAV\ntry/GAMMA.SAV\ntry/delta.sav\n");
  EXPECT_EQ(fs::file_size("try/GAMMA.SAV"), 50000u);
  // Three bytes that the program would not write itself, so an overwrite by the second run could
  // not go unseen.
  WriteBytes("try/BETA.SAV", {1, 2, 3});
  const Result again = Qvu({"samples", "try"});
  EXPECT_EQ(again.code, 0);
  EXPECT_TRUE(again.err.starts_with("qvu: try/ALPHA.SAV exists; left as it is")) << again.err;
  EXPECT_EQ(ReadBytes("try/BETA.SAV"), (Bytes{1, 2, 3}));
  const Result many = Qvu({"samples", "--many", "12", "lots"});
  EXPECT_EQ(many.code, 0);
  // One path for each of the 12 files. GAME012.SAV is the last of them, and it must open as a
  // save.
  EXPECT_EQ(std::count(many.out.begin(), many.out.end(), '\n'), 12);
  EXPECT_EQ(Qvu({"sites", "lots/GAME012.SAV"}).code, 0);
  // The folder to be made has the name of an existing save, which must survive.
  const Result inTheWay = Qvu({"samples", "G.SAV"});
  EXPECT_EQ(inTheWay.code, 3);
  EXPECT_TRUE(inTheWay.err.starts_with("qvu: G.SAV: no such folder, or a part of the path is not"))
      << inTheWay.err;
  EXPECT_EQ(Save(), original);
}

TEST_F(CommandLine, EveryWriteIsBackedUpAndRestoreBringsItBack) {
  // Expected saves that differ in ore of site 3 alone, so one value tells which version a file
  // holds.
  const Bytes one = With(original, {{2, 1, 1}}), two = With(original, {{2, 1, 2}});
  const Result none = Qvu({"backups", "G.SAV"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
  // No backups is a normal state: code 0, empty standard output, and the remark on standard error.
  // `restore` has nothing to work with and fails with 18.
  EXPECT_EQ(none.err, "qvu: G.SAV: no backups yet\n");
  const Result nothingToRestore = Qvu({"restore", "G.SAV"});
  EXPECT_EQ(nothingToRestore.code, 18);
  EXPECT_EQ(nothingToRestore.err, "qvu: G.SAV: the save has no backup to restore (error 18)\n");

  // Each write first keeps the save as it is: the first backup holds `original`, the second holds
  // `one`.
  ASSERT_EQ(Qvu({"set", "G.SAV", "3", "ore=1"}).code, 0);
  ASSERT_EQ(Qvu({"set", "G.SAV", "3", "ore=2"}).code, 0);
  EXPECT_EQ(Save(), two);
  const Result listed = Qvu({"backups", "--json", "G.SAV"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  json backups = json::parse(listed.out);
  ASSERT_EQ(backups.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Numbers start at 1 with the newest, so a backup's number grows as later ones are made, while
    // its name stays the same.
    EXPECT_EQ(backups[i]["number"], i + 1);
    EXPECT_EQ(backups[i]["size"], original.size());
    EXPECT_EQ(backups[i]["made_by_restore"], false);
  }
  // Newest first: the save as it was before each write.
  EXPECT_EQ(ReadBytes(backups[0]["path"].get<std::string>()), one);
  EXPECT_EQ(ReadBytes(backups[1]["path"].get<std::string>()), original);
  const Result table = Qvu({"backups", "G.SAV"});
  // The "20" is the start of the year in the first row's time.
  EXPECT_TRUE(table.out.starts_with("No  Made                       Size  Name\n 1  20"))
      << table.out;
  // Size, two blanks, name and the end of the line: nothing may follow the name of a backup that
  // no restore made.
  EXPECT_NE(table.out.find(" " + std::to_string(original.size()) + "  " +
                           backups[1]["name"].get<std::string>() + "\n"),
            std::string::npos)
      << table.out;

  // The restores run in this order on one store, each adding a backup of what it replaced. "2" is
  // used first, while there are still two backups. The second, without a name, has to pass over
  // the backup just made by the first. The third goes by name, as the numbers have moved by then.
  const struct {
    std::vector<std::string> which;  // after "restore G.SAV"
    Bytes after;
    std::string restored;  // the backup's name
  } restores[] = {
      {{"2"}, original, backups[1]["name"]},
      // By default the newest not made by a restore: the one that holds 1.
      {{}, one, backups[0]["name"]},
      {{backups[1]["name"].get<std::string>()}, original, backups[1]["name"]},
  };
  for (const auto& r : restores) {
    SCOPED_TRACE(testing::PrintToString(r.which));
    std::vector<std::string> args = {"restore", "G.SAV"};
    args.insert(args.end(), r.which.begin(), r.which.end());
    const Result result = Qvu(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "G.SAV: restored from " + r.restored + "\n");
    EXPECT_EQ(Save(), r.after);
  }
  // What each restore replaced is kept too, marked as such.
  backups = json::parse(Qvu({"backups", "--json", "G.SAV"}).out);
  // Two from the writes and three from the restores. The newest holds `one`, the save that the
  // third restore replaced.
  ASSERT_EQ(backups.size(), 5u);
  EXPECT_EQ(backups[0]["made_by_restore"], true);
  EXPECT_EQ(ReadBytes(backups[0]["path"].get<std::string>()), one);
  EXPECT_NE(Qvu({"backups", "G.SAV"}).out.find("(made by a restore)"), std::string::npos);

  // A number or name that is not in the list is a usage error, not a file fault, and leaves the
  // save alone.
  ExpectUsageError(Qvu({"restore", "G.SAV", "9"}), "restore", "G.SAV has no backup number 9");
  ExpectUsageError(Qvu({"restore", "G.SAV", "nosuch.bak"}), "restore",
                   "G.SAV has no backup named nosuch.bak");
  EXPECT_EQ(Save(), original);
}

// A byte a terminal would act on: a control byte but newline and TAB, DEL,
// a C1 control in UTF-8, or the byte of the hostile name that is no UTF-8.
bool ActsOnATerminal(const std::string& text) {
  // C1 controls are U+0080 to U+009F, which UTF-8 writes as C2 followed by 80 to 9F, so C2 is
  // judged together with the byte after it. Ä is C3 84 and passes. FF does not occur in UTF-8 at
  // all.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 =
        byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F || byte == 0xFF || c1)
      return true;
  }
  return false;
}

TEST_F(CommandLine, HostileNamesNeverReachATerminalRaw) {
  // It would retitle the terminal and turn it red, then a byte that is no
  // UTF-8 and a C1 CSI.
  const std::string hostile = "\x1b]2;PWNED\x07\x1b[41mRED\xFF\xC2\x9B.SAV";
  // The same name as a shell would accept it: each run of bytes that must not be printed stands in
  // $'...' with escapes, the rest stays as it is.
  const std::string shown = "$'\\033']2;PWNED$'\\a\\033'[41mRED$'\\377\\302\\233'.SAV";
  WriteBytes(hostile, original);
  WriteBytes("hostile.json", {'{', '}'});
  const std::string document = R"({"sites":[{"number":3,"ore":9}]})";
  // Each case puts the hostile name into a different message or listing, among them those for a
  // missing file, an unknown site, a bad value and a missing backup. `samples` is there twice
  // because the second run also reports files that exist. None of the cases writes to the save, so
  // it has no backups throughout.
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"list"}, 0},
      {{"sites", hostile}, 0},
      {{"sites", "NO" + hostile}, 2},
      {{"show", hostile, "1"}, 0},
      {{"show", hostile, "nosuch"}, 64},
      {{"export", hostile}, 0},
      {{"set", "--dry-run", hostile, "3", "ore=1"}, 0},
      {{"set", hostile, "3", "ore=" + hostile}, 64},
      {{"import", "--dry-run", hostile, "NO" + hostile}, 2},
      {{"import", "--dry-run", hostile, "-"}, 0},
      {{"diff", hostile, "NO" + hostile}, 2},
      {{"backups", hostile}, 0},
      {{"restore", hostile}, 18},
      {{"restore", hostile, "9"}, 64},
      {{"samples", hostile + "dir"}, 0},
      {{"samples", hostile + "dir"}, 0},
      {{hostile + "lst"}, 1},
  };
  for (const bool onTerminal : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args[0] + (onTerminal ? " on a terminal" : " into a file"));
      // Given to each case, though of these verbs only the import from "-" reads it.
      RunOptions options = WithInput(document);
      options.terminalOutput = onTerminal;
      const Result result = Qvu(c.args, options);
      EXPECT_EQ(result.code, c.code) << result.err;
      // Standard error must be harmless in both rounds. Standard output is checked only on a
      // terminal, since into a file names are meant to go out unchanged.
      EXPECT_FALSE(ActsOnATerminal(result.err)) << result.err;
      if (onTerminal) {
        EXPECT_FALSE(ActsOnATerminal(result.out)) << result.out;
      }
    }
  }
  const Result missing = Qvu({"sites", "NO" + hostile});
  EXPECT_EQ(missing.err, "qvu: NO" + shown + ": no such file (error 2)\n");
  // Scripts get the names as they are; a person at a terminal sees them.
  EXPECT_TRUE(Qvu({"list"}).out.starts_with(hostile + "\nG.SAV\n"));
  RunOptions terminal;
  terminal.terminalOutput = true;
  // The name begins with byte 1B, so it sorts ahead of G.SAV and comes first in both listings.
  EXPECT_TRUE(Qvu({"list"}, terminal).out.starts_with(shown + "\nG.SAV\n"));
  // NUL-terminated output is for programs, so names stay raw even on a terminal.
  EXPECT_TRUE(Qvu({"list", "-0"}, terminal).out.starts_with(hostile + "\0G.SAV\0"s));
  EXPECT_NE(Qvu({"list", "--json"}).out.find(R"("\u001b]2;PWNED\u0007\u001b[41mRED)"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(hostile), original);
}

// The document carries a fingerprint of the save it was exported from. If the save no longer
// matches, the import stops with 75, so that the old values in the document do not undo what the
// game has saved since.
TEST_F(CommandLine, ImportRefusesADocumentOlderThanTheSave) {
  const Result exported = Qvu({"export", "G.SAV"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  json document = json::parse(exported.out);
  ASSERT_TRUE(document["fingerprint"].is_string());
  EXPECT_EQ(document["fingerprint"].get<std::string>().size(), 16u);
  // `sites --json` must give the same fingerprint for the same save, so a script can take it from
  // either verb.
  EXPECT_EQ(json::parse(Qvu({"sites", "--json", "G.SAV"}).out)["fingerprint"],
            document["fingerprint"]);
  // The one intended edit. All other values in the document are those of the export, among them
  // the old ore of site 41.
  document["sites"][2]["humans"] = 7;
  const std::string edited = document.dump();
  // The game saved in between: only ore of site 41 differs from the export.
  const Bytes newer = With(original, {{40, 1, 4321}});
  const std::string handWritten = R"({"format_version":1,"sites":[{"number":3,"humans":7}]})";
  // `newer` holds 4321 as the ore of site 41. Forcing the full export puts the old value back, so
  // the result is based on `original`. The document written by hand has no fingerprint and does
  // not mention site 41, so it is applied to the changed save and 4321 stays.
  const struct {
    std::string name;
    Bytes before;
    std::vector<std::string> flags;
    std::string document;
    int code;
    Bytes after;
  } cases[] = {
      {"unchanged", original, {}, edited, 0, With(original, {{2, 4, 7}})},
      {"changed since", newer, {}, edited, 75, newer},
      {"changed since, dry run", newer, {"--dry-run"}, edited, 75, newer},
      // Every value the document gives, the old one of site 41 too.
      {"changed since, forced", newer, {"--force"}, edited, 0, With(original, {{2, 4, 7}})},
      {"changed, by hand", newer, {}, handWritten, 0, With(newer, {{2, 4, 7}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("G.SAV", c.before);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back("G.SAV");
    const Result result = Qvu(args, WithInput(c.document));
    EXPECT_EQ(result.code, c.code) << result.err;
    // A dry run is refused in the same way, so it does not promise a change that the real run
    // would reject.
    if (c.code == 75) {
      EXPECT_EQ(result.err,
                "qvu: G.SAV: changed since it was exported (the document's fingerprint is not "
                "the save's); nothing written (--force applies it all the same)\n");
      EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(Save(), c.after);
  }
}

TEST_F(CommandLine, ADashIsStandardInputAndDotSlashDashAFile) {
  // The two sources carry different values, ore 1 on standard input and ore 2 in the file named
  // "-", so the result tells which one was read.
  const std::string fromInput = R"({"sites":[{"number":3,"ore":1}]})";
  WriteBytes("-", {});
  const std::string fromFile = R"({"sites":[{"number":3,"ore":2}]})";
  WriteBytes("-", Bytes(fromFile.begin(), fromFile.end()));
  const Result dash = Qvu({"import", "G.SAV", "-"}, WithInput(fromInput));
  EXPECT_EQ(dash.code, 0) << dash.err;
  EXPECT_EQ(Save(), With(original, {{2, 1, 1}}));
  // Standard input is offered again with its ore 1, but the path with a folder in front must pick
  // the file.
  const Result file = Qvu({"import", "G.SAV", "./-"}, WithInput(fromInput));
  EXPECT_EQ(file.code, 0) << file.err;
  EXPECT_EQ(Save(), With(original, {{2, 1, 2}}));
}

// A failed write takes precedence over the verb's own result: the first `diff` would otherwise
// give 1 and the second 0, and both must give 160. Help and version are held to the same rule.
TEST_F(CommandLine, OutputThatFailsIsNeverASuccess) {
  RunOptions full;
  full.fullOutput = true;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"-h"},
                                               {"--version"},
                                               {"set", "--help"},
                                               {"diff", "G.SAV", "H.SAV"},
                                               {"diff", "--json", "G.SAV", "G.SAV"},
                                               {"list", "-0"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Result result = Qvu(args, full);
    EXPECT_EQ(result.code, 160);
    EXPECT_EQ(result.err, "qvu: standard output: write fault (error 160)\n");
  }
}

// A lone word may be a mistyped verb or a save to open. Words close to a verb get a suggestion and
// code 64. Words close to none, existing file or not, are taken as a save and lead to the screens,
// which here stop for want of a terminal.
TEST_F(CommandLine, AMistypedVerbIsNamedUnlessSuchAFileExists) {
  const struct {
    std::string word;
    std::string meant;  // empty: the screens, which need a terminal here
  } cases[] = {
      {"lst", "list"},      {"ls", "list"},        {"sties", "sites"},    {"shwo", "show"},
      {"exprot", "export"}, {"backup", "backups"}, {"restor", "restore"}, {"G.SAV", ""},
      {"NOPE.SAV", ""},     {"frobnicate", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const Result result = Qvu({c.word});
    if (c.meant.empty()) {
      EXPECT_EQ(result.code, 1);
      EXPECT_TRUE(result.err.starts_with("qvu: needs a terminal")) << result.err;
      continue;
    }
    EXPECT_EQ(result.code, 64);
    EXPECT_EQ(result.err, "qvu: unknown verb \"" + c.word + "\"; did you mean '" + c.meant +
                              "'?\nTry 'qvu --help'.\n");
    EXPECT_EQ(result.out, "");
  }
  // A save of that name opens as one.
  WriteBytes("lst", original);
  // The same word as in the first case, but now a file has that name, so it must be opened and no
  // verb suggested.
  const Result file = Qvu({"lst"});
  EXPECT_EQ(file.code, 1);
  EXPECT_TRUE(file.err.starts_with("qvu: needs a terminal")) << file.err;
}

}  // namespace
