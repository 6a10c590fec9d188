// The PC key of a console key event: the character and scan code the PC's
// BIOS gives for the key with Shift, Ctrl or Alt held, worked out from what
// the console reports (virtual key, scan code, character, control keys).
// Pure, so that every combination can be tested without a console.
#pragma once

#include <cstdint>
#include <optional>

#include "screen/keyboard.h"

namespace platform {

// The fields of a console KEY_EVENT_RECORD that decide the key.
struct ConsoleKey {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;
  std::uint32_t controlKeys = 0;  // dwControlKeyState
};

// Bits of dwControlKeyState, as the console sets them.
namespace controlkeys {
constexpr std::uint32_t RightAlt = 0x0001;
constexpr std::uint32_t LeftAlt = 0x0002;
constexpr std::uint32_t RightCtrl = 0x0004;
constexpr std::uint32_t LeftCtrl = 0x0008;
constexpr std::uint32_t Shift = 0x0010;
constexpr std::uint32_t Enhanced = 0x0100;  // a grey key of the enhanced keyboard
}  // namespace controlkeys

// The key, or nullopt for events that give none: key releases, Shift,
// Ctrl and Alt alone, the lock keys, characters the PC cannot show, and the
// Ctrl-Break key itself (its console event stands for it).
std::optional<KeyPress> pcKeyFromConsole(const ConsoleKey& key);

}  // namespace platform
