/*
 * Implements the Screen value and the drawing calls that work on the one current screen. The calls
 * reach it through currentScreen and write single cells through put, which ignores places off the
 * grid. To move or reshape the cursor they take a copy, edit it and set it back. Drawing changes
 * memory only and is seen once a backend is given the screen.
 */
#include "screen/screen.h"

#include <algorithm>

namespace platform {

// Members are set in the order the class declares them, so the grid is sized from the clamped
// columns_ and rows_; a negative size gives an empty grid.
Screen::Screen(int columns, int rows, Byte colour)
    : columns_(std::max(columns, 0)),
      rows_(std::max(rows, 0)),
      cells_(static_cast<std::size_t>(columns_ * rows_), Cell{' ', colour}),
      colour_(colour) {}

void Screen::fill(Cell value) { std::fill(cells_.begin(), cells_.end(), value); }

void Screen::scrollUp(Cell blank) {
  // Without rows the grid is empty, and the iterator steps below would leave it.
  if (rows_ == 0) return;
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), blank);
}

// Built on first use as 80 x 25; resetScreen assigns into this same object, so references already
// handed out stay good.
Screen& currentScreen() {
  static Screen screen;
  return screen;
}

namespace {
Cell blank() { return Cell{' ', currentScreen().colour()}; }
}  // namespace

void resetScreen(int columns, int rows, Byte colour) {
  currentScreen() = Screen(columns, rows, colour);
}

Cell cellAt(int row, int column) { return currentScreen().at(row, column); }
void putCell(int row, int column, Cell cell) { currentScreen().put(row, column, cell); }
CursorState getCursor() { return currentScreen().cursor(); }
void setCursor(const CursorState& state) { currentScreen().setCursor(state); }

void setCursorShape(CursorShape shape) {
  CursorState cursor = getCursor();
  cursor.shape = shape;
  setCursor(cursor);
}

Byte borderColour() { return currentScreen().border(); }

SavedArea saveArea(int left, int top, int right, int bottom) {
  SavedArea area{left, top, right, bottom, {}};
  // Places off the screen are saved as zero cells, so the list has one entry for each place and
  // restoreArea stays in step.
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) area.cells.push_back(cellAt(row, column));
  return area;
}

void restoreArea(const SavedArea& area) {
  // Reads in saveArea's row-by-row order; for a place off the screen putCell writes nothing, but
  // the iterator still moves on.
  auto cell = area.cells.begin();
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column) putCell(row, column, *cell++);
}

}  // namespace platform

using platform::currentScreen;
using platform::putCell;

void WriteAt(const Text& text, int row, int column, Byte colour) {
  platform::Screen& screen = currentScreen();
  for (char ch : text) screen.put(row, column++, Cell{static_cast<Byte>(ch), colour});
}

void WriteCentred(const Text& text, int row, Byte colour) {
  WriteAt(text, row, ScreenColumns() / 2 + 1 - static_cast<int>(text.size()) / 2, colour);
}

void DrawFrame(int left, int top, int right, int bottom, Byte frameColour, Byte headerColour,
               const Text& header) {
  const int width = right - left + 1;
  const Text line(static_cast<std::size_t>(std::max(width - 2, 0)), '\xCD');
  WriteAt('\xD5' + line + '\xB8', top, left, frameColour);
  for (int row = top + 1; row < bottom; ++row) {
    WriteAt("\xB3", row, left, frameColour);
    WriteAt("\xB3", row, right, frameColour);
  }
  WriteAt('\xD4' + line + '\xBE', bottom, left, frameColour);
  if (!header.empty()) {
    // A long header is cut to fit between the corners. With left 10, width 20 and 6 characters it
    // starts at 10 + 7 = 17.
    const Text shown = header.substr(0, static_cast<std::size_t>(std::max(width - 2, 0)));
    WriteAt(shown, top, left + (width - static_cast<int>(shown.size())) / 2, headerColour);
  }
}

void ClearScreen() {
  platform::Screen& screen = currentScreen();
  screen.fill(platform::blank());
  platform::CursorState cursor = screen.cursor();
  cursor.column = 1;
  cursor.row = 1;
  screen.setCursor(cursor);
}

void ClearToLineEnd() {
  const platform::CursorState cursor = platform::getCursor();
  for (int column = cursor.column; column <= ScreenColumns(); ++column)
    putCell(cursor.row, column, platform::blank());
}

void MoveCursor(int column, int row) {
  platform::Screen& screen = currentScreen();
  if (!screen.contains(row, column)) return;
  platform::CursorState cursor = screen.cursor();
  cursor.column = column;
  cursor.row = row;
  screen.setCursor(cursor);
}

void HideCursor() { platform::setCursorShape(platform::CursorShape::Hidden); }
void UnderlineCursor() { platform::setCursorShape(platform::CursorShape::Underline); }

void SetBackground(int colour) {
  platform::Screen& screen = currentScreen();
  // Bit 7 and the foreground stay, and only the low three bits of the argument count: 9 on 0x07
  // gives 0x17, as 1 does.
  screen.setColour(static_cast<Byte>((screen.colour() & 0x8F) | ((colour & 0x07) << 4)));
}

void SetBorderColour(Byte colour) { currentScreen().setBorder(colour >> 4); }

void WriteLine(const Text& text) {
  platform::Screen& screen = currentScreen();
  platform::CursorState cursor = screen.cursor();
  // Moves the local cursor copy, which reaches the screen only with the setCursor at the end.
  auto newLine = [&] {
    cursor.column = 1;
    if (cursor.row < screen.rows()) {
      ++cursor.row;
    } else {
      screen.scrollUp(platform::blank());
    }
  };
  for (char ch : text) {
    screen.put(cursor.row, cursor.column, Cell{static_cast<Byte>(ch), screen.colour()});
    if (++cursor.column > screen.columns()) newLine();
  }
  newLine();
  screen.setCursor(cursor);
}

int ScreenColumns() { return platform::currentScreen().columns(); }
int ScreenRows() { return platform::currentScreen().rows(); }
