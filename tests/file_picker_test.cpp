// The file picker on real directories: what it lists, how it shows the
// list, and what it hands back.
#include "widgets/file_picker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "descriptors_used_up.h"
#include "shell/helpers.h"
#include "shell/main_menu.h"
#include "test_support.h"
#include "widgets/pick_window.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyReader;
using platform::rowColours;
using platform::rowText;
using platform::Screen;

// Runs the picker on real files with a headless backend. Tests fill a temporary current directory,
// queue the keys, call PickFile (mostly through Pick) and then read the screens recorded while it
// waited for a key, so the window can be examined after it has closed. The keys must be queued
// first, because the call returns only when the picker has ended. Expected positions follow from
// one layout: a frame from row 7 and columns 10 to 71, around four cells of 15 columns that fill
// downwards.
void Touch(const std::string& name) { WriteBytes(name, {}); }

// Names F001.SAV, F002.SAV, ...
std::string Numbered(int n) {
  // The min keeps the unsigned subtraction from wrapping at four digits or more. 7 gives F007.SAV;
  // the zeros make byte order equal number order up to 999, which the expected cells rely on.
  const std::string digits = std::to_string(n);
  return "F" + std::string(3 - std::min<std::size_t>(digits.size(), 3), '0') + digits + ".SAV";
}

// The top frame line between its corners, less the line on either side.
std::string Header(const Screen& screen) {
  std::string line = platform::rowText(screen, 7, 11, 70);
  // A line of frame characters alone comes out empty: the first search gives npos, which erases
  // everything, and the second gives npos + 1, which is 0.
  line.erase(0, line.find_first_not_of('\xCD'));
  line.erase(line.find_last_not_of('\xCD') + 1);
  return line;
}

// A cell of the picker: a blank, the name, padded to 15.
std::string CellText(const std::string& name) { return PadRight(" " + name, 15).substr(0, 15); }

class FilePicker : public HeadlessTest {
 protected:
  // Runs the picker as the program calls it, the keys closed with Esc
  // unless they close it themselves.
  PickOutcome Pick(std::vector<KeyPress> keys = {}, Byte attributes = 1,
                   const Text& pattern = "*.SAV") {
    if (keys.empty() || (keys.back() != pckeys::Enter && keys.back() != pckeys::Esc))
      keys.push_back(pckeys::Esc);
    for (auto key : keys) backend.push(key);
    chosen = "not emptied";
    return PickFile(pattern, attributes, 10, 7, 23, 4, MenuColors, chosen);
  }
  // The picker's window as it opened, and as it stood at its last key.
  const Screen& Opened() const { return backend.waits().of(KeyReader::PickWindow).front(); }
  const Screen& Last() const { return backend.waits().of(KeyReader::PickWindow).back(); }
  std::string Cwd() const { return fs::current_path().string(); }

  TempDir dir;
  Text chosen;
};

TEST_F(FilePicker, NothingToListShowsNoWindow) {
  // None of these counts as a saved game.
  fs::create_directory("X.SAV");
  ASSERT_EQ(mkfifo("Y.SAV", 0600), 0);
  Touch(".HIDDEN.SAV");
  Touch("NOTES.TXT");
  Touch("GAME.SAVE");
  Touch("SAV");
  fs::create_symlink("MISSING.SAV", "DANGLING.SAV");
  fs::create_directory_symlink("X.SAV", "LINKED.SAV");
  PickColumns = 2;
  EXPECT_EQ(Pick().result, PickNoFiles);
  EXPECT_EQ(chosen, "");
  EXPECT_TRUE(backend.waits().empty());
  EXPECT_EQ(backend.keysLeft(), 1u);
  EXPECT_EQ(PickColumns, 2);
  EXPECT_TRUE(backend.sounds().empty());
}

// The window for a number of names: its bottom frame row and the hint on it
// (columns 57..69 of the bottom frame line).
struct HeightCase {
  // Rows are the names divided by 4, rounded up, at most 15, and the bottom frame stands at 8 +
  // rows. 5 names take 2 rows and give 10; 57 take 15 and give 23. 61 would need 16, so the frame
  // stays at 23 and the hint appears.
  int names, bottomRow;
  std::string hint;
};
// GoogleTest finds this by the argument's namespace and uses it to name a case; without it the
// case would print as raw bytes.
void PrintTo(const HeightCase& c, std::ostream* out) { *out << c.names << " names"; }

class WindowHeight : public FilePicker, public testing::WithParamInterface<HeightCase> {};

TEST_P(WindowHeight, FollowsTheNumberOfNames) {
  const HeightCase& c = GetParam();
  for (int n = 1; n <= c.names; ++n) Touch(Numbered(n));
  EXPECT_EQ(Pick().result, PickOk);
  const Screen& screen = Opened();
  EXPECT_EQ(rowText(screen, 7, 10, 10), "\xD5") << c.names;
  EXPECT_EQ(rowText(screen, 7, 71, 71), "\xB8") << c.names;
  EXPECT_EQ(rowText(screen, c.bottomRow, 10, 56), "\xD4" + std::string(46, '\xCD')) << c.names;
  EXPECT_EQ(rowText(screen, c.bottomRow, 57, 69), c.hint) << c.names;
  EXPECT_EQ(rowText(screen, c.bottomRow, 70, 71), "\xCD\xBE") << c.names;
  EXPECT_EQ(rowColours(screen, c.bottomRow, 10, 71), Repeat(0x1E, 62)) << c.names;
  for (int row = 8; row < c.bottomRow; ++row) {
    EXPECT_EQ(rowText(screen, row, 10, 10), "\xB3");
    EXPECT_EQ(rowText(screen, row, 71, 71), "\xB3");
  }
  EXPECT_EQ(rowText(screen, c.bottomRow + 1, 1, 80), std::string(80, ' ')) << c.names;
  EXPECT_EQ(rowText(screen, 8, 11, 25), CellText("F001.SAV"));
  EXPECT_EQ(rowColours(screen, 8, 11, 25), Repeat(0x70, 15)) << "highlight on the first name";
}

const std::string WholeLine(13, '\xCD');
const HeightCase Heights[] = {
    {1, 9, WholeLine},   {4, 9, WholeLine},   {5, 10, WholeLine},           {10, 11, WholeLine},
    {57, 23, WholeLine}, {60, 23, WholeLine}, {61, 23, "  \x19 for more "},
};
INSTANTIATE_TEST_SUITE_P(FilePicker, WindowHeight, testing::ValuesIn(Heights));

TEST_F(FilePicker, TenNamesRunDownFourColumns) {
  for (int n = 1; n <= 10; ++n) Touch(Numbered(n));
  EXPECT_EQ(Pick().result, PickOk);
  const Screen& screen = Opened();
  EXPECT_EQ(rowText(screen, 8, 11, 70), CellText(Numbered(1)) + CellText(Numbered(4)) +
                                            CellText(Numbered(7)) + CellText(Numbered(10)));
  EXPECT_EQ(rowText(screen, 9, 11, 70), CellText(Numbered(2)) + CellText(Numbered(5)) +
                                            CellText(Numbered(8)) + std::string(15, ' '));
  EXPECT_EQ(rowText(screen, 10, 11, 70), CellText(Numbered(3)) + CellText(Numbered(6)) +
                                             CellText(Numbered(9)) + std::string(15, ' '));
  EXPECT_EQ(rowColours(screen, 8, 26, 70), Repeat(0x1F, 45));
  for (int row : {9, 10}) EXPECT_EQ(rowColours(screen, row, 11, 70), Repeat(0x1F, 60));
}

TEST_F(FilePicker, SixtyOneNamesScrollAndTheHintFollows) {
  for (int n = 1; n <= 61; ++n) Touch(Numbered(n));
  EXPECT_EQ(Pick({pckeys::End}).result, PickOk);
  EXPECT_EQ(rowText(Opened(), 23, 57, 69), "  \x19 for more ");
  EXPECT_EQ(rowText(Opened(), 8, 11, 25), CellText(Numbered(1)));
  EXPECT_EQ(rowText(Last(), 23, 57, 69), " \x18  for more ");
  EXPECT_EQ(rowColours(Last(), 23, 57, 69), Repeat(0x1E, 13));
  // Rows 2 to 16 now: the last name at the foot of the fourth column's 13.
  EXPECT_EQ(rowText(Last(), 8, 11, 25), CellText(Numbered(2)));
  EXPECT_EQ(rowText(Last(), 19, 56, 70), CellText(Numbered(61)));
  EXPECT_EQ(rowColours(Last(), 19, 56, 70), Repeat(0x70, 15));
}

TEST_F(FilePicker, AtMostFiveHundredNamesTheFirstTheDirectoryGives) {
  for (int n = 1; n <= 501; ++n) Touch(Numbered(n));
  std::vector<std::string> expected;
  for (const auto& entry : fs::directory_iterator(".")) expected.push_back(entry.path().filename());
  expected.resize(500);
  std::sort(expected.begin(), expected.end());
  // 125 rows: after End the window shows rows 111 to 125.
  EXPECT_EQ(Pick({pckeys::End, pckeys::Enter}).result, PickOk);
  EXPECT_EQ(rowText(Last(), 22, 56, 70), CellText(expected[499]));
  EXPECT_EQ(rowText(Last(), 8, 11, 25), CellText(expected[110]));
  EXPECT_EQ(chosen, Cwd() + "/" + expected[499]);
}

// Saves of mixed case and length, a dotfile, a link to a save, and two
// entries that are no saves (a folder and a FIFO).
void TouchMixedNames() {
  for (const char* name : {"GAME1.SAV", "game2.sav", "AB.SAV", "GAME.SAV", "b.Sav", "A.SAV",
                           "Zz.SAV", "LONGERNAME1.SAV", ".H.SAV"})
    Touch(name);
  fs::create_symlink("AB.SAV", "L.SAV");
  fs::create_directory("X.SAV");
  ASSERT_EQ(mkfifo("Y.SAV", 0600), 0);
}

TEST_F(FilePicker, NamesAsOnDiskInByteOrder) {
  TouchMixedNames();
  EXPECT_EQ(Pick().result, PickOk);
  const std::vector<std::vector<std::string>> rows = {
      {"A.SAV", "GAME1.SAV", "Zz.SAV"},
      {"AB.SAV", "L.SAV", "b.Sav"},
      {"GAME.SAV", "LONG~AME1.SAV", "game2.sav"},  // a name over 13 characters, shortened
  };
  for (int row = 0; row < 3; ++row) {
    std::string expected;
    for (const auto& name : rows[static_cast<std::size_t>(row)]) expected += CellText(name);
    EXPECT_EQ(rowText(Opened(), 8 + row, 11, 55), expected) << "row " << 8 + row;
  }
  EXPECT_EQ(rowText(Opened(), 10, 26, 40), " LONG~AME1.SAV ");
}

TEST_F(FilePicker, WithTheHiddenBitDotfilesAreListedToo) {
  TouchMixedNames();
  // First, by byte order.
  EXPECT_EQ(Pick({}, 1 | 2).result, PickOk);
  EXPECT_EQ(rowText(Opened(), 8, 11, 25), CellText(".H.SAV"));
}

TEST_F(FilePicker, AQuestionMarkStandsForOneCharacterAndThePatternIsTakenInCapitals) {
  TouchMixedNames();
  EXPECT_EQ(Pick({pckeys::Down, pckeys::Enter}, 1, "game?.sav").result, PickOk);
  EXPECT_EQ(rowText(Opened(), 8, 11, 55),
            CellText("GAME1.SAV") + CellText("game2.sav") + std::string(15, ' '));
  EXPECT_EQ(Header(Opened()), " " + Cwd() + "/GAME?.SAV ");
  EXPECT_EQ(chosen, Cwd() + "/game2.sav");
}

TEST_F(FilePicker, EnterHandsBackTheFullPath) {
  for (const char* name : {"A.SAV", "GAME1.SAV"}) Touch(name);
  EXPECT_EQ(Pick({pckeys::Down, pckeys::Enter}).result, PickOk);
  EXPECT_EQ(chosen, Cwd() + "/GAME1.SAV");
  EXPECT_EQ(LastPickCommand, 9);
}

TEST_F(FilePicker, EscHandsBackNothing) {
  for (const char* name : {"A.SAV", "GAME1.SAV"}) Touch(name);
  EXPECT_EQ(Pick({pckeys::Down, pckeys::Esc}).result, PickOk);
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(LastPickCommand, 8);
}

TEST_F(FilePicker, HeaderIsTheSearchPatternCentredAndCut) {
  Touch("A.SAV");
  for (const auto& sub : std::vector<std::string>{"", "d", std::string(70, 'n')}) {
    backend.clearWaits();
    if (!sub.empty()) {
      fs::create_directory(sub);
      fs::current_path(sub);
      Touch("A.SAV");
    }
    EXPECT_EQ(Pick().result, PickOk);
    std::string header = " " + Cwd() + "/*.SAV ";
    header.resize(std::min<std::size_t>(header.size(), 60));
    const int start = 10 + (62 - static_cast<int>(header.size())) / 2;
    const int end = start + static_cast<int>(header.size()) - 1;
    EXPECT_EQ(rowText(Opened(), 7, start, end), header) << sub;
    EXPECT_EQ(Header(Opened()), header) << "frame line on either side";
    EXPECT_EQ(rowColours(Opened(), 7, start, end), Repeat(0x70, end - start + 1));
    fs::current_path(dir.path());
  }
}

TEST_F(FilePicker, ScreenColumnsAndCallersSettingPutBack) {
  // Cells of 15 while they fit: the window loses columns on a narrow screen.
  struct Case {
    int screenColumns;
    PickResult result;
    int rightFrame;
  };
  for (int n = 1; n <= 10; ++n) Touch(Numbered(n));
  const Case cases[] = {
      {80, PickOk, 71}, {71, PickOk, 71}, {70, PickOk, 70}, {26, PickOk, 26}, {25, PickNoFit, 0}};
  for (const auto& c : cases) {
    platform::HeadlessBackend narrow(c.screenColumns, 25);
    platform::start(narrow);
    PickColumns = 2;
    for (int row = 1; row <= 25; ++row) WriteAt(std::string(80, '.'), row, 1, 0x2B);
    platform::setCursor({3, 4, platform::CursorShape::Underline});
    platform::currentScreen().setColour(0x4C);
    narrow.push(pckeys::Esc);
    Text path;
    EXPECT_EQ(PickFile("*.SAV", 1, 10, 7, 23, 4, MenuColors, path).result, c.result)
        << c.screenColumns;
    EXPECT_EQ(PickColumns, 2);
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(rowText(row), std::string(static_cast<std::size_t>(c.screenColumns), '.'));
    EXPECT_EQ(platform::currentScreen().colour(), 0x4C);
    EXPECT_EQ(platform::getCursor().shape, platform::CursorShape::Underline);
    if (c.result != PickOk) continue;
    const auto screenWaits = narrow.waits().of(KeyReader::PickWindow);
    const Screen& screen = screenWaits.front();
    EXPECT_EQ(rowText(screen, 7, c.rightFrame, c.rightFrame), "\xB8") << c.screenColumns;
    // The pick window shares the inside out among the columns that fit.
    const int inside = c.rightFrame - 11;
    const int columns = inside / 15;
    const int width = inside / columns;
    const int rows = (10 + columns - 1) / columns;
    EXPECT_EQ(rowText(screen, 8 + rows, 10, 10), "\xD4") << c.screenColumns;
    EXPECT_EQ(rowText(screen, 8, 11 + width * (columns - 1), 10 + width * columns),
              PadRight(" " + Numbered(1 + rows * (columns - 1)), width))
        << c.screenColumns;
  }
}

TEST_F(FilePicker, FailuresGiveTheirResultCodes) {
  Touch("A.SAV");
  backend.setFailWindows(true);
  PickColumns = 3;
  EXPECT_EQ(Pick().result, PickNoMemory);
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(PickColumns, 3);
  EXPECT_TRUE(backend.waits().empty());
}

TEST_F(FilePicker, NoDescriptorsLeftIsASearchFailureNotMemory) {
  // Listing a directory takes a descriptor, as DOS's search took no handle:
  // its number (DOS 4) stays apart from the picker's own 4. (PickFile is
  // called as it is, not through the fixture: UBSan's check of a first
  // call on a type needs a descriptor itself.)
  Touch("A.SAV");
  EXPECT_EXIT(
      {
        if (!UseUpDescriptors()) std::_Exit(99);
        Text path = "not emptied";
        const PickOutcome outcome = PickFile("*.SAV", 1, 10, 7, 23, 4, MenuColors, path);
        std::fprintf(stderr, "result %d, DOS %d, %zu screens", outcome.result, outcome.dosError,
                     backend.waits().size());
        std::_Exit(outcome == PickOutcome{PickSearchFailed, 4} && path.empty() &&
                           backend.waits().empty()
                       ? 0
                       : 1);
      },
      testing::ExitedWithCode(0), "result 6, DOS 4, 0 screens");
}

TEST_F(FilePicker, ACurrentDirectoryThatHasGoneIsAnEmptySearch) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(dir.path() / "gone");
  EXPECT_EQ(Pick().result, PickNoFiles);
  fs::current_path(dir.path());
}

TEST_F(FilePicker, UnreadableDirectoryIsAccessDenied) {
  // Root reads any directory, so a root run looks as the nobody user, in a
  // child process that may give its rights away.
  const bool root = geteuid() == 0;
  fs::create_directory("locked");
  if (root && chown("locked", 65534, 65534) != 0) GTEST_SKIP() << "cannot hand the folder over";
  fs::permissions("locked", fs::perms::owner_exec);
  fs::current_path("locked");
  EXPECT_EXIT(
      {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(99);
        const PickOutcome outcome = Pick();
        std::_Exit(chosen.empty() && outcome.result == PickSearchFailed ? outcome.dosError : 98);
      },
      testing::ExitedWithCode(5), "");
  fs::current_path(dir.path());
  fs::permissions("locked", fs::perms::owner_all);
}

}  // namespace
