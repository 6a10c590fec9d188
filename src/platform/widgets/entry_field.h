// The number entry field: one whole number typed on one screen row.
#pragma once

#include <cstdint>

#include "screen/types.h"

// Writes the prompt at (row, column), opens a field of `length` characters
// after it, and lets the user edit until a number from low to high is
// confirmed with Enter (stored in value, escaped false) or the field is left
// with Esc or Ctrl-Break (value unchanged, escaped true).
void EnterNumber(const Text& prompt, int row, int column, int length, Byte promptColour,
                 Byte fieldColour, std::int32_t low, std::int32_t high, bool& escaped,
                 std::int16_t& value);
void EnterNumber(const Text& prompt, int row, int column, int length, Byte promptColour,
                 Byte fieldColour, std::int32_t low, std::int32_t high, bool& escaped,
                 std::uint16_t& value);
