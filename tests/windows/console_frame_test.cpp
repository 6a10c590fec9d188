/*
 * Checks how a Screen is laid out in a console window of a given size, without opening a console.
 * Each test sets the window with resize(), changes the Screen and calls update(), which returns
 * the rows to write; cells and cursor are then read from the frame. The frame remembers the last
 * update, so the order of calls matters.
 */
#include "platform/windows/console_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ConsoleCell;
using platform::ConsoleFrame;
using platform::CursorShape;
using platform::Screen;

// Row and column count from 0 in the window; Screen::put counts from 1.
ConsoleCell at(const ConsoleFrame& frame, int row, int column) { return frame.row(row)[column]; }

TEST(ConsoleFrame, CentresTheScreenInTheBorderColourWithPcGlyphsAndAttributes) {
  ConsoleFrame frame;
  frame.resize(100, 30);
  Screen screen(80, 25, 0x1E);
  screen.put(1, 1, Cell{0xC9, 0x1F});    // the double frame's corner
  screen.put(25, 80, Cell{0xDB, 0xCE});  // a full block, the blink bit set
  screen.put(2, 1, Cell{0x00, 0x07});    // 0 shows as a blank
  screen.setBorder(0x0C);
  frame.update(screen);

  // (100 - 80) / 2 = 10 columns, (30 - 25) / 2 = 2 rows before the screen.
  const ConsoleCell border{u' ', 0xC7};
  EXPECT_EQ(at(frame, 0, 0), border);
  EXPECT_EQ(at(frame, 2, 9), border);
  EXPECT_EQ(at(frame, 2, 10), (ConsoleCell{u'\u2554', 0x1F}));
  EXPECT_EQ(at(frame, 3, 10), (ConsoleCell{u' ', 0x07}));
  EXPECT_EQ(at(frame, 2, 11), (ConsoleCell{u' ', 0x1E}));
  // The screen's last cell: row 2 + 24, column 10 + 79.
  EXPECT_EQ(at(frame, 26, 89), (ConsoleCell{u'\u2588', 0xCE}));
  EXPECT_EQ(at(frame, 26, 90), border);
  EXPECT_EQ(at(frame, 27, 50), border);
  EXPECT_EQ(at(frame, 29, 99), border);
}

TEST(ConsoleFrame, GivesOnlyTheRowsThatChanged) {
  ConsoleFrame frame;
  frame.resize(80, 25);
  Screen screen;
  EXPECT_EQ(frame.update(screen), frame.all()) << "the first frame is written whole";
  EXPECT_TRUE(frame.update(screen).empty());

  screen.put(3, 40, Cell{'x', 0x07});
  screen.put(17, 1, Cell{' ', 0x70});
  // Rows 3 and 17 counted from 0. The second differs from a blank only in its attribute, and that
  // is enough.
  EXPECT_EQ(frame.update(screen), (std::vector<int>{2, 16}));

  // A cursor move alone writes no cells.
  screen.setCursor({5, 5, CursorShape::HalfBlock});
  EXPECT_TRUE(frame.update(screen).empty());

  // A new border colour changes every row of a larger window.
  frame.resize(82, 27);
  // Takes up the full write that the resize causes, so the next count is due to the border alone.
  frame.update(screen);
  screen.setBorder(1);
  EXPECT_EQ(frame.update(screen).size(), 27u);

  frame.resize(82, 27);
  EXPECT_EQ(frame.update(screen), frame.all()) << "after a resize, written whole";
}

TEST(ConsoleFrame, CutsTheScreenInASmallerWindow) {
  ConsoleFrame frame;
  frame.resize(40, 10);
  Screen screen;
  screen.put(1, 1, Cell{'a', 0x07});
  screen.put(10, 40, Cell{'b', 0x07});
  screen.put(11, 41, Cell{'c', 0x07});
  frame.update(screen);
  EXPECT_EQ(at(frame, 0, 0).ch, u'a');
  EXPECT_EQ(at(frame, 9, 39).ch, u'b');
  EXPECT_EQ(frame.cells().size(), 400u);
}

TEST(ConsoleFrame, TheCursorsAsConsoleCursorSizes) {
  ConsoleFrame frame;
  frame.resize(100, 30);
  Screen screen;
  screen.setCursor({12, 4, CursorShape::Underline});
  frame.update(screen);
  // Column 10 + 12 - 1 = 21, row 2 + 4 - 1 = 5.
  EXPECT_EQ(frame.cursor(), (platform::ConsoleCursor{21, 5, platform::UnderlineCursorSize, true}));

  screen.setCursor({12, 4, CursorShape::HalfBlock});
  frame.update(screen);
  EXPECT_EQ(frame.cursor().size, platform::HalfBlockCursorSize);
  EXPECT_TRUE(frame.cursor().visible);

  screen.setCursor({12, 4, CursorShape::Hidden});
  frame.update(screen);
  EXPECT_FALSE(frame.cursor().visible);

  // Off a smaller window: not shown.
  frame.resize(40, 10);
  screen.setCursor({60, 4, CursorShape::Underline});
  frame.update(screen);
  EXPECT_FALSE(frame.cursor().visible);
}

}  // namespace
