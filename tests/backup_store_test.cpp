// The backup store's list and restore, on real files.
#include <functional>
#include <optional>
#include <regex>

#include "backup_support.h"
#include "savegame/store_names.h"
#include "savegame/write_back.h"
#include "system/file_ops.h"
#include "system_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A save in a scratch folder, with a backup store of its own.
class SaveAndStore : public ::testing::Test {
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

// Bringing a backup back over the save.
class Restore : public SaveAndStore {};
// Which backups a save has, in which order.
class BackupList : public SaveAndStore {};
// The store's folders: whose they are, their names, what a killed run left.
class StoreFolders : public SaveAndStore {};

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
  EXPECT_EQ(BackupsOf(save).size(), 1u) << "nothing was replaced, nothing backed up";
  // Made as the game would make it.
  if (const char* why = fixtures::Lacks(fixtures::Need::FileModes)) GTEST_SKIP() << why;
  EXPECT_EQ(fixtures::ModeOf(save), 0666 & ~fixtures::CreationMask());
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
  EXPECT_STREQ(BackupNoneToRestore.words(), "the save has no backup to restore");
}

// A restore never writes the save without first keeping what it replaces,
// unless told to.
TEST_F(Restore, ARestoreThatCannotKeepTheFileWritesNothing) {
  const Bytes kept = SaveBytes(8, 43900);
  EditedOnce(kept);
  const Bytes longer = SaveBytes(9, 50000);
  WriteBytes(save, longer);
  // Room for the backup brought back, none for a copy of the longer save.
  if (const char* why = fixtures::Lacks(fixtures::Need::FileSizeLimit)) GTEST_SKIP() << why;
  ASSERT_TRUE(fixtures::LimitFileSize(45000));
  const RestoreOutcome refused = RestoreNamed("");
  const RestoreOutcome forced = RestoreNamed("", true);
  fixtures::LiftFileSizeLimit();
  EXPECT_EQ(refused.error, BackupCouldNotBeMade);
  EXPECT_EQ(refused.backupError.shortWords(), "disk full");
  EXPECT_EQ(forced.error, 0);
  EXPECT_EQ(ReadBytes(save), kept);
  EXPECT_EQ(BackupsOf(save).size(), 1u);
}

// The system's table with no blocks ever reserved, and the free space as
// the test says (none: the system cannot tell), for its life.
class NoReserving {
 public:
  explicit NoReserving(std::optional<std::uint64_t> free) : table_(platform::systemCalls()) {
    figure = free;
    table_.reserve = [](platform::Handle, std::uint64_t, std::uint64_t) {
      return platform::DosInvalidFunction;
    };
    table_.freeSpace = [](platform::Handle, std::uint64_t& bytes) {
      if (!figure) return platform::DosInvalidFunction;
      bytes = *figure;
      return 0;
    };
    before_ = &platform::swapSystemCalls(table_);
  }
  ~NoReserving() { platform::swapSystemCalls(*before_); }
  NoReserving(const NoReserving&) = delete;
  NoReserving& operator=(const NoReserving&) = delete;

 private:
  static inline std::optional<std::uint64_t> figure;
  platform::SystemCalls table_;
  const platform::SystemCalls* before_ = nullptr;
};

// Where blocks cannot be reserved, a restore that the free space cannot
// hold stops before a byte of the save is written.
TEST_F(Restore, WithoutReservingTheFreeSpaceIsLookedAtFirst) {
  const Bytes kept = SaveBytes(8, 60000);
  EditedOnce(kept);
  const Bytes shorter = SaveBytes(9, 43778);
  // What the backup's data adds to the save: 16,222 bytes, in whole pages.
  constexpr std::uint64_t Added = 4 * 4096;
  const struct {
    const char* what;
    std::optional<std::uint64_t> free;
    bool restored;
  } cases[] = {
      {"a page too little", Added - 4096, false},
      {"a byte too little", Added - 1, false},
      {"just enough", Added, true},
      {"the system cannot tell", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(save, shorter);
    RestoreOutcome outcome;
    {
      const NoReserving calls(c.free);
      outcome = RestoreNamed("");
    }
    EXPECT_EQ(outcome.error, c.restored ? 0 : platform::DosShortWrite);
    EXPECT_EQ(ReadBytes(save), c.restored ? kept : shorter);
  }
}

// A store that others may write into is no place for backups: nothing is
// read from it.
TEST_F(Restore, NothingIsRestoredFromAStoreThatIsNotPrivate) {
  if (const char* why = fixtures::Lacks(fixtures::Need::FileModes)) GTEST_SKIP() << why;
  EditedOnce(SaveBytes(10));
  const Bytes current = ReadBytes(save);
  fs::permissions(store.folder() / "qvu", fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(RestoreNamed("", true).error, BackupNotPrivate);
  EXPECT_EQ(ReadBytes(save), current);
}

TEST_F(BackupList, TheListGivesTimeAndSizeNewestFirst) {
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

// The store is the user's alone: a folder of it that another user owns or
// others may write into is never read or written, whoever made it.
TEST_F(StoreFolders, AStoreNotTheUsersAloneIsNeitherReadNorWritten) {
  if (const char* why = fixtures::Lacks(fixtures::Need::FileModes)) GTEST_SKIP() << why;
  const fs::path qvu = store.folder() / "qvu";
  const bool root = fixtures::RunsAsRoot();
  const struct {
    const char* what;
    std::function<void(const fs::path& folder)> spoil;
    bool needsRoot;
  } cases[] = {
      {"qvu/ writable by its group",
       [&](const fs::path&) {
         fs::permissions(qvu, fs::perms::group_write, fs::perm_options::add);
       },
       false},
      {"the save folder's folder writable by others",
       [&](const fs::path& folder) {
         fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
       },
       false},
      {"backups/ a symlink to a folder of the user's",
       [&](const fs::path&) {
         fs::rename(qvu / "backups", store.folder() / "elsewhere");
         fs::create_directory_symlink(store.folder() / "elsewhere", qvu / "backups");
       },
       false},
      {"the save folder's folder another user's",
       [&](const fs::path& folder) { ASSERT_TRUE(fixtures::HandToNobody(folder)); }, true},
      {"qvu/ another user's", [&](const fs::path&) { ASSERT_TRUE(fixtures::HandToNobody(qvu)); },
       true},
  };
  std::string notChecked;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    if (c.needsRoot && fixtures::RootWithoutOtherUsers()) {
      notChecked += std::string(notChecked.empty() ? "" : "; ") + c.what;
      continue;
    }
    fs::remove_all(store.folder());
    EditedOnce(SaveBytes(11));
    std::string folder;
    ASSERT_EQ(BackupFolder(save.string(), folder), 0);
    c.spoil(folder);
    const Bytes current = ReadBytes(save);
    std::vector<BackupEntry> listed;
    EXPECT_EQ(ListBackups(save.string(), listed), BackupNotPrivate);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(RestoreNamed("", true).error, BackupNotPrivate);
    SavedGame record{};
    SaveSnapshot seen;
    ASSERT_EQ(ReadSave(save.string(), record, seen), 0);
    WriteBackRequest request;
    request.path = save.string();
    request.change = [](const SavedGame& onDisk, SavedGame& out) {
      out = onDisk;
      out.Sites[0].Humans.set(77);
      return 0;
    };
    std::string problem;
    request.ask = [&](const WriteBackCheck& check) {
      problem = check.backupProblem;
      return false;
    };
    EXPECT_FALSE(WriteBack(request).written);
    EXPECT_EQ(problem, "store not private");
    EXPECT_EQ(ReadBytes(save), current);
    fs::remove_all(store.folder());
  }
  if (!notChecked.empty()) {
    GTEST_SKIP() << fixtures::NoOtherUser << "; not checked: " << notChecked;
  }
}

// Files another program (or a clock far ahead) left in the store: a newest
// backup is the last one made, whatever its time says and however long its
// counter; list, prune and restore agree.
TEST_F(BackupList, TheLastBackupMadeIsTheNewestWhateverItsName) {
  EditedOnce(SaveBytes(12));
  std::string folder;
  ASSERT_EQ(BackupFolder(save.string(), folder), 0);
  const std::string future = "GAME1.SAV.20991231T235959Z";
  WriteBytes(fs::path(folder) / (future + ".bak"), SaveBytes(13));
  WriteBytes(fs::path(folder) / (future + ".99999999999999999999.bak"), SaveBytes(14));
  // Complete copies only: a temporary of a program that ended early is none.
  WriteBytes(fs::path(folder) / ".tmp.000000000000", {});
  const Bytes before = ReadBytes(save);
  EditedOnce(before);
  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 4u);
  EXPECT_EQ(backups[0].name, future + ".100000000000000000000.bak");
  EXPECT_EQ(ReadBytes(backups[0].path), before);
  EXPECT_EQ(backups[1].name, future + ".99999999999999999999.bak");
  EXPECT_EQ(backups[2].name, future + ".bak");
  RestoreNewest();
  EXPECT_EQ(ReadBytes(save), before);
  // Pruning goes by the same order: the oldest made go first.
  for (int i = 0; i < 20; ++i) EditedOnce(SaveBytes(static_cast<unsigned>(20 + i)));
  const auto kept = BackupsOf(save);
  ASSERT_EQ(kept.size(), 20u);
  for (const auto& backup : kept) EXPECT_EQ(backup.time, backups[0].time) << backup.name;
}

// Names that meet: a store folder whose note names another folder of saves,
// and a cut long name whose whole name recorded beside it is another's,
// are passed by for the next free one.
TEST_F(StoreFolders, NamesThatMeetKeepTheirBackupsApart) {
  const fs::path root = store.folder() / "qvu" / "backups";
  std::string canonical;
  ASSERT_EQ(platform::canonicalPath(save.parent_path().string(), canonical), 0);
  const fs::path taken = root / store_names::FolderName(canonical);
  fs::create_directories(taken);
  fs::permissions(root.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(taken, fs::perms::owner_all, fs::perm_options::replace);
  const std::string other = "/another/folder\n";
  WriteBytes(taken / "saves-folder", Bytes(other.begin(), other.end()));
  WriteBytes(taken / "GAME1.SAV.20200101T000000Z.bak", SaveBytes(15));

  const Bytes kept = SaveBytes(16);
  EditedOnce(kept);
  auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(fs::path(backups[0].path).parent_path(), fs::path(taken.string() + "-2"));
  EXPECT_EQ(ReadBytes(backups[0].path), kept);

  // Two long names cut to one: each keeps its own series.
  const std::string longName = std::string(130, 'L') + ".SAV";
  const std::string safe = store_names::SafeName(longName);
  ASSERT_TRUE(store_names::Cut(safe));
  const std::string stranger = "another long name\n";
  WriteBytes(fs::path(taken.string() + "-2") / (safe + ".name"),
             Bytes(stranger.begin(), stranger.end()));
  WriteBytes(fs::path(taken.string() + "-2") / (safe + ".20200101T000000Z.bak"), SaveBytes(17));
  save = save.parent_path() / longName;
  EditedOnce(kept);
  backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].name.starts_with(safe + "~2.")) << backups[0].name;
  EXPECT_EQ(ReadBytes(backups[0].path), kept);
}

// What a killed run left in the store: a note made empty is written, a
// temporary older than a few minutes goes, a younger one (another qvu's
// copy in progress, perhaps) stays, and neither is ever listed.
TEST_F(StoreFolders, WhatAKilledRunLeftIsFinishedOrTidied) {
  std::string canonical;
  ASSERT_EQ(platform::canonicalPath(save.parent_path().string(), canonical), 0);
  const fs::path folder = store.folder() / "qvu" / "backups" / store_names::FolderName(canonical);
  fs::create_directories(folder);
  for (fs::path up = folder; up != store.folder(); up = up.parent_path())
    fs::permissions(up, fs::perms::owner_all, fs::perm_options::replace);
  WriteBytes(folder / "saves-folder", {});
  // Both times set from the clock the program reads, not left to the
  // file system's: under a faked clock (faketime) the two differ.
  const auto now = fs::file_time_type::clock::now();
  WriteBytes(folder / ".tmp.0123456789ab", Bytes(100, 'o'));
  fs::last_write_time(folder / ".tmp.0123456789ab", now - std::chrono::hours(1));
  // Another program's copy in progress: it holds the copy's lock.
  WriteBytes(folder / ".tmp.ba9876543210", Bytes(100, 'y'));
  fs::last_write_time(folder / ".tmp.ba9876543210", now);
  const platform::SystemCalls& calls = platform::systemCalls();
  platform::Handle held;
  ASSERT_EQ(calls.open(platform::CurrentFolder, (folder / ".tmp.ba9876543210").string(),
                       platform::Access::ReadWrite, held),
            0);
  bool taken = false;
  ASSERT_EQ(calls.lock(held, platform::LockKind::Exclusive, taken), 0);
  // Left just now by a program that ended: nobody holds it, whatever the
  // clock says.
  WriteBytes(folder / ".tmp.5555aaaa5555", Bytes(100, 'n'));
  fs::last_write_time(folder / ".tmp.5555aaaa5555", now);
  const Bytes kept = SaveBytes(18);
  EditedOnce(kept);
  calls.close(held);
  const Bytes note = ReadBytes(folder / "saves-folder");
  EXPECT_EQ(std::string(note.begin(), note.end()), canonical + "\n");
  EXPECT_FALSE(fs::exists(folder / ".tmp.0123456789ab"));
  EXPECT_FALSE(fs::exists(folder / ".tmp.5555aaaa5555"));
  EXPECT_TRUE(fs::exists(folder / ".tmp.ba9876543210"));
  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(fs::path(backups[0].path).parent_path(), folder);
  EXPECT_EQ(ReadBytes(backups[0].path), kept);
}

}  // namespace
