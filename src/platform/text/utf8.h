// Reading UTF-8 one character at a time, for what arrives from outside
// (keys typed on a terminal, names shown on one), and writing it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Utf8Character {
  // The bytes it takes; of bytes that are no UTF-8, as many as are to be
  // skipped. 0: the bytes end before the character does.
  std::size_t length = 0;
  std::optional<char32_t> code;  // none for bytes that are no UTF-8
};

// The character at the start of non-empty `bytes`: a sequence of two to
// four bytes, neither overlong nor a surrogate nor beyond U+10FFFF. An
// ASCII byte is no sequence and is not taken here.
Utf8Character utf8Character(std::string_view bytes);

// The UTF-8 bytes of a character (up to U+10FFFF) put at the end of `out`.
void appendUtf8(std::string& out, char32_t code);

}  // namespace platform
