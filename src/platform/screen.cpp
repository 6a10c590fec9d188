/*
 * Keeps the text screen in one set of globals: the grid, its size, the cursor, the current colour
 * and the border. Single cells are written through putCell, which drops places off the screen,
 * while clearing and scrolling work on the whole grid. WriteLine also moves the cursor on as it
 * writes. Drawing changes memory only; currentFrame hands the state to whatever shows it.
 */
#include "screen.h"

#include <algorithm>

int ScreenColumns = 80;
int ScreenRows = 25;
Byte CurrentColour = 0x07;

namespace platform {
namespace {

// Held row by row; the size must stay ScreenColumns * ScreenRows, which at and scrollUp count on.
std::vector<Cell> cells(80 * 25);
CursorState cursor;
Byte border = 0;

bool onScreen(int row, int column) {
  return row >= 1 && row <= ScreenRows && column >= 1 && column <= ScreenColumns;
}

// Callers check onScreen first: with 80 columns, row 1 column 81 would give index 80, the first
// cell of row 2.
Cell& at(int row, int column) {
  return cells[static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1))];
}

Cell blank() { return Cell{' ', CurrentColour}; }

void scrollUp() {
  // The ranges overlap; a forward copy is right because the target starts before the source.
  std::copy(cells.begin() + ScreenColumns, cells.end(), cells.begin());
  std::fill(cells.end() - ScreenColumns, cells.end(), blank());
}

}  // namespace

void resetScreen(int columns, int rows, Byte colour) {
  ScreenColumns = columns;
  ScreenRows = rows;
  CurrentColour = colour;
  cells.assign(static_cast<std::size_t>(columns * rows), Cell{' ', colour});
  cursor = CursorState{};
  border = 0;
}

Cell cellAt(int row, int column) { return onScreen(row, column) ? at(row, column) : Cell{}; }

void putCell(int row, int column, Cell cell) {
  if (onScreen(row, column)) at(row, column) = cell;
}

CursorState getCursor() { return cursor; }
void setCursor(const CursorState& state) { cursor = state; }
void setCursorShape(CursorShape shape) { cursor.shape = shape; }
Byte borderColour() { return border; }

// The frame points at the live grid, so later drawing shows through it, while the size, cursor and
// border are copies.
Frame currentFrame() { return Frame{ScreenColumns, ScreenRows, &cells, cursor, border}; }

SavedArea saveArea(int left, int top, int right, int bottom) {
  SavedArea area{left, top, right, bottom, {}};
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) area.cells.push_back(cellAt(row, column));
  return area;
}

void restoreArea(const SavedArea& area) {
  auto cell = area.cells.begin();
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column) putCell(row, column, *cell++);
}

}  // namespace platform

using platform::putCell;

void WriteAt(const Text& text, int row, int column, Byte colour) {
  for (char ch : text) putCell(row, column++, Cell{static_cast<Byte>(ch), colour});
}

void WriteCentred(const Text& text, int row, Byte colour) {
  // With 80 columns and 10 characters this is 41 - 5 = 36, so columns 36 to 45.
  WriteAt(text, row, ScreenColumns / 2 + 1 - static_cast<int>(text.size()) / 2, colour);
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
    const Text shown = header.substr(0, static_cast<std::size_t>(std::max(width - 2, 0)));
    WriteAt(shown, top, left + (width - static_cast<int>(shown.size())) / 2, headerColour);
  }
}

void ClearScreen() {
  std::fill(platform::cells.begin(), platform::cells.end(), platform::blank());
  platform::cursor.column = 1;
  platform::cursor.row = 1;
}

void ClearToLineEnd() {
  const auto& c = platform::cursor;
  for (int column = c.column; column <= ScreenColumns; ++column)
    putCell(c.row, column, platform::blank());
}

void MoveCursor(int column, int row) {
  if (!platform::onScreen(row, column)) return;
  platform::cursor.column = column;
  platform::cursor.row = row;
}

void HideCursor() { platform::cursor.shape = platform::CursorShape::Hidden; }
void UnderlineCursor() { platform::cursor.shape = platform::CursorShape::Underline; }

void SetBackground(int colour) {
  // Keeps bit 7 and the foreground and replaces bits 4 to 6: 0x07 with colour 1 gives 0x17.
  CurrentColour = static_cast<Byte>((CurrentColour & 0x8F) | ((colour & 0x07) << 4));
}

// The border is the high four bits of the attribute given: 0x17 gives 1.
void SetBorderColour(Byte colour) { platform::border = colour >> 4; }

void WriteLine(const Text& text) {
  auto& c = platform::cursor;
  auto newLine = [&c] {
    c.column = 1;
    if (c.row < ScreenRows) {
      ++c.row;
    } else {
      platform::scrollUp();
    }
  };
  for (char ch : text) {
    putCell(c.row, c.column, Cell{static_cast<Byte>(ch), CurrentColour});
    // The wrap comes as soon as the last column is filled, so 80 characters on 80 columns move
    // down two rows with the final break.
    if (++c.column > ScreenColumns) newLine();
  }
  newLine();
}
