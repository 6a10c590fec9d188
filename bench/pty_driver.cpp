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
//                   them beside a reference encoder's count for the same change
//   --exit KEYS     sends the keys and times the program's exit
// --trace shows on standard error the bytes written for each --measure.
// KEYS: key names joined by '+', each with an optional "*N" (down*14+enter):
// up down left right enter esc space tab f2 f9 f10 pgup pgdn home end, or
// one printable character.
//
// Prints "start_ms=" (from the start to the last byte of the screen the
// first waits asked for; "start_bytes=" the bytes written until then) and
// "exit_ms=" (from the exit key to the end of the process), both the median
// of the runs, and a "measure" line per --measure.
//
// The reference count comes from a greedy encoder run on the screens before
// and after the keys (see referenceBytes): a yardstick, not a proven minimum.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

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

// ---- the terminal: libvterm ------------------------------------------------

// The graphic rendition of a cell: colours -1 (default) or 0..255, or 256
// and up for a direct colour.
struct Pen {
  int fg = -1;
  int bg = -1;
  bool bold = false, italic = false, underline = false, blink = false, reverse = false;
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

void appendUtf8(std::string& out, char32_t cp) {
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

int colourNumber(const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 256 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

// A terminal as xterm-256color promises one, kept by libvterm: the screen,
// the cursor, the pen, the alternate screen, the answers to reports, and
// the bytes each key sends in the mode the program has set.
class Terminal {
 public:
  Terminal(int columns, int rows) : columns_(columns), rows_(rows), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Terminal::output, this);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks all{};
      all.settermprop = &Terminal::termProperty;
      return all;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void feed(std::string_view bytes) {
    noteAutowrap(bytes);
    vterm_input_write(vt_, bytes.data(), bytes.size());
  }

  // Bytes the terminal answers with (cursor position reports).
  std::string takeReplies() { return std::exchange(output_, {}); }

  // The bytes the terminal sends for a key, in the cursor key mode the
  // program set: up down left right enter esc space tab f2 f9 f10 pgup pgdn
  // home end, or one printable character; nothing for another name.
  std::optional<std::string> keyBytes(std::string_view name) {
    struct Named {
      std::string_view name;
      VTermKey key;
    };
    static constexpr Named table[] = {
        {"up", VTERM_KEY_UP},
        {"down", VTERM_KEY_DOWN},
        {"right", VTERM_KEY_RIGHT},
        {"left", VTERM_KEY_LEFT},
        {"enter", VTERM_KEY_ENTER},
        {"esc", VTERM_KEY_ESCAPE},
        {"tab", VTERM_KEY_TAB},
        {"f2", static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + 2)},
        {"f9", static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + 9)},
        {"f10", static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + 10)},
        {"pgup", VTERM_KEY_PAGEUP},
        {"pgdn", VTERM_KEY_PAGEDOWN},
        {"home", VTERM_KEY_HOME},
        {"end", VTERM_KEY_END},
    };
    const std::string pending = takeReplies();
    if (name == "space") name = " ";
    bool known = false;
    for (const auto& named : table)
      if (named.name == name) {
        vterm_keyboard_key(vt_, named.key, VTERM_MOD_NONE);
        known = true;
      }
    if (!known && name.size() == 1) {
      vterm_keyboard_unichar(vt_, static_cast<unsigned char>(name[0]), VTERM_MOD_NONE);
      known = true;
    }
    std::string bytes = takeReplies();
    output_ = pending;
    if (!known) return std::nullopt;
    return bytes;
  }

  Snapshot state() const {
    Snapshot s;
    s.columns = columns_;
    s.rows = rows_;
    s.cells.reserve(static_cast<std::size_t>(columns_ * rows_));
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < columns_; ++c) s.cells.push_back(cell(r, c));
    VTermState* state = vterm_obtain_state(vt_);
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    s.row = cursor.row;
    s.column = cursor.col;
    // libvterm keeps a pending wrap to itself: on the last column with
    // auto-wrap on, the next position is taken as unknown.
    s.autowrap = autowrap_;
    s.wrapPending = autowrap_ && cursor.col == columns_ - 1;
    s.pen = pen(state);
    s.cursorVisible = cursorVisible_;
    s.cursorShape = cursorShape_ * 2 + (cursorBlink_ ? 1 : 0);
    return s;
  }

  bool shows(std::string_view text) const {
    if (text.empty()) return true;
    for (int r = 0; r < rows_; ++r)
      if (line(r).find(text) != std::string::npos) return true;
    return false;
  }

  std::string dump() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) out += line(r) + '\n';
    return out;
  }

 private:
  static void output(const char* bytes, std::size_t length, void* user) {
    static_cast<Terminal*>(user)->output_.append(bytes, length);
  }

  static int termProperty(VTermProp property, VTermValue* value, void* user) {
    auto& self = *static_cast<Terminal*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self.cursorVisible_ = value->boolean;
    if (property == VTERM_PROP_CURSORBLINK) self.cursorBlink_ = value->boolean;
    if (property == VTERM_PROP_CURSORSHAPE) self.cursorShape_ = value->number;
    return 1;
  }

  // libvterm does not tell whether auto-wrap (DECAWM) is on: it is read
  // from the bytes, a sequence split between two reads included.
  void noteAutowrap(std::string_view bytes) {
    std::string text = autowrapTail_ + std::string(bytes);
    for (std::size_t at = text.find("\x1b[?7"); at != std::string::npos;
         at = text.find("\x1b[?7", at + 1)) {
      if (at + 4 < text.size() && text[at + 4] == 'h') autowrap_ = true;
      if (at + 4 < text.size() && text[at + 4] == 'l') autowrap_ = false;
    }
    autowrapTail_ = text.substr(text.size() > 4 ? text.size() - 4 : 0);
  }

  Cell cell(int r, int c) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &raw);
    Cell out;
    out.ch = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
    out.pen.fg = colourNumber(raw.fg, false);
    out.pen.bg = colourNumber(raw.bg, true);
    out.pen.bold = raw.attrs.bold;
    out.pen.italic = raw.attrs.italic;
    out.pen.underline = raw.attrs.underline != 0;
    out.pen.blink = raw.attrs.blink;
    out.pen.reverse = raw.attrs.reverse;
    return out;
  }

  static Pen pen(VTermState* state) {
    auto attribute = [state](VTermAttr attr) {
      VTermValue value{};
      vterm_state_get_penattr(state, attr, &value);
      return value;
    };
    Pen out;
    out.fg = colourNumber(attribute(VTERM_ATTR_FOREGROUND).color, false);
    out.bg = colourNumber(attribute(VTERM_ATTR_BACKGROUND).color, true);
    out.bold = attribute(VTERM_ATTR_BOLD).boolean;
    out.italic = attribute(VTERM_ATTR_ITALIC).boolean;
    out.underline = attribute(VTERM_ATTR_UNDERLINE).number != 0;
    out.blink = attribute(VTERM_ATTR_BLINK).boolean;
    out.reverse = attribute(VTERM_ATTR_REVERSE).boolean;
    return out;
  }

  std::string line(int r) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) appendUtf8(out, cell(r, c).ch);
    return out;
  }

  int columns_, rows_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::string output_;
  bool cursorVisible_ = true, cursorBlink_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool autowrap_ = true;
  std::string autowrapTail_;
};

// ---- a reference encoder's count for a change ---------------------------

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
    flag(pen.bold, b.bold, 1, 2);  // 1 / 22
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

struct Reference {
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
Reference referenceBytes(const Snapshot& before, const Snapshot& after, bool exactColours) {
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

  Reference count;
  count.cells = static_cast<int>(changes.size());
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
    count.bytes += moveBytes(known, r0, c0, r, c, gap);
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
    count.bytes += sgrBytes(pen, target);
    pen = target;
    count.bytes += utf8Length(wanted->ch);
    r0 = r;
    if (c + 1 < after.columns) {
      c0 = c + 1;
      known = true;
    } else {
      c0 = c;
      known = !after.autowrap;  // a pending wrap: only an absolute move is safe
    }
  }
  if (after.cursorVisible) count.bytes += moveBytes(known, r0, c0, after.row, after.column, 0);
  if (after.cursorVisible != before.cursorVisible) count.bytes += 6;  // ESC [ ? 25 h / l
  if (after.cursorVisible && after.cursorShape != before.cursorShape)
    count.bytes += 5;  // ESC [ n SP q
  return count;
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

// The names of the keys one by one: each its own write, as a typist's would be.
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
    for (int i = 0; i < count; ++i) keys.emplace_back(part);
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
  Snapshot state() const { return screen_.state(); }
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

  void sendKey(const std::string& name) {
    const std::optional<std::string> bytes = screen_.keyBytes(name);
    if (!bytes) fail("unknown key " + name);
    send(*bytes);
  }

  void send(const std::string& bytes) {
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
  std::size_t startBytes = 0;
  for (int run = 0; run < options.repeat; ++run) {
    Session session(options);
    bool keysSent = false;
    std::optional<double> start;
    bool exited = false;
    for (const auto& action : options.actions) {
      switch (action.kind) {
        case Options::Action::Wait:
          session.waitFor(action.argument);
          if (!keysSent) {
            start = msBetween(session.started(), session.lastByte());
            startBytes = session.bytesRead();
          }
          break;
        case Options::Action::Key:
          for (const auto& key : parseKeys(action.argument)) {
            session.sendKey(key);
            session.waitFor("");
          }
          keysSent = true;
          break;
        case Options::Action::Measure: {
          session.waitFor("");
          const Snapshot before = session.state();
          const std::size_t from = session.bytesRead();
          session.takeTrace();
          for (const auto& key : parseKeys(action.argument)) session.sendKey(key);
          session.waitFor("");
          const Reference anyForeground = referenceBytes(before, session.state(), false);
          const Reference exact = referenceBytes(before, session.state(), true);
          if (run == 0)
            measures.push_back("measure " + action.argument +
                               " bytes=" + std::to_string(session.bytesRead() - from) +
                               " reference=" + std::to_string(anyForeground.bytes) +
                               " cells=" + std::to_string(anyForeground.cells) +
                               " reference_exact=" + std::to_string(exact.bytes) +
                               " cells_exact=" + std::to_string(exact.cells));
          if (options.trace)
            std::fprintf(stderr, "%s: %s\n", action.argument.c_str(), session.takeTrace().c_str());
          keysSent = true;
          break;
        }
        case Options::Action::Exit: {
          for (const auto& key : parseKeys(action.argument)) session.sendKey(key);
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
    std::printf("start_ms=%.2f start_min_ms=%.2f start_max_ms=%.2f start_bytes=%zu\n",
                median(starts), *std::min_element(starts.begin(), starts.end()),
                *std::max_element(starts.begin(), starts.end()), startBytes);
  if (!exits.empty())
    std::printf("exit_ms=%.2f exit_min_ms=%.2f exit_max_ms=%.2f\n", median(exits),
                *std::min_element(exits.begin(), exits.end()),
                *std::max_element(exits.begin(), exits.end()));
  for (const auto& line : measures) std::printf("%s\n", line.c_str());
  return 0;
}
