#include "console_keys.h"

#include <array>

#include "text/cp437.h"

namespace platform {
namespace {

// A key with no character of its own (or one whose Ctrl and Alt forms the
// BIOS gives as codes), by its scan code; 0 where the BIOS gives nothing.
struct NamedKey {
  Byte scan;
  KeyPress plain, shift, ctrl, alt;
};

constexpr KeyPress none{};
constexpr KeyPress code(Byte scan) { return KeyPress{0, scan}; }
constexpr KeyPress chr(Byte ch, Byte scan) { return KeyPress{ch, scan}; }

// Keys the BIOS reports the same way on every keyboard layout.
constexpr std::array namedKeys{
    NamedKey{1, chr(27, 1), chr(27, 1), chr(27, 1), code(1)},          // Esc
    NamedKey{14, chr(8, 14), chr(8, 14), chr(127, 14), code(14)},      // Backspace
    NamedKey{15, chr(9, 15), code(15), code(148), code(165)},          // Tab
    NamedKey{28, chr(13, 28), chr(13, 28), chr(10, 28), code(28)},     // Enter
    NamedKey{57, chr(32, 57), chr(32, 57), chr(32, 57), chr(32, 57)},  // Space
    NamedKey{59, code(59), code(84), code(94), code(104)},             // F1
    NamedKey{60, code(60), code(85), code(95), code(105)},
    NamedKey{61, code(61), code(86), code(96), code(106)},
    NamedKey{62, code(62), code(87), code(97), code(107)},
    NamedKey{63, code(63), code(88), code(98), code(108)},
    NamedKey{64, code(64), code(89), code(99), code(109)},
    NamedKey{65, code(65), code(90), code(100), code(110)},
    NamedKey{66, code(66), code(91), code(101), code(111)},
    NamedKey{67, code(67), code(92), code(102), code(112)},
    NamedKey{68, code(68), code(93), code(103), code(113)},    // F10
    NamedKey{87, code(133), code(135), code(137), code(139)},  // F11
    NamedKey{88, code(134), code(136), code(138), code(140)},  // F12
    // The cursor keys: Alt gives codes only for the grey ones.
    NamedKey{71, code(71), code(71), code(119), code(151)},  // Home
    NamedKey{72, code(72), code(72), code(141), code(152)},  // Up
    NamedKey{73, code(73), code(73), code(132), code(153)},  // PgUp
    NamedKey{75, code(75), code(75), code(115), code(155)},  // Left
    NamedKey{76, none, none, code(143), none},               // the pad's 5
    NamedKey{77, code(77), code(77), code(116), code(157)},  // Right
    NamedKey{79, code(79), code(79), code(117), code(159)},  // End
    NamedKey{80, code(80), code(80), code(145), code(160)},  // Down
    NamedKey{81, code(81), code(81), code(118), code(161)},  // PgDn
    NamedKey{82, code(82), code(82), code(146), code(162)},  // Ins
    NamedKey{83, code(83), code(83), code(147), code(163)},  // Del
};

const NamedKey* namedKey(Byte scan) {
  for (const NamedKey& key : namedKeys)
    if (key.scan == scan) return &key;
  return nullptr;
}

bool isCursorPad(Byte scan) { return scan >= 71 && scan <= 83 && scan != 74 && scan != 78; }

// Virtual keys of the keys that are named by their scan code above, for a
// console that leaves the scan code out.
Byte scanOfVirtualKey(std::uint16_t vk) {
  switch (vk) {
    case 0x1B: return 1;   // VK_ESCAPE
    case 0x08: return 14;  // VK_BACK
    case 0x09: return 15;  // VK_TAB
    case 0x0D: return 28;  // VK_RETURN
    case 0x20: return 57;  // VK_SPACE
    case 0x21: return 73;  // VK_PRIOR
    case 0x22: return 81;  // VK_NEXT
    case 0x23: return 79;  // VK_END
    case 0x24: return 71;  // VK_HOME
    case 0x25: return 75;  // VK_LEFT
    case 0x26: return 72;  // VK_UP
    case 0x27: return 77;  // VK_RIGHT
    case 0x28: return 80;  // VK_DOWN
    case 0x2D: return 82;  // VK_INSERT
    case 0x2E: return 83;  // VK_DELETE
    case 0x7A: return 87;  // VK_F11
    case 0x7B: return 88;  // VK_F12
    default:
      if (vk >= 0x70 && vk <= 0x79) return static_cast<Byte>(59 + (vk - 0x70));  // F1..F10
      return 0;
  }
}

// Keys that give nothing of their own: Shift, Ctrl, Alt, the Windows and
// menu keys, the lock keys, and Ctrl-Break (VK_CANCEL), which the console
// reports as its own event.
bool givesNothing(std::uint16_t vk) {
  switch (vk) {
    case 0x03:  // VK_CANCEL
    case 0x10:  // VK_SHIFT
    case 0x11:  // VK_CONTROL
    case 0x12:  // VK_MENU
    case 0x13:  // VK_PAUSE
    case 0x14:  // VK_CAPITAL
    case 0x5B:  // VK_LWIN
    case 0x5C:  // VK_RWIN
    case 0x5D:  // VK_APPS
    case 0x90:  // VK_NUMLOCK
    case 0x91:  // VK_SCROLL
      return true;
    default: return vk >= 0xA0 && vk <= 0xA5;  // left and right Shift, Ctrl, Alt
  }
}

// Alt with the top row's digits, minus and equals.
std::optional<KeyPress> altTopRow(Byte scan) {
  if (scan >= 2 && scan <= 11)
    return code(static_cast<Byte>(scan + 118));  // Alt-1 120 .. Alt-0 129
  if (scan == 12) return code(130);
  if (scan == 13) return code(131);
  return std::nullopt;
}

// Ctrl with the keys whose Ctrl form the BIOS knows though no control
// character is printed on them: Ctrl-2 gives 0, Ctrl-6 30, Ctrl-minus 31.
std::optional<KeyPress> ctrlTopRow(Byte scan) {
  if (scan == 3) return code(3);
  if (scan == 7) return chr(30, 7);
  if (scan == 12) return chr(31, 12);
  return std::nullopt;
}

}  // namespace

std::optional<KeyPress> pcKeyFromConsole(const ConsoleKey& key) {
  using namespace controlkeys;
  if (!key.down || givesNothing(key.virtualKey)) return std::nullopt;
  const bool alt = key.controlKeys & (LeftAlt | RightAlt);
  const bool ctrl = key.controlKeys & (LeftCtrl | RightCtrl);
  const bool shift = key.controlKeys & Shift;
  const bool enhanced = key.controlKeys & Enhanced;
  Byte scan = key.scanCode <= 0xFF ? static_cast<Byte>(key.scanCode) : 0;
  if (scan == 0) scan = scanOfVirtualKey(key.virtualKey);
  const char16_t ch = key.character;

  // AltGr (Ctrl and Alt together) that makes a character types it.
  const bool altGr = alt && ctrl && ch >= 32;
  // The number pad's digits with Num Lock on.
  const bool padCharacter = isCursorPad(scan) && !enhanced && ch >= 32;

  if (const NamedKey* named = namedKey(scan); named && !altGr && !padCharacter) {
    // Alt counts before Ctrl, Ctrl before Shift, as on the BIOS.
    KeyPress result = alt ? named->alt : ctrl ? named->ctrl : shift ? named->shift : named->plain;
    // Alt with the pad's cursor keys builds a character code on the PC.
    if (alt && isCursorPad(scan) && !enhanced) result = none;
    if (result == none) return std::nullopt;
    return result;
  }

  if (alt && !altGr) {
    if (auto top = altTopRow(scan)) return top;
    // Alt with a letter or a punctuation key: 0 and the key's scan code.
    if (scan != 0 && scan < 59) return code(scan);
    if (ch >= 'a' && ch <= 'z') return code(pckeys::Ctrl(static_cast<char>(ch)).scanCode);
    if (ch >= 'A' && ch <= 'Z') return code(pckeys::Ctrl(static_cast<char>(ch)).scanCode);
    return std::nullopt;
  }

  if (ctrl && !altGr) {
    if (auto top = ctrlTopRow(scan)) return top;
    // Ctrl with a letter: 1..26 and the letter's scan code, whatever the
    // console put in the character.
    if (key.virtualKey >= 'A' && key.virtualKey <= 'Z') {
      const KeyPress letter = pckeys::Ctrl(static_cast<char>(key.virtualKey));
      return KeyPress{letter.charCode, scan != 0 ? scan : letter.scanCode};
    }
    if (ch >= 1 && ch < 32) return chr(static_cast<Byte>(ch), scan);
    // Ctrl with a digit or punctuation: the BIOS gives nothing.
    return std::nullopt;
  }

  if (ch == 0) return std::nullopt;
  // A control character reported without Ctrl held, as some consoles do.
  if (ch < 32) return chr(static_cast<Byte>(ch), scan);
  if (ch >= 0xD800 && ch <= 0xDFFF) return std::nullopt;  // half of a pair: no PC character
  const auto byte = cp437::fromCodepoint(ch);
  if (!byte) return std::nullopt;
  return chr(*byte, scan);
}

}  // namespace platform
