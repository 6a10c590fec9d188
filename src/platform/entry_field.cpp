/*
 * Both overloads set `escaped` at once, reading no key, and leave the caller's number as it was.
 */
#include "entry_field.h"

// placeholder until the entry field lands
void EnterNumber(const Text&, int, int, int, Byte, Byte, std::int32_t, std::int32_t,
                 bool& escaped, std::int16_t&) {
  escaped = true;
}
void EnterNumber(const Text&, int, int, int, Byte, Byte, std::int32_t, std::int32_t,
                 bool& escaped, std::uint16_t&) {
  escaped = true;
}
