/*
 * Rewrites arbitrary bytes as printable UTF-8. shownText takes the input from the front, and
 * printableSequence says how many bytes there form one character to copy as it is; a 0 sends a
 * single byte to appendEscaped instead. Neighbouring escaped bytes share one $'...' quote, closed
 * before the next plain character or at the end.
 */
#include "shown_text.h"

#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` that is no
// control character, or 0.
std::size_t printableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead == '\t' || (lead >= 0x20 && lead != 0x7F) ? 1 : 0;
  std::size_t length = 0;
  char32_t code = 0;
  // C0 and C1 could only begin overlong forms, so the two-byte leads start at C2.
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
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1 = code >= 0x80 && code <= 0x9F;
  return overlong || surrogate || c1 || code > 0x10FFFF ? 0 : length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\v': out += "\\v"; return;
    default: {
      char octal[5];
      // 0x1B gives \033: with three digits each time, a digit that follows in the text cannot be
      // read as part of the escape.
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out += octal;
    }
  }
}

}  // namespace

std::string shownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool quoting = false;
  while (!text.empty()) {
    const std::size_t length = printableSequence(text);
    if (length > 0) {
      if (quoting) out += '\'';
      quoting = false;
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    if (!quoting) out += "$'";
    quoting = true;
    appendEscaped(out, static_cast<unsigned char>(text.front()));
    // Only one byte goes, so that a good character right after a broken one is still found: E2 41
    // gives $'\342'A.
    text.remove_prefix(1);
  }
  if (quoting) out += '\'';
  return out;
}

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
