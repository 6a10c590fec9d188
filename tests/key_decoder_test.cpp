// The terminal's bytes as PC keys: one table per concern, keys compared and
// reported by name.
#include "platform/terminal/key_decoder.h"

#include <string>
#include <vector>

#include "key_decoder_support.h"

namespace {

using namespace keydecoding;

using namespace pckeys;

TEST(KeyDecoder, FunctionKeysOfEachTerminalFamily) {
  ExpectTable({
      // xterm and most modern terminals, tmux, screen
      {"\x1bOP", {K(F(1))}},
      {"\x1bOQ", {K(F(2))}},
      {"\x1bOR", {K(F(3))}},
      {"\x1bOS", {K(F(4))}},
      {"\x1b[15~", {K(F(5))}},
      {"\x1b[17~", {K(F(6))}},
      {"\x1b[18~", {K(F(7))}},
      {"\x1b[19~", {K(F(8))}},
      {"\x1b[20~", {K(F(9))}},
      {"\x1b[21~", {K(F(10))}},
      {"\x1b[23~", {K({0, 133})}},
      {"\x1b[24~", {K({0, 134})}},
      // the Linux console
      {"\x1b[[A", {K(F(1))}},
      {"\x1b[[B", {K(F(2))}},
      {"\x1b[[C", {K(F(3))}},
      {"\x1b[[D", {K(F(4))}},
      {"\x1b[[E", {K(F(5))}},
      // rxvt
      {"\x1b[11~", {K(F(1))}},
      {"\x1b[12~", {K(F(2))}},
      {"\x1b[13~", {K(F(3))}},
      {"\x1b[14~", {K(F(4))}},
      // with Ctrl: xterm's modifier parameter, rxvt's '^'
      {"\x1b[1;5P", {K({0, 94})}},
      {"\x1b[1;5S", {K({0, 97})}},
      {"\x1b[15;5~", {K({0, 98})}},
      {"\x1b[21;5~", {K({0, 103})}},
      {"\x1b[11^", {K({0, 94})}},
      {"\x1bO5Q", {K({0, 95})}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  ExpectTable({
      {"\x1b[A", {K(Up)}},
      {"\x1b[B", {K(Down)}},
      {"\x1b[C", {K(Right)}},
      {"\x1b[D", {K(Left)}},
      // application cursor mode
      {"\x1bOA", {K(Up)}},
      {"\x1bOB", {K(Down)}},
      {"\x1bOC", {K(Right)}},
      {"\x1bOD", {K(Left)}},
      // Home and End in all their forms
      {"\x1b[H", {K(Home)}},
      {"\x1b[F", {K(End)}},
      {"\x1bOH", {K(Home)}},
      {"\x1bOF", {K(End)}},
      {"\x1b[1~", {K(Home)}},
      {"\x1b[4~", {K(End)}},
      {"\x1b[7~", {K(Home)}},
      {"\x1b[8~", {K(End)}},
      {"\x1b[2~", {K(Ins)}},
      {"\x1b[3~", {K(Del)}},
      {"\x1b[5~", {K(PgUp)}},
      {"\x1b[6~", {K(PgDn)}},
      // an explicit "no modifier" parameter
      {"\x1b[1;1A", {K(Up)}},
      {"\x1b[3;1~", {K(Del)}},
  });
}

TEST(KeyDecoder, CursorKeysWithCtrl) {
  ExpectTable({
      // xterm, tmux
      {"\x1b[1;5D", {K(CtrlLeft)}},
      {"\x1b[1;5C", {K(CtrlRight)}},
      {"\x1b[1;5H", {K(CtrlHome)}},
      {"\x1b[1;5F", {K(CtrlEnd)}},
      {"\x1b[1;5A", {K({0, 141})}},
      {"\x1b[1;5B", {K({0, 145})}},
      {"\x1b[5;5~", {K(CtrlPgUp)}},
      {"\x1b[6;5~", {K(CtrlPgDn)}},
      {"\x1b[3;5~", {K({0, 147})}},
      {"\x1b[1;5~", {K(CtrlHome)}},
      // rxvt
      {"\x1bOd", {K(CtrlLeft)}},
      {"\x1bOc", {K(CtrlRight)}},
      {"\x1bOa", {K({0, 141})}},
      {"\x1bOb", {K({0, 145})}},
      {"\x1b[7^", {K(CtrlHome)}},
      {"\x1b[8^", {K(CtrlEnd)}},
      {"\x1b[5^", {K(CtrlPgUp)}},
      {"\x1b[6^", {K(CtrlPgDn)}},
      {"\x1b[2^", {K({0, 146})}},
  });
}

TEST(KeyDecoder, OtherModifiersAreDroppedWhole) {
  // Each followed by a letter, which must come through alone.
  ExpectTable({
      {"\x1b[1;2Ax", {K(Char('x'))}},   // Shift-Up
      {"\x1b[1;3Dx", {K(Char('x'))}},   // Alt-Left
      {"\x1b[1;6Cx", {K(Char('x'))}},   // Ctrl-Shift-Right
      {"\x1b[15;2~x", {K(Char('x'))}},  // Shift-F5
      {"\x1b[3;3~x", {K(Char('x'))}},   // Alt-Del
      {"\x1b[2$x", {K(Char('x'))}},     // rxvt Shift-Ins
      {"\x1b[7@x", {K(Char('x'))}},     // rxvt Ctrl-Shift-Home
      {"\x1b[ax", {K(Char('x'))}},      // rxvt Shift-Up
  });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  ExpectTable({
      {"\x1b[99~a", {K(Char('a'))}},
      {"\x1b[?1;2ca", {K(Char('a'))}},   // a device attributes answer
      {"\x1b[12;40Ra", {K(Char('a'))}},  // a cursor position report, not F3
      {"\x1b[200~a", {K(Char('a'))}},    // start of a bracketed paste
      {"\x1b[1;5;9Aa", {K(Char('a'))}},  // too many parameters
      {"\x1bOja", {K(Char('a'))}},       // keypad * in application mode
      {"\x1b[[Za", {K(Char('a'))}},
      {"\x1b[ qa", {K(Char('a'))}},  // an intermediate byte
      {"\x1b[Ga", {K(Char('a'))}},   // keypad 5
      // a control byte breaks a sequence off; the byte itself counts
      {"\x1b[1;\x01", {K(Ctrl('A'))}},
      {"\x1b[12\x1b[A", {K(Up)}},
  });
}

TEST(KeyDecoder, ControlBytesAndCtrlLetters) {
  ExpectTable({
      {"\x01", {K(Ctrl('A'))}},
      {"\x03", {K(Ctrl('C'))}},  // an ordinary key: ISIG is off
      {"\x11", {K(Ctrl('Q'))}},  // IXON is off
      {"\x13", {K(Ctrl('S'))}},
      {"\x1a", {K(Ctrl('Z'))}},
      {"\x09", {K(Tab)}},
      {"\x0d", {K(Enter)}},
      {"\x0a", {K(Enter)}},  // Enter typed ahead in cooked mode
      {"\x7f", {K(Backspace)}},
      {"\x08", {K(CtrlBackspace)}},
      {"\x1c", {KeyEvent{{}, true}}},
      {" ", {K(Space)}},
      {"a", {K(Char('a'))}},
      {"~", {K(Char('~'))}},
      {std::string(1, '\0'), {K({0, 3})}},
      // keys that came in one read
      {"a\x1b[Bb\x1bOP\r", {K(Char('a')), K(Down), K(Char('b')), K(F(1)), K(Enter)}},
  });
}

TEST(KeyDecoder, LoneEscWaitsForItsDelay) {
  // 25 ms, as the README promises; the figure is written out, not taken
  // from the decoder.
  KeyDecoder decoder;
  EXPECT_EQ(KeyNames(Decode(decoder, "\x1b", 0)), "(nothing)");
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.delayMs(), 25);
  EXPECT_EQ(KeyNames(Decode(decoder, "", 24)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "", 25)), "Esc");
  EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, SequenceCompletedWithinTheDelayIsOneKey) {
  KeyDecoder decoder;
  EXPECT_EQ(KeyNames(Decode(decoder, "\x1b", 0)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "[", 10)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "1;5", 0)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "C", 0)), "Ctrl-Right");
}

TEST(KeyDecoder, EscFollowedQuicklyByOtherKeys) {
  const std::vector<Case> table = {
      {"\x1b\x1b[B", {K(Esc), K(Down)}},
      {"\x1b\x1b", {K(Esc), K(Esc)}},
      {"\x1b\r", {K(Esc), K(Enter)}},
      {"\x1b"
       "x",
       {K({0, 45})}},           // Alt-X, as a PC gives it
      {"\x1bO", {K({0, 24})}},  // Alt-O: nothing followed within the delay
      {"\x1b[", {}},            // half a sequence: dropped, never Esc then '['
      {"\x1b[1;5", {}},
  };
  for (const auto& [bytes, keys] : table)
    EXPECT_EQ(KeyNames(DecodeSettled(bytes)), KeyNames(keys)) << "bytes " << Shown(bytes);
}

TEST(KeyDecoder, Utf8CharactersAsCodePage437) {
  ExpectTable({
      {"\xc3\xa9", {K(Char('\x82'))}},      // é
      {"\xc3\xbc", {K(Char('\x81'))}},      // ü
      {"\xc2\xa3", {K(Char('\x9c'))}},      // £
      {"\xe2\x96\x91", {K(Char('\xb0'))}},  // ░
      {"\xe2\x95\x90", {K(Char('\xcd'))}},  // ═
      {"\xce\xb1", {K(Char('\xe0'))}},      // α
      {"\xe2\x82\xac"
       "a",
       {K(Char('a'))}},  // € has no code: dropped
      {"\xf0\x9f\x98\x80"
       "a",
       {K(Char('a'))}},  // nor has an emoji
      {"\xff"
       "a",
       {K(Char('a'))}},  // not UTF-8
      {"\xc0\xaf"
       "a",
       {K(Char('a'))}},  // overlong
      {"\xc3"
       "a",
       {K(Char('a'))}},  // cut short
  });
  // A character split across two reads.
  KeyDecoder decoder;
  EXPECT_EQ(KeyNames(Decode(decoder, "\xe2\x95", 0)), "(nothing)");
  EXPECT_EQ(KeyNames(Decode(decoder, "\x90", 0)), KeyNames({K(Char('\xcd'))}));
  // Never finished: dropped once the delay has passed.
  EXPECT_EQ(KeyNames(DecodeSettled("\xe2\x95")), "(nothing)");
}

}  // namespace
