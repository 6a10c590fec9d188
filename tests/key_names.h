// Keys by name and terminal bytes made readable, for the key decoder's
// tests and their failure messages.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace keynames {

using platform::KeyDecoder;
using platform::KeyEvent;

// Looks up the pair of character and scan code in a table, then falls back to the quoted character
// or the bare numbers, so no event is left without a name. For a Ctrl-Break event the key's codes
// are ignored.
inline std::string KeyName(const KeyEvent& event) {
  if (event.ctrlBreak) return "Ctrl-Break";
  // Built once, on the first call. Where two keys share both codes, the name added last replaces
  // the earlier one.
  static const std::map<std::pair<int, int>, std::string> names = [] {
    std::map<std::pair<int, int>, std::string> out;
    auto add = [&out](KeyPress key, std::string name) {
      out[{key.charCode, key.scanCode}] = std::move(name);
    };
    using namespace pckeys;
    add(Esc, "Esc");
    add(Enter, "Enter");
    add(Backspace, "Backspace");
    add(CtrlBackspace, "Ctrl-Backspace");
    add(Tab, "Tab");
    add(Space, "Space");
    add(Home, "Home");
    add(Up, "Up");
    add(PgUp, "PgUp");
    add(Left, "Left");
    add(Right, "Right");
    add(End, "End");
    add(Down, "Down");
    add(PgDn, "PgDn");
    add(Ins, "Ins");
    add(Del, "Del");
    add(CtrlLeft, "Ctrl-Left");
    add(CtrlRight, "Ctrl-Right");
    add(CtrlEnd, "Ctrl-End");
    add(CtrlPgDn, "Ctrl-PgDn");
    add(CtrlHome, "Ctrl-Home");
    add(CtrlPgUp, "Ctrl-PgUp");
    add({0, 141}, "Ctrl-Up");
    add({0, 145}, "Ctrl-Down");
    add({0, 146}, "Ctrl-Ins");
    add({0, 147}, "Ctrl-Del");
    add({0, 15}, "Shift-Tab");
    add({0, 133}, "F11");
    add({0, 134}, "F12");
    for (int n = 1; n <= 10; ++n) {
      add(F(n), "F" + std::to_string(n));
      // Scan codes run from 94 for Ctrl-F1 to 103 for Ctrl-F10.
      add({0, static_cast<Byte>(93 + n)}, "Ctrl-F" + std::to_string(n));
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      add(Ctrl(letter), std::string("Ctrl-") + letter);
      // An Alt key has character 0 and the letter's own scan code, taken here from its Ctrl form.
      add({0, Ctrl(letter).scanCode}, std::string("Alt-") + letter);
    }
    return out;
  }();
  const auto found = names.find({event.key.charCode, event.key.scanCode});
  if (found != names.end()) return found->second;
  // Space is outside this range and gets its name from the table. A pair such as 130 and 0 matches
  // neither and prints as {130,0}.
  if (event.key.scanCode == 0 && event.key.charCode > 32 && event.key.charCode < 127)
    return std::string("'") + static_cast<char>(event.key.charCode) + "'";
  return "{" + std::to_string(event.key.charCode) + "," + std::to_string(event.key.scanCode) + "}";
}

inline std::string Names(const std::vector<KeyEvent>& events) {
  std::string out;
  for (const auto& event : events) out += (out.empty() ? "" : " ") + KeyName(event);
  return out.empty() ? "(nothing)" : out;
}

// The bytes as a terminal sends them, readable in a failure message.
inline std::string Shown(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    // Where char is signed, a byte such as 0xc3 would be negative and the shift below would index
    // outside the digits.
    const auto ch = static_cast<unsigned char>(byte);
    if (ch == 0x1b) {
      out += "\\e";
    } else if (ch < 32 || ch >= 127) {
      out += "\\x" + std::string(1, "0123456789abcdef"[ch >> 4]) + "0123456789abcdef"[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// Everything the bytes give, as if the input then stayed quiet for idleMs.
inline std::vector<KeyEvent> Decode(KeyDecoder& decoder, std::string_view bytes, int idleMs) {
  // The decoder belongs to the caller and keeps unfinished bytes between calls, so a sequence can
  // be fed in pieces.
  decoder.feed(bytes);
  std::vector<KeyEvent> out;
  while (auto event = decoder.next(idleMs)) out.push_back(*event);
  return out;
}

// Uses a fresh decoder and the full escape delay, so a lone Esc comes out as a key instead of
// staying pending.
inline std::vector<KeyEvent> DecodeSettled(std::string_view bytes) {
  KeyDecoder decoder;
  return Decode(decoder, bytes, KeyDecoder::EscapeDelayMs);
}

inline KeyEvent K(KeyPress key) { return KeyEvent{key, false}; }

// A row holding a zero byte needs a string built with an explicit length, since a plain literal
// would end there.
struct Case {
  std::string bytes;
  std::vector<KeyEvent> keys;
};

// Each row gets its own decoder, so bytes left over from one cannot spoil the next.
inline void ExpectTable(const std::vector<Case>& table) {
  for (const auto& [bytes, keys] : table) {
    // Arriving at once, as a terminal sends one key.
    KeyDecoder decoder;
    EXPECT_EQ(Names(Decode(decoder, bytes, 0)), Names(keys)) << "bytes " << Shown(bytes);
    // Checked after decoding has drained the keys. A row ending in a lone Esc fails here, because
    // no idle time passes.
    EXPECT_FALSE(decoder.waiting()) << "bytes " << Shown(bytes) << " left something waiting";
  }
}

}  // namespace keynames
