#include "shell/main_menu.h"

#include "program.h"
#include "shell/fatal_error.h"
#include "shell/helpers.h"
#include "test_support.h"

namespace {

using platform::cellAt;
using platform::rowColours;
using platform::rowText;
using platform::ScriptEnded;

// A text standing alone on its row: its cells, its colour, blanks up to the
// frame on either side (columns 2 and 79 when framed, else the screen's edges).
struct Line {
  // Rows and columns count from 1.
  int row, from;
  std::string text;
  Byte colour;
};

// Checks text and colour over the line's own cells, but only text in the blanks beside it.
// "Version 9/07/94" at column 34 has 15 characters and ends at 48, so in a frame columns 2 to 33
// and 49 to 79 must be blank.
void ExpectLines(const std::vector<Line>& lines, bool framed) {
  const int first = framed ? 2 : 1;
  const int last = framed ? 79 : 80;
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text);
    const int to = line.from + static_cast<int>(line.text.size()) - 1;
    EXPECT_EQ(rowText(line.row, line.from, to), line.text);
    EXPECT_EQ(rowColours(line.row, line.from, to), Repeat(line.colour, to - line.from + 1));
    EXPECT_EQ(rowText(line.row, first, line.from - 1),
              std::string(static_cast<std::size_t>(line.from - first), ' '));
    EXPECT_EQ(rowText(line.row, to + 1, last),
              std::string(static_cast<std::size_t>(last - to), ' '));
  }
}

class MainMenu : public HeadlessTest {
 protected:
  // The counters are static and outlive a test, so they are zeroed here or one test's counts would
  // leak into the next.
  void SetUp() override {
    HeadlessTest::SetUp();
    listed = edited = 0;
    InitScreen();
  }
  // Runs the menu until the script runs out, leaving its screen to look at.
  void RunUntilWaiting() { EXPECT_THROW(RunMenu(), ScriptEnded); }
  // The menu with actions that count their runs.
  static void RunMenu() {
    // Static counters let these lambdas work without a capture, and let tests call RunMenu from
    // captureless lambdas too.
    Index([] { ++listed; }, [] { ++edited; });
  }

  static inline int listed = 0;
  static inline int edited = 0;
};

TEST_F(MainMenu, TitleScreenCellByCell) {
  // No keys are scripted, so the menu stops at its first wait and the screen is the one first
  // drawn.
  RunUntilWaiting();
  // The screen frame on the whole edge.
  EXPECT_EQ(rowText(1), "\xD5" + std::string(78, '\xCD') + "\xB8");
  EXPECT_EQ(rowText(25), "\xD4" + std::string(78, '\xCD') + "\xBE");
  // The corners belong to rows 1 and 25, so the sides are checked on the rows between.
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(cellAt(row, 1), (Cell{0xB3, 0x1E})) << "row " << row;
    EXPECT_EQ(cellAt(row, 80), (Cell{0xB3, 0x1E})) << "row " << row;
  }
  EXPECT_EQ(rowColours(1), Repeat(0x1E, 80));

  ExpectLines({{3, 26, "QUORVANTELIS VIEWING UTILITIES", 0x1F},
               {5, 18, " BE SURE YOU HAVE BACKED UP YOUR FILES FIRST! ", 0x4E},
               {23, 34, "Version 9/07/94", 0x1A},
               {24, 18, MenuHelp, 0x1B}},
              true);
  // The table above compares the row with the constant itself; this pins the constant's wording.
  EXPECT_EQ(MenuHelp, "\x18\x19 move cursor \x04 <Enter> Accept \x04 <Esc> Cancel ");

  // The menu window: rows 7 to 11 only, the highlight on Quit.
  EXPECT_EQ(rowText(7, 26, 56), "\xD5" + std::string(29, '\xCD') + "\xB8");
  EXPECT_EQ(rowText(11, 26, 56), "\xD4" + std::string(29, '\xCD') + "\xBE");
  EXPECT_EQ(rowText(8, 27, 55), PadRight("  List All Saved Game Files", 29));
  EXPECT_EQ(rowText(9, 27, 55), PadRight("     Edit A Saved Game", 29));
  EXPECT_EQ(rowText(10, 27, 55), PadRight("           Quit", 29));
  // 0x70 marks the highlighted item and 0x1F the others.
  EXPECT_EQ(rowColours(8, 27, 55), Repeat(0x1F, 29));
  EXPECT_EQ(rowColours(9, 27, 55), Repeat(0x1F, 29));
  EXPECT_EQ(rowColours(10, 27, 55), Repeat(0x70, 29));
  for (int row = 12; row <= 20; ++row) {
    EXPECT_EQ(rowText(row, 2, 79), std::string(78, ' ')) << "row " << row;
    EXPECT_EQ(rowColours(row, 2, 79), Repeat(0x17, 78)) << "row " << row;
  }
  EXPECT_EQ(platform::getCursor().shape, platform::CursorShape::Hidden);
  EXPECT_EQ(platform::borderColour(), 1);
}

TEST_F(MainMenu, EscOnQuitEndsAndRestoresTheScreen) {
  backend.push(pckeys::Esc);
  // Goes through RunProgram instead of RunMenu, because its return value and the screen, cursor
  // and border it leaves are what is checked.
  EXPECT_EQ(RunProgram([] { ++listed; }, [] { ++edited; }), 0);
  EXPECT_EQ(rowText(1), std::string(80, ' '));
  EXPECT_EQ(rowColours(12), Repeat(0x07, 80));
  const auto cursor = platform::getCursor();
  EXPECT_EQ(cursor.shape, platform::CursorShape::Underline);
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(platform::borderColour(), 0);
}

// Keys before the final Esc on Quit, what they ran, and how many times the
// menu was shown.
struct ItemCase {
  std::vector<KeyPress> keys;
  // The test reads 2 passes as the menu being back and waiting for a key, and any other value as
  // the menu having been left.
  int listed, edited, passes;
};
// GoogleTest finds this by argument type and prints a case as key names instead of raw bytes.
void PrintTo(const ItemCase& c, std::ostream* out) { *out << KeyNames(c.keys); }

class MenuItems : public MainMenu, public testing::WithParamInterface<ItemCase> {};

TEST_P(MenuItems, RunTheirActionsAndTheHighlightReturnsToQuit) {
  const ItemCase& c = GetParam();
  for (auto key : c.keys) backend.push(key);
  // After an action, or Esc on another item, the menu comes back and finds no keys, which ends the
  // script. Enter on Quit returns normally, so nothing may be thrown.
  if (c.passes == 2) {
    RunUntilWaiting();
  } else {
    EXPECT_NO_THROW(RunMenu()) << "Enter on Quit leaves the menu";
  }
  EXPECT_EQ(listed, c.listed);
  EXPECT_EQ(edited, c.edited);
  if (c.passes == 2) {
    EXPECT_EQ(rowColours(10, 27, 55), Repeat(0x70, 29)) << "highlight back on Quit";
    EXPECT_EQ(rowColours(8, 27, 55), Repeat(0x1F, 29));
  } else {
    // The ignored keys must have been consumed as well, not left behind in the script.
    EXPECT_EQ(backend.keysLeft(), 0u);
  }
}

// The highlight starts on Quit, the last item, so Down wraps to the list action and Up reaches the
// edit action. In the last row Ctrl-Q and c move nothing, and Enter still lands on Quit.
const ItemCase Items[] = {
    {{pckeys::Down, pckeys::Enter}, 1, 0, 2},
    {{pckeys::Up, pckeys::Enter}, 0, 1, 2},
    {{pckeys::Down, pckeys::Esc}, 0, 0, 2},  // Esc on item 1 shows the menu again
    {{pckeys::Ctrl('Q'), pckeys::Char('c'), pckeys::Enter}, 0, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(MainMenu, MenuItems, testing::ValuesIn(Items));

TEST_F(MainMenu, CtrlBreakIsIgnoredInTheMenu) {
  // The Esc behind it must still reach Quit and end the menu normally. On the error screen the
  // same break ends the program with 255.
  backend.pushCtrlBreak();
  backend.push(pckeys::Esc);
  EXPECT_NO_THROW(RunMenu());
}

TEST_F(MainMenu, LargerScreenKeepsTheMenuWindowColumns) {
  platform::HeadlessBackend wide(100, 30);
  platform::start(wide);
  // The fixture's setup drew on its own backend, so the screen is prepared again for the 100 by 30
  // one.
  InitScreen();
  EXPECT_THROW(RunMenu(), ScriptEnded);
  EXPECT_EQ(cellAt(30, 100), (Cell{0xBE, 0x1E}));
  EXPECT_EQ(cellAt(1, 100), (Cell{0xB8, 0x1E}));
  // Centred texts move right by 10, half of the 20 extra columns: the title goes from 26 to 36.
  // The menu window stays at columns 26 to 56.
  EXPECT_EQ(rowText(3, 36, 65), "QUORVANTELIS VIEWING UTILITIES");
  EXPECT_EQ(rowText(24, 28, 74), MenuHelp);
  EXPECT_EQ(rowText(23, 44, 58), "Version 9/07/94");
  EXPECT_EQ(rowText(10, 27, 55), PadRight("           Quit", 29));
  EXPECT_EQ(cellAt(7, 26).ch, 0xD5);
  EXPECT_EQ(cellAt(7, 56).ch, 0xB8);
}

class FatalErrorScreen : public MainMenu {};

TEST_F(FatalErrorScreen, AMenuWindowThatCannotBeMadeIsReported) {
  // Must be set before the menu runs, since the failure is met when the menu makes its window.
  // With no key scripted, the error screen is left waiting.
  backend.setFailWindows(true);
  EXPECT_THROW(RunMenu(), ScriptEnded);
  ExpectLines({{2, 17, " *** THERE HAS BEEN AN ERROR IN THE PROGRAM *** ", 0x4E},
               {6, 33, "     File: TOVEK", 0x1E},
               {8, 33, "Procedure: Index", 0x1E},
               {10, 31, "  Command: PickWindow", 0x1E},
               {12, 35, "  Error #: 0", 0x1E},
               {24, 29, "Press any key to leave...", 0x1E}},
              false);
  EXPECT_EQ(rowText(1), std::string(80, ' ')) << "no frame";
  EXPECT_EQ(rowColours(25), Repeat(0x17, 80));
}

class FatalErrorKey : public FatalErrorScreen, public testing::WithParamInterface<KeyPress> {};

TEST_P(FatalErrorKey, EndsWithCodeZeroOnABlankScreen) {
  backend.setFailWindows(true);
  backend.push(GetParam());
  // ExitCodeOf turns the program's exit into a code to compare, so the test can go on to look at
  // the screen.
  EXPECT_EQ(ExitCodeOf([] { RunMenu(); }), 0);
  EXPECT_EQ(backend.keysLeft(), 0u);
  EXPECT_EQ(rowText(2), std::string(80, ' '));
  // The blank screen keeps 0x17 and a hidden cursor, unlike the 0x07 and underline cursor after a
  // normal end through RunProgram.
  EXPECT_EQ(rowColours(2), Repeat(0x17, 80));
  EXPECT_EQ(platform::getCursor().shape, platform::CursorShape::Hidden);
}
INSTANTIATE_TEST_SUITE_P(AnyKey, FatalErrorKey,
                         testing::Values(pckeys::F1, pckeys::Up, pckeys::Char('x')));

TEST_F(FatalErrorScreen, CtrlBreakAtItsKeyEndsWith255) {
  backend.setFailWindows(true);
  backend.pushCtrlBreak();
  // Any ordinary key here ends with 0; only the break gives 255.
  EXPECT_EQ(ExitCodeOf([] { RunMenu(); }), 255);
  // "^C" at the cursor, which ClearScreen left at the top left.
  EXPECT_EQ(rowText(1, 1, 3), "^C ");
  EXPECT_EQ(rowText(2, 17, 20), " ***") << "the screen is left as it was";
}

TEST_F(FatalErrorScreen, CtrlBreakTypedAheadActsBeforeEarlierKeys) {
  // The letter is queued first, yet GetKey must not return it: the break behind it ends the
  // program at once. GetKey is called directly, so no menu or failed window is needed.
  backend.pushAhead(pckeys::Char('a'));
  backend.pushCtrlBreakAhead();
  EXPECT_EQ(ExitCodeOf([] { GetKey(); }), 255);
}

}  // namespace
