/*
 * Copies printable characters as they are and gathers runs of other bytes into $'...' quotes. The
 * loop in shownText asks printableSequence for the next character's length; 0 sends a single byte
 * to appendEscaped, and the rest is looked at afresh.
 */
#include "text/shown_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace platform {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` that is no
// control character, or 0.
std::size_t printableSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // Callers pass a text that is not empty, as the first byte is read unchecked.
  if (lead < 0x80) return lead == '\t' || (lead >= 0x20 && lead != 0x7F) ? 1 : 0;
  const Utf8Character character = utf8Character(text);
  // C1 controls are valid UTF-8 in two bytes, so they need their own test: C2 85 comes out as
  // \302\205.
  const bool c1 = character.code && *character.code >= 0x80 && *character.code <= 0x9F;
  return character.code && !c1 ? character.length : 0;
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
      // A backslash, three digits and the closing null: 255 gives \377.
      char octal[5];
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
    // Neighbouring escapes share one pair of quotes: a, newline, ESC, b becomes a$'\n\033'b.
    if (!quoting) out += "$'";
    quoting = true;
    appendEscaped(out, static_cast<unsigned char>(text.front()));
    text.remove_prefix(1);
  }
  if (quoting) out += '\'';
  return out;
}

}  // namespace platform
