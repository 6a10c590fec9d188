#include "widgets/entry_field.h"

#include <algorithm>
#include <optional>
#include <string>

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/tone.h"
#include "text/number_text.h"

namespace {

using platform::CursorShape;

constexpr Byte ctrl(char letter) { return static_cast<Byte>(letter - 'A' + 1); }
constexpr Byte EnterChar = 13;
constexpr Byte EscChar = 27;
constexpr Byte CtrlBackspaceChar = 127;

const Text InvalidMessage = "Invalid number. Press any key...";

bool isPrintable(KeyPress key) { return key.charCode >= 32 && key.charCode != CtrlBackspaceChar; }

Text padded(Text text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

enum class Action {
  None,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  DeleteLeft,
  DeleteHere,
  DeleteToEnd,
  DeleteToStart,
  DeleteWord,
  DeleteAll,
  Restore,
  ToggleInsert,
  StartCtrlQ,
};

// The editing keys: the Ctrl letters beside the cursor and editing keys.
Action actionOf(KeyPress key) {
  if (key.charCode == 0) {
    switch (key.scanCode) {
      case pckeys::Left.scanCode: return Action::Left;
      case pckeys::Right.scanCode: return Action::Right;
      case pckeys::Home.scanCode: return Action::Home;
      case pckeys::End.scanCode: return Action::End;
      case pckeys::CtrlLeft.scanCode: return Action::WordLeft;
      case pckeys::CtrlRight.scanCode: return Action::WordRight;
      case pckeys::Del.scanCode: return Action::DeleteHere;
      case pckeys::CtrlEnd.scanCode: return Action::DeleteToEnd;
      case pckeys::CtrlHome.scanCode: return Action::DeleteToStart;
      case pckeys::Ins.scanCode: return Action::ToggleInsert;
      default: return Action::None;
    }
  }
  switch (key.charCode) {
    case ctrl('S'): return Action::Left;
    case ctrl('D'): return Action::Right;
    case ctrl('A'): return Action::WordLeft;
    case ctrl('F'): return Action::WordRight;
    // Ctrl-H gives the same character 8 as Backspace on a PC.
    case pckeys::Backspace.charCode:
    case CtrlBackspaceChar: return Action::DeleteLeft;
    case ctrl('G'): return Action::DeleteHere;
    case ctrl('T'): return Action::DeleteWord;
    case ctrl('X'):
    case ctrl('Y'): return Action::DeleteAll;
    case ctrl('R'): return Action::Restore;
    case ctrl('Q'): return Action::StartCtrlQ;
    default: return Action::None;
  }
}

// The second key after Ctrl-Q, as a letter in either case or with Ctrl.
Action ctrlQActionOf(KeyPress key) {
  Byte letter = key.charCode;
  if (letter >= 1 && letter <= 26) letter = static_cast<Byte>(letter - 1 + 'A');
  if (letter >= 'a' && letter <= 'z') letter = static_cast<Byte>(letter - 'a' + 'A');
  switch (letter) {
    case 'S': return Action::Home;
    case 'D': return Action::End;
    case 'Y': return Action::DeleteToEnd;
    case 'L': return Action::Restore;
    default: return Action::None;
  }
}

// Words are runs of non-blanks; positions run from 0 to the text's size.
std::size_t previousWordStart(const Text& text, std::size_t at) {
  while (at > 0 && text[at - 1] == ' ') --at;
  while (at > 0 && text[at - 1] != ' ') --at;
  return at;
}

std::size_t nextWordStart(const Text& text, std::size_t at) {
  while (at < text.size() && text[at] != ' ') ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

// One field on the screen and the text being edited in it.
class NumberField {
 public:
  NumberField(const Text& prompt, int row, int column, int length, Byte promptColour,
              Byte fieldColour)
      : prompt_(prompt),
        row_(row),
        column_(column),
        fieldColumn_(column + static_cast<int>(prompt.size())),
        length_(static_cast<std::size_t>(std::max(length, 0))),
        promptColour_(promptColour),
        fieldColour_(fieldColour) {}

  // Edits until a number from low to high is accepted (given back) or the
  // user leaves (nullopt).
  std::optional<std::int32_t> run(const Text& startText, std::int32_t low, std::int32_t high) {
    drawPrompt();
    startAnew(startText.substr(0, length_));
    bool ctrlQ = false;
    for (;;) {
      drawField();
      const platform::KeyEvent event = platform::readComponentKey(platform::KeyReader::EntryField);
      const KeyPress key = event.key;
      if (event.ctrlBreak || key.charCode == EscChar) return std::nullopt;
      const bool firstKey = firstKey_;
      firstKey_ = false;
      if (ctrlQ) {
        ctrlQ = false;
        apply(ctrlQActionOf(key));
      } else if (key.charCode == EnterChar) {
        const Text trimmed = platform::trimBlanks(text_);
        const auto number = platform::parseWholeNumber(trimmed);
        if (number && *number >= low && *number <= high) return number;
        if (!refuse()) return std::nullopt;
        // The message puts back the text without its blanks; the bell leaves it as typed.
        startAnew(showsMessage() ? trimmed : text_);
      } else if (isPrintable(key)) {
        // Typing straight away replaces the value shown.
        if (firstKey) apply(Action::DeleteAll);
        type(key.charCode);
      } else {
        const Action action = actionOf(key);
        ctrlQ = action == Action::StartCtrlQ;
        apply(action);
      }
    }
  }

  // What the field shows after Esc: the value it opened with.
  void showValue(const Text& text) const {
    WriteAt(padded(text, length_), row_, fieldColumn_, fieldColour_);
  }

 private:
  void drawPrompt() const { WriteAt(prompt_, row_, column_, promptColour_); }

  void drawField() const {
    WriteAt(padded(text_, length_ + 1), row_, fieldColumn_, fieldColour_);
    platform::setCursor({fieldColumn_ + static_cast<int>(cursor_), row_,
                         insert_ ? CursorShape::HalfBlock : CursorShape::Underline});
  }

  void startAnew(Text text) {
    text_ = std::move(text);
    editStart_ = text_;
    cursor_ = text_.size();
    insert_ = true;
    firstKey_ = true;
  }

  // Whether a refusal is told by the message rather than the bell: it goes
  // over the prompt, the field and the cell after it, with a cell to spare.
  bool showsMessage() const { return prompt_.size() + length_ + 1 > InvalidMessage.size(); }

  // Tells the user Enter was refused, by the message (standing until a key)
  // or the bell. False when Ctrl-Break came while the message stood.
  bool refuse() {
    if (!showsMessage()) {
      platform::ringBell();
      return true;
    }
    WriteAt(padded(InvalidMessage, prompt_.size() + length_ + 1), row_, column_, fieldColour_);
    const bool ctrlBreak = platform::readComponentKey(platform::KeyReader::EntryField).ctrlBreak;
    drawPrompt();
    return !ctrlBreak;
  }

  void type(Byte ch) {
    if (insert_) {
      if (text_.size() < length_) text_.insert(cursor_++, 1, static_cast<char>(ch));
    } else if (cursor_ < length_) {
      if (cursor_ < text_.size()) {
        text_[cursor_++] = static_cast<char>(ch);
      } else {
        text_.push_back(static_cast<char>(ch));
        ++cursor_;
      }
    }
  }

  void apply(Action action) {
    switch (action) {
      case Action::Left:
        if (cursor_ > 0) --cursor_;
        break;
      case Action::Right:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case Action::Home: cursor_ = 0; break;
      case Action::End: cursor_ = text_.size(); break;
      case Action::WordLeft: cursor_ = previousWordStart(text_, cursor_); break;
      case Action::WordRight: cursor_ = nextWordStart(text_, cursor_); break;
      case Action::DeleteLeft:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case Action::DeleteHere:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      case Action::DeleteToEnd: text_.resize(cursor_); break;
      case Action::DeleteToStart:
        text_.erase(0, cursor_);
        cursor_ = 0;
        break;
      case Action::DeleteWord: text_.erase(cursor_, nextWordStart(text_, cursor_) - cursor_); break;
      case Action::DeleteAll:
        text_.clear();
        cursor_ = 0;
        break;
      case Action::Restore:
        text_ = editStart_;
        cursor_ = text_.size();
        break;
      case Action::ToggleInsert: insert_ = !insert_; break;
      case Action::StartCtrlQ:
      case Action::None: break;
    }
  }

  Text prompt_;
  int row_, column_, fieldColumn_;
  std::size_t length_;
  Byte promptColour_, fieldColour_;
  Text text_, editStart_;
  std::size_t cursor_ = 0;
  bool insert_ = true;
  bool firstKey_ = true;
};

// Both forms of the field: only the variable's type differs.
template <typename Number>
void enterInto(const Text& prompt, int row, int column, int length, Byte promptColour,
               Byte fieldColour, std::int32_t low, std::int32_t high, bool& escaped,
               Number& value) {
  const platform::CursorState cursor = platform::getCursor();
  const Text opening = std::to_string(value);
  NumberField field(prompt, row, column, length, promptColour, fieldColour);
  const auto number = field.run(opening, low, high);
  escaped = !number;
  if (number) {
    value = static_cast<Number>(*number);
  } else {
    field.showValue(opening);
  }
  platform::setCursor(cursor);
}

}  // namespace

void EnterNumber(const Text& prompt, int row, int column, int length, Byte promptColour,
                 Byte fieldColour, std::int32_t low, std::int32_t high, bool& escaped,
                 std::int16_t& value) {
  enterInto(prompt, row, column, length, promptColour, fieldColour, low, high, escaped, value);
}

void EnterNumber(const Text& prompt, int row, int column, int length, Byte promptColour,
                 Byte fieldColour, std::int32_t low, std::int32_t high, bool& escaped,
                 std::uint16_t& value) {
  enterInto(prompt, row, column, length, promptColour, fieldColour, low, high, escaped, value);
}
