// Small helpers that several screens share.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/tone.h"

// One byte per key press: the character code, or 128 + the scan code
// (mod 256) for a key that gives no character: Up 200, Down 208, F2 188,
// F9 195, F10 196, Esc 27, Space 32.
using KeyCode = std::uint8_t;

extern KeyCode LastKey;

void GetKey();
void ClearLine(std::int16_t row);
Text IntToText(std::int32_t value);
Text PadRight(const Text& text, int width);
void AlertTone();
