// What the terminal backend writes, replayed on a small model terminal that
// knows only the sequences the writer may send: which cells were written,
// what they show, in which colours, and where the cursor is.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/terminal/screen_writer.h"
#include "text/cp437.h"

namespace {

using namespace platform;

// Cells, cursor and colours last from one replay to the next, so a frame of changes is judged on
// top of the frames before it. Anything the model does not know becomes a test failure, and the
// replay goes on.
class ModelTerminal {
 public:
  struct Cell {
    // A cell not yet written keeps '?' and the colours -1, which no accepted SGR code but a reset
    // gives.
    char32_t ch = U'?';
    int fg = -1, bg = -1;  // SGR numbers: 30..37 / 90..97 and 40..47 / 100..107
    bool bold = false;
  };

  ModelTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Replays the bytes; `written` holds the cells they wrote (1-based row, column).
  void replay(const std::string& bytes) {
    // Holds this replay's cells alone, so that a test can compare it with exactly what changed.
    written.clear();
    // Taken before the first byte moves the cursor: the flicker check allows the place where the
    // cursor stood.
    const std::pair start(row, column);
    shownAt_.clear();
    noteCursor();
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto ch = static_cast<unsigned char>(bytes[i]);
      if (ch == 0x1b) {
        i = sequence(bytes, i);
      } else if (ch == '\b') {
        // With the cursor at column 69, a backspace goes to 68 and a digit written there brings it
        // back to 69: two bytes in all.
        column = std::max(column - 1, 1);
        pastEdge_ = false;
        ++i;
      } else if (ch < 0x20 || ch == 0x7F) {
        // Other control bytes have no place in a frame. Stepping over the byte keeps the loop
        // moving after the failure.
        ADD_FAILURE() << "control byte " << int(ch) << " at " << i;
        ++i;
      } else {
        i = character(bytes, i);
      }
      // Noted after each character or sequence, so a stop between two moves counts as seen.
      noteCursor();
    }
    // Comes last because it needs the full set of written cells and the cursor's final place.
    expectNoFlicker(start);
  }

  const Cell& at(int atRow, int atColumn) const {
    // Row 3, column 10 of 80 columns is index 2 * 80 + 9 = 169. The caller must stay within the
    // terminal, as nothing checks it here.
    return cells_[static_cast<std::size_t>((atRow - 1) * columns_ + atColumn - 1)];
  }

  std::set<std::pair<int, int>> written;
  int row = 1, column = 1;
  bool cursorVisible = true;
  std::string cursorShape = "default";

 private:
  void noteCursor() {
    // Moves made while the cursor is hidden leave no trace, so a writer that hides it first may go
    // anywhere.
    if (cursorVisible) shownAt_.insert({row, column});
  }

  // A visible cursor never runs across the screen: besides where it stood
  // before and where it ends, it showed only on written cells of that one
  // row, with no unwritten cell between them and those two places.
  void expectNoFlicker(std::pair<int, int> start) const {
    // The start is allowed even if the cursor is hidden later; the end counts only when the cursor
    // is visible there.
    std::set<std::pair<int, int>> ends{start};
    if (cursorVisible) ends.insert({row, column});
    std::set<std::pair<int, int>> between;
    for (const auto& at : shownAt_)
      if (!ends.contains(at)) between.insert(at);
    // A cursor that went straight from start to end, or was hidden on the way, has nothing more to
    // prove.
    if (between.empty()) return;
    std::set<std::pair<int, int>> allowed = written;
    allowed.insert(ends.begin(), ends.end());
    // The two ends join the stops so that the span reaches from one to the other. Pairs sort by
    // row, then column, so the first and last elements bound it.
    between.insert(ends.begin(), ends.end());
    const auto [first, last] = std::pair(*between.begin(), *between.rbegin());
    if (first.first != last.first) {
      ADD_FAILURE() << "the cursor showed on rows " << first.first << " and " << last.first;
      return;
    }
    // Starting at column 69, CUB 3 and three digits show the cursor at 66, 67, 68 and 69. The
    // first three are written and 69 is an end, so all pass; had 67 not been written, it would
    // fail.
    for (int at = first.second; at <= last.second; ++at)
      if (!allowed.contains({first.first, at}))
        ADD_FAILURE() << "the cursor showed across the unwritten cell " << first.first << "," << at;
  }

  // Writes one UTF-8 character at the cursor in the current colours and returns the index after
  // it. The bytes must hold the whole character.
  std::size_t character(const std::string& bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The lead byte's length bits are masked off, then each following byte adds six bits: E2 96 88
    // gives 2, 0x96, 0x2588.
    auto codepoint = static_cast<char32_t>(length == 1 ? lead : lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) codepoint = (codepoint << 6) | (bytes[i + k] & 0x3F);
    // The last column was already written and the cursor has not moved since, so this character
    // would overwrite it.
    if (pastEdge_) ADD_FAILURE() << "wrote past the right edge on row " << row;
    // Reachable because the H sequence below sets the position without clamping it.
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
      ADD_FAILURE() << "wrote off the terminal at " << row << "," << column;
    } else {
      cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)] =
          Cell{codepoint, fg_, bg_, bold_};
      written.insert({row, column});
    }
    // Auto-wrap is off: the cursor stays on the last column.
    if (column < columns_) {
      ++column;
    } else {
      // The column alone cannot tell a cursor that has just arrived at the last column from one
      // that has already written there; this flag does.
      pastEdge_ = true;
    }
    return i + length;
  }

  // Takes one sequence from its ESC to its final byte, applies it and returns the index after it.
  std::size_t sequence(const std::string& bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "unexpected escape at " << i;
      // Skips the ESC alone, so the bytes after it are replayed as ordinary characters.
      return i + 1;
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end == bytes.size()) {
      ADD_FAILURE() << "unfinished sequence at " << i;
      return end;
    }
    const std::string body = bytes.substr(i + 2, end - i - 2);
    const char final = bytes[end];
    std::vector<int> numbers;
    bool isPrivate = !body.empty() && body[0] == '?';
    std::string digits = isPrivate ? body.substr(1) : body;
    std::string intermediate;
    // The space in "ESC [ 3 q" with a blank before the q belongs to the command, not to the
    // number, and is taken off before parsing.
    if (!digits.empty() && digits.back() == ' ') {
      intermediate = " ";
      digits.pop_back();
    }
    std::size_t start = 0;
    // "0;93;44" gives 0, 93 and 44. Without a further semicolon the search stops at the end of the
    // text, and start then passes it, which ends the loop. An empty text gives no numbers.
    while (start <= digits.size() && !digits.empty()) {
      const std::size_t semicolon = std::min(digits.find(';', start), digits.size());
      // The leading "0" turns an omitted number into 0, where stoi would throw on empty text.
      numbers.push_back(std::stoi("0" + digits.substr(start, semicolon - start)));
      start = semicolon + 1;
    }
    // A missing or zero parameter means the default: H without numbers goes to 1,1 and C moves by
    // one.
    auto arg = [&numbers](std::size_t k, int fallback) {
      return k < numbers.size() && numbers[k] != 0 ? numbers[k] : fallback;
    };
    if (!isPrivate && intermediate.empty() && final == 'H') {
      // Not clamped, so that a wrong position shows up as a failure once something is written
      // there.
      row = arg(0, 1);
      column = arg(1, 1);
      pastEdge_ = false;
    } else if (!isPrivate && intermediate.empty() && final == 'C') {
      column = std::min(column + arg(0, 1), columns_);
      pastEdge_ = false;
    } else if (!isPrivate && intermediate.empty() && final == 'D') {
      column = std::max(column - arg(0, 1), 1);
      pastEdge_ = false;
    } else if (!isPrivate && intermediate.empty() && final == 'm') {
      // An SGR without numbers is a reset, the same as code 0.
      if (numbers.empty()) numbers.push_back(0);
      // Applied from left to right: in 0;93;44 the reset must come before the colours, or it would
      // wipe them.
      for (int code : numbers) sgr(code);
    } else if (isPrivate && (final == 'h' || final == 'l') && numbers == std::vector<int>{25}) {
      // The whole list must be 25, so a sequence that switches other private modes fails below.
      cursorVisible = final == 'h';
    } else if (isPrivate && final == 'c' && numbers.size() == 1) {
      // The two families of shape sequence get different prefixes, so a shape sent in the wrong
      // terminal's form does not match.
      cursorShape = "console " + std::to_string(numbers[0]);
    } else if (intermediate == " " && final == 'q' && numbers.size() == 1) {
      cursorShape = "DECSCUSR " + std::to_string(numbers[0]);
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << body << final;
    }
    return end + 1;
  }

  void sgr(int code) {
    if (code == 0) {
      fg_ = bg_ = -1;
      bold_ = false;
    } else if (code == 1) {
      // Kept apart from the colour: 1;33 stays colour 33 with bold and does not become 93, which
      // lets the colour test tell the two forms apart.
      bold_ = true;
    } else if (code == 22) {
      bold_ = false;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
      fg_ = code;
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      bg_ = code;
    } else {
      ADD_FAILURE() << "unexpected SGR " << code;
    }
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  int fg_ = -1, bg_ = -1;
  bool bold_ = false;
  // Set by writing in the last column, cleared by any cursor movement.
  bool pastEdge_ = false;
  // Where the cursor stood while visible during the current replay.
  std::set<std::pair<int, int>> shownAt_;
};

// An 80 x 25 PC screen holding every code page byte, in changing colours,
// the cursor hidden, the border blue.
Screen PcScreen() {
  Screen screen(80, 25);
  // Cell i holds byte i % 256 in attribute 0x10 + i % 7, so neighbours differ in both. The last
  // cell, i = 1999, gets byte 207 and attribute 0x14.
  for (int i = 0; i < 80 * 25; ++i)
    screen.put(i / 80 + 1, i % 80 + 1,
               Cell{static_cast<Byte>(i % 256), static_cast<Byte>(0x10 + i % 7)});
  screen.setCursor({1, 1, CursorShape::Hidden});
  screen.setBorder(1);
  return screen;
}

// The model shows the PC screen's characters with the frame's top left
// corner at (top, left) on the terminal.
void ExpectShows(const ModelTerminal& terminal, const Screen& screen, int top, int left, int rows,
                 int columns) {
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = screen.at(row, column);
      // Compares characters only; colours are checked by the tests. A failed ASSERT leaves this
      // helper, not the test that called it.
      ASSERT_EQ(terminal.at(top + row - 1, left + column - 1).ch, cp437::toCodepoint(cell.ch))
          << "PC cell " << row << "," << column;
    }
}

TEST(TerminalOutput, FirstFrameInFullThenOnlyTheChangedCells) {
  ScreenWriter writer(TerminalKind::Xterm);
  writer.resize(80, 25);
  ModelTerminal terminal(80, 25);
  Screen screen = PcScreen();
  terminal.replay(writer.render(screen));
  EXPECT_EQ(terminal.written.size(), 80u * 25u);
  ExpectShows(terminal, screen, 1, 1, 25, 80);

  // One character and one colour change, far apart on the screen.
  screen.put(3, 10, Cell{'Z', screen.at(3, 10).attr});
  // The character stays, so the colour alone must be enough to have the cell sent.
  screen.put(25, 80, Cell{screen.at(25, 80).ch, 0x4E});
  terminal.replay(writer.render(screen));
  EXPECT_EQ(terminal.written, (std::set<std::pair<int, int>>{{3, 10}, {25, 80}}));
  ExpectShows(terminal, screen, 1, 1, 25, 80);
  // Attribute 0x4E is colour 14 on colour 4. The PC counts blue as 1 and red as 4, SGR the other
  // way round: hence 93 for bright yellow and 41 for red.
  EXPECT_EQ(terminal.at(25, 80).fg, 93);
  EXPECT_EQ(terminal.at(25, 80).bg, 41);

  // render() compares with the frame it gave last, so the same screen a second time has no
  // differences.
  EXPECT_EQ(writer.render(screen), "") << "an unchanged frame writes nothing";
}

TEST(TerminalOutput, BlanksWithOnlyANewForegroundAreNotSentUnlessTheCursorIsOnThem) {
  ScreenWriter writer(TerminalKind::Xterm);
  writer.resize(80, 25);
  ModelTerminal terminal(80, 25);
  Screen frame(80, 25, 0x1E);
  frame.put(4, 21, Cell{0, 0x1E});  // byte 0 shows as a blank too
  frame.setCursor({1, 1, CursorShape::Hidden});
  frame.setBorder(1);
  terminal.replay(writer.render(frame));

  // A screen cleared in another colour of the same background: only the
  // character that changed and the blank that took a new background.
  frame.fill(Cell{' ', 0x1F});
  frame.put(1, 6, Cell{'x', 0x1F});
  frame.put(2, 8, Cell{' ', 0x4E});
  terminal.replay(writer.render(frame));
  // Row 4, column 21 went from byte 0 to a space, and other blanks from 0x1E to 0x1F. Both look
  // the same on the blue background, so neither is sent.
  EXPECT_EQ(terminal.written, (std::set<std::pair<int, int>>{{1, 6}, {2, 8}}));

  // The cursor shows in its cell's colour: the blank under it is sent.
  frame.setCursor({10, 3, CursorShape::Underline});
  // setCursor takes the column first, put the row first: {10, 3} is row 3, column 10.
  terminal.replay(writer.render(frame));
  EXPECT_EQ(terminal.written, (std::set<std::pair<int, int>>{{3, 10}}));
  // The terminal still had this blank in yellow, 93, from the first frame, as its change to 0x1F
  // had been held back; now it must be sent as 97.
  EXPECT_EQ(terminal.at(3, 10).fg, 97);
  EXPECT_EQ(std::pair(terminal.row, terminal.column), std::pair(3, 10));
}

TEST(TerminalOutput, TypingBesideTheCursorKeepsItShownElsewhereItIsHidden) {
  // The cursor stands at row 24, column 69, as in a field; each case writes
  // '7's in the colour last written (no SGR) over columns first..last of a
  // row, and leaves the cursor at endColumn of row 24. The model terminal
  // fails a frame whose cursor shows across cells it did not write.
  struct Case {
    const char* what;
    int row, first, last, endColumn;
    // The exact length of the frame, which pins the shortest way to move the cursor.
    std::size_t bytes;
  };
  // Hiding and showing take 6 bytes each. For the cell at column 60, CUB 9 takes 4, the digit 1
  // and CUF 8 from column 61 another 4. On another row, the move to 3;10 takes 7 bytes and the one
  // back to 24;69 takes 8.
  const Case table[] = {
      {"a digit left of the cursor: a backspace and the digit", 24, 68, 68, 69, 2},
      {"a digit under the cursor, which moves on", 24, 69, 69, 70, 1},
      {"three digits ending left of the cursor", 24, 66, 68, 69, 4 + 3},
      {"a digit left of the cursor, which moves back onto it", 24, 68, 68, 68, 2 + 1},
      {"a cell further back: hidden, CUB, CUF, shown", 24, 60, 60, 69, 6 + 4 + 1 + 4 + 6},
      {"a cell past the cursor on its row", 24, 75, 75, 69, 6 + 4 + 1 + 4 + 6},
      {"a cell on another row", 3, 10, 10, 69, 6 + 7 + 1 + 8 + 6},
  };
  for (const auto& [what, row, first, last, endColumn, bytes] : table) {
    ScreenWriter writer(TerminalKind::Xterm);
    writer.resize(80, 25);
    ModelTerminal terminal(80, 25);
    Screen screen = PcScreen();
    screen.setCursor({69, 24, CursorShape::HalfBlock});
    terminal.replay(writer.render(screen));

    // The first frame ended with the bottom right cell, so its colour is the one still set on the
    // terminal. Any other attribute would add an SGR and break the byte counts.
    const Byte colour = screen.at(25, 80).attr;
    std::set<std::pair<int, int>> cells;
    for (int column = first; column <= last; ++column) {
      screen.put(row, column, Cell{'7', colour});
      cells.insert({row, column});
    }
    screen.setCursor({endColumn, 24, CursorShape::HalfBlock});
    // Rendered once and kept, for both the replay and the length: a second call would find nothing
    // changed.
    const std::string out = writer.render(screen);
    terminal.replay(out);
    EXPECT_EQ(terminal.written, cells) << what;
    EXPECT_EQ(terminal.at(row, first).ch, U'7') << what;
    EXPECT_EQ(std::pair(terminal.row, terminal.column), std::pair(24, endColumn)) << what;
    EXPECT_TRUE(terminal.cursorVisible) << what;
    EXPECT_EQ(out.size(), bytes) << what;
  }
}

TEST(TerminalOutput, ColoursPerTerminalKind) {
  struct Case {
    Byte attr;
    int fg;
    bool bold;
    int bg;
  };
  // Bright colours are 90 to 97 without bold. 0x61 has background 6, brown, which is 43, and
  // foreground 1, blue, which is 34; in 0x8E bit 7 is dropped, leaving background 0, which is 40.
  const std::vector<Case> xterm = {
      {0x1F, 97, false, 44}, {0x1E, 93, false, 44}, {0x1B, 96, false, 44}, {0x1A, 92, false, 44},
      {0x4E, 93, false, 41}, {0x70, 30, false, 47}, {0x0F, 97, false, 40}, {0x11, 34, false, 44},
      {0x07, 37, false, 40}, {0x61, 34, false, 43}, {0x8E, 93, false, 40},  // bit 7 shows nothing
  };
  // Here brightness is bold on top of 30 to 37: 0x1E becomes 33 with bold, where the xterm table
  // has 93.
  const std::vector<Case> linuxConsole = {
      {0x1F, 37, true, 44},  {0x17, 37, false, 44}, {0x1E, 33, true, 44},  {0x4E, 33, true, 41},
      {0x70, 30, false, 47}, {0x0C, 31, true, 40},  {0x04, 31, false, 40},
  };
  for (const auto& [kind, table] : {std::pair{TerminalKind::Xterm, xterm},
                                    std::pair{TerminalKind::LinuxConsole, linuxConsole}}) {
    // The attributes under test go side by side into row 1, so one frame covers the whole table.
    Screen screen = PcScreen();
    for (std::size_t i = 0; i < table.size(); ++i)
      screen.put(1, static_cast<int>(i) + 1, Cell{'x', table[i].attr});
    ScreenWriter writer(kind);
    writer.resize(80, 25);
    ModelTerminal terminal(80, 25);
    terminal.replay(writer.render(screen));
    for (std::size_t i = 0; i < table.size(); ++i) {
      const auto& cell = terminal.at(1, static_cast<int>(i) + 1);
      EXPECT_EQ(cell.fg, table[i].fg) << "attribute " << std::hex << int(table[i].attr);
      EXPECT_EQ(cell.bold, table[i].bold) << "attribute " << std::hex << int(table[i].attr);
      EXPECT_EQ(cell.bg, table[i].bg) << "attribute " << std::hex << int(table[i].attr);
    }
  }
}

TEST(TerminalOutput, LargerTerminalCentresTheScreenInTheBorderColour) {
  ScreenWriter writer(TerminalKind::Xterm);
  writer.resize(100, 30);
  ModelTerminal terminal(100, 30);
  Screen screen = PcScreen();
  screen.setCursor({5, 2, CursorShape::Underline});
  terminal.replay(writer.render(screen));
  EXPECT_EQ(terminal.written.size(), 100u * 30u);
  // Five spare rows split into two above and three below, twenty spare columns into ten on either
  // side, which puts the frame's corner at row 3, column 11.
  ExpectShows(terminal, screen, 3, 11, 25, 80);
  // The frame covers rows 3 to 27 and columns 11 to 90, so {3, 10}, {27, 91} and {28, 1} lie just
  // outside it.
  for (auto [row, column] : {std::pair{1, 1}, {2, 50}, {3, 10}, {27, 91}, {28, 1}, {30, 100}}) {
    EXPECT_EQ(terminal.at(row, column).ch, U' ') << row << "," << column;
    EXPECT_EQ(terminal.at(row, column).bg, 44) << row << "," << column;
  }
  // The cursor moves with the frame: row 2 + 2 and column 5 + 10.
  EXPECT_EQ(std::pair(terminal.row, terminal.column), std::pair(4, 15));
  EXPECT_TRUE(terminal.cursorVisible);

  // A new border colour rewrites the surround and nothing else.
  screen.setBorder(0);
  terminal.replay(writer.render(screen));
  // 3000 cells less the frame's 2000 leaves a surround of 1000.
  EXPECT_EQ(terminal.written.size(), 100u * 30u - 80u * 25u);
  EXPECT_EQ(terminal.at(1, 1).bg, 40);
  EXPECT_FALSE(terminal.written.contains({3, 11}));
}

TEST(TerminalOutput, SmallerTerminalShowsTheTopLeftPartUnwrapped) {
  ScreenWriter writer(TerminalKind::Xterm);
  writer.resize(70, 20);
  ModelTerminal terminal(70, 20);
  Screen screen = PcScreen();
  screen.setCursor({75, 3, CursorShape::Underline});  // beyond the right edge
  terminal.replay(writer.render(screen));
  EXPECT_EQ(terminal.written.size(), 70u * 20u);
  // Had a row run on past column 70, the characters of the rows below would be out of place here.
  ExpectShows(terminal, screen, 1, 1, 20, 70);
  // Its cell is cut off, so the cursor is hidden, not moved to the edge.
  EXPECT_FALSE(terminal.cursorVisible);
}

TEST(TerminalOutput, ResizePaintsTheNewSizeInFull) {
  ScreenWriter writer(TerminalKind::Xterm);
  writer.resize(80, 25);
  Screen screen = PcScreen();
  // The bytes are dropped; the call is there to give the writer a frame to repaint from.
  writer.render(screen);
  writer.resize(90, 27);
  ModelTerminal terminal(90, 27);
  terminal.cursorVisible = false;  // as the first frame left it
  // repaint() is given no screen, so it must draw the frame last rendered, at the size set since.
  terminal.replay(writer.repaint());
  EXPECT_EQ(terminal.written.size(), 90u * 27u);
  // Two spare rows and ten spare columns put the corner at row 1 + 1, column 5 + 1.
  ExpectShows(terminal, screen, 2, 6, 25, 80);
}

TEST(TerminalOutput, CursorShapesAndVisibility) {
  struct Case {
    TerminalKind kind;
    CursorShape shape;
    bool visible;
    // What the model records from the shape sequence; "default" means that none was sent, as for a
    // hidden cursor.
    std::string drawn;
  };
  const Case table[] = {
      {TerminalKind::Xterm, CursorShape::Underline, true, "DECSCUSR 3"},
      {TerminalKind::Xterm, CursorShape::HalfBlock, true, "DECSCUSR 1"},
      {TerminalKind::Xterm, CursorShape::Hidden, false, "default"},
      {TerminalKind::LinuxConsole, CursorShape::Underline, true, "console 2"},
      {TerminalKind::LinuxConsole, CursorShape::HalfBlock, true, "console 4"},
  };
  for (const auto& [kind, shape, visible, drawn] : table) {
    ScreenWriter writer(kind);
    writer.resize(80, 25);
    ModelTerminal terminal(80, 25);
    Screen screen = PcScreen();
    screen.setCursor({12, 24, shape});
    terminal.replay(writer.render(screen));
    EXPECT_EQ(terminal.cursorVisible, visible) << drawn;
    EXPECT_EQ(terminal.cursorShape, drawn);
    // A hidden cursor may be left anywhere, so its place is not checked.
    if (visible) {
      EXPECT_EQ(std::pair(terminal.row, terminal.column), std::pair(24, 12)) << drawn;
    }
  }
  // Hiding it again, and nothing more when nothing changes.
  ScreenWriter writer(TerminalKind::Xterm);
  writer.resize(80, 25);
  ModelTerminal terminal(80, 25);
  Screen screen = PcScreen();
  screen.setCursor({12, 24, CursorShape::HalfBlock});
  terminal.replay(writer.render(screen));
  // Same position, other shape: the change of shape alone must reach the terminal.
  screen.setCursor({12, 24, CursorShape::Hidden});
  terminal.replay(writer.render(screen));
  EXPECT_FALSE(terminal.cursorVisible);
  EXPECT_EQ(writer.render(screen), "");
}

}  // namespace
