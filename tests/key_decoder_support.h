// The key decoder's tests: bytes fed to a decoder, and tables of bytes and
// the keys they give, reported by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "test_support.h"

namespace keydecoding {

using platform::KeyDecoder;
using platform::KeyEvent;

// The bytes as a terminal sends them, readable in a failure message.
inline std::string Shown(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    const auto ch = static_cast<unsigned char>(byte);
    if (ch == 0x1b) {
      out += "\\e";
    } else if (ch < 32 || ch >= 127) {
      out += "\\x" + std::string(1, "0123456789abcdef"[ch >> 4]) + "0123456789abcdef"[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// Everything the bytes give, as if the input then stayed quiet for idleMs.
inline std::vector<KeyEvent> Decode(KeyDecoder& decoder, std::string_view bytes, int idleMs) {
  decoder.feed(bytes);
  std::vector<KeyEvent> out;
  while (auto event = decoder.next(idleMs)) out.push_back(*event);
  return out;
}

inline std::vector<KeyEvent> DecodeSettled(std::string_view bytes) {
  KeyDecoder decoder;
  return Decode(decoder, bytes, KeyDecoder::EscapeDelayMs);
}

inline KeyEvent K(KeyPress key) { return KeyEvent{key, false}; }

struct Case {
  std::string bytes;
  std::vector<KeyEvent> keys;
};

inline void ExpectTable(const std::vector<Case>& table) {
  for (const auto& [bytes, keys] : table) {
    // Arriving at once, as a terminal sends one key.
    KeyDecoder decoder;
    EXPECT_EQ(KeyNames(Decode(decoder, bytes, 0)), KeyNames(keys)) << "bytes " << Shown(bytes);
    EXPECT_FALSE(decoder.waiting()) << "bytes " << Shown(bytes) << " left something waiting";
  }
}

}  // namespace keydecoding
