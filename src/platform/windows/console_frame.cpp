/*
 * Turns a PC text screen into console cells for a window of any size and finds out which rows need
 * writing. resize() sets the window's size and must come before the first update(); update() lays
 * the frame out, compares it with the cells kept from the last call and returns the changed rows,
 * counted from 0. The cursor is worked out anew in each update, whether or not a row changed.
 */
#include "console_frame.h"

#include <algorithm>

#include "text/cp437.h"

namespace platform {

void ConsoleFrame::resize(int columns, int rows) {
  columns_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
  cells_.assign(static_cast<std::size_t>(columns_ * rows_), ConsoleCell{});
  // The emptied cells say nothing about what the window shows, so the next update reports all rows
  // without comparing.
  valid_ = false;
}

std::vector<int> ConsoleFrame::all() const {
  std::vector<int> rows(static_cast<std::size_t>(rows_));
  for (int r = 0; r < rows_; ++r) rows[static_cast<std::size_t>(r)] = r;
  return rows;
}

std::vector<int> ConsoleFrame::update(const Screen& frame) {
  // The frame's top left corner in the window, centred when the window is
  // larger, cut at the right and bottom when it is smaller.
  const int top = std::max((rows_ - frame.rows()) / 2, 0);
  // An 80 by 25 frame in a window of 120 by 30 gets left 20 and top 2.
  const int left = std::max((columns_ - frame.columns()) / 2, 0);
  // The border colour becomes the background: border 1 gives attribute 17h.
  const ConsoleCell surround{u' ',
                             static_cast<std::uint16_t>(((frame.border() & 0x0F) << 4) | 0x07)};

  std::vector<int> changed;
  std::vector<ConsoleCell> line(static_cast<std::size_t>(columns_));
  for (int r = 0; r < rows_; ++r) {
    const int frameRow = r - top + 1;
    for (int c = 0; c < columns_; ++c) {
      const int frameColumn = c - left + 1;
      ConsoleCell cell = surround;
      if (frame.contains(frameRow, frameColumn)) {
        const Cell pc = frame.at(frameRow, frameColumn);
        cell = ConsoleCell{static_cast<char16_t>(cp437::toCodepoint(pc.ch)), pc.attr};
      }
      line[static_cast<std::size_t>(c)] = cell;
    }
    const auto start = cells_.begin() + r * columns_;
    if (!valid_ || !std::equal(line.begin(), line.end(), start)) {
      std::copy(line.begin(), line.end(), start);
      changed.push_back(r);
    }
  }
  valid_ = true;

  const CursorState& cursor = frame.cursor();
  // Screen positions count from 1, window positions from 0: with left 20, cursor column 1 becomes
  // 20.
  cursor_.column = left + cursor.column - 1;
  cursor_.row = top + cursor.row - 1;
  cursor_.size = cursor.shape == CursorShape::HalfBlock ? HalfBlockCursorSize : UnderlineCursorSize;
  // A cursor in the part of the frame that a small window cuts off is hidden.
  cursor_.visible = cursor.shape != CursorShape::Hidden &&
                    frame.contains(cursor.row, cursor.column) && cursor_.column < columns_ &&
                    cursor_.row < rows_;
  return changed;
}

}  // namespace platform
