// The pick window's list as a grid: items run down the columns, the window
// shows a band of rows, and the commands move the highlight and the band.
// No drawing here, so the moves can be checked on their own.
#pragma once

#include <optional>

#include "screen/types.h"

namespace platform {

// Command codes of the pick window's keys.
enum class PickCommand : Byte {
  Up = 2,
  Down = 3,
  PageUp = 4,
  PageDown = 5,
  Left = 6,
  Right = 7,
  Quit = 8,
  Select = 9,
  Help = 10,
  First = 11,
  Last = 12,
};

// The command of a key, or nothing for a key that is not in the table.
// Ctrl-Q is a prefix: PickCtrlQCommand maps the key that follows it.
constexpr Byte PickCtrlQ = 17;
std::optional<PickCommand> pickKeyCommand(KeyPress key);
std::optional<PickCommand> pickCtrlQCommand(KeyPress key);

class PickGrid {
 public:
  // All at least 1. The window shows at most windowRows rows; a selected
  // item outside the list means item 1.
  PickGrid(int itemCount, int columns, int windowRows, int selected);

  int rows() const { return rows_; }
  int visibleRows() const { return visible_; }
  int top() const { return top_; }
  int selected() const { return selected_; }
  bool hiddenAbove() const { return top_ > 1; }
  bool hiddenBelow() const { return top_ + visible_ - 1 < rows_; }
  // The item in a window row (1..visibleRows) and column, 0 for an empty cell.
  int itemAt(int windowRow, int column) const;
  // List row and column of an item, 1-based.
  int rowOf(int item) const { return (item - 1) % rows_ + 1; }
  int columnOf(int item) const { return (item - 1) / rows_ + 1; }

  // Moves for the commands Up..Right, First and Last; others do nothing.
  void apply(PickCommand command);

 private:
  int item(int row, int column) const;  // 0 when the cell holds none
  bool wraps() const { return rows_ == visible_; }
  int previousColumn(int column) const { return column > 1 ? column - 1 : usedColumns_; }
  int nextColumn(int column) const { return column < usedColumns_ ? column + 1 : 1; }
  // The item a move to a cell ends on: an empty cell gives way up its
  // column, or along its row after Left.
  int settle(int row, int column, bool alongRow = false) const;
  void land(int row, int column, bool alongRow = false);
  void showSelected();

  void up();
  void down();
  void left();
  void right();
  void pageUp();
  void pageDown();

  int count_;
  int rows_;
  int usedColumns_;  // columns that hold items; wrapping skips the empty ones
  int visible_;
  int top_ = 1;
  int selected_;
};

}  // namespace platform
