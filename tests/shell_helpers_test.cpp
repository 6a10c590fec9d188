/*
 * Checks the shell's helpers for keys, text, lines, frames and sound by their visible results on a
 * headless screen. A test queues keys or draws first, calls the helper, and then reads back the
 * cells, colours, cursor, recorded sounds or the global LastKey. Rows and columns count from 1,
 * and the expected positions assume 80 columns by 25 rows.
 */
#include "shell/helpers.h"
#include "test_support.h"

namespace {

using Helpers = HeadlessTest;

TEST_F(Helpers, GetKeyGivesOneCodePerKeyPress) {
  struct Case {
    KeyPress key;
    KeyCode code;
  };
  // A key without a character gives its scan code plus 128: Up is 72 + 128 = 200. The sum is kept
  // to eight bits, so scan code 132 gives 260 - 256 = 4. Character 200 gives the same code as Up,
  // so LastKey alone cannot tell the two apart.
  const Case cases[] = {
      {pckeys::Up, 200},     {pckeys::Down, 208},     {pckeys::F2, 188},   {pckeys::F9, 195},
      {pckeys::F10, 196},    {pckeys::Esc, 27},       {pckeys::Space, 32}, {pckeys::Char('a'), 97},
      {KeyPress{0, 132}, 4}, {KeyPress{200, 0}, 200},
  };
  for (const auto& c : cases) backend.push(c.key);
  for (const auto& c : cases) {
    GetKey();
    EXPECT_EQ(LastKey, c.code) << KeyName(c.key);
  }
}

TEST_F(Helpers, PadRightCutsOrFillsToTheWidthAndIntToTextGivesTheSign) {
  EXPECT_EQ(PadRight("abcd", 5), "abcd ");
  EXPECT_EQ(PadRight("abcde", 5), "abcde");
  EXPECT_EQ(PadRight("abcdef", 5), "abcde");
  EXPECT_EQ(PadRight("", 5), "     ");
  EXPECT_EQ(PadRight("abc", 0), "");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(9999), "9999");
  // The lowest 16-bit value, whose positive counterpart does not fit in 16 bits.
  EXPECT_EQ(IntToText(-32768), "-32768");
}

}  // namespace

namespace {

using platform::cellAt;
using platform::rowColours;
using platform::rowText;

TEST_F(Helpers, TwoKeysTypedQuicklyGiveTwoCodesInOrder) {
  backend.pushAhead(pckeys::Space);
  backend.pushAhead(pckeys::Down);
  GetKey();
  EXPECT_EQ(LastKey, 32);
  GetKey();
  EXPECT_EQ(LastKey, 208);
}

TEST_F(Helpers, ClearLineBlanksTheWholeRowInTheCurrentColour) {
  platform::currentScreen().setColour(0x1F);
  // Rows 23 and 25 stand guard on either side of the cleared one. The x's have a colour of their
  // own, so a row that was blanked but not recoloured would show.
  for (int row = 23; row <= 25; ++row) WriteAt(std::string(80, 'x'), row, 1, 0x4E);
  ClearLine(24);
  EXPECT_EQ(rowText(24), std::string(80, ' '));
  EXPECT_EQ(rowColours(24), std::vector<Byte>(80, 0x1F));
  EXPECT_EQ(rowText(23), std::string(80, 'x'));
  EXPECT_EQ(rowText(25), std::string(80, 'x'));
  EXPECT_EQ(platform::getCursor().row, 24);
  EXPECT_EQ(platform::getCursor().column, 1);
}

TEST_F(Helpers, WriteCentredPlacesOddAndEvenTexts) {
  struct Case {
    int length, first;
  };
  // The first column is 41 minus half the length, rounded down: 47 and 46 both give 41 - 23 = 18,
  // so an odd text has its extra character on the right.
  for (const Case c :
       {Case{9, 37}, Case{62, 10}, Case{47, 18}, Case{46, 18}, Case{30, 26}, Case{15, 34}}) {
    ClearScreen();
    WriteCentred(std::string(static_cast<std::size_t>(c.length), '#'), 5, 0x1B);
    // find counts from 0 and columns from 1: nine characters from column 37 are found at 36 to 44.
    EXPECT_EQ(rowText(5).find('#'), static_cast<std::size_t>(c.first - 1)) << c.length;
    EXPECT_EQ(rowText(5).rfind('#'), static_cast<std::size_t>(c.first + c.length - 2)) << c.length;
  }
}

TEST_F(Helpers, DrawFrameOfTheWholeScreenWritesEveryEdgeCellWithoutScrolling) {
  WriteAt("inside", 12, 30, 0x07);
  // The bottom right cell is the delicate one, since a write there that moved the cursor on could
  // scroll the screen and carry the top edge away.
  DrawFrame(1, 1, 80, 25, 0x1E, 0x1E, "");
  EXPECT_EQ(cellAt(1, 1).ch, 213);
  EXPECT_EQ(cellAt(1, 80).ch, 184);
  EXPECT_EQ(cellAt(25, 1).ch, 212);
  EXPECT_EQ(cellAt(25, 80).ch, 190);
  EXPECT_EQ(rowText(1, 2, 79), std::string(78, '\xCD'));
  EXPECT_EQ(rowText(25, 2, 79), std::string(78, '\xCD'));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(cellAt(row, 1).ch, 179);
    EXPECT_EQ(cellAt(row, 80).ch, 179);
  }
  EXPECT_EQ(rowText(12, 30, 35), "inside");
}

TEST_F(Helpers, DrawFrameCentresAndCutsItsHeader) {
  DrawFrame(10, 7, 71, 23, 0x1E, 0x70, " HEADER ");
  EXPECT_EQ(rowText(7, 37, 44), " HEADER ");
  EXPECT_EQ(rowColours(7, 37, 44), std::vector<Byte>(8, 0x70));
  // Six columns leave four between the corners, so only LONG fits and both corners survive.
  DrawFrame(1, 1, 6, 3, 0x1E, 0x70, "LONGHEADER");
  EXPECT_EQ(rowText(1, 1, 6), "\xD5LONG\xB8");
}

TEST_F(Helpers, AlertToneIsHighLowHighForATenthOfASecondEach) {
  AlertTone();
  EXPECT_EQ(backend.sounds(),
            (std::vector<std::string>{"tone 750", "pause 100", "tone 200", "pause 100", "tone 750",
                                      "pause 100", "off"}));
  // Empties the record of the alert, so that the last check sees only the two calls below, which
  // must leave no entry.
  backend.clearSounds();
  ToneOn(18);
  Pause(0);
  EXPECT_TRUE(backend.sounds().empty());
}

TEST_F(Helpers, WriteLineWritesAtTheCursorAndScrollsAtTheBottom) {
  platform::currentScreen().setColour(0x1E);
  MoveCursor(5, 3);
  WriteLine("Path not found");
  EXPECT_EQ(rowText(3, 5, 18), "Path not found");
  EXPECT_EQ(platform::getCursor().row, 4);
  EXPECT_EQ(platform::getCursor().column, 1);
  // On the bottom row the line end scrolls the screen by one, so the text ends up on row 24 above
  // a blank row 25.
  MoveCursor(1, 25);
  WriteLine("last");
  EXPECT_EQ(rowText(24, 1, 4), "last");
  EXPECT_EQ(rowText(25), std::string(80, ' '));
}

}  // namespace
