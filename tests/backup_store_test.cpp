// The backup store's list and restore, on real files.
#include <sys/resource.h>
#include <sys/stat.h>

#include <regex>

#include "backup_support.h"
#include "savegame/write_back.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class Restore : public ::testing::Test {
 protected:
  // The save as `bytes`, then written back once by the editor: the store
  // holds `bytes`, the save a changed record.
  void EditedOnce(const Bytes& bytes) {
    WriteBytes(save, bytes);
    SavedGame record{};
    SaveSnapshot seen;
    ASSERT_EQ(ReadSave(save.string(), record, seen), 0);
    record.Sites[0].Ore.set(static_cast<std::uint16_t>(record.Sites[0].Ore.get() + 1));
    WriteBackRequest request;
    request.path = save.string();
    request.seen = &seen;
    request.change = [&](const SavedGame&, SavedGame& out) {
      out = record;
      return 0;
    };
    request.ask = [](const WriteBackCheck&) { return false; };
    const WriteBackOutcome outcome = WriteBack(request);
    ASSERT_TRUE(outcome.check.backedUp);
    ASSERT_TRUE(outcome.written);
  }
  RestoreOutcome RestoreNamed(const std::string& which, bool noBackup = false) {
    RestoreRequest request;
    request.savePath = save.string();
    request.which = which;
    request.noBackup = noBackup;
    return RestoreBackup(request);
  }
  std::string RestoreNewest() {
    const RestoreOutcome outcome = RestoreNamed("");
    EXPECT_EQ(outcome.error, 0);
    return outcome.restoredName;
  }

  TempDir dir;
  ScratchStore store{dir.path() / "state"};
  fs::path save = dir.path() / "GAME1.SAV";
};

TEST_F(Restore, BringsBackTheWholeFileAndKeepsWhatItReplaced) {
  const Bytes original = SaveBytes(1, 50000);
  EditedOnce(original);
  // Since then the game wrote a longer save.
  const Bytes longer = SaveBytes(2, 60000);
  WriteBytes(save, longer);

  const auto before = BackupsOf(save);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(RestoreNewest(), before[0].name);
  EXPECT_EQ(ReadBytes(save), original);  // its length too

  const auto after = BackupsOf(save);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[0].madeByRestore);
  EXPECT_EQ(after[0].size, 60000u);
  EXPECT_EQ(ReadBytes(after[0].path), longer);
  EXPECT_FALSE(after[1].madeByRestore);
  EXPECT_EQ(after[1].name, before[0].name);
  EXPECT_GE(after[0].time, after[1].time);
}

TEST_F(Restore, ASecondRestoreDoesNotToggleBack) {
  const Bytes original = SaveBytes(3);
  EditedOnce(original);
  RestoreNewest();
  ASSERT_EQ(ReadBytes(save), original);
  RestoreNewest();
  EXPECT_EQ(ReadBytes(save), original);
  // Both restores kept what they replaced, and the editor's backup is
  // still the one a restore picks.
  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 3u);
  EXPECT_TRUE(backups[0].madeByRestore);
  EXPECT_TRUE(backups[1].madeByRestore);
  EXPECT_EQ(ReadBytes(backups[2].path), original);
}

TEST_F(Restore, ADeletedSaveIsMadeAnew) {
  const Bytes original = SaveBytes(4);
  EditedOnce(original);
  fs::remove(save);
  RestoreNewest();
  EXPECT_EQ(ReadBytes(save), original);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(save.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(BackupsOf(save).size(), 1u) << "nothing was replaced, nothing backed up";
}

TEST_F(Restore, ANamedBackupIsBroughtBack) {
  const Bytes first = SaveBytes(5), second = SaveBytes(6);
  EditedOnce(first);
  EditedOnce(second);
  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 2u);
  ASSERT_EQ(ReadBytes(backups[1].path), first);
  const RestoreOutcome outcome = RestoreNamed(backups[1].name);
  ASSERT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.restoredName, backups[1].name);
  EXPECT_EQ(ReadBytes(save), first);
}

TEST_F(Restore, NothingToRestoreIsAnErrorAndWritesNothing) {
  const Bytes bytes = SaveBytes(7);
  WriteBytes(save, bytes);
  EXPECT_EQ(RestoreNamed("").error, BackupNoneToRestore);
  EXPECT_EQ(RestoreNamed("GAME1.SAV.20200101T000000Z.bak").error, 2);
  EXPECT_EQ(ReadBytes(save), bytes);
  EXPECT_TRUE(BackupsOf(save).empty());
  EXPECT_STREQ(BackupErrorText(BackupNoneToRestore), "the save has no backup to restore");
}

// A restore never writes the save without first keeping what it replaces,
// unless told to.
TEST_F(Restore, ARestoreThatCannotKeepTheFileWritesNothing) {
  const Bytes kept = SaveBytes(8, 43900);
  EditedOnce(kept);
  const Bytes longer = SaveBytes(9, 50000);
  WriteBytes(save, longer);
  // Room for the backup brought back, none for a copy of the longer save.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 45000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const RestoreOutcome refused = RestoreNamed("");
  const RestoreOutcome forced = RestoreNamed("", true);
  ::setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(refused.error, BackupCouldNotBeMade);
  EXPECT_EQ(BackupProblemWords(refused.backupError), "disk full");
  EXPECT_EQ(forced.error, 0);
  EXPECT_EQ(ReadBytes(save), kept);
  EXPECT_EQ(BackupsOf(save).size(), 1u);
}

// A store that others may write into is no place for backups: nothing is
// read from it.
TEST_F(Restore, NothingIsRestoredFromAStoreThatIsNotPrivate) {
  EditedOnce(SaveBytes(10));
  const Bytes current = ReadBytes(save);
  fs::permissions(store.folder() / "qvu", fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(RestoreNamed("", true).error, BackupNotPrivate);
  EXPECT_EQ(ReadBytes(save), current);
}

TEST_F(Restore, TheListGivesTimeAndSizeNewestFirst) {
  EditedOnce(SaveBytes(9, 43778));
  EditedOnce(SaveBytes(10, 44000));
  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].size, 44000u);
  EXPECT_EQ(backups[1].size, 43778u);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  for (const auto& backup : backups) {
    EXPECT_LE(backup.time, now);
    EXPECT_GT(backup.time, now - 24 * 3600);
    EXPECT_TRUE(
        std::regex_match(backup.name, std::regex(R"(GAME1\.SAV\.\d{8}T\d{6}Z(\.\d+)?\.bak)")))
        << backup.name;
  }
  BackupEntry known;
  known.time = 951868799;
  EXPECT_EQ(BackupTimeText(known), "2000-02-29 23:59:59 UTC");
  // Files of other saves and strangers in the folder are no backups of it.
  const fs::path folder = fs::path(backups[0].path).parent_path();
  for (const char* stranger :
       {"GAME1.SAV.bak", "GAME1.SAV.20261301T000000Z.bak", "GAME1.SAV.20261224T003318Z.1.bak",
        "GAME1.SAVX.20261224T003318Z.bak", "GAME1.SAV.20261224T003318Z.txt"}) {
    WriteBytes(folder / stranger, {'x'});
  }
  EXPECT_EQ(BackupsOf(save).size(), 2u);
}

}  // namespace
