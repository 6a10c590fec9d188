// A write-back of ours torn by a power cut, as the next load finds it: the
// backup and the intent on the disk, part of the changes in the save. The
// load finishes it and says so on row 24 until the next key; a save the
// game wrote since is left as it is.
#include "savegame/interrupted_save.h"

#include "program.h"
#include "savegame/backup_store.h"
#include "savegame/intent.h"
#include "savegame/saved_game.h"
#include "screen/screen.h"
#include "sites/game_selection.h"
#include "sites/site_view.h"
#include "test_support.h"

namespace {

using platform::rowColours;
using platform::rowText;
using platform::Screen;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t Ore1 = 8478 + 634;                 // site 1's Ore in the file
constexpr std::size_t Robots49 = 8478 + 706 * 48 + 642;  // site 49's Robots

class InterruptedSave : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    original.assign(SavedGameSize + 7, 0x5A);
    WriteBytes(path, original);
    intended = original;
    intended[Ore1] = 0x0F;
    intended[Ore1 + 1] = 0x27;
    intended[Robots49] = 0;
    intended[Robots49 + 1] = 0;
  }
  // The backup of the save as it is and the intent of the write, durable;
  // then the first change alone reaches the save.
  void Tear() {
    platform::RecordFile save;
    assignFile(save, path, SavedGameSize);
    ASSERT_EQ(resetFile(save), 0);
    std::string backup;
    ASSERT_EQ(StoreBackup(path, save, false, backup, {}, &place), 0);
    closeFile(save);
    Intent intent;
    intent.saveName = "GAME.SAV";
    intent.oldBackup = backup;
    intent.oldLength = original.size();
    intent.changes = ChangedRuns(original.data(), intended.data(), original.size());
    ASSERT_EQ(intent.changes.size(), 2u);
    ASSERT_EQ(RecordIntent(place, intent), 0);
    Bytes torn = original;
    torn[Ore1] = 0x0F;
    torn[Ore1 + 1] = 0x27;
    WriteBytes(path, torn);
  }
  TempDir dir;
  std::string path = (dir.path() / "GAME.SAV").string();
  Bytes original, intended;
  IntentPlace place;
};

TEST_F(InterruptedSave, TheLoadFinishesItAndSaysSoUntilTheNextKey) {
  Tear();
  GameFileName = path;
  backend.push({pckeys::Space, pckeys::Esc, pckeys::Esc});
  EXPECT_EQ(RunProgram(ChooseGameFile, EditSavedGame, EditGivenGame), 0);
  EXPECT_EQ(ReadBytes(path), intended);
  EXPECT_FALSE(IntentWaits(place));

  const platform::WaitList waits = backend.waits();
  ASSERT_GE(waits.size(), 2u);
  const Screen& said = waits.front();
  EXPECT_EQ(rowText(said, 24, 1, 80),
            std::string(26, ' ') + FinishedInterruptedSave + std::string(25, ' '));
  EXPECT_EQ(rowColours(said, 24, 27, 55), Repeat(0x1B, 29));
  // The key only took the line away: the roster's prompt comes next, with
  // the finished save's values.
  const Screen& roster = waits.after(said).front();
  EXPECT_EQ(rowText(roster, 24, 8, 66),
            "Enter the number of the site to edit, or press Esc to exit.");
  EXPECT_EQ(GameData.Sites[0].Ore.get(), 9999);
}

TEST_F(InterruptedSave, ASaveWrittenSinceIsLeftAsItIs) {
  Tear();
  // The game wrote the save since: a byte neither old nor intended.
  Bytes since = ReadBytes(path);
  since[100] = 0x11;
  WriteBytes(path, since);
  GameFileName = path;
  backend.push({pckeys::Esc, pckeys::Esc});
  EXPECT_EQ(RunProgram(ChooseGameFile, EditSavedGame, EditGivenGame), 0);
  EXPECT_EQ(ReadBytes(path), since);
  EXPECT_FALSE(IntentWaits(place));
  const platform::WaitList waits = backend.waits();
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(rowText(waits.front(), 24, 8, 66),
            "Enter the number of the site to edit, or press Esc to exit.");
}

}  // namespace
