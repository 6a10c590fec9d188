/*
 * Decodes one UTF-8 character from the front of a text and encodes one onto the end of a string.
 * The decoder needs at least one byte. Without a code, its length tells how many bytes the bad
 * sequence covers, or is 0 when the text ends inside a sequence that was well formed so far.
 */
#include "text/utf8.h"

namespace platform {

Utf8Character utf8Character(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t code = 0;
  // C0 and C1 could only start overlong forms, and F5 and above only codes past 10FFFF, so they
  // fail as single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {1, std::nullopt};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {0, std::nullopt};
    const auto next = static_cast<unsigned char>(bytes[i]);
    // The offending byte is not counted, as it may start a character itself: E2 82 41 gives length
    // 2.
    if ((next & 0xC0) != 0x80) return {i, std::nullopt};
    // E2 82 AC builds up as 2, 82, 20AC (hexadecimal).
    code = (code << 6) | (next & 0x3F);
  }
  // A code that fits a shorter form is refused: E0 80 80 would otherwise decode to 0.
  const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < lowest || surrogate || code > 0x10FFFF) return {length, std::nullopt};
  return {length, code};
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // The decoder's steps in reverse: 20AC is split into 2, 02 and 2C, giving E2 82 AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace platform
