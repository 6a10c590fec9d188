// The text screen: a grid of cells, the cursor, the current colour and the
// border, with the operations every screen of the program draws with.
#pragma once

#include <vector>

#include "screen/types.h"

// Size of the text screen as found at start: the current screen's
// (platform::currentScreen).
int ScreenColumns();
int ScreenRows();

// These draw on the platform's current screen (platform::currentScreen).
// Writes the text's bytes rightwards from (row, column), 1-based, in the
// colour. The cursor does not move and nothing scrolls or wraps; cells past
// the right edge are dropped.
void WriteAt(const Text& text, int row, int column, Byte colour);
// WriteAt with the first character at column (ScreenColumns() div 2) + 1 - (n div 2).
void WriteCentred(const Text& text, int row, Byte colour);
void DrawFrame(int left, int top, int right, int bottom, Byte frameColour, Byte headerColour,
               const Text& header);
void ClearScreen();
void ClearToLineEnd();
// A position off the screen is ignored.
void MoveCursor(int column, int row);
void HideCursor();
void UnderlineCursor();
void SetBackground(int colour);
void SetBorderColour(Byte colour);
// Standard output as routed to the screen: the text at the cursor in
// the current screen's colour, then a line break (scrolling at the bottom
// row).
void WriteLine(const Text& text);

namespace platform {

enum class CursorShape : Byte { Hidden, Underline, HalfBlock };

struct CursorState {
  int column = 1;
  int row = 1;
  CursorShape shape = CursorShape::Underline;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// A text screen as a value: its size, its cells, the cursor, the border
// colour (0..15) and the colour that clearing and WriteLine use. What a
// backend shows, and what a test holds and compares.
class Screen {
 public:
  // Blank cells in the colour, the cursor at the top left as an underline,
  // the border black.
  explicit Screen(int columns = 80, int rows = 25, Byte colour = 0x07);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Rows and columns count from 1 at the top left.
  bool contains(int row, int column) const {
    return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
  }
  // A cell off the screen reads as a zero cell and takes no writes.
  Cell at(int row, int column) const { return contains(row, column) ? cell(row, column) : Cell{}; }
  void put(int row, int column, Cell value) {
    if (contains(row, column)) cell(row, column) = value;
  }
  // Every cell, row by row.
  const std::vector<Cell>& cells() const { return cells_; }
  void fill(Cell value);
  // Every row one up; the bottom row becomes the blank.
  void scrollUp(Cell blank);

  const CursorState& cursor() const { return cursor_; }
  void setCursor(const CursorState& cursor) { cursor_ = cursor; }
  Byte border() const { return border_; }
  void setBorder(Byte colour) { border_ = colour; }
  Byte colour() const { return colour_; }
  void setColour(Byte colour) { colour_ = colour; }

  // What is shown: the text colour is not.
  friend bool operator==(const Screen& a, const Screen& b) {
    return a.columns_ == b.columns_ && a.rows_ == b.rows_ && a.cells_ == b.cells_ &&
           a.cursor_ == b.cursor_ && a.border_ == b.border_;
  }

 private:
  Cell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  const Cell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  CursorState cursor_;
  Byte border_ = 0;
  Byte colour_;
};

// The one screen the program draws on, which presentScreen (backend.h) shows.
Screen& currentScreen();

// Makes the current screen columns x rows blank cells in the colour, which
// becomes its text colour.
void resetScreen(int columns, int rows, Byte colour);

// The current screen's cells and cursor, for the platform's components.
Cell cellAt(int row, int column);
void putCell(int row, int column, Cell cell);
CursorState getCursor();
void setCursor(const CursorState& state);
void setCursorShape(CursorShape shape);
Byte borderColour();

// Saves and puts back a rectangle of the current screen's cells (1-based,
// inclusive).
struct SavedArea {
  int left = 0, top = 0, right = -1, bottom = -1;
  std::vector<Cell> cells;
};
SavedArea saveArea(int left, int top, int right, int bottom);
void restoreArea(const SavedArea& area);

}  // namespace platform
