// Code page 437, the PC text screen's character set, as Unicode: how a cell's
// byte looks on a terminal (or in a screenshot), and which byte a character
// typed on a UTF-8 terminal stands for.
#pragma once

#include <optional>
#include <string_view>

#include "text/types.h"

namespace platform::cp437 {

// The character the PC shows for the byte. Codes below 32 and 127 are the
// PC's symbols, not control characters; 0 shows as a blank.
char32_t toCodepoint(Byte code);

// The same character as UTF-8.
std::string_view toUtf8(Byte code);

// The byte that shows the character, if the PC has it. A blank gives 32,
// never 0.
std::optional<Byte> fromCodepoint(char32_t codepoint);

}  // namespace platform::cp437
