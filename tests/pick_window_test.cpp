// The pick window: keys and moves, what it draws, and what it puts back.
#include "widgets/pick_window.h"

#include <string>
#include <vector>

#include "shell/helpers.h"
#include "shell/main_menu.h"
#include "test_support.h"

namespace {

using platform::KeyReader;
using platform::rowColours;
using platform::rowText;
using platform::Screen;
using Keys = std::vector<KeyPress>;

// Fills the screen with a pattern, so that any cell the window leaves behind shows.
void PaintPattern() {
  // Letter and colour both change from one column to the next, and the letter changes from row to
  // row too, so a row put back one cell off its place does not match.
  for (int row = 1; row <= ScreenRows(); ++row)
    for (int column = 1; column <= ScreenColumns(); ++column)
      platform::putCell(
          row, column,
          Cell{static_cast<Byte>('a' + (row + column) % 26), static_cast<Byte>(0x20 + column % 7)});
}

// Keys are queued before the window opens, and the backend keeps the screen as it stood at each
// wait for a key. The first of Window() is therefore the window just opened, and the last is the
// window as the closing key was read.
class PickWindowTest : public HeadlessTest {
 protected:
  // The pick window's waits for a key.
  platform::WaitList Window() const { return backend.waits().of(KeyReader::PickWindow); }

  // The closing key goes in last, after the keys under test, because PickWindow returns only once
  // a key closes it. The item is handed back through `choice` on Esc as well, so the default Esc
  // serves to read where the highlight ended.
  std::uint16_t RunMenu(const Keys& keys, KeyPress closing = pckeys::Esc) {
    for (auto key : keys) backend.push(key);
    backend.push(closing);
    // Item 3 is the last of three, so a single Down already tests the wrap to item 1, and Up a
    // plain move to item 2.
    std::uint16_t choice = 3;
    EXPECT_TRUE(PickWindow(MenuItemText, 3, 26, 7, 56, 20, true, MenuColors, "", choice));
    return choice;
  }

  // A window of numbered items in four columns in the file picker's
  // rectangle, closed with Esc after the keys.
  struct Outcome {
    int selected;
    // Items run down the columns, so this is also the number of the top row shown: 1 when nothing
    // is scrolled, 17 when rows 17 to 31 are in view.
    int topLeft;                   // the item shown in the first cell
    std::vector<int> highlighted;  // items shown in the highlight colour
  };
  Outcome RunList(int count, const Keys& keys) {
    // The frame at columns 10 and 71 leaves 60 inside, four cells of 15; rows 7 and 23 leave 15
    // rows of items, 8 to 22. The cell positions read below depend on these numbers.
    PickColumns = 4;
    for (auto key : keys) backend.push(key);
    backend.push(pckeys::Esc);
    std::uint16_t selected = 1;
    EXPECT_TRUE(PickWindow([](std::uint16_t n) { return std::to_string(n); },
                           static_cast<std::uint16_t>(count), 10, 7, 71, 23, true, MenuColors, "",
                           selected));
    // 8 is what Esc leaves and 9 what Enter leaves, so this shows that the closing Esc ended the
    // window and that the last wait is the one wanted.
    EXPECT_EQ(LastPickCommand, 8);
    // The window as it stood when Esc was read.
    const auto screenWaits = Window();
    const Screen& screen = screenWaits.back();
    Outcome out{selected, std::stoi(rowText(screen, 8, 11, 25)), {}};
    // The cells begin at columns 11, 26, 41 and 56, and the colour of a cell's first column stands
    // for the whole cell. A highlight on an empty cell does not pass unseen: stoi throws on blanks
    // and the test fails.
    for (int row = 8; row <= 22; ++row)
      for (int left = 11; left <= 56; left += 15)
        if (rowColours(screen, row, left, left)[0] == 0x70)
          out.highlighted.push_back(std::stoi(rowText(screen, row, left, left + 14)));
    return out;
  }
};

// Keys and the item they leave highlighted.
struct KeysCase {
  Keys keys;
  int selected;
};
void PrintTo(const KeysCase& c, std::ostream* out) { *out << KeyNames(c.keys); }

class MenuKeys : public PickWindowTest, public testing::WithParamInterface<KeysCase> {};

const auto ctrl = pckeys::Ctrl;
// Each case starts on item 3 of three in one column, where Left and Right act as Up and Down.
// Ctrl-X then Ctrl-Z goes 3, 1, 2; PgUp goes to item 1, and from there a second one wraps to 3.
const KeysCase MenuKeyCases[] = {
    {{}, 3},
    {{pckeys::Up}, 2},
    {{pckeys::Up, pckeys::Up, pckeys::Up}, 3},
    {{ctrl('E')}, 2},
    {{ctrl('W')}, 2},
    {{pckeys::Left}, 2},
    {{ctrl('S'), ctrl('S'), ctrl('S')}, 3},
    {{pckeys::Down}, 1},
    {{ctrl('X'), ctrl('Z')}, 2},
    {{pckeys::Right}, 1},
    {{ctrl('D'), pckeys::Right, pckeys::Right}, 3},
    {{pckeys::PgUp}, 1},
    {{ctrl('R'), pckeys::PgUp}, 3},
    {{pckeys::Up, pckeys::PgDn}, 3},
    {{pckeys::PgDn}, 1},
    {{ctrl('C'), pckeys::PgDn}, 3},
    {{pckeys::Home}, 1},
    {{pckeys::Home, pckeys::End}, 3},
    {{ctrl('Q'), pckeys::Char('R')}, 1},
    {{ctrl('Q'), pckeys::Char('r')}, 1},
    {{ctrl('Q'), ctrl('R')}, 1},
    {{pckeys::Home, ctrl('Q'), pckeys::Char('C')}, 3},
    {{pckeys::Home, ctrl('Q'), pckeys::Char('c')}, 3},
    {{pckeys::Home, ctrl('Q'), ctrl('C')}, 3},
    // The key after Ctrl-Q is used up even when it would act alone.
    {{ctrl('Q'), pckeys::Char('x')}, 3},
    {{ctrl('Q'), pckeys::Up}, 3},
    {{ctrl('Q'), pckeys::Esc, pckeys::Up}, 2},
    {{pckeys::Char('E'), pckeys::Char('q'), pckeys::Char('1'), pckeys::Space, pckeys::F1,
      pckeys::F2, pckeys::Tab, pckeys::Ins, pckeys::CtrlPgUp, ctrl('A')},
     3},
};

TEST_P(MenuKeys, LeaveTheirItemHighlighted) {
  EXPECT_EQ(RunMenu(GetParam().keys), GetParam().selected);
  EXPECT_EQ(LastPickCommand, 8);
  // No key may be left over. If the Esc after Ctrl-Q closed the window, the Up and the closing Esc
  // queued behind it would still be here.
  EXPECT_EQ(backend.keysLeft(), 0u);
}
INSTANTIATE_TEST_SUITE_P(PickWindow, MenuKeys, testing::ValuesIn(MenuKeyCases));

// Both runs start on item 3, so Down gives 1 and Up gives 2. The item does not tell a choice from
// a cancel; a caller has to look at LastPickCommand for that.
TEST_F(PickWindowTest, EnterAndEscBothHandBackTheHighlightedItem) {
  EXPECT_EQ(RunMenu({pckeys::Down}, pckeys::Enter), 1);
  EXPECT_EQ(LastPickCommand, 9);
  EXPECT_EQ(RunMenu({pckeys::Up}, pckeys::Esc), 2);
  EXPECT_EQ(LastPickCommand, 8);
}

// The values are one below the list, one above it and the largest the type holds. `start` is the
// loop's own copy, which the window overwrites with the item it settled on.
TEST_F(PickWindowTest, AnItemOutsideTheListStartsTheHighlightOnItemOne) {
  for (std::uint16_t start : {std::uint16_t{0}, std::uint16_t{4}, std::uint16_t{65535}}) {
    backend.push(pckeys::Enter);
    EXPECT_TRUE(PickWindow(MenuItemText, 3, 26, 7, 56, 20, true, MenuColors, "", start));
    EXPECT_EQ(start, 1);
  }
}

// The highlight starts on 3 and ends on 1, so the r was still taken as the second half of the
// Ctrl-Q pair, with the break between them passed over.
TEST_F(PickWindowTest, CtrlBreakIsIgnoredEvenBetweenCtrlQAndItsLetter) {
  backend.pushCtrlBreak();
  backend.push(pckeys::Ctrl('Q'));
  backend.pushCtrlBreak();
  backend.push({pckeys::Char('r'), pckeys::Enter});
  std::uint16_t choice = 3;
  EXPECT_TRUE(PickWindow(MenuItemText, 3, 26, 7, 56, 20, true, MenuColors, "", choice));
  EXPECT_EQ(choice, 1);
}

// A list window of `count` numbered items after the keys: the item
// selected and the item shown in the first cell.
struct ListCase {
  int count;
  Keys keys;
  // With nothing scrolled topLeft is 1; each row scrolled down adds one.
  int selected, topLeft;
};
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.count << " items: " << KeyNames(c.keys);
}

class ListMoves : public PickWindowTest, public testing::WithParamInterface<ListCase> {};

TEST_P(ListMoves, SelectAndScroll) {
  const ListCase& c = GetParam();
  const auto out = RunList(c.count, c.keys);
  EXPECT_EQ(out.selected, c.selected);
  EXPECT_EQ(out.topLeft, c.topLeft);
  // Comparing the whole list demands exactly one highlighted cell: the old one must be drawn back
  // in its plain colour and the new one must be in view.
  EXPECT_EQ(out.highlighted, std::vector<int>{c.selected});
}

using namespace pckeys;

// Ten items in four columns wrap. Rows: 1 4 7 10 / 2 5 8 / 3 6 9.
const ListCase TenItems[] = {
    {10, {Up}, 10, 1},
    {10, {End, Down}, 1, 1},
    {10, {Down, Down, Down}, 4, 1},
    {10, {End, Up}, 9, 1},
    {10, {Right, Right, Right}, 10, 1},
    {10, {End, Right}, 1, 1},
    {10, {Down, Right, Right, Right}, 3, 1},  // 8 has nothing to its right: the row below
    {10, {Down, Down, Right, Right, Right}, 1, 1},
    {10, {Left}, 10, 1},
    {10, {Down, Left}, 10, 1},
    {10, {Down, Down, Left}, 8, 1},  // the empty cell right of 8 gives way along its row
    {10, {PgUp}, 10, 1},
    {10, {PgDn}, 3, 1},
    {10, {PgDn, PgDn}, 4, 1},
    {10, {End, PgDn}, 1, 1},
    {10, {End, PgUp}, 9, 1},
    {10, {End, PgUp, PgUp}, 7, 1},
    {10, {Right, PgDn, Home}, 1, 1},
};
// Here the list is a ring: Up from 1 gives 10 and Down from 10 gives 1. A column's foot leads to
// the next one's head, so PgDn goes from 1 to 3 and a second PgDn to 4.
INSTANTIATE_TEST_SUITE_P(TenItemsInFourColumnsWrap, ListMoves, testing::ValuesIn(TenItems));

// Long lists scroll and stop at their ends. 61 items: 16 rows of which 15
// show; the fourth column holds 49..61. 200 items: 50 rows.
const ListCase LongLists[] = {
    {61, {Up}, 1, 1},
    {61, {Left}, 1, 1},
    {61, {PgUp}, 1, 1},
    {61, Keys(15, Down), 16, 2},
    {61, {End}, 61, 2},
    {61, {End, Down}, 61, 2},
    {61, {End, Right}, 61, 2},
    {61, {End, PgDn}, 61, 2},
    {61, {End, Up}, 60, 2},
    {61, {End, Home}, 1, 1},
    {61, {End, PgUp}, 49, 1},
    {61, {Right, Right, Right, PgDn}, 61, 2},  // row 16 of the short column gives way up
    {61, {PgDn}, 16, 2},
    {61, {PgDn, Left}, 47, 2},
    {61, {PgDn, Right, Right, Right}, 48, 2},
    {61, {End, Up, Right}, 13, 2},
    {200, {PgDn}, 16, 2},
    {200, {PgDn, PgDn}, 31, 17},
    {200, {PgDn, PgDn, PgUp}, 16, 16},
    {200, {End, PgUp}, 185, 35},
    {200, {End, Left}, 150, 36},
    {200, {Down, Left}, 151, 1},
    {200, {End, PgUp, Up}, 184, 34},
};
// With 200 items, PgDn goes from row 1 to row 16, with rows 2 to 16 in view, and a second one to
// 31 with 17 to 31. PgUp then leads back to 16, now as the top row. With 61 items, Left from 16
// goes to the row above, whose fourth cell is empty, and so to 47.
INSTANTIATE_TEST_SUITE_P(LongListsScrollAndStopAtTheirEnds, ListMoves,
                         testing::ValuesIn(LongLists));

// The more-names hint: columns 57..69 of the bottom frame line.
struct HintCase {
  int count;
  Keys keys;
  // All 13 columns are compared: the second holds the up arrow (0x18) when rows above are hidden,
  // the third the down arrow (0x19) when rows below are.
  std::string hint;
};
void PrintTo(const HintCase& c, std::ostream* out) {
  *out << c.count << " items: " << KeyNames(c.keys);
}

class MoreHint : public PickWindowTest, public testing::WithParamInterface<HintCase> {};

// What the same 13 columns hold without a hint: the frame's own double line.
const std::string WholeLine(13, '\xCD');

TEST_P(MoreHint, ShowsWhichRowsAreHidden) {
  const HintCase& c = GetParam();
  RunList(c.count, c.keys);
  const auto screenWaits = Window();
  const Screen& screen = screenWaits.back();
  EXPECT_EQ(rowText(screen, 23, 57, 69), c.hint);
  EXPECT_EQ(rowColours(screen, 23, 57, 69), Repeat(0x1E, 13));
  // The bottom line is 62 columns: a corner and 46 line cells, the 13 of the hint, then one line
  // cell and the other corner. The hint must not spill over into either side.
  EXPECT_EQ(rowText(screen, 23, 10, 56), "\xD4" + std::string(46, '\xCD'));
  EXPECT_EQ(rowText(screen, 23, 70, 71), "\xCD\xBE");
}

// 60 items make exactly 15 rows and fit, so no hint shows; item 61 adds a 16th row. End then Home
// checks that the hint is redrawn, the up arrow giving way to the down arrow again.
const HintCase Hints[] = {
    {60, {}, WholeLine},
    {61, {}, "  \x19 for more "},
    {61, {End}, " \x18  for more "},
    {61, {End, Home}, "  \x19 for more "},
    {200, {PgDn}, " \x18\x19 for more "},
};
INSTANTIATE_TEST_SUITE_P(PickWindow, MoreHint, testing::ValuesIn(Hints));

TEST_F(PickWindowTest, MoreHintSwitchedOffLeavesTheFrameLineWhole) {
  // Set before the window opens, with 61 items, a count that does show the hint when it is on.
  PickMoreHint = false;
  RunList(61, {});
  EXPECT_EQ(rowText(Window().back(), 23, 57, 69), WholeLine);
}

TEST_F(PickWindowTest, MainMenuWindowCellByCellAndTheScreenPutBack) {
  PaintPattern();
  platform::setCursor({5, 3, platform::CursorShape::Underline});
  const Screen before = platform::currentScreen();
  // Set after `before` was copied, so the copy does not carry this colour; it is checked by itself
  // at the end.
  platform::currentScreen().setColour(0x2A);
  RunMenu({pckeys::Up});

  // The first wait comes before Up is read, so item 3 is still highlighted, in row 10.
  const auto openedWaits = Window();
  const Screen& opened = openedWaits.front();
  EXPECT_EQ(rowText(opened, 7, 26, 56), "\xD5" + std::string(29, '\xCD') + "\xB8");
  // The window shrinks to its items: three rows and two frame lines end it at row 11, though the
  // rectangle asked for reaches row 20.
  EXPECT_EQ(rowText(opened, 11, 26, 56), "\xD4" + std::string(29, '\xCD') + "\xBE");
  for (int row : {7, 11}) EXPECT_EQ(rowColours(opened, row, 26, 56), Repeat(0x1E, 31));
  for (int row = 8; row <= 10; ++row) {
    EXPECT_EQ(rowText(opened, row, 26, 26), "\xB3");
    EXPECT_EQ(rowText(opened, row, 56, 56), "\xB3");
    EXPECT_EQ(rowColours(opened, row, 26, 26)[0], 0x1E);
    EXPECT_EQ(rowColours(opened, row, 56, 56)[0], 0x1E);
    const auto item = static_cast<std::uint16_t>(row - 7);
    EXPECT_EQ(rowText(opened, row, 27, 55), PadRight(MenuItemText(item), 29));
    EXPECT_EQ(rowColours(opened, row, 27, 55), Repeat(row == 10 ? 0x70 : 0x1F, 29)) << row;
  }
  // Rows 12 to 20 of the requested rectangle are not the window's.
  for (int row = 12; row <= 20; ++row) {
    EXPECT_EQ(rowText(opened, row, 26, 56), rowText(before, row, 26, 56)) << row;
    EXPECT_EQ(rowColours(opened, row, 26, 56), rowColours(before, row, 26, 56)) << row;
  }

  // After Up only the two cells changed.
  const auto movedWaits = Window();
  const Screen& moved = movedWaits.back();
  // Items 2 and 3 swap colours and keep their texts, so just these 29 columns of two rows differ.
  // A redraw that touched the frame or item 1 with other contents would add cells.
  EXPECT_EQ(ChangedCells(opened, moved), CellsOf(9, 27, 10, 55));
  EXPECT_EQ(rowColours(moved, 9, 27, 55), Repeat(0x70, 29));
  EXPECT_EQ(rowColours(moved, 10, 27, 55), Repeat(0x1F, 29));

  for (const Screen& open : Window()) EXPECT_EQ(open.cursor().shape, platform::CursorShape::Hidden);
  EXPECT_EQ(platform::currentScreen(), before);
  const auto cursor = platform::getCursor();
  EXPECT_EQ(cursor.column, 5);
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.shape, platform::CursorShape::Underline);
  EXPECT_EQ(platform::currentScreen().colour(), 0x2A);
}

// Six different colours show which position is used where: first plain items and empty space, then
// frame, title, the highlighted item, a flagged item, and a flagged item under the highlight.
TEST_F(PickWindowTest, ColourPositionsTitleAndFlaggedItems) {
  // Even items are flagged for the second colour pair.
  const ColourSet colours = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  const PickItemText text = [](std::uint16_t n) {
    // The text function reports the flag through this global as a side effect. It sets it for odd
    // items too, otherwise item 3 would inherit the flag of item 2.
    PickItemFlagged = n % 2 == 0;
    return "item" + std::to_string(n);
  };
  PickColumns = 2;
  backend.push({pckeys::Down, pckeys::Esc});
  std::uint16_t selected = 1;
  // Inside 31 wide: two cells of 15 and one column to spare.
  ASSERT_TRUE(PickWindow(text, 3, 5, 2, 37, 20, true, colours, "TITLE", selected));
  const auto openedWaits = Window();
  const Screen& opened = openedWaits.front();
  const std::string line(13, '\xCD');
  // The title is centred: 31 inside less 5 letters leaves 13 on each side, which puts it at
  // columns 19 to 23.
  EXPECT_EQ(rowText(opened, 2, 5, 37), "\xD5" + line + "TITLE" + line + "\xB8");
  EXPECT_EQ(rowColours(opened, 2, 19, 23), Repeat(0x03, 5));
  EXPECT_EQ(rowColours(opened, 2, 5, 18), Repeat(0x02, 14));
  EXPECT_EQ(rowText(opened, 3, 6, 36), "item1          item3           ");
  EXPECT_EQ(rowText(opened, 4, 6, 36), "item2                          ");
  EXPECT_EQ(rowColours(opened, 3, 6, 20), Repeat(0x04, 15));
  // 16 columns, not 15: the spare column at the right edge is filled in the plain colour like the
  // cells.
  EXPECT_EQ(rowColours(opened, 3, 21, 36), Repeat(0x01, 16));
  EXPECT_EQ(rowColours(opened, 4, 6, 20), Repeat(0x05, 15));
  EXPECT_EQ(rowColours(opened, 4, 21, 36), Repeat(0x01, 16));
  EXPECT_EQ(rowText(opened, 5, 5, 37), "\xD4" + std::string(31, '\xCD') + "\xBE");

  const auto movedWaits = Window();
  const Screen& moved = movedWaits.back();
  EXPECT_EQ(rowColours(moved, 3, 6, 20), Repeat(0x01, 15));
  EXPECT_EQ(rowColours(moved, 4, 6, 20), Repeat(0x06, 15));
}

// Four items in three columns make two rows, filled downwards: 1 and 2, then 3 and 4, and the
// third column stays empty. Width 12 gives cells of 4, so the ten letters are cut to "abcd" and
// touch the next cell's text.
TEST_F(PickWindowTest, CellsCutLongTextsAndUnframedWindowsUseTheWholeRectangle) {
  PickColumns = 3;
  backend.push(pckeys::Esc);
  std::uint16_t selected = 2;
  const PickItemText text = [](std::uint16_t n) { return n == 1 ? "abcdefghij" : "x"; };
  ASSERT_TRUE(PickWindow(text, 4, 1, 1, 12, 9, false, MenuColors, "ignored", selected));
  const auto openedWaits = Window();
  const Screen& opened = openedWaits.front();
  // Cells of 4 from column 1; two rows of items, the rest of the screen untouched.
  EXPECT_EQ(rowText(opened, 1, 1, 13), "abcdx        ");
  // Column 13 is read as well, one past the rectangle, to show that nothing is written beyond it.
  EXPECT_EQ(rowText(opened, 2, 1, 13), "x   x        ");
  EXPECT_EQ(rowColours(opened, 2, 1, 4), Repeat(0x70, 4));
  EXPECT_EQ(rowColours(opened, 1, 1, 12), Repeat(0x1F, 12));
  EXPECT_EQ(rowText(opened, 3, 1, 12), std::string(12, ' '));
  EXPECT_EQ(rowColours(opened, 3, 1, 12), Repeat(0x07, 12));
}

TEST_F(PickWindowTest, NoMemoryForTheWindowShowsNothing) {
  PaintPattern();
  const Screen before = platform::currentScreen();
  backend.setFailWindows(true);
  backend.push(pckeys::Enter);
  // Neither 8 nor 9, so a window that set the command in spite of the failure would be noticed.
  LastPickCommand = 0;
  std::uint16_t choice = 2;
  EXPECT_FALSE(PickWindow(MenuItemText, 3, 26, 7, 56, 20, true, MenuColors, "", choice));
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(LastPickCommand, 0);
  EXPECT_EQ(platform::currentScreen(), before);
  // The Enter is still queued: the failed call must not use up a key meant for whatever reads
  // next.
  EXPECT_EQ(backend.keysLeft(), 1u);
}

}  // namespace
