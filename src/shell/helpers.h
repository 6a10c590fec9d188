// Small helpers that several screens share.
#pragma once

#include <cstdint>

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/tone.h"
#include "system/file_ops.h"

// One byte per key press: the character code, or 128 + the scan code
// (mod 256) for a key that gives no character: Up 200, Down 208, F2 188,
// F9 195, F10 196, Esc 27, Space 32.
using KeyCode = std::uint8_t;

// The code of a key that gives no character.
constexpr KeyCode KeyCodeOf(KeyPress key) { return static_cast<KeyCode>(128 + key.scanCode); }
constexpr KeyCode KeyUp = KeyCodeOf(pckeys::Up);
constexpr KeyCode KeyDown = KeyCodeOf(pckeys::Down);
constexpr KeyCode KeyF2 = KeyCodeOf(pckeys::F2);
constexpr KeyCode KeyF9 = KeyCodeOf(pckeys::F9);
constexpr KeyCode KeyF10 = KeyCodeOf(pckeys::F10);
static_assert(KeyUp == 200 && KeyDown == 208 && KeyF2 == 188 && KeyF9 == 195 && KeyF10 == 196);

extern KeyCode LastKey;

void GetKey();
void ClearLine(std::int16_t row);
Text IntToText(std::int32_t value);
Text PadRight(const Text& text, int width);
void AlertTone();

// How the screens wait for a save that another program holds locked: after
// half a second "Waiting for another program to let go of the file." on
// row 24 until the wait is over (the row then as it was); keys typed
// meanwhile are kept; Ctrl-Break, SIGTERM and SIGHUP end the program with
// nothing written, there and right before a write. The screens never give
// up.
platform::LockWait ScreenLockWait();

// A line on row 24, centred in the waiting line's colour, until the next
// key, which does nothing else (LastKey stays); the row then as it was.
void ShowUntilKey(const Text& line);
