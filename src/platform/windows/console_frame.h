// The console's cells for a frame of the PC text screen: the frame centred
// in the console window, the border colour around it, code page 437 bytes as
// the characters the PC shows, the attribute byte as it is (the console
// takes the PC's layout). Pure: it keeps what it gave last and names the
// rows that changed, which alone need writing.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/screen.h"

namespace platform {

// A console cell as CHAR_INFO holds it.
struct ConsoleCell {
  char16_t ch = u' ';
  std::uint16_t attr = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The cursor as the console sets it: position in the window (0-based) and
// size in percent of the cell; not visible when hidden or off the window.
struct ConsoleCursor {
  int column = 0, row = 0;
  int size = 25;
  bool visible = false;
  friend bool operator==(const ConsoleCursor&, const ConsoleCursor&) = default;
};

// The PC's cursors as console cursor sizes: the underline of the two
// bottom scan lines of eight, and the insert cursor's lower half.
constexpr int UnderlineCursorSize = 25;
constexpr int HalfBlockCursorSize = 50;

class ConsoleFrame {
 public:
  // The window's size; the next frame is written whole.
  void resize(int columns, int rows);
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // Takes the frame; gives the rows (0-based, in order) whose cells differ
  // from what was given last.
  std::vector<int> update(const Screen& frame);
  // Every row, as after a resize or when the window was painted over.
  std::vector<int> all() const;
  // The cells of the window, row by row.
  const std::vector<ConsoleCell>& cells() const { return cells_; }
  const ConsoleCell* row(int r) const { return cells_.data() + r * columns_; }
  ConsoleCursor cursor() const { return cursor_; }

 private:
  int columns_ = 0, rows_ = 0;
  std::vector<ConsoleCell> cells_;
  bool valid_ = false;
  ConsoleCursor cursor_;
};

}  // namespace platform
