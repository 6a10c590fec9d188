// Whole numbers as the number entry field reads them.
#pragma once

#include <cstdint>
#include <optional>

#include "text/types.h"

namespace platform {

// The text without the blanks at either end.
Text trimBlanks(const Text& text);

// An optional sign, then decimal digits or '$' and hexadecimal digits, with
// nothing before or after; nullopt for anything else and for numbers outside
// the signed 32-bit range.
std::optional<std::int32_t> parseWholeNumber(const Text& text);

}  // namespace platform
