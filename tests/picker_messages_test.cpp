// The file picker's messages held on screen until read, and long names
// shortened in its cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "descriptors_used_up.h"
#include "shell/helpers.h"
#include "shell/main_menu.h"
#include "sites/game_selection.h"
#include "test_support.h"
#include "widgets/file_picker.h"
#include "widgets/pick_window.h"

namespace {

using platform::rowText;

class PickerMessages : public HeadlessTest {
 protected:
  void SetUp() override {
    // The override replaces the base class's SetUp, which has to be called by name or its
    // preparation is lost.
    HeadlessTest::SetUp();
    // The list's window cannot be made: "Insufficient memory".
    backend.setFailWindows(true);
    ClearScreen();
  }
  TempDir dir;
};

TEST_F(PickerMessages, AMessageStaysForItsTime) {
  // A file must match, or the picker stops at the alert for an empty directory and never tries to
  // open its window.
  WriteBytes("GAME1.SAV", std::vector<unsigned char>(43778, 0));
  // No key: the message stands for 1.5 seconds, then the picker returns.
  ChooseGameFile();
  // The whole record is compared, so an alert tone beside the wait would fail as well.
  EXPECT_EQ(backend.sounds(), std::vector<std::string>{"wait 1500"});
  ASSERT_EQ(backend.waits().size(), 1u);
  EXPECT_EQ(rowText(backend.waits().front(), 1, 1, 20), "Insufficient memory ");
  EXPECT_EQ(GameFileName, "");
}

TEST_F(PickerMessages, AKeyEndsTheWaitAndIsUsedUp) {
  WriteBytes("GAME1.SAV", std::vector<unsigned char>(43778, 0));
  backend.push({pckeys::Char('x'), pckeys::Char('y')});
  ChooseGameFile();
  // With a key already queued the timed wait leaves no "wait 1500" behind.
  EXPECT_TRUE(backend.sounds().empty());
  ASSERT_EQ(backend.waits().size(), 1u);
  EXPECT_EQ(rowText(backend.waits().front(), 1, 1, 20), "Insufficient memory ");
  // The next key read gets the one after it.
  GetKey();
  EXPECT_EQ(LastKey, 'y');
}

// The break must outlast the message: the following GetKey still finds it and ends the process
// with 255.
TEST_F(PickerMessages, CtrlBreakDuringTheWaitIsKeptForTheNextKeyRead) {
  WriteBytes("GAME1.SAV", std::vector<unsigned char>(43778, 0));
  backend.pushCtrlBreak();
  ChooseGameFile();
  EXPECT_EQ(ExitCodeOf([] { GetKey(); }), 255);
}

// The directory is empty, so the failing window is never reached: the record holds tones and
// pauses but no "wait 1500".
TEST_F(PickerMessages, NoFilesSoundsTheAlertWithoutAWait) {
  ChooseGameFile();
  EXPECT_EQ(backend.sounds(),
            (std::vector<std::string>{"tone 750", "pause 100", "tone 200", "pause 100", "tone 750",
                                      "pause 100", "off"}));
}

class PickerSearchFailure : public HeadlessTest {
 protected:
  TempDir dir;
};

TEST_F(PickerSearchFailure, NoDescriptorsLeftSaysTooManyOpenFiles) {
  WriteBytes("GAME1.SAV", std::vector<unsigned char>(43778, 0));
  ClearScreen();
  // The statement runs in a child process, so the descriptors used up there do not cripple the
  // test program. The child's screen reaches the parent only as text on stderr; exit code 99 marks
  // a failed preparation, 1 a file chosen after all.
  EXPECT_EXIT(
      {
        if (!UseUpDescriptors()) std::_Exit(99);
        ChooseGameFile();
        const std::string line = backend.waits().empty()
                                     ? "no screen"
                                     : rowText(backend.waits().front(), 1, 1, 22) + "/" +
                                           rowText(backend.waits().front(), 2, 1, 22);
        std::fprintf(stderr, "[%s]", line.c_str());
        std::_Exit(GameFileName.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "\\[too many open files   /                      \\]");
}

// The limit is 13 characters, and a shortened name fills it exactly: 4 + 1 + 8. The long tail
// keeps the extension and the four characters before it.
TEST(PickerNames, LongNamesShownAsHeadTildeTail) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"GAME1.SAV", "GAME1.SAV"},
      {"ABCDEFGHI.SAV", "ABCDEFGHI.SAV"},   // 13: as it is
      {"ABCDEFGHIJ.SAV", "ABCD~GHIJ.SAV"},  // 14: its first 4, "~", its last 8
      {"CAMPAIGN_2024_AUTOSAVE.SAV", "CAMP~SAVE.SAV"},
      {"CAMPAIGN_2024_MANUAL.SAV", "CAMP~NUAL.SAV"},
      {"", ""},
  };
  for (const auto& [name, shown] : table) EXPECT_EQ(platform::shownName(name), shown) << name;
}

class PickerLongNames : public HeadlessTest {
 protected:
  TempDir dir;
};

// The two names share their first 14 characters, so cutting off the end would show them alike.
// Each cell is 15 wide, a blank on either side of the 13. Down moves to the second file, and what
// comes back is its full path, not the shortened name.
TEST_F(PickerLongNames, ShownApartAndHandedBackWhole) {
  for (const char* name : {"CAMPAIGN_2024_AUTOSAVE.SAV", "CAMPAIGN_2024_MANUAL.SAV"})
    WriteBytes(name, {});
  backend.push({pckeys::Down, pckeys::Enter});
  Text chosen;
  ASSERT_EQ(PickFile("*.SAV", 1, 10, 7, 23, 4, MenuColors, chosen).result, PickOk);
  ASSERT_FALSE(backend.waits().empty());
  EXPECT_EQ(rowText(backend.waits().front(), 8, 11, 25), " CAMP~SAVE.SAV ");
  EXPECT_EQ(rowText(backend.waits().front(), 8, 26, 40), " CAMP~NUAL.SAV ");
  EXPECT_EQ(chosen, (dir.path() / "CAMPAIGN_2024_MANUAL.SAV").string());
}

}  // namespace
