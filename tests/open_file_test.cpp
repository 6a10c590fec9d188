// A save named on the command line: the screens open at its roster, as if
// it had been picked under "Edit A Saved Game", and the main menu follows.
#include "program.h"
#include "screen/screen.h"
#include "shell/main_menu.h"
#include "sites/game_selection.h"
#include "sites/site_view.h"
#include "test_support.h"

namespace {

using platform::KeyReader;
using platform::rowColours;
using platform::rowText;
using platform::Screen;

class OpenGivenFile : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    std::vector<unsigned char> game(43778 + 7, 0x5A);
    for (int site = 0; site < 49; ++site) {
      const std::string name = "Given" + std::to_string(site + 1);
      for (std::size_t i = 0; i < 10; ++i)
        game[8478 + 706 * static_cast<std::size_t>(site) + i] =
            i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
    }
    WriteBytes("GIVEN.SAV", game);
    original = game;
  }
  TempDir dir;
  std::vector<unsigned char> original;
};

TEST_F(OpenGivenFile, RosterFirstThenEscLeadsToTheMainMenu) {
  GameFileName = (dir.path() / "GIVEN.SAV").string();
  backend.push({pckeys::Esc, pckeys::Esc});
  EXPECT_EQ(RunProgram(ChooseGameFile, EditSavedGame, EditGivenGame), 0);

  // The first key read is the site prompt's, over the given save's roster.
  const platform::WaitList waits = backend.waits();
  ASSERT_EQ(waits.size(), 2u);
  const Screen& roster = waits.front();
  EXPECT_EQ(rowText(roster, 1, 18, 64), "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED");
  EXPECT_EQ(rowText(roster, 3, 10, 23), " 1  Given1    ");
  EXPECT_EQ(rowText(roster, 11, 50, 63), "49  Given49   ");
  EXPECT_EQ(rowColours(roster, 3, 10, 23), Repeat(0x1F, 14));
  EXPECT_EQ(rowText(roster, 24, 8, 70),
            "Enter the number of the site to edit, or press Esc to exit. 0  ");
  EXPECT_EQ(waits.of(KeyReader::EntryField).size(), 1u);
  // Then the menu as the program shows it first, the highlight on Quit.
  const auto menuWaits = waits.after(roster);
  const Screen& menu = menuWaits.front();
  EXPECT_EQ(rowText(menu, 3, 26, 55), "QUORVANTELIS VIEWING UTILITIES");
  EXPECT_EQ(rowColours(menu, 10, 27, 55), Repeat(0x70, 29));
  EXPECT_EQ(ReadBytes("GIVEN.SAV"), original);
}

TEST_F(OpenGivenFile, AFileThatCannotBeLoadedEndsWithItsError) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"MISSING.SAV", 2}, {"nowhere/GIVEN.SAV", 3}, {".", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameFileName = (dir.path() / c.name).string();
    EXPECT_EQ(ExitCodeOf([] { RunProgram(ChooseGameFile, EditSavedGame, EditGivenGame); }), c.code);
    EXPECT_TRUE(backend.waits().empty()) << "no screen waited for a key";
  }
}

}  // namespace
