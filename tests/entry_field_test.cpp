// The number entry field: the cells it draws, its editing keys, the check on
// Enter, refusals by message or bell, and leaving with Esc or Ctrl-Break.
#include "widgets/entry_field.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>

#include "screen/screen.h"
#include "test_support.h"

namespace {

using platform::CursorShape;
using platform::CursorState;
using platform::rowColours;
using platform::rowText;
using platform::Screen;
using namespace pckeys;

// Sixty characters with the closing blank. Opened at column 8, the prompt fills columns 8 to 67
// and the field starts at 68, which the column numbers in the tests below rely on.
const Text SitePrompt = "Enter the number of the site to edit, or press Esc to exit. ";
// Thirty-two characters. Whether a refusal shows this text or rings the bell depends on the cells
// that prompt and field take together.
const Text Message = "Invalid number. Press any key...";

// A key script as a case writes it: typed text, single keys and Ctrl-Break.
struct CtrlBreakEvent {};
// An empty type of its own, so that a script can hold Ctrl-Break beside text and keys, and Type
// can tell it from a KeyPress.
constexpr CtrlBreakEvent CtrlBreak;
using KeyPart = std::variant<const char*, KeyPress, CtrlBreakEvent>;
using Keys = std::vector<KeyPart>;

// Blanks are added on the right up to the width. A longer text comes back whole, since the width
// is raised to its size first.
Text Padded(Text text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// A test queues its whole key script with Type, then calls one of the three field openers, which
// returns once the script has accepted or left the field. What was on the screen in between is
// read afterwards from Field(). The variables below are both the opening values and the places
// where results land.
class EntryField : public HeadlessTest {
 protected:
  // Must run before the field is opened, because the field takes its keys from this queue. Calls
  // add up: a second Type continues the script of the first.
  void Type(const Keys& keys) {
    for (const auto& part : keys) {
      if (const auto* text = std::get_if<const char*>(&part)) {
        backend.pushText(*text);
      } else if (const auto* key = std::get_if<KeyPress>(&part)) {
        backend.push(*key);
      } else {
        backend.pushCtrlBreak();
      }
    }
  }

  // The site number prompt as the site view opens it.
  void SiteField() { EnterNumber(SitePrompt, 24, 8, 2, 0x1E, 0x1E, 1, 49, escaped, siteNo); }
  // The editor's value field: no prompt, too narrow for the message.
  void EditorField() { EnterNumber("", 5, 42, 4, 0x70, 0x70, 0, 9999, escaped, value); }
  // A wide signed field at row 3, columns 10 to 20, also without the message.
  void WideField(std::int32_t low = -32768, std::int32_t high = 32767) {
    EnterNumber("", 3, 10, 10, 0x70, 0x70, low, high, escaped, wide);
  }

  // The entry field's waits for a key, each with the screen and the cursor.
  platform::WaitList Field() const { return backend.waits().of(platform::KeyReader::EntryField); }

  // Each test gets a fresh fixture, so these values hold at its start. A loop inside one test has
  // to set them again wherever a case stores a number.
  bool escaped = false;
  std::int16_t siteNo = 0;
  std::uint16_t value = 0;
  std::int16_t wide = 1234;
};

// Column comes before row here, while rowText and rowColours take the row first.
void ExpectCursor(const CursorState& cursor, int column, int row, CursorShape shape) {
  EXPECT_EQ(cursor.column, column);
  EXPECT_EQ(cursor.row, row);
  EXPECT_EQ(cursor.shape, shape);
}

// The cursor is given an unusual place and shape beforehand, so that its return after Enter can't
// be mistaken for a default.
TEST_F(EntryField, SitePromptDrawsPromptAndFieldAndPutsTheCursorBack) {
  platform::setCursor({3, 9, CursorShape::Hidden});
  Type({"7", Enter});
  SiteField();

  // Field() returns its list by value. The list is kept in a variable for as long as a reference
  // to one of its screens is used.
  const auto openedWaits = Field();
  const Screen& opened = openedWaits.front();
  // Columns 7 to 71 are 65 cells: one blank outside, 60 of prompt, the three field cells with "0",
  // and one blank outside.
  EXPECT_EQ(rowText(opened, 24, 7, 71), " " + SitePrompt + "0   ");
  auto colours = Repeat(0x1E, 65);
  colours.front() = colours.back() = 0x07;  // the cells on either side are not touched
  EXPECT_EQ(rowColours(opened, 24, 7, 71), colours);
  // The field starts at 68 and holds one digit, so the cursor stands at 69, after the text.
  ExpectCursor(opened.cursor(), 69, 24, CursorShape::HalfBlock);

  EXPECT_FALSE(escaped);
  EXPECT_EQ(siteNo, 7);
  EXPECT_EQ(rowText(24, 68, 70), "7  ");
  ExpectCursor(platform::getCursor(), 3, 9, CursorShape::Hidden);
}

TEST_F(EntryField, PromptAndFieldTakeTheirOwnColours) {
  Type({"5", Enter});
  EnterNumber("Count: ", 10, 5, 3, 0x1F, 0x70, 0, 999, escaped, value);
  EXPECT_EQ(rowText(Field().front(), 10, 5, 15), "Count: 0   ");
  // Column 4 is outside, 5 to 11 hold the seven prompt cells, 12 to 15 the field of 3 + 1 cells,
  // and 16 is outside again.
  EXPECT_EQ(rowColours(Field().front(), 10, 4, 16),
            (std::vector<Byte>{0x07, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x70, 0x70, 0x70,
                               0x70, 0x07}));
  EXPECT_EQ(value, 5);
}

// 12345 opens in a field of length 4 as "1234". Enter without an edit takes the text as shown, so
// the stored value changes to 1234; Esc would have kept 12345.
TEST_F(EntryField, StoredValueLongerThanTheFieldIsCutAndEnterStoresTheCut) {
  value = 12345;
  Type({Enter});
  EditorField();
  EXPECT_EQ(rowText(Field().front(), 5, 41, 47), " 1234  ");
  EXPECT_EQ(rowColours(Field().front(), 5, 41, 47),
            (std::vector<Byte>{0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07}));
  ExpectCursor(Field().front().cursor(), 46, 5, CursorShape::HalfBlock);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(value, 1234);
  EXPECT_EQ(rowText(5, 42, 46), "1234 ");
}

TEST_F(EntryField, EachEditingKeyMovesOrChangesTheTextAsOnThePc) {
  struct Case {
    const char* what;
    Keys keys;
    const char* shown;  // the field's text before the closing Esc
  };
  // Each case opens on "1234" with the cursor after the 4. In "Ctrl-T on blanks" the typed text
  // has nine characters; four Lefts bring the cursor from 9 to 5, the first of two blanks, and
  // both go, giving "12 3456". In "Ctrl-R" the opening text returns, but the 5 is added to it: the
  // first-key rule does not start again.
  const Case cases[] = {
      {"a typed first key replaces the text", {"9"}, "9"},
      {"a letter is taken too", {"a"}, "a"},
      {"any other first key keeps it", {Left, "9"}, "12394"},
      {"so does Backspace", {Backspace, "9"}, "1239"},
      {"so does a Ctrl-Q pair", {Ctrl('Q'), "s", "9"}, "91234"},
      {"insert stops at the length", {"1234567890", "1"}, "1234567890"},
      {"overtype replaces", {Home, Ins, "98"}, "9834"},
      {"overtype extends the text", {Ins, "567"}, "1234567"},
      {"overtype stops at the length", {"123456789", Ins, "01"}, "1234567890"},
      {"Ins switches back", {Home, Ins, Ins, "9"}, "91234"},
      {"Left", {Left, Left, "x"}, "12x34"},
      {"Ctrl-S", {Ctrl('S'), Ctrl('S'), "x"}, "12x34"},
      {"Left stops at the start", {Home, Left, "x"}, "x1234"},
      {"Right", {Home, Right, "x"}, "1x234"},
      {"Ctrl-D", {Home, Ctrl('D'), "x"}, "1x234"},
      {"Right stops after the text", {Right, "x"}, "1234x"},
      {"Ctrl-Q S", {Ctrl('Q'), "S", "x"}, "x1234"},
      {"Ctrl-Q Ctrl-S", {Ctrl('Q'), Ctrl('S'), "x"}, "x1234"},
      {"End", {Home, End, "x"}, "1234x"},
      {"Ctrl-Q d", {Home, Ctrl('Q'), "d", "x"}, "1234x"},
      {"Ctrl-Q Ctrl-D", {Home, Ctrl('Q'), Ctrl('D'), "x"}, "1234x"},
      {"Ctrl-Left", {"12 34  56", CtrlLeft, "x"}, "12 34  x56"},
      {"Ctrl-A twice", {"12 34  56", Ctrl('A'), Ctrl('A'), "x"}, "12 x34  56"},
      {"Ctrl-Left inside a word", {"12 34", Left, CtrlLeft, "x"}, "12 x34"},
      {"Ctrl-Right", {"12 34  56", Home, CtrlRight, "x"}, "12 x34  56"},
      {"Ctrl-F past the last word",
       {"12 34  56", Home, Ctrl('F'), Ctrl('F'), Ctrl('F'), "x"},
       "12 34  56x"},
      {"Backspace", {Left, Left, Backspace}, "134"},
      {"Ctrl-Backspace", {Left, Left, CtrlBackspace}, "134"},
      {"Backspace at the start", {Home, Backspace}, "1234"},
      {"Del", {Left, Left, Del}, "124"},
      {"Ctrl-G", {Left, Left, Ctrl('G')}, "124"},
      {"Del after the text", {Del}, "1234"},
      {"Ctrl-End", {Left, Left, CtrlEnd}, "12"},
      {"Ctrl-Q Y", {Left, Left, Ctrl('Q'), "Y"}, "12"},
      {"Ctrl-Home", {Left, CtrlHome, "x"}, "x4"},
      {"Ctrl-T on a word", {"12 34  56", Home, Ctrl('T')}, "34  56"},
      {"Ctrl-T on blanks", {"12 34  56", Left, Left, Left, Left, Ctrl('T')}, "12 3456"},
      {"Ctrl-X", {Ctrl('X')}, ""},
      {"Ctrl-Y", {Left, Ctrl('Y'), "5"}, "5"},
      {"Ctrl-R", {"99", Ctrl('R'), "5"}, "12345"},
      {"Ctrl-Q L", {"99", Ctrl('Q'), "l"}, "1234"},
      {"Ctrl-Q Ctrl-L", {"99", Ctrl('Q'), Ctrl('L')}, "1234"},
      {"other keys do nothing", {Home, F1, Up, PgDn, Tab, Ctrl('Z'), Ctrl('Q'), "x", "5"}, "51234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Type(c.keys);
    backend.push(Esc);
    WideField();
    // The last wait is the one that Esc answered, so its screen shows the edited text before Esc
    // put the opening value back.
    EXPECT_EQ(rowText(Field().back(), 3, 10, 20), Padded(c.shown, 11));
    EXPECT_TRUE(escaped);
    // Esc leaves the variable alone, which is also why the next case opens on 1234 without a
    // reset.
    EXPECT_EQ(wide, 1234);
  }
}

TEST_F(EntryField, CursorShowsTheModeAndARefusalStartsAnewInInsertMode) {
  // A screen is taken at each wait, before its key is read, so cursors[n] shows the effect of the
  // key before it: cursors[1] follows Ins, cursors[2] follows Home.
  Type({Ins, Home, "x", Enter, "7", Enter});
  WideField();
  // One wait for each of the six keys.
  std::vector<CursorState> cursors;
  for (const Screen& screen : Field()) cursors.push_back(screen.cursor());
  // An assertion that stops the test, since the lines below index up to cursors[4].
  ASSERT_EQ(cursors.size(), 6u);
  ExpectCursor(cursors[0], 14, 3, CursorShape::HalfBlock);
  ExpectCursor(cursors[1], 14, 3, CursorShape::Underline);
  ExpectCursor(cursors[2], 10, 3, CursorShape::Underline);
  ExpectCursor(cursors[3], 11, 3, CursorShape::Underline);
  // "x234" refused: the bell, then the text again with the first-key rule.
  EXPECT_EQ(backend.sounds(), std::vector<std::string>{"bell"});
  EXPECT_EQ(rowText(Field()[4], 3, 10, 20), Padded("x234", 11));
  // The refused text has four characters, so the cursor is at 10 + 4, and the overtype mode set by
  // Ins is gone.
  ExpectCursor(cursors[4], 14, 3, CursorShape::HalfBlock);
  EXPECT_EQ(rowText(3, 10, 20), Padded("7", 11));
  EXPECT_EQ(wide, 7);
}

// An empty "stored" means that Enter refuses the text. Both bounds are themselves accepted, as the
// case with range 7 to 7 shows.
TEST_F(EntryField, WhatEnterAccepts) {
  struct Case {
    Keys keys;
    std::optional<std::int16_t> stored;
    std::int32_t low = -32768, high = 32767;
  };
  // In the last two cases 2147483648 is 2^31, which 32 bits would wrap to INT32_MIN, and
  // 4294967303 is 2^32 + 7, which would wrap to 7. Both have ten characters, the most this field
  // takes.
  const Case cases[] = {
      {{"07"}, 7},
      {{"+7"}, 7},
      {{" 7 "}, 7},
      {{"$1F"}, 31},
      {{"-$1f"}, -31},
      {{"-32768"}, -32768},
      {{"32767"}, 32767},
      {{"7"}, 7, 7, 7},
      {{"6"}, std::nullopt, 7, 8},
      {{"9"}, std::nullopt, 7, 8},
      {{"32768"}, std::nullopt},
      {{"12x"}, std::nullopt},
      {{"1 2"}, std::nullopt},
      {{"+"}, std::nullopt},
      {{"$"}, std::nullopt},
      {{"0x1F"}, std::nullopt},
      {{"--1"}, std::nullopt},
      {{"  "}, std::nullopt},
      {{Ctrl('Y')}, std::nullopt},
      // A parse that wrapped round would land these inside the range.
      {{"2147483648"}, std::nullopt, INT32_MIN, INT32_MAX},
      {{"4294967303"}, std::nullopt, INT32_MIN, INT32_MAX},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    backend.clearSounds();
    // An accepted case overwrites the variable, so a later refusal could not be checked against
    // 1234 without this.
    wide = 1234;
    Type(c.keys);
    backend.push(Enter);
    // A refusal keeps the field open, so the script needs a way out. After an accepted number the
    // Esc would stay queued and end the next case.
    if (!c.stored) backend.push(Esc);
    WideField(c.low, c.high);
    EXPECT_EQ(escaped, !c.stored);
    EXPECT_EQ(wide, c.stored.value_or(1234));
    EXPECT_EQ(backend.sounds().size(), c.stored ? 0u : 1u);
  }
}

TEST_F(EntryField, SitePromptRefusalShowsTheMessageSwallowsAKeyAndOffersTheText) {
  struct Case {
    Keys keys;
    const char* offered;
  };
  // The first case presses Enter on the opening 0, which is below the lowest number, 1. Backspace
  // as a first key keeps the text and then deletes its only digit. " 0" is offered again without
  // its blank.
  const Case cases[] = {
      {{}, "0"}, {{"50"}, "50"}, {{"-3"}, "-3"}, {{"ab"}, "ab"}, {{Backspace}, ""}, {{" 0"}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    siteNo = 0;
    Type(c.keys);
    // Esc is the swallowed key; then typing replaces the offered text.
    Type({Enter, Esc, "7", Enter});
    SiteField();
    // Waits pile up over the cases, so the last one showing the message belongs to this case.
    const auto messageWaits = Field().showing(24, 8, Message);
    const Screen& message = messageWaits.back();
    // The message is padded over all 63 cells of prompt and field, so nothing of the prompt shows
    // behind it.
    EXPECT_EQ(rowText(message, 24, 8, 70), Padded(Message, 63));
    EXPECT_EQ(rowColours(message, 24, 8, 70), Repeat(0x1E, 63));
    const auto againWaits = Field().after(message);
    const Screen& again = againWaits.front();
    EXPECT_EQ(rowText(again, 24, 8, 70), SitePrompt + Padded(c.offered, 3));
    ExpectCursor(again.cursor(), 68 + static_cast<int>(std::strlen(c.offered)), 24,
                 CursorShape::HalfBlock);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(siteNo, 7);
  }
  // The sounds are not cleared in the loop, so this covers all the cases: a refusal with the
  // message is silent.
  EXPECT_TRUE(backend.sounds().empty());
}

TEST_F(EntryField, MessageNeedsThirtyThreeCellsElseTheBell) {
  // 29 + 3 + 1 = 33 cells: the message, in the field colour, over both.
  const Text widePrompt(29, 'p');
  // The "y" only dismisses the message; the "5" then replaces the offered "x".
  Type({"x", Enter, "y", "5", Enter});
  EnterNumber(widePrompt, 10, 1, 3, 0x1F, 0x70, 0, 999, escaped, value);
  const auto messageWaits = Field().showing(10, 1, Message);
  const Screen& message = messageWaits.front();
  EXPECT_EQ(rowText(message, 10, 1, 34), Padded(Message, 33) + " ");
  auto colours = Repeat(0x70, 34);
  colours.back() = 0x07;
  EXPECT_EQ(rowColours(message, 10, 1, 34), colours);
  // Read from the screen after the field has closed: the prompt has its own colour back where the
  // message had the field's.
  EXPECT_EQ(rowColours(10, 1, 29), Repeat(0x1F, 29));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(backend.sounds().empty());

  // 28 + 3 + 1 = 32 cells: the bell, and the next key is an edit.
  backend.clearWaits();
  // No key to dismiss anything this time: the "5" right after the refusal must count as typing.
  Type({"x", Enter, "5", Enter});
  EnterNumber(Text(28, 'p'), 12, 1, 3, 0x1F, 0x70, 0, 999, escaped, value);
  EXPECT_EQ(backend.sounds(), std::vector<std::string>{"bell"});
  // The field starts at column 1 + 28 = 29. The first wait showing "x" there is the one Enter
  // answered, and the wait after it shows the field once refused.
  const auto refusedWaits = Field().showing(12, 29, "x");
  const Screen& refused = refusedWaits.front();
  EXPECT_EQ(rowText(Field().after(refused).front(), 12, 1, 32), Text(28, 'p') + "x   ");
  EXPECT_EQ(value, 5);
}

TEST_F(EntryField, EditorRefusalRingsTheBellAndKeepsTheText) {
  struct Case {
    Keys keys;
    const char* offered;
  };
  // Text that is no number keeps its blanks, as in " 1 x"; "-1" is a number but below the lowest,
  // 0.
  const Case cases[] = {{{"12x"}, "12x"}, {{"-1"}, "-1"}, {{Ctrl('Y')}, ""}, {{" 1 x"}, " 1 x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    value = 12;
    backend.clearSounds();
    // Without this, the search for the first wait showing the text could find one from an earlier
    // case.
    backend.clearWaits();
    Type(c.keys);
    Type({Enter, "5", Enter});
    EditorField();
    // The refused Enter came when the field first showed the text.
    const auto refusedWaits = Field().showing(5, 42, Padded(c.offered, 5));
    const Screen& refused = refusedWaits.front();
    const auto againWaits = Field().after(refused);
    const Screen& again = againWaits.front();
    // The 41 cells left of the field must be blank as well: no part of the message was drawn
    // there.
    EXPECT_EQ(rowText(again, 5, 1, 46), Text(41, ' ') + Padded(c.offered, 5));
    EXPECT_EQ(rowColours(again, 5, 41, 47),
              (std::vector<Byte>{0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07}));
    EXPECT_EQ(backend.sounds(), std::vector<std::string>{"bell"});
    EXPECT_FALSE(escaped);
    // The "5" replaced the refused text, so the first-key rule holds again after a bell.
    EXPECT_EQ(value, 5);
  }
}

TEST_F(EntryField, EscAndCtrlBreakLeaveWithTheOpeningValue) {
  struct Case {
    const char* what;
    Keys keys;
  };
  // The site prompt after a refusal: the prompt back, the field showing 0.
  const Case afterRefusal[] = {
      {"Esc after the message", {"50", Enter, "x", Esc}},
      {"Ctrl-Break after the message", {"50", Enter, "x", CtrlBreak}},
      {"Ctrl-Break while the message stands", {"50", Enter, CtrlBreak}},
  };
  for (const auto& c : afterRefusal) {
    SCOPED_TRACE(c.what);
    siteNo = 0;
    Type(c.keys);
    SiteField();
    EXPECT_TRUE(escaped);
    EXPECT_EQ(siteNo, 0);
    // The field shows the value it opened with, not the refused 50, even when Ctrl-Break comes
    // while the message covers the prompt.
    EXPECT_EQ(rowText(24, 8, 70), SitePrompt + "0  ");
    EXPECT_EQ(rowColours(24, 8, 70), Repeat(0x1E, 63));
  }
  // The editor on 12,345: the field shows all five digits again.
  const Case inEditor[] = {{"Esc", {"9", Esc}}, {"Ctrl-Break", {"9", CtrlBreak}}};
  for (const auto& c : inEditor) {
    SCOPED_TRACE(c.what);
    // Editing works on the cut "1234", but leaving draws the value itself: its five digits fill
    // the four text cells and the cursor cell.
    value = 12345;
    Type(c.keys);
    EditorField();
    EXPECT_TRUE(escaped);
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(rowText(5, 42, 46), "12345");
    EXPECT_EQ(rowColours(5, 42, 46), Repeat(0x70, 5));
  }
  // A short value is padded to the field's length.
  value = 7;
  Type({"123", Esc});
  EditorField();
  EXPECT_EQ(rowText(5, 42, 46), "7    ");
  // Covers the whole test: neither the refusals by message nor leaving the field rings the bell.
  EXPECT_TRUE(backend.sounds().empty());
}

}  // namespace
