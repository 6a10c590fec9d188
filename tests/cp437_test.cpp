// The code page 437 table: what each cell byte shows and what typing the
// glyph gives back.
#include "text/cp437.h"

#include <gtest/gtest.h>

#include "platform/terminal/key_decoder.h"

namespace {

using namespace platform;

// The table goes both ways for every code; typed back, a glyph gives its
// code, except the symbols of the control codes, which the PC keyboard
// could not type: as keys they would act as Enter (♪), Esc (←) and so on.
TEST(Cp437, EveryGlyphTypedBackGivesItsCode) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<Byte>(code);
    // 0 shows as a blank, which reads back as the blank's own code.
    const Byte expected = code == 0 ? ' ' : byte;
    EXPECT_EQ(cp437::fromCodepoint(cp437::toCodepoint(byte)), expected) << "code " << code;
    KeyDecoder decoder;
    decoder.feed(cp437::toUtf8(byte));
    const auto key = decoder.next(0);
    if (code != 0 && (code < 0x20 || code == 0x7F)) {
      EXPECT_FALSE(key) << "code " << code << " typed as a key";
      EXPECT_FALSE(decoder.waiting()) << "code " << code;
      continue;
    }
    ASSERT_TRUE(key) << "code " << code;
    EXPECT_EQ(key->key.charCode, expected) << "code " << code;
    EXPECT_FALSE(decoder.next(0)) << "code " << code;
  }
}

TEST(Cp437, NoControlByteReachesTheTerminal) {
  for (int code = 0; code < 256; ++code)
    for (char byte : cp437::toUtf8(static_cast<Byte>(code))) {
      const auto ch = static_cast<unsigned char>(byte);
      EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << "code " << code << " writes byte " << int(ch);
    }
}

TEST(Cp437, EachByteShowsTheGlyphOfThePcCharacterSet) {
  const std::pair<Byte, const char*> glyphs[] = {
      {0x00, " "}, {0x01, "☺"}, {0x04, "♦"}, {0x10, "►"}, {0x18, "↑"},
      {0x19, "↓"}, {0x7F, "⌂"}, {0x41, "A"}, {0x82, "é"}, {0xB0, "░"},
      {0xB3, "│"}, {0xB8, "╕"}, {0xBE, "╛"}, {0xCD, "═"}, {0xD4, "╘"},
      {0xD5, "╒"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00a0"},
  };
  for (const auto& [code, glyph] : glyphs)
    EXPECT_EQ(cp437::toUtf8(code), glyph) << "code " << int(code);
}

TEST(Cp437, CharactersOutsideThePage) {
  EXPECT_FALSE(cp437::fromCodepoint(U'€'));
  EXPECT_FALSE(cp437::fromCodepoint(U'\u0007'));  // BEL is a symbol's code, not a character here
  EXPECT_EQ(cp437::fromCodepoint(U' '), 0x20);
}

}  // namespace
