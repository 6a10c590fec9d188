#include "screen_writer.h"

#include <algorithm>

#include "text/cp437.h"

namespace platform {
namespace {

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int ansiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void number(std::string& out, int value) { out += std::to_string(value); }

bool isBlank(Byte ch) { return cp437::toCodepoint(ch) == U' '; }

}  // namespace

void ScreenWriter::resize(int columns, int rows) {
  columns_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
  shown_.assign(static_cast<std::size_t>(columns_ * rows_), Shown{});
  shownValid_ = false;
  position_.reset();
}

void ScreenWriter::moveTo(std::string& out, int row, int column) {
  if (position_ == std::pair(row, column)) return;
  std::string absolute = "\x1b[";
  if (row != 1 || column != 1) number(absolute, row);
  if (column != 1) {
    absolute += ';';
    number(absolute, column);
  }
  absolute += 'H';
  if (position_ && position_->first == row) {
    const int gap = column - position_->second;
    // Back one, as after typing in a field: a backspace.
    std::string relative(gap == -1 ? "\b" : "\x1b[");
    if (gap != -1) {
      if (gap != 1) number(relative, gap > 0 ? gap : -gap);
      relative += gap > 0 ? 'C' : 'D';
    }
    if (relative.size() <= absolute.size()) {
      out += relative;
      position_->second = column;
      return;
    }
  }
  out += absolute;
  position_ = {row, column};
}

void ScreenWriter::setPen(std::string& out, Pen pen) {
  if (pen_ == pen) return;
  std::string codes;
  auto add = [&codes](int code) {
    if (!codes.empty()) codes += ';';
    number(codes, code);
  };
  const bool known = pen_.has_value();
  if (!known) add(0);
  const bool bright = pen.fg & 8;
  if (!known || pen_->fg != pen.fg) {
    if (kind_ == TerminalKind::LinuxConsole) {
      // Only 8 colours: bold brings the bright half.
      if (!known || (pen_->fg & 8) != (pen.fg & 8)) add(bright ? 1 : 22);
      add(30 + ansiColour(pen.fg & 7));
    } else {
      add((bright ? 90 : 30) + ansiColour(pen.fg & 7));
    }
  }
  if (!known || pen_->bg != pen.bg) {
    const bool brightBg = (pen.bg & 8) && kind_ != TerminalKind::LinuxConsole;
    add((brightBg ? 100 : 40) + ansiColour(pen.bg & 7));
  }
  out += "\x1b[" + codes + "m";
  pen_ = pen;
}

void ScreenWriter::placeCursor(std::string& out, int row, int column, CursorShape shape) {
  const bool visible =
      shape != CursorShape::Hidden && row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
  if (!visible) {
    if (cursorVisible_ != false) out += "\x1b[?25l";
    cursorVisible_ = false;
    return;
  }
  moveTo(out, row, column);
  if (cursorVisible_ != true) out += "\x1b[?25h";
  cursorVisible_ = true;
  if (cursorShape_ != shape) {
    const bool underline = shape == CursorShape::Underline;
    if (kind_ == TerminalKind::LinuxConsole) {
      // The console's cursor sizes: 2 underline, 4 lower half.
      out += underline ? "\x1b[?2c" : "\x1b[?4c";
    } else {
      // DECSCUSR, blinking as the PC's: 3 underline, 1 block (the nearest
      // to the PC's lower-half insert cursor).
      out += underline ? "\x1b[3 q" : "\x1b[1 q";
    }
    cursorShape_ = shape;
  }
}

std::string ScreenWriter::render(const Screen& frame) {
  // repaint() renders the kept copy itself.
  if (!lastFrame_ || &frame != &*lastFrame_) lastFrame_ = frame;

  // The frame's top left corner on the terminal (0-based), centred when
  // the terminal is larger.
  const int top = std::max((rows_ - frame.rows()) / 2, 0);
  const int left = std::max((columns_ - frame.columns()) / 2, 0);
  const Byte border = frame.border() & 0x0F;

  // Where the cursor will stand, 0-based; off the terminal when hidden.
  const bool cursorShown = frame.cursor().shape != CursorShape::Hidden;
  const int cursorRow = cursorShown ? top + frame.cursor().row - 1 : -1;
  const int cursorColumn = left + frame.cursor().column - 1;

  // The cursor need not be hidden while cells are written when it only
  // passes over them: one unbroken run on its row, which it starts beside
  // (or on) and ends beside (or on), as when a character is typed in a field.
  const std::optional<std::pair<int, int>> start = position_;
  int written = 0, runRow = 0, runFirst = 0, runLast = 0;
  bool oneRun = true;

  std::string out;
  std::string cells;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      Shown wanted{' ', 7, border};
      const int frameRow = row - top, frameColumn = column - left;
      if (frameRow >= 0 && frameRow < frame.rows() && frameColumn >= 0 &&
          frameColumn < frame.columns()) {
        const Cell cell =
            frame.cells()[static_cast<std::size_t>(frameRow * frame.columns() + frameColumn)];
        // Bit 7 (blink) is not shown.
        wanted = Shown{cell.ch, static_cast<Byte>(cell.attr & 0x0F),
                       static_cast<Byte>((cell.attr >> 4) & 0x07)};
      }
      Shown& current = shown_[static_cast<std::size_t>(row * columns_ + column)];
      if (shownValid_ && current == wanted) continue;
      // A blank shows only its background, so a new foreground alone is
      // not sent; except under the cursor, which takes its cell's colour
      // on the Linux console and on many terminals.
      if (shownValid_ && isBlank(current.ch) && isBlank(wanted.ch) && current.bg == wanted.bg &&
          !(row == cursorRow && column == cursorColumn))
        continue;
      if (written == 0) {
        runRow = row + 1;
        runFirst = column + 1;
      } else if (row + 1 != runRow || column + 1 != runLast + 1) {
        oneRun = false;
      }
      runLast = column + 1;
      ++written;
      moveTo(cells, row + 1, column + 1);
      setPen(cells, Pen{wanted.fg, wanted.bg});
      cells += cp437::toUtf8(wanted.ch);
      current = wanted;
      // Auto-wrap is off: the cursor stays on the last column.
      if (column + 1 < columns_) {
        position_ = {row + 1, column + 2};
      } else {
        position_.reset();
      }
    }
  }
  shownValid_ = true;

  const int endRow = top + frame.cursor().row, endColumn = left + frame.cursor().column;
  auto besideRun = [&](int column) { return column >= runFirst - 1 && column <= runLast + 1; };
  const bool passesOver =
      oneRun && start && cursorShown && start->first == runRow && endRow == runRow &&
      endColumn >= 1 && endColumn <= columns_ && besideRun(start->second) && besideRun(endColumn) &&
      (runLast == columns_ || runLast + 1 == start->second || runLast + 1 == endColumn);
  // Otherwise hidden while the cells are written, so that it does not run across.
  if (written > 0 && cursorVisible_ != false && !passesOver) {
    out += "\x1b[?25l";
    cursorVisible_ = false;
  }
  out += cells;
  placeCursor(out, endRow, endColumn, frame.cursor().shape);
  return out;
}

std::string ScreenWriter::repaint() {
  shownValid_ = false;
  // The terminal may have been reset meanwhile (a resume after a stop):
  // none of its state is taken as known.
  pen_.reset();
  position_.reset();
  cursorVisible_.reset();
  cursorShape_.reset();
  if (!lastFrame_) return {};
  return render(*lastFrame_);
}

}  // namespace platform
