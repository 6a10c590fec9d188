#include "key_decoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "text/cp437.h"
#include "text/utf8.h"

namespace platform {
namespace {

constexpr char Escape = '\x1b';

// PC keys the terminal sends that pckeys has no name for: the enhanced
// keyboard's Ctrl combinations and F11/F12.
constexpr KeyPress CtrlUp{0, 141};
constexpr KeyPress CtrlDown{0, 145};
constexpr KeyPress CtrlIns{0, 146};
constexpr KeyPress CtrlDel{0, 147};
constexpr KeyPress ShiftTab{0, 15};
constexpr KeyPress F11{0, 133};
constexpr KeyPress F12{0, 134};
constexpr KeyPress CtrlF11{0, 137};
constexpr KeyPress CtrlF12{0, 138};
constexpr KeyPress CtrlAt{0, 3};  // Ctrl-2 on the PC, byte 0 on a terminal

constexpr KeyPress ctrlF(int n) { return KeyPress{0, static_cast<Byte>(93 + n)}; }

// A key and its Ctrl variant (nullopt where the PC has none).
struct KeyPair {
  std::optional<KeyPress> plain;
  std::optional<KeyPress> ctrl;
};

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
constexpr int NoModifier = 1;
constexpr int CtrlModifier = 5;

std::optional<KeyPress> withModifier(const KeyPair& pair, int modifier) {
  if (modifier == NoModifier) return pair.plain;
  if (modifier == CtrlModifier) return pair.ctrl;
  return std::nullopt;
}

// CSI and SS3 sequences ending in a letter: cursor keys, Home/End, F1..F4.
KeyPair letterKey(char final) {
  switch (final) {
    case 'A': return {pckeys::Up, CtrlUp};
    case 'B': return {pckeys::Down, CtrlDown};
    case 'C': return {pckeys::Right, pckeys::CtrlRight};
    case 'D': return {pckeys::Left, pckeys::CtrlLeft};
    case 'H': return {pckeys::Home, pckeys::CtrlHome};
    case 'F': return {pckeys::End, pckeys::CtrlEnd};
    case 'P': return {pckeys::F(1), ctrlF(1)};
    case 'Q': return {pckeys::F(2), ctrlF(2)};
    case 'R': return {pckeys::F(3), ctrlF(3)};
    case 'S': return {pckeys::F(4), ctrlF(4)};
    default: return {};
  }
}

// CSI n ~ (and rxvt's CSI n ^ for the Ctrl variant).
KeyPair numberedKey(int number) {
  switch (number) {
    case 1:
    case 7: return {pckeys::Home, pckeys::CtrlHome};  // 1: tmux/screen, Linux; 7: rxvt
    case 2: return {pckeys::Ins, CtrlIns};
    case 3: return {pckeys::Del, CtrlDel};
    case 4:
    case 8: return {pckeys::End, pckeys::CtrlEnd};
    case 5: return {pckeys::PgUp, pckeys::CtrlPgUp};
    case 6: return {pckeys::PgDn, pckeys::CtrlPgDn};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return {pckeys::F(number - 10), ctrlF(number - 10)};  // rxvt F1..F4, all F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return {pckeys::F(number - 11), ctrlF(number - 11)};
    case 23: return {F11, CtrlF11};
    case 24: return {F12, CtrlF12};
    default: return {};
  }
}

std::optional<KeyEvent> event(std::optional<KeyPress> key) {
  if (!key) return std::nullopt;
  return KeyEvent{*key, false};
}

// A single byte that is not part of a sequence.
std::optional<KeyEvent> plainByte(unsigned char byte) {
  switch (byte) {
    case 0: return event(CtrlAt);
    case 8:
      return event(pckeys::CtrlBackspace);  // Backspace sends 127; 8 is Ctrl-Backspace or Ctrl-H
    case 9: return event(pckeys::Tab);
    // 10 too: Enter typed before start-up went through the cooked mode's CR-to-NL.
    case 10:
    case 13: return event(pckeys::Enter);
    case 27: return event(pckeys::Esc);
    case 28: return KeyEvent{{}, true};  // Ctrl-\ stands for Ctrl-Break
    case 29: return event(KeyPress{29, 27});
    case 30: return event(KeyPress{30, 7});
    case 31: return event(KeyPress{31, 12});
    case 32: return event(pckeys::Space);
    case 127: return event(pckeys::Backspace);
    default: break;
  }
  if (byte < 27) return event(pckeys::Ctrl(static_cast<char>('A' + byte - 1)));
  return event(pckeys::Char(static_cast<char>(byte)));
}

using StringKind = KeyDecoder::StringKind;

struct Parsed {
  std::size_t length = 0;  // 0: the bytes are the start of a longer sequence
  std::optional<KeyEvent> event;
  StringKind opens = StringKind::None;  // the bytes begin a control string
};

constexpr Parsed Unfinished{};

// A UTF-8 character, given as the CP437 byte that shows it.
Parsed typedCharacter(std::string_view bytes) {
  const platform::Utf8Character character = platform::utf8Character(bytes);
  if (character.length == 0) return Unfinished;
  if (!character.code) return Parsed{character.length, std::nullopt};  // not UTF-8: dropped
  const std::size_t length = character.length;
  const auto code = cp437::fromCodepoint(*character.code);
  // The symbols of codes below 32 and 127 (♪, ←, ⌂ ...) could not be typed
  // on the PC; as keys they would be Enter, Esc or Backspace.
  if (!code || *code < 0x20 || *code == 0x7F) return Parsed{length, std::nullopt};
  return Parsed{length, KeyEvent{pckeys::Char(static_cast<char>(*code)), false}};
}

// The parameters of a CSI or SS3 sequence: numbers separated by ';'. A
// parameter string with anything else (a private marker such as '?') is
// not a key.
std::optional<std::vector<int>> numbers(std::string_view text) {
  std::vector<int> out;
  if (text.empty()) return out;
  int value = 0;
  for (char ch : text) {
    if (ch == ';') {
      out.push_back(value);
      value = 0;
    } else if (ch >= '0' && ch <= '9') {
      value = std::min(value * 10 + (ch - '0'), 9999);
    } else {
      return std::nullopt;
    }
  }
  out.push_back(value);
  return out;
}

int parameter(const std::vector<int>& values, std::size_t index, int fallback) {
  return index < values.size() && values[index] != 0 ? values[index] : fallback;
}

std::optional<KeyPress> csiKey(std::string_view parameters, char final) {
  const auto values = numbers(parameters);
  if (!values) return std::nullopt;
  if (final == '~' || final == '^') {
    if (values->empty()) return std::nullopt;
    const KeyPair pair = numberedKey(values->front());
    // rxvt marks Ctrl by the final byte, xterm by the second parameter.
    if (final == '^') return values->size() == 1 ? pair.ctrl : std::nullopt;
    return withModifier(pair, parameter(*values, 1, NoModifier));
  }
  if (final == 'Z' && values->empty()) return ShiftTab;
  // CSI 1 ; m x: the first parameter is always 1 for these keys.
  if (parameter(*values, 0, 1) != 1 || values->size() > 2) return std::nullopt;
  return withModifier(letterKey(final), parameter(*values, 1, NoModifier));
}

std::optional<KeyPress> ss3Key(std::string_view parameters, char final) {
  // rxvt's Ctrl-cursor keys.
  if (parameters.empty()) {
    switch (final) {
      case 'a': return CtrlUp;
      case 'b': return CtrlDown;
      case 'c': return pckeys::CtrlRight;
      case 'd': return pckeys::CtrlLeft;
      default: break;
    }
  }
  // Some terminals put the modifier alone after SS3 (ESC O 5 P).
  const auto values = numbers(parameters);
  if (!values || values->size() > 1) return std::nullopt;
  return withModifier(letterKey(final), parameter(*values, 0, NoModifier));
}

// A control sequence from its introducer on: parameter bytes 0x30..0x3F,
// intermediate bytes 0x20..0x2F, one final byte 0x40..0x7E. rxvt ends its
// Shift variants with '$', which is therefore taken as a final byte too.
// A terminal's reply (device attributes, say) may be far longer than any
// key and come in several reads: it waits for its end as a control string
// does, up to the same length.
Parsed controlSequence(std::string_view bytes, std::size_t start, bool ss3) {
  const std::size_t longest = start + KeyDecoder::LongestString;
  const std::size_t end = std::min(bytes.size(), longest);
  std::size_t i = start;
  while (i < end && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::size_t parametersEnd = i;
  while (i < end && bytes[i] >= 0x20 && bytes[i] <= 0x2F && !(bytes[i] == '$' && !ss3)) ++i;
  if (i == longest) return Parsed{i, std::nullopt};  // runaway input: given up
  if (i == bytes.size()) return Unfinished;
  const char final = bytes[i];
  const bool isFinal = (final >= 0x40 && final <= 0x7E) || (final == '$' && !ss3);
  // A byte that cannot be part of the sequence ends it, unused.
  if (!isFinal) return Parsed{i, std::nullopt};
  if (i != parametersEnd) return Parsed{i + 1, std::nullopt};  // intermediates: no key
  const auto parameters = bytes.substr(start, parametersEnd - start);
  return Parsed{i + 1, event(ss3 ? ss3Key(parameters, final) : csiKey(parameters, final))};
}

// An X10 mouse report after its ESC [ M: three bytes (button, column, row),
// each the value plus 32. Terminals in UTF-8 mouse mode send a value of 96
// or more as a two-byte UTF-8 character, terminals in the old mode as one
// byte of 0x80 or more; a lead byte followed by a continuation byte is
// taken as the first.
Parsed mouseReport(std::string_view bytes, std::size_t start) {
  std::size_t i = start;
  for (int field = 0; field < 3; ++field) {
    if (i == bytes.size()) return Unfinished;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    ++i;
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (i == bytes.size()) return Unfinished;
      if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return Parsed{i, std::nullopt};
}

Parsed escapeSequence(std::string_view bytes) {
  if (bytes.size() < 2) return Unfinished;
  const char second = bytes[1];
  // Control strings: OSC (ESC ]), DCS (ESC P), APC (ESC _), PM (ESC ^) and
  // SOS (ESC X), which terminals send in reply to queries. Esc followed by
  // P or X is therefore not Alt-P or Alt-X.
  if (second == ']') return Parsed{2, std::nullopt, StringKind::Osc};
  if (second == 'P' || second == '_' || second == '^' || second == 'X')
    return Parsed{2, std::nullopt, StringKind::Other};
  if (second == '[') {
    if (bytes.size() < 3) return Unfinished;
    if (bytes[2] == 'M') return mouseReport(bytes, 3);
    // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
    if (bytes[2] == '[') {
      if (bytes.size() < 4) return Unfinished;
      const char final = bytes[3];
      if (final >= 'A' && final <= 'E') return Parsed{4, event(pckeys::F(final - 'A' + 1))};
      return Parsed{4, std::nullopt};
    }
    return controlSequence(bytes, 2, false);
  }
  if (second == 'O') return controlSequence(bytes, 2, true);
  // Alt plus a letter (xterm's meta-sends-escape, rxvt): the PC gives
  // character 0 and the letter's scan code.
  if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z'))
    return Parsed{2, event(KeyPress{0, pckeys::Ctrl(second).scanCode})};
  // Anything else after Esc (another Esc, a control byte) is a separate key:
  // the user pressed Esc and then that key in quick succession.
  return Parsed{1, event(pckeys::Esc)};
}

Parsed parse(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == Escape) return escapeSequence(bytes);
  if (first >= 0x80) return typedCharacter(bytes);
  return Parsed{1, plainByte(first)};
}

}  // namespace

std::optional<int> escapeDelayFrom(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value, &end, 0);
  if (errno != 0 || *end != '\0' || number < 0 || number > INT_MAX) return std::nullopt;
  return static_cast<int>(number);
}

void KeyDecoder::skipString() {
  const std::string_view rest = std::string_view(pending_).substr(start_);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char byte = rest[i];
    std::size_t used = i + 1;
    // BEL ends an OSC; CAN and SUB cancel any string.
    bool ends = (byte == '\a' && string_ == StringKind::Osc) || byte == '\x18' || byte == '\x1a';
    if (byte == Escape) {
      // ESC \ (ST) ends the string; an ESC followed by anything else ends it
      // too and begins a sequence of its own. Which it is may only show in
      // the next read.
      if (i + 1 == rest.size()) {
        start_ += i;
        return;
      }
      ends = true;
      used = rest[i + 1] == '\\' ? i + 2 : i;
    } else if (!ends && ++stringBytes_ > LongestString) {
      ends = true;
    }
    if (ends) {
      start_ += used;
      string_ = StringKind::None;
      return;
    }
  }
  start_ += rest.size();
}

std::optional<KeyEvent> KeyDecoder::next(int idleMs) {
  while (start_ < pending_.size()) {
    if (string_ != StringKind::None) {
      skipString();
      if (string_ != StringKind::None) return std::nullopt;
      continue;
    }
    const std::string_view rest = std::string_view(pending_).substr(start_);
    const Parsed parsed = parse(rest);
    if (parsed.length == 0) {
      if (idleMs < delayMs()) return std::nullopt;
      // Nothing more came: settle what there is.
      std::optional<KeyEvent> settled;
      if (rest == "\x1b") settled = event(pckeys::Esc);
      if (rest == "\x1bO") settled = event(KeyPress{0, pckeys::Ctrl('O').scanCode});
      pending_.clear();
      start_ = 0;
      if (settled) return settled;
      continue;
    }
    start_ += parsed.length;
    if (parsed.opens != StringKind::None) {
      string_ = parsed.opens;
      stringBytes_ = 0;
    }
    if (parsed.event) return parsed.event;
  }
  return std::nullopt;
}

}  // namespace platform
