// Renders frames of the PC text screen as the bytes that bring a terminal
// from what it shows to the new frame: only the cells that changed, the
// cursor moved and the colours set only where needed. The frame stands in
// the middle of a larger terminal, surrounded by the border colour, and is
// cut at the right and bottom edges of a smaller one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/screen.h"

namespace platform {

// The Linux console knows 8 colours (bright foreground comes with bold) and
// sets the cursor's size with its own sequence.
enum class TerminalKind { Xterm, LinuxConsole };

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalKind kind) : kind_(kind) {}

  // The terminal's size; the next frame is painted in full.
  void resize(int columns, int rows);
  // The bytes that turn what the terminal shows into the frame.
  std::string render(const Screen& frame);
  // The last frame rendered, painted in full (after a resize).
  std::string repaint();

 private:
  // A terminal cell: CP437 byte, foreground and background 0..15 in the
  // PC's colour numbers (the surround may take a bright background).
  struct Shown {
    Byte ch = ' ';
    Byte fg = 7;
    Byte bg = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  struct Pen {
    Byte fg, bg;
    friend bool operator==(const Pen&, const Pen&) = default;
  };

  void moveTo(std::string& out, int row, int column);
  void setPen(std::string& out, Pen pen);
  void placeCursor(std::string& out, int row, int column, CursorShape shape);

  TerminalKind kind_;
  int columns_ = 0, rows_ = 0;
  std::vector<Shown> shown_;
  bool shownValid_ = false;
  std::optional<Pen> pen_;
  // Terminal position, 1-based; nullopt when not known.
  std::optional<std::pair<int, int>> position_;
  std::optional<bool> cursorVisible_;
  std::optional<CursorShape> cursorShape_;

  std::optional<Screen> lastFrame_;
};

}  // namespace platform
