// What the terminal sends that is not a key: control strings (replies to
// queries) and mouse reports are swallowed whole, however they are split;
// and the wait that tells a lone Esc from the start of a key's sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_decoder_support.h"

namespace {

using namespace keydecoding;
using namespace pckeys;

const std::string ST = "\x1b\\";

// Each case stands between 'b' and 'a', which must come through as keys.
TEST(KeyDecoderStrings, ControlStringsAndMouseReportsGiveNoKey) {
  const std::vector<std::string> swallowed = {
      // OSC: a colour query's reply, to BEL or to ST
      "\x1b]11;rgb:0000/0000/0000\a",
      "\x1b]11;rgb:ffff/ffff/ffff" + ST,
      "\x1b]52;c;SGVsbG8gd29ybGQ=\a",
      // DCS (an XTGETTCAP or DECRQSS reply), APC, PM, SOS
      "\x1bP1+r544e=787465726d" + ST,
      "\x1bP1$r0;1m" + ST,
      "\x1b_Gi=31;OK" + ST,
      "\x1b^private message" + ST,
      "\x1bXstart of string" + ST,
      // BEL ends only an OSC: inside a DCS it is part of the string
      "\x1bPq\a#0;2;0;0;0" + ST,
      // CAN and SUB cancel a string
      "\x1b]0;title\x18",
      "\x1bPdata\x1a",
      // X10 mouse reports: button, column and row bytes
      "\x1b[M !!",
      "\x1b[M#\x7f\x7f",
      "\x1b[M \xff\xff",   // old encoding: a column and row past 95, one byte each
      "\x1b[M \xc3\xbf!",  // UTF-8 encoding: column 159 in two bytes
      "\x1b[M\xc2\x80\xc4\x80\xc5\x80",
      // SGR (1006), press and release; urxvt (1015)
      "\x1b[<0;10;5M",
      "\x1b[<0;300;100m",
      "\x1b[<64;1;1M",
      "\x1b[32;10;5M",
      "\x1b[35;200;60M",
      // Replies longer than any key: device attributes (35 bytes), a
      // sequence of 4 KiB less one byte
      "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
      "\x1b[" + std::string(4095, '1') + "~",
      // Characters the PC keyboard could not type: the symbols of control
      // codes (Enter, Esc, Backspace, Ctrl-A, Tab, Ctrl-\ as keys), a
      // character outside the code page
      "\u266a\u2190\u2302\u263a\u25cb\u221f",
      "\u20ac",
  };
  for (const auto& bytes : swallowed) {
    KeyDecoder decoder;
    EXPECT_EQ(KeyNames(Decode(decoder, "b" + bytes + "a", 0)), "'b' 'a'")
        << "bytes " << Shown(bytes);
    EXPECT_FALSE(decoder.waiting()) << Shown(bytes);
  }
}

TEST(KeyDecoderStrings, HowAStringEnds) {
  ExpectTable({
      // An ESC that does not begin ST ends the string and begins a key.
      {"\x1b]11;rgb:0\x1b[B", {K(Down)}},
      {"\x1bPabc\x1bOP", {K(F(1))}},
      // Letters, digits, Esc and Enter inside a string are no keys.
      {"\x1b]x\r\x1b\\\r", {K(Enter)}},
  });
  // A string never ended is given up after 4 KiB; what follows is read.
  const std::string body(4096, 'x');
  EXPECT_EQ(KeyNames(DecodeSettled("\x1b]" + body + "ab")), "'b'");
  EXPECT_EQ(KeyNames(DecodeSettled("\x1b]" + body.substr(1) + "ab")), "(nothing)");
  // So is a control sequence.
  EXPECT_EQ(KeyNames(DecodeSettled("\x1b[" + std::string(4096, ';') + "ab")), "'a' 'b'");
  EXPECT_EQ(KeyNames(DecodeSettled("\x1b[" + std::string(4095, ';') + "ab")), "'b'");
  // Until its end comes, time does not settle a string: its tail may
  // come much later over a slow link.
  KeyDecoder decoder;
  EXPECT_EQ(KeyNames(Decode(decoder, "\x1bP1+r", 0)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "6b=1b5b41", 1000)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "\x1b", 1000)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "\\x", 1000)), "'x'");
}

// Everything above and some keys in one stream: fed in two parts split at
// every point, and one byte at a time, the keys are those of the whole.
TEST(KeyDecoderStrings, SplitAnywhereWithinTheDelayGivesTheSameKeys) {
  const std::string stream = "a\x1b[B\x1b]11;rgb:0000/0000/0000\x1b\\b\x1b[M \xc3\xbf!\x1bOP" +
                             std::string("\x1bP1$r0m\x1b\\\xc3\xa9\x1b[<0;10;5M\x1b[1;5C") +
                             "\x1b[M#\xff\xfe\x1b]0;t\a\x1b[20~\r\x1b_x\x1b\\\x1b[21~" +
                             "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\xe2\x99\xaa\x1b[24~";
  KeyDecoder whole;
  const std::string expected = KeyNames(Decode(whole, stream, 0));
  ASSERT_EQ(expected, "'a' Down 'b' F1 {130,0} Ctrl-Right F9 Enter F10 F12");
  for (std::size_t split = 1; split < stream.size(); ++split) {
    KeyDecoder decoder;
    auto keys = Decode(decoder, stream.substr(0, split), 0);
    for (const auto& key : Decode(decoder, stream.substr(split), 0)) keys.push_back(key);
    EXPECT_EQ(KeyNames(keys), expected) << "split after " << Shown(stream.substr(0, split));
  }
  KeyDecoder bytewise;
  std::vector<KeyEvent> keys;
  for (char byte : stream)
    for (const auto& key : Decode(bytewise, std::string(1, byte), bytewise.delayMs() - 1))
      keys.push_back(key);
  EXPECT_EQ(KeyNames(keys), expected);
}

// F9 (ESC [ 2 0 ~) with the input quiet for a while after its Esc.
std::string SplitF9(int idleMs, bool decision, int escapeDelay = 25) {
  KeyDecoder decoder;
  decoder.setEscapeDelay(escapeDelay);
  decoder.setDecisionKeys(decision);
  auto keys = Decode(decoder, "\x1b", idleMs);
  for (const auto& key : Decode(decoder, "[20~", 0)) keys.push_back(key);
  return KeyNames(keys);
}

TEST(KeyDecoderStrings, EscWaitsLongerWhereAKeyDecidesAWrite) {
  const std::string splitUp = "Esc '[' '2' '0' '~'";
  struct Case {
    int idleMs;
    bool decision;
    int escapeDelay;
    std::string keys;
  };
  const Case table[] = {
      {20, false, 25, "F9"},      {60, false, 25, splitUp},  // menus and fields: 25 ms
      {60, true, 25, "F9"},                                  // the F9/F10 prompt: 300 ms
      {200, true, 25, "F9"},      {299, true, 25, "F9"},
      {300, true, 25, splitUp},   {60, false, 100, "F9"},  // ESCDELAY=100
      {100, false, 100, splitUp}, {0, false, 0, splitUp},  // ESCDELAY=0: Esc at once
      {200, true, 0, "F9"},    // but never below 300 ms where it decides
      {400, true, 500, "F9"},  // a longer ESCDELAY holds there too
      {500, true, 500, splitUp},
  };
  for (const auto& c : table) {
    EXPECT_EQ(SplitF9(c.idleMs, c.decision, c.escapeDelay), c.keys)
        << c.idleMs << " ms, decision " << c.decision << ", ESCDELAY " << c.escapeDelay;
  }
}

TEST(KeyDecoderStrings, EscDelayReadAsNcursesDoes) {
  struct Case {
    const char* value;
    std::optional<int> delay;
  };
  const Case table[] = {
      {nullptr, std::nullopt}, {"", std::nullopt},     {"0", 0},    {"10", 10},
      {"1000", 1000},          {"0x20", 32},           {"010", 8},  {"-1", std::nullopt},
      {"abc", std::nullopt},   {"10ms", std::nullopt}, {" 10", 10}, {"99999999999", std::nullopt},
  };
  for (const auto& c : table)
    EXPECT_EQ(platform::escapeDelayFrom(c.value), c.delay) << (c.value ? c.value : "(unset)");
}

}  // namespace
