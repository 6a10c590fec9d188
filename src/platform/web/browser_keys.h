// The PC key of a browser's KeyboardEvent, from its `code` (the key's place
// on the keyboard), its `key` (what it types) and the modifiers held. The
// place gives the PC scan code; the rest goes through the Windows console's
// key table, which already knows the BIOS's codes for every combination.
// Pure, so that it is tested without a browser.
#pragma once

#include <optional>
#include <string_view>

#include "screen/keyboard.h"

namespace platform {

struct BrowserKey {
  std::string_view code;  // KeyboardEvent.code: "KeyA", "F2", "ArrowUp", "" when pasted
  std::string_view key;   // KeyboardEvent.key: "a", "F2", "ArrowUp", "Shift", "Dead"
  bool shift = false, ctrl = false, alt = false;
};

// The key, or nullopt for a key that gives none (a modifier alone, a dead
// key, a character the PC cannot show).
std::optional<KeyPress> pcKeyFromBrowser(const BrowserKey& key);

// Whether the key is Ctrl-Break: Ctrl with Pause (or Break, as some
// keyboards name it).
bool isCtrlBreak(const BrowserKey& key);

}  // namespace platform
