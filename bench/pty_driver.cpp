// qvu_pty_driver: runs a full-screen program in a pseudo-terminal and
// measures it from the outside, as a terminal would see it.
//
//   qvu_pty_driver [--size 80x25] [--quiet MS] [--repeat N] [--dir DIR]
//                  ACTION... -- COMMAND [ARG...]
//
// Actions, carried out in order on every run:
//   --wait TEXT     until TEXT stands on the screen and the output has
//                   paused for the quiet time
//   --key KEYS      sends the keys, then waits for the pause
//   --measure KEYS  the same, and prints the bytes the program wrote for
//                   them beside the least bytes that make the same change
//   --exit KEYS     sends the keys and times the program's exit
// --trace shows on standard error the bytes written for each --measure.
// KEYS: key names joined by '+', each with an optional "*N" (down*14+enter):
// up down left right enter esc space tab f2 f9 f10 pgup pgdn home end, or
// one printable character.
//
// Prints "start_ms=" (from the start to the last byte of the screen the
// first waits asked for), "exit_ms=" (from the exit key to the end of the
// process), both the median of the runs, and a "measure" line per --measure.
//
// The least bytes come from a reference encoder run on the screens before
// and after the keys (see leastBytes).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- a small terminal --------------------------------------------------

// The graphic rendition of a cell: colours -1 (default) or 0..255.
struct Pen {
  int fg = -1;
  int bg = -1;
  bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct Cell {
  char32_t ch = U' ';
  Pen pen;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of the screen and the terminal state the next bytes start from.
struct Snapshot {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;
  int row = 0, column = 0;  // 0-based
  bool wrapPending = false;
  bool autowrap = true;
  Pen pen;
  bool cursorVisible = true;
  int cursorShape = 0;

  const Cell& at(int r, int c) const { return cells[static_cast<std::size_t>(r * columns + c)]; }
};

// Enough of an xterm to follow what qvu, dialog and whiptail write: cursor
// moves, colours, erasing, scrolling, the line-drawing set, the alternate
// screen. Unknown sequences are skipped whole.
class Terminal {
 public:
  Terminal(int columns, int rows) {
    s_.columns = columns;
    s_.rows = rows;
    s_.cells.assign(static_cast<std::size_t>(columns * rows), Cell{});
    bottom_ = rows - 1;
  }

  const Snapshot& state() const { return s_; }
  // Whether the cursor keys send ESC O x (DECCKM set) rather than ESC [ x.
  bool applicationCursor() const { return applicationCursor_; }

  // Bytes the terminal answers with (cursor position reports).
  std::string takeReplies() { return std::exchange(replies_, {}); }

  void feed(std::string_view bytes) {
    for (const char byte : bytes) step(static_cast<unsigned char>(byte));
  }

  bool shows(std::string_view text) const {
    if (text.empty()) return true;
    for (int r = 0; r < s_.rows; ++r) {
      std::string line;
      for (int c = 0; c < s_.columns; ++c) appendUtf8(line, s_.at(r, c).ch);
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string dump() const {
    std::string out;
    for (int r = 0; r < s_.rows; ++r) {
      for (int c = 0; c < s_.columns; ++c) appendUtf8(out, s_.at(r, c).ch);
      out += '\n';
    }
    return out;
  }

  static void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

 private:
  enum class Mode { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };

  Cell& cell(int r, int c) { return s_.cells[static_cast<std::size_t>(r * s_.columns + c)]; }
  Cell blank() const { return Cell{U' ', Pen{s_.pen.fg, s_.pen.bg}}; }

  void step(unsigned char byte) {
    switch (mode_) {
      case Mode::Ground: ground(byte); return;
      case Mode::Escape: escape(byte); return;
      case Mode::EscapeIntermediate:
        // ESC ( x and the like: the charset designations.
        if (byte >= 0x30 && byte <= 0x7E) {
          if (intermediate_ == '(') lineDrawing_ = byte == '0';
          mode_ = Mode::Ground;
        }
        return;
      case Mode::Csi: csi(byte); return;
      case Mode::String:
        if (byte == 0x07) mode_ = Mode::Ground;
        if (byte == 0x1B) mode_ = Mode::StringEscape;
        return;
      case Mode::StringEscape: mode_ = byte == '\\' ? Mode::Ground : Mode::String; return;
    }
  }

  void ground(unsigned char byte) {
    if (utf8Left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        utf8_ = (utf8_ << 6) | (byte & 0x3F);
        if (--utf8Left_ == 0) print(utf8_);
        return;
      }
      utf8Left_ = 0;
      print(0xFFFD);
    }
    if (byte >= 0xC0) {
      utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      utf8_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
      return;
    }
    if (byte >= 0x80) return;
    switch (byte) {
      case 0x1B: mode_ = Mode::Escape; return;
      case '\r':
        s_.column = 0;
        s_.wrapPending = false;
        return;
      case '\n':
      case 0x0B:
      case 0x0C: lineFeed(); return;
      case '\b':
        if (s_.column > 0) --s_.column;
        s_.wrapPending = false;
        return;
      case '\t': s_.column = std::min((s_.column / 8 + 1) * 8, s_.columns - 1); return;
      case 0x0E: lineDrawing_ = true; return;  // SO, where G1 is the line set
      case 0x0F: lineDrawing_ = false; return;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F) return;
    print(lineDrawing_ ? lineCharacter(byte) : byte);
  }

  static char32_t lineCharacter(unsigned char byte) {
    switch (byte) {
      case 'j': return U'┘';
      case 'k': return U'┐';
      case 'l': return U'┌';
      case 'm': return U'└';
      case 'n': return U'┼';
      case 'q': return U'─';
      case 't': return U'├';
      case 'u': return U'┤';
      case 'v': return U'┴';
      case 'w': return U'┬';
      case 'x': return U'│';
      case 'a': return U'▒';
      case '`': return U'◆';
      case '~': return U'·';
      default: return byte;
    }
  }

  void print(char32_t ch) {
    if (s_.wrapPending && s_.autowrap) {
      s_.column = 0;
      lineFeed();
    }
    s_.wrapPending = false;
    cell(s_.row, s_.column) = Cell{ch, s_.pen};
    last_ = ch;
    if (s_.column < s_.columns - 1) {
      ++s_.column;
    } else if (s_.autowrap) {
      s_.wrapPending = true;
    }
  }

  void lineFeed() {
    s_.wrapPending = false;
    if (s_.row == bottom_) {
      scrollUp(top_, bottom_, 1);
    } else if (s_.row < s_.rows - 1) {
      ++s_.row;
    }
  }

  void scrollUp(int top, int bottom, int count) {
    for (int n = 0; n < count; ++n) {
      for (int r = top; r < bottom; ++r)
        for (int c = 0; c < s_.columns; ++c) cell(r, c) = cell(r + 1, c);
      for (int c = 0; c < s_.columns; ++c) cell(bottom, c) = blank();
    }
  }

  void scrollDown(int top, int bottom, int count) {
    for (int n = 0; n < count; ++n) {
      for (int r = bottom; r > top; --r)
        for (int c = 0; c < s_.columns; ++c) cell(r, c) = cell(r - 1, c);
      for (int c = 0; c < s_.columns; ++c) cell(top, c) = blank();
    }
  }

  void escape(unsigned char byte) {
    mode_ = Mode::Ground;
    switch (byte) {
      case '[':
        mode_ = Mode::Csi;
        params_.clear();
        private_ = 0;
        csiIntermediate_ = 0;
        return;
      case ']':
      case 'P':
      case '_':
      case '^': mode_ = Mode::String; return;
      case '(':
      case ')':
      case '*':
      case '+':
      case '#':
      case '%':
        intermediate_ = static_cast<char>(byte);
        mode_ = Mode::EscapeIntermediate;
        return;
      case '7': saved_ = {s_.row, s_.column, s_.pen}; return;
      case '8':
        s_.row = saved_.row;
        s_.column = saved_.column;
        s_.pen = saved_.pen;
        s_.wrapPending = false;
        return;
      case 'D': lineFeed(); return;
      case 'E':
        s_.column = 0;
        lineFeed();
        return;
      case 'M':
        if (s_.row == top_) {
          scrollDown(top_, bottom_, 1);
        } else if (s_.row > 0) {
          --s_.row;
        }
        return;
      case 'c': *this = Terminal(s_.columns, s_.rows); return;
      default: return;  // ESC = and ESC > (keypad modes) and the rest
    }
  }

  int param(std::size_t index, int fallback) const {
    return index < params_.size() && params_[index] > 0 ? params_[index] : fallback;
  }

  void csi(unsigned char byte) {
    if (byte >= '0' && byte <= '9') {
      if (params_.empty()) params_.push_back(0);
      params_.back() = std::min(params_.back() * 10 + (byte - '0'), 99999);
      return;
    }
    if (byte == ';' || byte == ':') {
      if (params_.empty()) params_.push_back(0);
      params_.push_back(0);
      return;
    }
    if (byte >= 0x3C && byte <= 0x3F) {
      private_ = static_cast<char>(byte);
      return;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
      csiIntermediate_ = static_cast<char>(byte);
      return;
    }
    mode_ = Mode::Ground;
    if (byte < 0x40 || byte > 0x7E) return;
    if (private_ == '?') return privateMode(byte);
    if (private_ != 0) return;
    if (csiIntermediate_ == ' ') {
      if (byte == 'q') s_.cursorShape = param(0, 0);
      return;
    }
    if (csiIntermediate_ != 0) return;
    const int n = param(0, 1);
    switch (byte) {
      case 'A': s_.row = std::max(s_.row - n, 0); break;
      case 'B':
      case 'e': s_.row = std::min(s_.row + n, s_.rows - 1); break;
      case 'C':
      case 'a': s_.column = std::min(s_.column + n, s_.columns - 1); break;
      case 'D': s_.column = std::max(s_.column - n, 0); break;
      case 'E':
        s_.row = std::min(s_.row + n, s_.rows - 1);
        s_.column = 0;
        break;
      case 'F':
        s_.row = std::max(s_.row - n, 0);
        s_.column = 0;
        break;
      case 'G':
      case '`': s_.column = std::clamp(n - 1, 0, s_.columns - 1); break;
      case 'd': s_.row = std::clamp(n - 1, 0, s_.rows - 1); break;
      case 'H':
      case 'f':
        s_.row = std::clamp(param(0, 1) - 1, 0, s_.rows - 1);
        s_.column = std::clamp(param(1, 1) - 1, 0, s_.columns - 1);
        break;
      case 'J': eraseDisplay(params_.empty() ? 0 : params_[0]); break;
      case 'K': eraseLine(params_.empty() ? 0 : params_[0]); break;
      case 'X':
        for (int c = s_.column; c < std::min(s_.column + n, s_.columns); ++c)
          cell(s_.row, c) = blank();
        break;
      case '@': {
        for (int c = s_.columns - 1; c >= s_.column; --c)
          cell(s_.row, c) = c - n >= s_.column ? cell(s_.row, c - n) : blank();
        break;
      }
      case 'P': {
        for (int c = s_.column; c < s_.columns; ++c)
          cell(s_.row, c) = c + n < s_.columns ? cell(s_.row, c + n) : blank();
        break;
      }
      case 'L':
        if (s_.row >= top_ && s_.row <= bottom_) scrollDown(s_.row, bottom_, n);
        break;
      case 'M':
        if (s_.row >= top_ && s_.row <= bottom_) scrollUp(s_.row, bottom_, n);
        break;
      case 'S': scrollUp(top_, bottom_, n); break;
      case 'T': scrollDown(top_, bottom_, n); break;
      case 'b':
        for (int i = 0; i < n; ++i) print(last_);
        break;
      case 'r':
        top_ = std::clamp(param(0, 1) - 1, 0, s_.rows - 1);
        bottom_ = std::clamp(param(1, s_.rows) - 1, top_, s_.rows - 1);
        s_.row = 0;
        s_.column = 0;
        break;
      case 'm': graphicRendition(); break;
      case 'n':
        if (param(0, 0) == 6)
          replies_ +=
              "\x1b[" + std::to_string(s_.row + 1) + ";" + std::to_string(s_.column + 1) + "R";
        break;
      default: break;
    }
    s_.wrapPending = false;
  }

  void privateMode(unsigned char final) {
    if (final != 'h' && final != 'l') return;
    const bool set = final == 'h';
    for (const int mode : params_) {
      if (mode == 1) applicationCursor_ = set;
      if (mode == 25) s_.cursorVisible = set;
      if (mode == 7) s_.autowrap = set;
      if (mode == 1049 || mode == 1047 || mode == 47) {
        if (set == alternate_) continue;
        alternate_ = set;
        if (set) {
          mainScreen_ = s_.cells;
          if (mode == 1049) saved_ = {s_.row, s_.column, s_.pen};
          s_.cells.assign(s_.cells.size(), Cell{});
        } else {
          s_.cells = mainScreen_;
          if (mode == 1049) {
            s_.row = saved_.row;
            s_.column = saved_.column;
            s_.pen = saved_.pen;
          }
        }
      }
    }
  }

  void eraseDisplay(int how) {
    const int at = s_.row * s_.columns + s_.column;
    const int end = s_.columns * s_.rows;
    const int from = how == 0 ? at : 0;
    const int to = how == 1 ? at + 1 : end;
    for (int i = from; i < to; ++i) s_.cells[static_cast<std::size_t>(i)] = blank();
  }

  void eraseLine(int how) {
    const int from = how == 0 ? s_.column : 0;
    const int to = how == 1 ? s_.column + 1 : s_.columns;
    for (int c = from; c < to; ++c) cell(s_.row, c) = blank();
  }

  void graphicRendition() {
    if (params_.empty()) params_.push_back(0);
    Pen& pen = s_.pen;
    for (std::size_t i = 0; i < params_.size(); ++i) {
      const int code = params_[i];
      if (code == 0) {
        pen = Pen{};
      } else if (code == 1) {
        pen.bold = true;
      } else if (code == 2) {
        pen.dim = true;
      } else if (code == 3) {
        pen.italic = true;
      } else if (code == 4) {
        pen.underline = true;
      } else if (code == 5) {
        pen.blink = true;
      } else if (code == 7) {
        pen.reverse = true;
      } else if (code == 22) {
        pen.bold = pen.dim = false;
      } else if (code == 23) {
        pen.italic = false;
      } else if (code == 24) {
        pen.underline = false;
      } else if (code == 25) {
        pen.blink = false;
      } else if (code == 27) {
        pen.reverse = false;
      } else if (code >= 30 && code <= 37) {
        pen.fg = code - 30;
      } else if (code == 39) {
        pen.fg = -1;
      } else if (code >= 40 && code <= 47) {
        pen.bg = code - 40;
      } else if (code == 49) {
        pen.bg = -1;
      } else if (code >= 90 && code <= 97) {
        pen.fg = code - 90 + 8;
      } else if (code >= 100 && code <= 107) {
        pen.bg = code - 100 + 8;
      } else if ((code == 38 || code == 48) && i + 2 < params_.size() && params_[i + 1] == 5) {
        (code == 38 ? pen.fg : pen.bg) = params_[i + 2];
        i += 2;
      }
    }
  }

  struct Saved {
    int row = 0, column = 0;
    Pen pen;
  };

  Snapshot s_;
  Mode mode_ = Mode::Ground;
  std::vector<int> params_;
  char private_ = 0, csiIntermediate_ = 0, intermediate_ = 0;
  int utf8Left_ = 0;
  char32_t utf8_ = 0;
  char32_t last_ = U' ';
  bool lineDrawing_ = false;
  bool alternate_ = false;
  bool applicationCursor_ = false;
  std::vector<Cell> mainScreen_;
  int top_ = 0, bottom_ = 0;
  Saved saved_;
  std::string replies_;
};

// ---- the least bytes for a change ------------------------------------------

std::size_t digits(int value) { return std::to_string(value).size(); }

std::size_t utf8Length(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// What a cell looks like: a blank shows only its background (and underline
// or reverse, which a blank shows as well).
bool looksAlike(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return false;
  const bool blank =
      a.ch == U' ' && !a.pen.underline && !a.pen.reverse && !b.pen.underline && !b.pen.reverse;
  if (blank) return a.pen.bg == b.pen.bg;
  return a.pen == b.pen;
}

std::size_t colourCode(int colour, bool background) {
  if (colour < 0) return 2;                    // 39 / 49
  if (colour < 8) return 2;                    // 3x / 4x
  if (colour < 16) return background ? 3 : 2;  // 10x / 9x
  return 5 + digits(colour);                   // 38;5;n
}

// The shortest SGR from one pen to another: the parts that differ, or a
// reset followed by every part the new pen has.
std::size_t sgrBytes(const Pen& from, const Pen& to) {
  if (from == to) return 0;
  auto codes = [](const Pen& pen, const Pen* base) {
    std::vector<std::size_t> out;
    auto flag = [&](bool on, bool was, std::size_t onLength, std::size_t offLength) {
      if (on != was) out.push_back(on ? onLength : offLength);
    };
    const Pen none;
    const Pen& b = base ? *base : none;
    // Turning bold or dim off is one code (22) for both.
    if ((b.bold && !pen.bold) || (b.dim && !pen.dim)) {
      out.push_back(2);
      if (pen.bold) out.push_back(1);
      if (pen.dim) out.push_back(1);
    } else {
      flag(pen.bold, b.bold, 1, 2);
      flag(pen.dim, b.dim, 1, 2);
    }
    flag(pen.italic, b.italic, 1, 2);
    flag(pen.underline, b.underline, 1, 2);
    flag(pen.blink, b.blink, 1, 2);
    flag(pen.reverse, b.reverse, 1, 2);
    if (pen.fg != b.fg) out.push_back(colourCode(pen.fg, false));
    if (pen.bg != b.bg) out.push_back(colourCode(pen.bg, true));
    return out;
  };
  auto sequence = [](const std::vector<std::size_t>& parts, std::size_t extra) {
    std::size_t length = 3 + extra;  // ESC [ ... m
    for (std::size_t i = 0; i < parts.size(); ++i) length += parts[i] + (i > 0 ? 1 : 0);
    return length;
  };
  const std::size_t relative = sequence(codes(to, &from), 0);
  const auto fromReset = codes(to, nullptr);
  const std::size_t reset = fromReset.empty() ? 3 : sequence(fromReset, 2);  // "0;"
  return std::min(relative, reset);
}

// CSI with an optional number: the number is left out where it is 1.
std::size_t csiBytes(int n) { return n == 1 ? 3 : 3 + digits(n); }

// The cheapest way to bring the cursor from (r0, c0) to (r, c), 0-based.
// `known` false: the position is unknown (after the last column), so only
// an absolute move will do. `gapCost`: re-sending the cells in between on
// the same row, when they allow it (0 meaning not possible).
std::size_t moveBytes(bool known, int r0, int c0, int r, int c, std::size_t gapCost) {
  const std::size_t absolute = r == 0 && c == 0 ? 3
                               : c == 0         ? 3 + digits(r + 1)
                                                : 4 + digits(r + 1) + digits(c + 1);
  if (!known) return absolute;
  if (r0 == r && c0 == c) return 0;
  std::size_t best = absolute;
  if (r0 == r) {
    best = std::min(best, csiBytes(c + 1));                                 // CHA
    if (c == 0) best = std::min<std::size_t>(best, 1);                      // CR
    if (c > c0) best = std::min(best, csiBytes(c - c0));                    // CUF
    if (c < c0) best = std::min(best, c0 - c == 1 ? 1 : csiBytes(c0 - c));  // BS or CUB
    if (c > c0 && gapCost > 0) best = std::min(best, gapCost);
  } else if (c0 == c) {
    best = std::min(best, csiBytes(r + 1));                     // VPA
    best = std::min(best, csiBytes(r > r0 ? r - r0 : r0 - r));  // CUD / CUU
  }
  return best;
}

struct Least {
  std::size_t bytes = 0;
  int cells = 0;
};

// The bytes a reference encoder needs to turn the `before` screen into the
// `after` one, starting from the terminal state `before` left (cursor
// position, current pen, auto-wrap as it is). The changed cells, in row
// order, each cost the cheapest cursor move to it when the cursor is not
// already there (CUP, CHA, CUF, CUB, BS, CR, VPA, CUD, CUU, or re-sending
// the unchanged cells in between where they are in the current pen), the
// shortest SGR to its pen (a changed blank keeps the current foreground),
// and its UTF-8 bytes. Then the cursor is placed, shown or hidden and
// shaped as `after` has it. No scrolling or erasing sequences are used.
// exactColours: every cell keeps the colours the program gave it, blanks
// too (a writer that must not change a blank's foreground, which a PC
// cursor standing on it would show).
Least leastBytes(const Snapshot& before, const Snapshot& after, bool exactColours) {
  auto alike = [exactColours](const Cell& a, const Cell& b) {
    return exactColours ? a == b : looksAlike(a, b);
  };
  struct Change {
    int row, column;
    const Cell* cell;
  };
  std::vector<Change> changes;
  for (int r = 0; r < after.rows; ++r)
    for (int c = 0; c < after.columns; ++c)
      if (!alike(before.at(r, c), after.at(r, c))) changes.push_back({r, c, &after.at(r, c)});

  Least least;
  least.cells = static_cast<int>(changes.size());
  bool known = !before.wrapPending;
  int r0 = before.row, c0 = before.column;
  Pen pen = before.pen;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const auto [r, c, wanted] = changes[k];
    std::size_t gap = 0;
    if (known && r == r0 && c > c0) {
      for (int g = c0; g < c; ++g) {
        const Cell& between = after.at(r, g);
        if (!alike(between, Cell{between.ch, pen})) {
          gap = 0;
          break;
        }
        gap += utf8Length(between.ch);
      }
    }
    least.bytes += moveBytes(known, r0, c0, r, c, gap);
    // A blank may take any foreground: the current one, or the one the next
    // character that needs its own will want.
    Pen target = wanted->pen;
    const Pen* nextPen = nullptr;
    for (std::size_t n = k + 1; n < changes.size() && !nextPen; ++n) {
      const Cell& next = *changes[n].cell;
      if (!alike(next, Cell{next.ch, Pen{next.pen.fg == 0 ? 1 : 0, next.pen.bg}}))
        nextPen = &next.pen;
    }
    auto cost = [&](const Pen& candidate) {
      return sgrBytes(pen, candidate) + (nextPen ? sgrBytes(candidate, *nextPen) : 0);
    };
    for (const int fg : {pen.fg, nextPen ? nextPen->fg : pen.fg}) {
      const Pen candidate{fg, wanted->pen.bg};
      if (alike(*wanted, Cell{wanted->ch, candidate}) && cost(candidate) < cost(target))
        target = candidate;
    }
    least.bytes += sgrBytes(pen, target);
    pen = target;
    least.bytes += utf8Length(wanted->ch);
    r0 = r;
    if (c + 1 < after.columns) {
      c0 = c + 1;
      known = true;
    } else {
      c0 = c;
      known = !after.autowrap;  // a pending wrap: only an absolute move is safe
    }
  }
  if (after.cursorVisible) least.bytes += moveBytes(known, r0, c0, after.row, after.column, 0);
  if (after.cursorVisible != before.cursorVisible) least.bytes += 6;  // ESC [ ? 25 h / l
  if (after.cursorVisible && after.cursorShape != before.cursorShape)
    least.bytes += 5;  // ESC [ n SP q
  return least;
}

// ---- the program in the pseudo-terminal ------------------------------------

struct Options {
  int columns = 80, rows = 25;
  int quietMs = 150;
  int timeoutMs = 15000;
  int repeat = 1;
  bool trace = false;
  std::string dir;
  struct Action {
    enum Kind { Wait, Key, Measure, Exit } kind;
    std::string argument;
  };
  std::vector<Action> actions;
  std::vector<char*> command;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "qvu_pty_driver: %s\n", message.c_str());
  std::exit(2);
}

std::string keyBytes(std::string_view name) {
  struct Named {
    std::string_view name, bytes;
  };
  static constexpr Named table[] = {
      {"up", "\x1b[A"},    {"down", "\x1b[B"}, {"right", "\x1b[C"}, {"left", "\x1b[D"},
      {"enter", "\r"},     {"esc", "\x1b"},    {"space", " "},      {"tab", "\t"},
      {"f2", "\x1bOQ"},    {"f9", "\x1b[20~"}, {"f10", "\x1b[21~"}, {"pgup", "\x1b[5~"},
      {"pgdn", "\x1b[6~"}, {"home", "\x1b[H"}, {"end", "\x1b[F"},
  };
  for (const auto& named : table)
    if (named.name == name) return std::string(named.bytes);
  if (name.size() == 1) return std::string(name);
  fail("unknown key " + std::string(name));
}

// The keys one by one: each its own write, as a typist's would be.
std::vector<std::string> parseKeys(std::string_view text) {
  std::vector<std::string> keys;
  while (!text.empty()) {
    const std::size_t plus = text.find('+', 1);
    std::string_view part = text.substr(0, plus);
    text = plus == std::string_view::npos ? std::string_view{} : text.substr(plus + 1);
    int count = 1;
    if (const std::size_t star = part.find('*', 1); star != std::string_view::npos) {
      count = std::atoi(std::string(part.substr(star + 1)).c_str());
      part = part.substr(0, star);
    }
    for (int i = 0; i < count; ++i) keys.push_back(keyBytes(part));
  }
  return keys;
}

class Session {
 public:
  explicit Session(const Options& options)
      : options_(options), screen_(options.columns, options.rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    started_ = Clock::now();
    lastByte_ = started_;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) fail(std::string("forkpty: ") + std::strerror(errno));
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLUMNS");
      unsetenv("LINES");
      if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
      execvp(options.command[0], options.command.data());
      _exit(127);
    }
  }

  ~Session() {
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  Clock::time_point started() const { return started_; }
  Clock::time_point lastByte() const { return lastByte_; }
  const Snapshot& state() const { return screen_.state(); }
  std::size_t bytesRead() const { return bytesRead_; }
  // The bytes read since the last call, control bytes shown as \xNN.
  std::string takeTrace() {
    std::string out;
    for (const char ch : std::exchange(traced_, {})) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte < 0x20 || byte == 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
      } else {
        out += ch;
      }
    }
    return out;
  }

  // Until the text is on the screen and nothing has come for the quiet
  // time; the program ending first is a failure.
  void waitFor(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
    for (;;) {
      const auto now = Clock::now();
      if (now > deadline)
        fail("timed out waiting for \"" + text + "\"; the screen:\n" + screen_.dump());
      const bool there = screen_.shows(text);
      const double quiet = msBetween(std::max(lastByte_, lastSent_), now);
      if (there && quiet >= options_.quietMs) return;
      const int wait = there ? std::max(1, options_.quietMs - static_cast<int>(quiet)) : 50;
      if (!pump(wait))
        fail("the program ended waiting for \"" + text + "\"; the screen:\n" + screen_.dump());
    }
  }

  void send(std::string bytes) {
    // A terminal in application cursor mode sends ESC O for the cursor keys.
    if (screen_.applicationCursor() && bytes.size() == 3 && bytes.starts_with("\x1b[") &&
        std::string_view("ABCDHF").find(bytes[2]) != std::string_view::npos)
      bytes[1] = 'O';
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      fail(std::string("write: ") + std::strerror(errno));
    lastSent_ = Clock::now();
  }

  // The time from now to the end of the process.
  double timeExit() {
    const auto from = Clock::now();
    const auto deadline = from + std::chrono::milliseconds(options_.timeoutMs);
    while (pump(50)) {
      if (Clock::now() > deadline) fail("the program did not end; the screen:\n" + screen_.dump());
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    const auto to = Clock::now();
    exited_ = true;
    return msBetween(from, to);
  }

 private:
  // Reads what has come within the time; false once the terminal closed.
  bool pump(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, timeoutMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[65536];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return count < 0 && (errno == EINTR || errno == EAGAIN);
    lastByte_ = Clock::now();
    bytesRead_ += static_cast<std::size_t>(count);
    if (options_.trace) traced_.append(buffer, static_cast<std::size_t>(count));
    screen_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    if (const std::string replies = screen_.takeReplies(); !replies.empty()) send(replies);
    return true;
  }

  const Options& options_;
  Terminal screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  Clock::time_point started_, lastByte_, lastSent_;
  std::size_t bytesRead_ = 0;
  std::string traced_;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  auto value = [&](const char* option) -> std::string {
    if (i + 1 >= argc) fail(std::string(option) + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--size") {
      const std::string size = value("--size");
      if (std::sscanf(size.c_str(), "%dx%d", &options.columns, &options.rows) != 2)
        fail("--size COLSxROWS");
    } else if (arg == "--quiet") {
      options.quietMs = std::atoi(value("--quiet").c_str());
    } else if (arg == "--timeout") {
      options.timeoutMs = std::atoi(value("--timeout").c_str());
    } else if (arg == "--repeat") {
      options.repeat = std::max(1, std::atoi(value("--repeat").c_str()));
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--dir") {
      options.dir = value("--dir");
    } else if (arg == "--wait") {
      options.actions.push_back({Options::Action::Wait, value("--wait")});
    } else if (arg == "--key") {
      options.actions.push_back({Options::Action::Key, value("--key")});
    } else if (arg == "--measure") {
      options.actions.push_back({Options::Action::Measure, value("--measure")});
    } else if (arg == "--exit") {
      options.actions.push_back({Options::Action::Exit, value("--exit")});
    } else {
      fail("unknown option " + std::string(arg));
    }
  }
  for (; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty()) fail("no command after --");
  options.command.push_back(nullptr);
  return options;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  std::vector<double> starts, exits;
  std::vector<std::string> measures;
  for (int run = 0; run < options.repeat; ++run) {
    Session session(options);
    bool keysSent = false;
    std::optional<double> start;
    bool exited = false;
    for (const auto& action : options.actions) {
      switch (action.kind) {
        case Options::Action::Wait:
          session.waitFor(action.argument);
          if (!keysSent) start = msBetween(session.started(), session.lastByte());
          break;
        case Options::Action::Key:
          for (const auto& key : parseKeys(action.argument)) {
            session.send(key);
            session.waitFor("");
          }
          keysSent = true;
          break;
        case Options::Action::Measure: {
          session.waitFor("");
          const Snapshot before = session.state();
          const std::size_t from = session.bytesRead();
          session.takeTrace();
          for (const auto& key : parseKeys(action.argument)) session.send(key);
          session.waitFor("");
          const Least least = leastBytes(before, session.state(), false);
          const Least exact = leastBytes(before, session.state(), true);
          if (run == 0)
            measures.push_back("measure " + action.argument +
                               " bytes=" + std::to_string(session.bytesRead() - from) +
                               " least=" + std::to_string(least.bytes) +
                               " cells=" + std::to_string(least.cells) +
                               " least_exact=" + std::to_string(exact.bytes) +
                               " cells_exact=" + std::to_string(exact.cells));
          if (options.trace)
            std::fprintf(stderr, "%s: %s\n", action.argument.c_str(), session.takeTrace().c_str());
          keysSent = true;
          break;
        }
        case Options::Action::Exit: {
          for (const auto& key : parseKeys(action.argument)) session.send(key);
          exits.push_back(session.timeExit());
          exited = true;
          keysSent = true;
          break;
        }
      }
      if (exited) break;
    }
    if (start) starts.push_back(*start);
  }
  if (!starts.empty())
    std::printf("start_ms=%.2f start_min_ms=%.2f start_max_ms=%.2f\n", median(starts),
                *std::min_element(starts.begin(), starts.end()),
                *std::max_element(starts.begin(), starts.end()));
  if (!exits.empty())
    std::printf("exit_ms=%.2f exit_min_ms=%.2f exit_max_ms=%.2f\n", median(exits),
                *std::min_element(exits.begin(), exits.end()),
                *std::max_element(exits.begin(), exits.end()));
  for (const auto& line : measures) std::printf("%s\n", line.c_str());
  return 0;
}
