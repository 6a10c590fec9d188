// The text screen as a value: screens held by a test beside the live one,
// recorded screens that keep their own size, cursor and border, screens
// picked from a run by who waited and what they show, and dumps in UTF-8.
#include <string>

#include "shell/helpers.h"
#include "shell/main_menu.h"
#include "test_support.h"
#include "widgets/entry_field.h"

namespace {

using platform::CursorShape;
using platform::CursorState;
using platform::KeyReader;
using platform::NoSuchScreen;
using platform::rowText;
using platform::Screen;

using ScreenValue = HeadlessTest;

TEST_F(ScreenValue, TwoRecordedScreensOfDifferentSizesAreEachReadWithTheirOwnSize) {
  platform::HeadlessBackend small(80, 25);
  platform::start(small);
  InitScreen();
  EXPECT_THROW(Index([] {}, [] {}), platform::ScriptEnded);
  platform::HeadlessBackend large(100, 30);
  platform::start(large);
  InitScreen();
  EXPECT_THROW(Index([] {}, [] {}), platform::ScriptEnded);

  // Both title screens at once, the platform now 100 x 30.
  const auto title80Waits = small.waits().of(KeyReader::PickWindow);
  const Screen& title80 = title80Waits.front();
  const auto title100Waits = large.waits().of(KeyReader::PickWindow);
  const Screen& title100 = title100Waits.front();
  ASSERT_EQ(ScreenColumns(), 100);
  EXPECT_EQ(title80.columns(), 80);
  EXPECT_EQ(title80.rows(), 25);
  EXPECT_EQ(title100.columns(), 100);
  EXPECT_EQ(title100.rows(), 30);
  EXPECT_EQ(rowText(title80, 25), "\xD4" + std::string(78, '\xCD') + "\xBE");
  EXPECT_EQ(rowText(title100, 30), "\xD4" + std::string(98, '\xCD') + "\xBE");
  EXPECT_EQ(rowText(title80, 3, 26, 55), "QUORVANTELIS VIEWING UTILITIES");
  EXPECT_EQ(rowText(title100, 3, 36, 65), "QUORVANTELIS VIEWING UTILITIES");
  // Past its own edge a screen has no cells, whatever the platform's size.
  EXPECT_EQ(title80.at(26, 1), Cell{});
  EXPECT_EQ(title80.at(1, 81), Cell{});
  // The menu window keeps its columns on both: the cells differ outside it.
  EXPECT_EQ(rowText(title80, 8, 26, 56), rowText(title100, 8, 26, 56));
  EXPECT_NE(title80, title100);
}

TEST_F(ScreenValue, ACopyStaysAsItWasWhileTheCurrentScreenIsDrawnOn) {
  const Screen before = platform::currentScreen();
  WriteAt("abc", 5, 10, 0x1F);
  MoveCursor(12, 5);
  const Screen& after = platform::currentScreen();

  EXPECT_EQ(ChangedCells(before, after), CellsOf(5, 10, 5, 12));
  EXPECT_EQ(rowText(before, 5, 10, 12), "   ");
  EXPECT_EQ(rowText(after, 5, 10, 12), "abc");
  EXPECT_EQ(before.cursor(), (CursorState{1, 1, CursorShape::Underline}));
  EXPECT_EQ(after.cursor(), (CursorState{12, 5, CursorShape::Underline}));

  // Equal only when cells, cursor and border all agree.
  Screen copy = after;
  EXPECT_EQ(copy, after);
  copy.setBorder(1);
  EXPECT_NE(copy, after);
  copy = after;
  copy.setCursor({12, 5, CursorShape::Hidden});
  EXPECT_NE(copy, after);
  EXPECT_NE(before, after);
}

TEST_F(ScreenValue, ARecordedScreenCarriesTheCursorAndTheBorderAsShown) {
  SetBorderColour(0x11);
  HideCursor();
  backend.pushText("42");
  backend.push(pckeys::Enter);
  bool escaped = false;
  std::uint16_t value = 7;
  EnterNumber("", 5, 42, 4, 0x70, 0x70, 0, 9999, escaped, value);
  ASSERT_EQ(value, 42);

  const auto field = backend.waits().of(KeyReader::EntryField);
  ASSERT_EQ(field.size(), 3u);
  EXPECT_EQ(field[0].cursor(), (CursorState{43, 5, CursorShape::HalfBlock}));
  EXPECT_EQ(field[1].cursor(), (CursorState{43, 5, CursorShape::HalfBlock}));
  EXPECT_EQ(field[2].cursor(), (CursorState{44, 5, CursorShape::HalfBlock}));
  for (const Screen& screen : field) EXPECT_EQ(screen.border(), 1);
  // The live screen has its hidden cursor back; the recorded ones keep theirs.
  EXPECT_EQ(platform::getCursor().shape, CursorShape::Hidden);
  EXPECT_EQ(ChangedCells(field[1], field[2]), CellsOf(5, 43, 5, 43));
}

TEST_F(ScreenValue, WaitsArePickedByWhoWaitedAndWhatTheScreenShows) {
  WriteAt("one", 1, 1, 0x07);
  backend.push(pckeys::Char('a'));
  GetKey();
  WriteAt("two", 1, 1, 0x07);
  backend.push({pckeys::Char('5'), pckeys::Enter});
  bool escaped = false;
  std::uint16_t value = 0;
  EnterNumber("", 3, 1, 2, 0x70, 0x70, 0, 99, escaped, value);
  backend.push({pckeys::Char('b'), pckeys::Char('c')});
  GetKey();
  WriteAt("six", 1, 1, 0x07);
  GetKey();

  const platform::WaitList waits = backend.waits();
  ASSERT_EQ(waits.size(), 5u);
  EXPECT_EQ(waits.of(KeyReader::Program).size(), 3u);
  EXPECT_EQ(waits.of(KeyReader::EntryField).size(), 2u);
  EXPECT_TRUE(waits.of(KeyReader::PickWindow).empty());
  EXPECT_EQ(rowText(waits.front(), 1, 1, 3), "one");
  EXPECT_EQ(rowText(waits.back(), 1, 1, 3), "six");

  // The field's first wait, and the program's next read after the field.
  const auto openedWaits = waits.showing(1, 1, "two");
  const Screen& opened = openedWaits.front();
  EXPECT_EQ(&opened, &waits.of(KeyReader::EntryField).front());
  EXPECT_EQ(rowText(opened, 3, 1, 2), "0 ");
  const auto nextWaits = waits.of(KeyReader::Program).after(opened);
  const Screen& next = nextWaits.front();
  EXPECT_EQ(rowText(next, 3, 1, 2), "5 ");
  EXPECT_EQ(waits.after(next).size(), 1u);
  EXPECT_EQ(waits.showing(1, 1, "two").of(KeyReader::Program).size(), 1u);

  // A screen that is not there says which selection lacked it.
  try {
    (void)waits.of(KeyReader::PickWindow).front();
    ADD_FAILURE() << "no pick window waited";
  } catch (const NoSuchScreen& missing) {
    EXPECT_STREQ(missing.what(),
                 "no screen 0 in the waits for a key of a pick window: there are 0");
  }
  EXPECT_THROW((void)waits.showing(1, 1, "ten").back(), NoSuchScreen);
  EXPECT_THROW((void)waits[5], NoSuchScreen);
  const Screen stranger;
  EXPECT_THROW((void)waits.after(stranger), NoSuchScreen);

  // Cleared, the record starts again.
  backend.clearWaits();
  EXPECT_TRUE(backend.waits().empty());
}

TEST_F(ScreenValue, TheLastScreenShownIsTheOneTheProgramEndedOn) {
  WriteAt("kept", 2, 1, 0x1E);
  MoveCursor(1, 12);
  EXPECT_EQ(ExitCodeOf([] { platform::runError(100, 3, 0x102); }), 100);
  EXPECT_EQ(rowText(backend.shown(), 12, 1, 31), "Runtime error 100 at 0003:0102.");
  EXPECT_EQ(rowText(backend.shown(), 2, 1, 4), "kept");
  EXPECT_EQ(backend.shown(), platform::currentScreen());
  EXPECT_TRUE(backend.waits().empty()) << "no key was read";
}

TEST_F(ScreenValue, DumpShowsEveryCellAsItsCharacterInUtf8) {
  platform::HeadlessBackend tiny(4, 2);
  platform::start(tiny);
  DrawFrame(1, 1, 3, 2, 0x1E, 0x1E, "");
  WriteAt(std::string("\x10\0", 2), 1, 4, 0x07);
  EXPECT_EQ(platform::screenDump(), "╒═╕►\n╘═╛ \n");
  // Failure messages print a screen with its size, cursor and border.
  EXPECT_EQ(testing::PrintToString(platform::currentScreen()),
            "4 x 2 screen, cursor at column 1, row 1, underline, border 0:\n╒═╕►\n╘═╛ \n");
}

}  // namespace
