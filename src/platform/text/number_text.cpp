/*
 * Trims blanks and turns a typed number into a signed 32-bit value. parseWholeNumber takes off the
 * sign and the '$' itself, reads the digits as an unsigned 64-bit magnitude and applies the sign
 * last; it does not trim, so " 5" fails.
 */
#include "text/number_text.h"

#include <charconv>

namespace platform {

Text trimBlanks(const Text& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == Text::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<std::int32_t> parseWholeNumber(const Text& text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '+' || *at == '-')) ++at;
  int base = 10;
  if (at != end && *at == '$') {
    base = 16;
    ++at;
  }
  // An unsigned parse takes no sign of its own, so "+-1" and "$-1" fail here.
  std::uint64_t magnitude = 0;
  const auto [stop, error] = std::from_chars(at, end, magnitude, base);
  // Parsing stops at the first character that is no digit of the base: "12a" leaves `stop` at the
  // 'a'. A text without digits is an error.
  if (error != std::errc{} || stop != end) return std::nullopt;
  // The negative side reaches one further: "-$80000000" gives -2147483648, "$80000000" nothing.
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  if (magnitude > limit) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude));
}

}  // namespace platform
