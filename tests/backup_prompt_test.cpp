// The editor's two questions before a write-back, as screens: a file that
// changed on disk since it was loaded, and a backup that could not be made.
#include <functional>

#include "backup_support.h"
#include "savegame/saved_game.h"
#include "shell/helpers.h"
#include "sites/site_view.h"

namespace {

namespace fs = std::filesystem;
using platform::rowColours;
using platform::rowText;
using Bytes = std::vector<unsigned char>;
using platform::Screen;

constexpr std::size_t ValueOffset(int site, int item) {
  return 8478 + 706 * static_cast<std::size_t>(site - 1) + 634 +
         4 * static_cast<std::size_t>(item - 1);
}

void SetValue(Bytes& bytes, int site, int item, unsigned value) {
  bytes[ValueOffset(site, item)] = value & 0xFF;
  bytes[ValueOffset(site, item) + 1] = static_cast<unsigned char>(value >> 8);
}

Bytes With(Bytes bytes, int site, int item, unsigned value) {
  SetValue(bytes, site, item, value);
  return bytes;
}

// A save whose values are known: site s, item i holds 100 s + i.
Bytes MakeGame() {
  Bytes bytes = SaveBytes(20261223);
  for (int site = 1; site <= 49; ++site) {
    for (int item = 1; item <= 5; ++item) {
      SetValue(bytes, site, item, static_cast<unsigned>(site * 100 + item));
    }
  }
  return bytes;
}

const std::string SaveAnyway =
    "No backup possible (a file in the way).  F9 - Abort Changes  F10 - Save Anyway";
const std::string ChangedBackedUp =
    "Changed on disk since loaded, backed up.  F9 - Abort Changes  F10 - Overwrite";
const std::string ChangedNoBackup =
    "Changed on disk since loaded, no backup.  F9 - Abort Changes  F10 - Overwrite";
const std::string Deciding = "F9 - Abort Changes     F10 - Save Changes";

// Row 24 as WriteCentred leaves it after ClearLine.
std::string Centred(const std::string& text) {
  const std::size_t left = 40 - text.size() / 2;
  return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

bool Shows(const Screen& screen, const std::string& text) {
  return rowText(screen, 24) == Centred(text);
}

class BackupPrompt : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    Restart();
  }
  // A fresh platform, store and save, for the next case of a table.
  void Restart() {
    backend = platform::HeadlessBackend{};
    platform::start(backend);
    platform::currentScreen().setColour(0x17);
    HideCursor();
    hooks.clear();
    fs::remove_all(store.folder());
    WriteBytes("GAME1.SAV", game);
  }
  // Site 7's Humans set to 7 and the editor left with Esc; the final key
  // and the rest are the test's.
  void EditHumansOfSite7() {
    backend.push(pckeys::Enter);
    backend.pushText("7");
    backend.push(
        {pckeys::Enter, pckeys::F2, pckeys::Down, pckeys::Down, pckeys::Down, pckeys::Space});
    backend.pushText("7");
    backend.push({pckeys::Enter, pckeys::Esc});
  }
  // Back on the roster: site 7 viewed once more, then the end of the flow.
  void ViewSite7AgainAndLeave() {
    backend.pushText("7");
    backend.push({pckeys::Enter, pckeys::F9, pckeys::Esc});
  }
  // Calls `change` once, at the first wait whose row 24 shows the text.
  void OnFirst(const std::string& text, std::function<void()> change) {
    hooks.push_back({text, std::move(change), false});
    backend.setOnWait([this](const Screen& screen, platform::KeyReader) {
      for (auto& hook : hooks) {
        if (!hook.done && Shows(screen, hook.text)) {
          hook.done = true;
          hook.change();
        }
      }
    });
  }
  std::vector<std::size_t> WaitsShowing(const std::string& text) const {
    std::vector<std::size_t> found;
    const auto waits = backend.waits();
    for (std::size_t i = 0; i < waits.size(); ++i) {
      if (Shows(waits[i], text)) found.push_back(i);
    }
    return found;
  }
  // The last VIEWING screen's values of site 7: Ore and Humans.
  std::pair<std::string, std::string> LastView() const {
    const auto viewWaits = backend.waits().showing(1, 38, "VIEWING");
    const Screen& view = viewWaits.back();
    return {rowText(view, 4, 27, 46), rowText(view, 7, 27, 46)};
  }

  struct Hook {
    std::string text;
    std::function<void()> change;
    bool done;
  };
  std::vector<Hook> hooks;
  TempDir dir;
  ScratchStore store{dir.path() / "state"};
  const Bytes game = MakeGame();
  // Site 7's Humans set to 7 by the editor, over the save as loaded.
  const Bytes edited = With(game, 7, 4, 7);
  // What another program wrote meanwhile: site 7's Ore is 5555.
  const Bytes newer = With(game, 7, 1, 5555);
};

// Another program wrote the save while it was edited.
TEST_F(BackupPrompt, AFileChangedOnDiskIsOnlyOverwrittenAfterF10) {
  const struct {
    KeyPress answer;
    const Bytes& file;
    const char* ore;
    const char* humans;
  } cases[] = {
      {pckeys::F9, newer, "          Ore: 5555 ", "       Humans: 704  "},
      {pckeys::F10, edited, "          Ore: 701  ", "       Humans: 7    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.scanCode);
    Restart();
    OnFirst(Deciding, [&] { WriteBytes("GAME1.SAV", newer); });
    EditHumansOfSite7();
    // Keys that do not answer the question change nothing.
    backend.push(
        {pckeys::F10, pckeys::Esc, pckeys::Enter, pckeys::Char('a'), pckeys::F2, c.answer});
    ViewSite7AgainAndLeave();
    EditSavedGame();

    const auto asked = WaitsShowing(ChangedBackedUp);
    ASSERT_EQ(asked.size(), 5u) << platform::screenDump();
    const auto waits = backend.waits();
    const Screen& question = waits[asked[0]];
    EXPECT_EQ(rowColours(question, 24, 3, 79), Repeat(0x1B, 77));
    // Nothing else of the screen differs from the F9/F10 prompt's.
    const Screen& before = waits[asked[0] - 1];
    ASSERT_TRUE(Shows(before, Deciding));
    EXPECT_TRUE(std::equal(question.cells().begin(), question.cells().begin() + 23 * 80,
                           before.cells().begin()));

    EXPECT_EQ(ReadBytes("GAME1.SAV"), c.file);
    EXPECT_EQ(LastView(), std::make_pair(std::string(c.ore), std::string(c.humans)));
    const auto backups = BackupsOf("GAME1.SAV");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadBytes(backups[0].path), newer);
  }
}

// Only another file or another record asks; F9 there writes nothing,
// through a symlink neither.
TEST_F(BackupPrompt, OnlyAnotherFileOrAnotherRecordIsAsked) {
  const struct {
    const char* what;
    std::function<void()> change;
    bool asked;
  } cases[] = {
      {"modification time only",
       [] {
         fs::last_write_time("GAME1.SAV", fs::last_write_time("GAME1.SAV") - std::chrono::hours(2));
       },
       false},
      {"the same bytes written again", [&] { WriteBytes("GAME1.SAV", game); }, false},
      {"a symlink to a copy in its place",
       [&] {
         WriteBytes("COPY.DAT", game);
         fs::remove("GAME1.SAV");
         fs::create_symlink("COPY.DAT", "GAME1.SAV");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    OnFirst(Deciding, c.change);
    EditHumansOfSite7();
    backend.push(pckeys::F10);
    if (c.asked) backend.push(pckeys::F9);
    backend.push(pckeys::Esc);  // at the roster's site prompt
    EditSavedGame();
    EXPECT_EQ(WaitsShowing(ChangedBackedUp).size(), c.asked ? 1u : 0u);
    EXPECT_EQ(ReadBytes("GAME1.SAV"), c.asked ? game : edited);
    fs::remove("GAME1.SAV");
    fs::remove("COPY.DAT");
  }
}

TEST_F(BackupPrompt, KeysTypedBeforeTheQuestionDoNotAnswerIt) {
  OnFirst(Deciding, [&] { WriteBytes("GAME1.SAV", With(game, 1, 1, 1)); });
  EditHumansOfSite7();
  backend.push(pckeys::F10);
  backend.pushAhead(pckeys::F10);
  backend.push(pckeys::F9);
  ViewSite7AgainAndLeave();
  EditSavedGame();
  EXPECT_EQ(WaitsShowing(ChangedBackedUp).size(), 1u);
  EXPECT_EQ(ReadBytes("GAME1.SAV")[ValueOffset(1, 1)], 1) << "the newer save stays";
}

TEST_F(BackupPrompt, AFileChangedAgainWhileAskedIsBackedUpAndAskedAgain) {
  const Bytes first = With(game, 7, 1, 1111), second = With(game, 7, 1, 2222);
  OnFirst(Deciding, [&] { WriteBytes("GAME1.SAV", first); });
  OnFirst(ChangedBackedUp, [&] { WriteBytes("GAME1.SAV", second); });
  EditHumansOfSite7();
  backend.push({pckeys::F10, pckeys::F10, pckeys::F10});
  ViewSite7AgainAndLeave();
  EditSavedGame();
  EXPECT_EQ(WaitsShowing(ChangedBackedUp).size(), 2u);
  const auto backups = BackupsOf("GAME1.SAV");
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(ReadBytes(backups[0].path), second);
  EXPECT_EQ(ReadBytes(backups[1].path), first);
  EXPECT_EQ(ReadBytes("GAME1.SAV"), edited);
}

TEST_F(BackupPrompt, WithoutABackupF10SavesAndF9LeavesTheFileAsItWas) {
  const struct {
    KeyPress answer;
    const Bytes& file;
  } cases[] = {{pckeys::F9, game}, {pckeys::F10, edited}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.scanCode);
    Restart();
    fs::create_directories(store.folder());
    WriteBytes(store.folder() / "qvu", {'x'});  // where the store's folder should be
    EditHumansOfSite7();
    backend.push({pckeys::F10, pckeys::Esc, c.answer});
    ViewSite7AgainAndLeave();
    EditSavedGame();
    const auto asked = WaitsShowing(SaveAnyway);
    ASSERT_EQ(asked.size(), 2u) << platform::screenDump();
    EXPECT_EQ(rowColours(backend.waits()[asked[0]], 24, 2, 79), Repeat(0x1B, 78));
    EXPECT_EQ(ReadBytes("GAME1.SAV"), c.file);
  }
}

TEST_F(BackupPrompt, WithNeitherBackupNorTheSameFileTheMissingBackupIsToldFirst) {
  OnFirst(Deciding, [&] {
    WriteBytes("GAME1.SAV", newer);
    store.useStateFolder("");
  });
  EditHumansOfSite7();
  backend.push({pckeys::F10, pckeys::F10, pckeys::F10});
  ViewSite7AgainAndLeave();
  EditSavedGame();
  const auto noBackup =
      WaitsShowing("No backup possible (no home folder).  F9 - Abort Changes  F10 - Save Anyway");
  const auto changed = WaitsShowing(ChangedNoBackup);
  ASSERT_EQ(noBackup.size(), 1u);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_LT(noBackup[0], changed[0]);
  EXPECT_EQ(ReadBytes("GAME1.SAV"), edited);
}

TEST_F(BackupPrompt, CtrlBreakAtTheQuestionEndsTheProgramWithNothingWritten) {
  OnFirst(Deciding, [&] { WriteBytes("GAME1.SAV", newer); });
  EditHumansOfSite7();
  backend.push(pckeys::F10);
  backend.pushCtrlBreak();
  EXPECT_EQ(ExitCodeOf([] { EditSavedGame(); }), 255);
  EXPECT_EQ(WaitsShowing(ChangedBackedUp).size(), 1u);
  EXPECT_EQ(ReadBytes("GAME1.SAV"), newer);
}

}  // namespace

namespace {

// Files under the folder whose names hold `part`.
std::vector<std::string> FilesNamed(const fs::path& folder, const std::string& part) {
  std::vector<std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(part) != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// Typed ahead of F10, Ctrl-Break ends the program during the backup's
// copy: the save untouched, and the copy gone with it.
TEST_F(BackupPrompt, CtrlBreakDuringTheBackupsCopyLeavesNoTemporary) {
  EditHumansOfSite7();
  backend.push(pckeys::F10);
  backend.pushCtrlBreakAhead();
  EXPECT_EQ(ExitCodeOf([] { EditSavedGame(); }), 255);
  EXPECT_EQ(ReadBytes("GAME1.SAV"), game);
  EXPECT_TRUE(fs::exists(store.folder() / "qvu" / "backups"));
  EXPECT_EQ(FilesNamed(store.folder(), ".tmp."), std::vector<std::string>{});
}

}  // namespace
