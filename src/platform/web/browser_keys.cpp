#include "browser_keys.h"

#include <array>

#include "text/utf8.h"
// The console's key table is pure: it builds for the browser as it is.
#include "windows/console_keys.h"

namespace platform {
namespace {

// A key's place: its PC scan code and the Windows virtual key the console
// table decides by; grey keys of the enhanced keyboard are marked so.
struct Place {
  std::string_view code;
  Byte scan;
  std::uint16_t virtualKey;
  bool enhanced = false;
};

constexpr std::array places{
    Place{"Escape", 1, 0x1B},
    Place{"Digit1", 2, '1'},
    Place{"Digit2", 3, '2'},
    Place{"Digit3", 4, '3'},
    Place{"Digit4", 5, '4'},
    Place{"Digit5", 6, '5'},
    Place{"Digit6", 7, '6'},
    Place{"Digit7", 8, '7'},
    Place{"Digit8", 9, '8'},
    Place{"Digit9", 10, '9'},
    Place{"Digit0", 11, '0'},
    Place{"Minus", 12, 0xBD},
    Place{"Equal", 13, 0xBB},
    Place{"Backspace", 14, 0x08},
    Place{"Tab", 15, 0x09},
    Place{"KeyQ", 16, 'Q'},
    Place{"KeyW", 17, 'W'},
    Place{"KeyE", 18, 'E'},
    Place{"KeyR", 19, 'R'},
    Place{"KeyT", 20, 'T'},
    Place{"KeyY", 21, 'Y'},
    Place{"KeyU", 22, 'U'},
    Place{"KeyI", 23, 'I'},
    Place{"KeyO", 24, 'O'},
    Place{"KeyP", 25, 'P'},
    Place{"BracketLeft", 26, 0xDB},
    Place{"BracketRight", 27, 0xDD},
    Place{"Enter", 28, 0x0D},
    Place{"KeyA", 30, 'A'},
    Place{"KeyS", 31, 'S'},
    Place{"KeyD", 32, 'D'},
    Place{"KeyF", 33, 'F'},
    Place{"KeyG", 34, 'G'},
    Place{"KeyH", 35, 'H'},
    Place{"KeyJ", 36, 'J'},
    Place{"KeyK", 37, 'K'},
    Place{"KeyL", 38, 'L'},
    Place{"Semicolon", 39, 0xBA},
    Place{"Quote", 40, 0xDE},
    Place{"Backquote", 41, 0xC0},
    Place{"Backslash", 43, 0xDC},
    Place{"KeyZ", 44, 'Z'},
    Place{"KeyX", 45, 'X'},
    Place{"KeyC", 46, 'C'},
    Place{"KeyV", 47, 'V'},
    Place{"KeyB", 48, 'B'},
    Place{"KeyN", 49, 'N'},
    Place{"KeyM", 50, 'M'},
    Place{"Comma", 51, 0xBC},
    Place{"Period", 52, 0xBE},
    Place{"Slash", 53, 0xBF},
    Place{"NumpadMultiply", 55, 0x6A},
    Place{"Space", 57, 0x20},
    Place{"F1", 59, 0x70},
    Place{"F2", 60, 0x71},
    Place{"F3", 61, 0x72},
    Place{"F4", 62, 0x73},
    Place{"F5", 63, 0x74},
    Place{"F6", 64, 0x75},
    Place{"F7", 65, 0x76},
    Place{"F8", 66, 0x77},
    Place{"F9", 67, 0x78},
    Place{"F10", 68, 0x79},
    Place{"Numpad7", 71, 0x24},
    Place{"Numpad8", 72, 0x26},
    Place{"Numpad9", 73, 0x21},
    Place{"NumpadSubtract", 74, 0x6D},
    Place{"Numpad4", 75, 0x25},
    Place{"Numpad5", 76, 0x0C},
    Place{"Numpad6", 77, 0x27},
    Place{"NumpadAdd", 78, 0x6B},
    Place{"Numpad1", 79, 0x23},
    Place{"Numpad2", 80, 0x28},
    Place{"Numpad3", 81, 0x22},
    Place{"Numpad0", 82, 0x2D},
    Place{"NumpadDecimal", 83, 0x2E},
    Place{"IntlBackslash", 86, 0xE2},
    Place{"F11", 87, 0x7A},
    Place{"F12", 88, 0x7B},
    Place{"NumpadEnter", 28, 0x0D, true},
    Place{"NumpadDivide", 53, 0x6F, true},
    Place{"Home", 71, 0x24, true},
    Place{"ArrowUp", 72, 0x26, true},
    Place{"PageUp", 73, 0x21, true},
    Place{"ArrowLeft", 75, 0x25, true},
    Place{"ArrowRight", 77, 0x27, true},
    Place{"End", 79, 0x23, true},
    Place{"ArrowDown", 80, 0x28, true},
    Place{"PageDown", 81, 0x22, true},
    Place{"Insert", 82, 0x2D, true},
    Place{"Delete", 83, 0x2E, true},
};

const Place* placeOf(std::string_view code) {
  for (const Place& place : places)
    if (place.code == code) return &place;
  return nullptr;
}

// What a `key` value names when it is no character: the keys that type a
// control character, and those that type nothing at all.
std::optional<char16_t> namedCharacter(std::string_view key) {
  if (key == "Enter") return u'\r';
  if (key == "Tab") return u'\t';
  if (key == "Backspace") return u'\b';
  if (key == "Escape") return u'\x1b';
  return std::nullopt;
}

// The `key` as one UTF-16 unit: 0 for a named key ("Shift", "F2", "Dead")
// and for a character past the first plane, which the PC cannot show.
char16_t characterOf(std::string_view key) {
  if (auto named = namedCharacter(key)) return *named;
  if (key.size() == 1) {
    const auto byte = static_cast<unsigned char>(key[0]);
    return byte < 0x80 ? byte : u'\0';
  }
  if (key.empty()) return 0;
  const Utf8Character first = utf8Character(key);
  if (first.length != key.size() || !first.code || *first.code > 0xFFFF) return 0;
  return static_cast<char16_t>(*first.code);
}

}  // namespace

std::optional<KeyPress> pcKeyFromBrowser(const BrowserKey& key) {
  ConsoleKey console;
  if (const Place* place = placeOf(key.code)) {
    console.scanCode = place->scan;
    console.virtualKey = place->virtualKey;
    if (place->enhanced) console.controlKeys |= controlkeys::Enhanced;
  } else if (key.key == "Shift" || key.key == "Control" || key.key == "Alt" || key.key == "Meta" ||
             key.key == "AltGraph") {
    return std::nullopt;
  }
  console.character = characterOf(key.key);
  if (key.shift) console.controlKeys |= controlkeys::Shift;
  if (key.ctrl) console.controlKeys |= controlkeys::LeftCtrl;
  if (key.alt) console.controlKeys |= controlkeys::LeftAlt;
  // A key the table does not place and that types nothing: a lock key,
  // a media key, a dead key.
  if (console.virtualKey == 0 && console.character == 0) return std::nullopt;
  return pcKeyFromConsole(console);
}

bool isCtrlBreak(const BrowserKey& key) {
  return key.ctrl && (key.code == "Pause" || key.key == "Cancel" || key.key == "Pause");
}

}  // namespace platform
