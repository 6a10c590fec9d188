// The text screen: a grid of cells, the cursor, the current colour and the
// border, with the operations every screen of the program draws with.
#pragma once

#include <vector>

#include "types.h"

// Size of the text screen as found at start, and the colour that clearing
// and WriteLine use.
extern int ScreenColumns;
extern int ScreenRows;
extern Byte CurrentColour;

// Writes the text's bytes rightwards from (row, column), 1-based, in the
// colour. The cursor does not move and nothing scrolls or wraps; cells past
// the right edge are dropped.
void WriteAt(const Text& text, int row, int column, Byte colour);
// WriteAt with the first character at column (ScreenColumns div 2) + 1 - (n div 2).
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
// CurrentColour, then a line break (scrolling at the bottom row).
void WriteLine(const Text& text);

namespace platform {

enum class CursorShape : Byte { Hidden, Underline, HalfBlock };

struct CursorState {
  int column = 1;
  int row = 1;
  CursorShape shape = CursorShape::Underline;
};

// What a backend needs to show one frame.
struct Frame {
  int columns = 80;
  int rows = 25;
  const std::vector<Cell>* cells = nullptr;  // rows * columns, row-major
  CursorState cursor;
  Byte border = 0;
};

// Resets the screen to columns x rows blank cells in the colour, cursor at
// the top left, underline shape; the border black.
void resetScreen(int columns, int rows, Byte colour);

Cell cellAt(int row, int column);
void putCell(int row, int column, Cell cell);
CursorState getCursor();
void setCursor(const CursorState& state);
void setCursorShape(CursorShape shape);
Byte borderColour();
Frame currentFrame();

// Saves and puts back a rectangle of cells (1-based, inclusive).
struct SavedArea {
  int left = 0, top = 0, right = -1, bottom = -1;
  std::vector<Cell> cells;
};
SavedArea saveArea(int left, int top, int right, int bottom);
void restoreArea(const SavedArea& area);

}  // namespace platform
