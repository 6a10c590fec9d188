/*
 * Maps keys to pick commands and works out where a command takes the highlight in a list laid out
 * column by column. Items and cells count from 1. A move usually names a target cell; land() has
 * settle() turn it into a cell that holds an item, then showSelected() shifts the visible band,
 * which starts at top_, until it holds that row. Going round past the top or bottom of the list
 * needs all rows to be in view.
 */
#include "widgets/pick_grid.h"

#include <algorithm>

namespace platform {

namespace {
// The code a letter gives with Ctrl held: 'E' gives 5, 'Q' gives 17. It is constexpr because the
// results serve as case labels.
constexpr Byte ctrl(char letter) { return static_cast<Byte>(letter - 'A' + 1); }
}  // namespace

std::optional<PickCommand> pickKeyCommand(KeyPress key) {
  if (key.charCode == 0) {
    if (key == pckeys::Up) return PickCommand::Up;
    if (key == pckeys::Down) return PickCommand::Down;
    if (key == pckeys::PgUp) return PickCommand::PageUp;
    if (key == pckeys::PgDn) return PickCommand::PageDown;
    if (key == pckeys::Left) return PickCommand::Left;
    if (key == pckeys::Right) return PickCommand::Right;
    if (key == pckeys::F1) return PickCommand::Help;
    if (key == pckeys::Home) return PickCommand::First;
    if (key == pckeys::End) return PickCommand::Last;
    return std::nullopt;
  }
  // Control letters go by their character code alone: the scan code differs
  // between keyboards and terminals.
  switch (key.charCode) {
    case ctrl('E'):
    case ctrl('W'): return PickCommand::Up;
    case ctrl('X'):
    case ctrl('Z'): return PickCommand::Down;
    case ctrl('R'): return PickCommand::PageUp;
    case ctrl('C'): return PickCommand::PageDown;
    case ctrl('S'): return PickCommand::Left;
    case ctrl('D'): return PickCommand::Right;
    case pckeys::Esc.charCode: return PickCommand::Quit;
    case pckeys::Enter.charCode: return PickCommand::Select;
    default: return std::nullopt;
  }
}

std::optional<PickCommand> pickCtrlQCommand(KeyPress key) {
  switch (key.charCode) {
    case 'R':
    case 'r':
    // The second key also counts with Ctrl still held down from Ctrl-Q.
    case ctrl('R'): return PickCommand::First;
    case 'C':
    case 'c':
    case ctrl('C'): return PickCommand::Last;
    default: return std::nullopt;
  }
}

// Both divisions round up: 5 items in 4 columns make 2 rows, which fill 3 columns and leave the
// fourth empty. An itemCount of 0 would make rows_ 0 and the next division fail, and rows_ must
// stay declared before the members computed from it.
PickGrid::PickGrid(int itemCount, int columns, int windowRows, int selected)
    : count_(itemCount),
      rows_((itemCount + columns - 1) / columns),
      usedColumns_((itemCount + rows_ - 1) / rows_),
      visible_(std::min(rows_, windowRows)),
      selected_(selected < 1 || selected > itemCount ? 1 : selected) {
  showSelected();
}

int PickGrid::item(int row, int column) const {
  // Without the row check a row past the bottom would run on into the next column: with 2 rows,
  // row 3 of column 1 would give item 3, the top of column 2.
  if (row < 1 || row > rows_ || column < 1 || column > usedColumns_) return 0;
  const int n = (column - 1) * rows_ + row;
  return n <= count_ ? n : 0;
}

int PickGrid::itemAt(int windowRow, int column) const { return item(top_ + windowRow - 1, column); }

int PickGrid::settle(int row, int column, bool alongRow) const {
  // Only the last column can be short, and the first cell of every row and
  // of every used column holds an item, so this stops.
  while (item(row, column) == 0) {
    if (alongRow) {
      if (column > 1) {
        --column;
      } else {
        --row;
        column = usedColumns_;
      }
    } else if (row > 1) {
      --row;
    } else {
      column = previousColumn(column);
      row = rows_;
    }
  }
  return item(row, column);
}

void PickGrid::land(int row, int column, bool alongRow) {
  selected_ = settle(row, column, alongRow);
  showSelected();
}

void PickGrid::showSelected() {
  const int row = rowOf(selected_);
  if (row < top_) top_ = row;
  if (row > top_ + visible_ - 1) top_ = row - visible_ + 1;
}

void PickGrid::up() {
  const int row = rowOf(selected_), column = columnOf(selected_);
  if (row > 1) {
    land(row - 1, column);
  } else if (wraps()) {
    land(rows_, previousColumn(column));
  }
}

void PickGrid::down() {
  const int row = rowOf(selected_), column = columnOf(selected_);
  if (item(row + 1, column) != 0) {
    land(row + 1, column);
  } else if (hiddenBelow()) {
    // The highlight is at the end of a short last column with rows still hidden below. With 8
    // items in 3 rows, 2 of them visible, Down on item 8 in row 2 uncovers row 3. showSelected()
    // undoes the step if it would push the highlight out of the band.
    ++top_;
    showSelected();
  } else if (wraps()) {
    land(1, nextColumn(column));
  }
}

void PickGrid::left() {
  const int row = rowOf(selected_), column = columnOf(selected_);
  if (selected_ == 1) {
    if (wraps()) land(rowOf(count_), columnOf(count_));
  } else if (column > 1) {
    land(row, column - 1);
  } else {
    // With 7 items in 3 rows, Left on item 3 aims at row 2 of column 3, finds it empty and settles
    // on item 5.
    land(row - 1, usedColumns_, true);
  }
}

void PickGrid::right() {
  const int row = rowOf(selected_), column = columnOf(selected_);
  if (selected_ == count_) {
    if (wraps()) land(1, 1);
  } else if (item(row, column + 1) != 0) {
    land(row, column + 1);
  } else if (row < rows_) {
    land(row + 1, 1);
  } else if (wraps()) {
    // The bottom row can end before the last item: with 7 items in 3 rows, Right on item 6 comes
    // here.
    land(1, 1);
  }
}

void PickGrid::pageUp() {
  const int row = rowOf(selected_), column = columnOf(selected_);
  if (hiddenAbove()) {
    top_ = std::max(1, row - visible_);
    land(top_, column);
  } else if (row > 1) {
    land(1, column);
  } else if (wraps()) {
    land(rows_, previousColumn(column));
  }
}

void PickGrid::pageDown() {
  const int row = rowOf(selected_), column = columnOf(selected_);
  if (hiddenBelow()) {
    const int target = std::min(rows_, row + visible_);
    // The target row becomes the bottom of the band: from row 3 with 5 of 20 rows visible, the
    // target is 8 and the band starts at 4.
    top_ = target - visible_ + 1;
    land(target, column);
  } else if (const int bottom = settle(rows_, column); bottom != selected_) {
    selected_ = bottom;
  } else if (wraps()) {
    land(1, nextColumn(column));
  }
}

void PickGrid::apply(PickCommand command) {
  switch (command) {
    case PickCommand::Up: up(); break;
    case PickCommand::Down: down(); break;
    case PickCommand::PageUp: pageUp(); break;
    case PickCommand::PageDown: pageDown(); break;
    case PickCommand::Left: left(); break;
    case PickCommand::Right: right(); break;
    case PickCommand::First:
      selected_ = 1;
      top_ = 1;
      break;
    case PickCommand::Last:
      selected_ = count_;
      // In a short last column the last item may lie above this final band, so showSelected() may
      // move the band up again.
      top_ = rows_ - visible_ + 1;
      showSelected();
      break;
    default: break;
  }
}

}  // namespace platform
