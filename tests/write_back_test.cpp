// The write-back on real files without screens: what it backs up, what it
// counts as a change on disk, what it writes, and the errors that come
// before any of it.
#include "savegame/write_back.h"

#include <cstring>
#include <functional>
#include <optional>

#include "backup_support.h"
#include "platform/headless/headless_backend.h"
#include "sites/game_record.h"
#include "system/file_ops.h"
#include "system/record_file.h"
#include "system_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t Ore7 = 8478 + 706 * 6 + 634;  // site 7's Ore in the file

Bytes RecordOf(const SavedGame& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  return Bytes(bytes, bytes + sizeof record);
}

Bytes Head(const Bytes& file) { return Bytes(file.begin(), file.begin() + 43778); }

platform::FileIdentity IdentityOf(const fs::path& path) {
  platform::FileIdentity identity;
  EXPECT_EQ(platform::pathIdentity(path.string(), identity), 0) << path;
  return identity;
}

class WriteBack : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(saves); }

  // Loads the save as the screens do, into `record` and `seen`.
  void Load(const fs::path& path) {
    platform::IoStep failedStep = platform::IoStep::Other;
    ASSERT_EQ(ReadSave(path.string(), record, seen, &failedStep), 0)
        << static_cast<int>(failedStep);
  }
  // The write-back of `record` as the screens make it, with `ask` asked.
  WriteBackRequest ScreensRequest(const fs::path& path, const WriteBackQuestion& ask) {
    WriteBackRequest request;
    request.path = path.string();
    request.seen = &seen;
    request.change = [this](const SavedGame&, SavedGame& out) {
      out = record;
      return 0;
    };
    request.ask = ask;
    request.askWithoutLock = true;
    return request;
  }
  WriteBackOutcome WriteWith(const fs::path& path, const WriteBackQuestion& ask) {
    return ::WriteBack(ScreensRequest(path, ask));
  }
  // Every question answered yes; the check.
  WriteBackCheck WriteBackNow(const fs::path& path) {
    const WriteBackOutcome outcome = WriteWith(path, [](const WriteBackCheck&) { return true; });
    EXPECT_EQ(outcome.error, 0);
    EXPECT_TRUE(outcome.written);
    return outcome.check;
  }

  TempDir dir;
  ScratchStore store{dir.path() / "state"};
  fs::path saves = dir.path() / "saves";
  fs::path save = saves / "GAME1.SAV";
  SavedGame record{};
  SaveSnapshot seen;
};

TEST_F(WriteBack, KeepsTheFileAsItWasInAPrivateStoreAndWritesTheRecordInPlace) {
  const Bytes before = SaveBytes(1);
  WriteBytes(save, before);
  const auto identity = IdentityOf(save);
  Load(save);
  EXPECT_EQ(RecordOf(record), Head(before));
  record.Sites[6].Ore.set(7);

  const WriteBackOutcome outcome = WriteWith(save, [](const WriteBackCheck&) {
    ADD_FAILURE() << "asked";
    return false;
  });
  const WriteBackCheck& check = outcome.check;
  ASSERT_EQ(outcome.error, 0);
  EXPECT_TRUE(outcome.written);
  EXPECT_TRUE(check.backedUp);
  EXPECT_FALSE(check.changed);

  Bytes after = before;
  after[Ore7] = 7;
  after[Ore7 + 1] = 0;
  EXPECT_EQ(ReadBytes(save), after);  // the tail past the record and the length as they were
  EXPECT_EQ(IdentityOf(save), identity);
  EXPECT_EQ(RecordOf(seen.record), Head(after));

  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].name, check.backupName);
  EXPECT_EQ(ReadBytes(backups[0].path), before);
  EXPECT_EQ(backups[0].size, before.size());
  EXPECT_FALSE(backups[0].madeByRestore);
  std::string folder;
  ASSERT_EQ(BackupFolder(save.string(), folder), 0);
  EXPECT_EQ(fs::path(backups[0].path).parent_path(), fs::path(folder));
  EXPECT_EQ(fs::path(folder).parent_path(), store.folder() / "qvu" / "backups");
  // The note that names the folder of saves, for a restore by hand.
  const Bytes note = ReadBytes(fs::path(folder) / "saves-folder");
  std::string canonical;
  ASSERT_EQ(platform::canonicalPath(saves.string(), canonical), 0);
  EXPECT_EQ(std::string(note.begin(), note.end()), canonical + "\n");

  // The store is the user's alone.
  if (const char* why = fixtures::Lacks(fixtures::Need::FileModes)) GTEST_SKIP() << why;
  EXPECT_EQ(fixtures::ModeOf(backups[0].path), 0600u);
  for (fs::path up = folder; up != store.folder(); up = up.parent_path()) {
    EXPECT_EQ(fixtures::ModeOf(up), 0700u) << up;
  }
}

TEST_F(WriteBack, TwentyFiveWriteBacksKeepTheNewestTwenty) {
  std::vector<Bytes> versions;
  WriteBytes(save, SaveBytes(2));
  Load(save);
  for (int i = 0; i < 25; ++i) {
    versions.push_back(ReadBytes(save));
    record.Sites[0].Humans.set(static_cast<std::uint16_t>(i + 1));
    WriteBackNow(save);
  }
  const auto backups = BackupsOf(save);
  ASSERT_EQ(backups.size(), 20u);
  // Newest first: the file before the 25th write-back down to the one
  // before the 6th.
  for (std::size_t i = 0; i < backups.size(); ++i) {
    EXPECT_EQ(ReadBytes(backups[i].path), versions[24 - i]) << i;
    if (i > 0) {
      EXPECT_LE(backups[i].time, backups[i - 1].time);
    }
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator(fs::path(backups[0].path).parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 21u) << "the twenty backups and the folder's note";
}

TEST_F(WriteBack, AnUnchangedFileIsNotBackedUpTwice) {
  WriteBytes(save, SaveBytes(3));
  Load(save);
  const WriteBackCheck first = WriteBackNow(save);
  // The record written equals the one read: the file is as the newest backup.
  const WriteBackCheck second = WriteBackNow(save);
  EXPECT_TRUE(second.backedUp);
  EXPECT_EQ(second.backupName, first.backupName);
  EXPECT_EQ(BackupsOf(save).size(), 1u);
}

TEST_F(WriteBack, SavesOfOneNameInTwoFoldersKeepTheirOwnBackups) {
  const fs::path x = dir.path() / "x" / "saves" / "GAME1.SAV";
  const fs::path y = dir.path() / "y" / "saves" / "GAME1.SAV";
  fs::create_directories(x.parent_path());
  fs::create_directories(y.parent_path());
  WriteBytes(x, SaveBytes(4));
  WriteBytes(y, SaveBytes(5));
  for (const auto& path : {x, y}) {
    Load(path);
    WriteBackNow(path);
  }
  ASSERT_EQ(BackupsOf(x).size(), 1u);
  ASSERT_EQ(BackupsOf(y).size(), 1u);
  EXPECT_EQ(ReadBytes(BackupsOf(x)[0].path), SaveBytes(4));
  EXPECT_EQ(ReadBytes(BackupsOf(y)[0].path), SaveBytes(5));

  // A relative path and a path through a symlinked folder land in the same
  // folder of the store as the canonical path.
  std::string canonical, relative, linked;
  ASSERT_EQ(BackupFolder(x.string(), canonical), 0);
  ASSERT_EQ(BackupFolder("x/saves/../saves/GAME1.SAV", relative), 0);
  EXPECT_EQ(relative, canonical);
  std::string other;
  ASSERT_EQ(BackupFolder(y.string(), other), 0);
  EXPECT_NE(other, canonical);
  if (const char* why = fixtures::Lacks(fixtures::Need::SymbolicLinks)) GTEST_SKIP() << why;
  fs::create_directory_symlink(x.parent_path(), dir.path() / "link");
  ASSERT_EQ(BackupFolder((dir.path() / "link" / "GAME1.SAV").string(), linked), 0);
  EXPECT_EQ(linked, canonical);
}

// A save's name from outside never leaves the store's folder or hides in
// it, and names that differ keep separate backups.
TEST_F(WriteBack, EveryNameOfASaveStaysInsideTheStore) {
  const std::string names[] = {".hidden.SAV", "..SAV",   "a b.SAV",
                               "a%20b.SAV",   "a_b.SAV", "\xe9t\xe9.SAV",
                               "x\ny.SAV",    "-.SAV",   std::string(200, 'L') + ".SAV"};
  const char* noLineBreaks = fixtures::Lacks(fixtures::Need::AnyByteInNames);
  std::string folder, notChecked;
  long checked = 0;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    if (names[i].find('\n') != std::string::npos && noLineBreaks != nullptr) {
      notChecked += (notChecked.empty() ? "" : ", ") + std::to_string(i);
      continue;
    }
    ++checked;
    const fs::path path = saves / names[i];
    WriteBytes(path, SaveBytes(static_cast<unsigned>(100 + i)));
    Load(path);
    WriteBackNow(path);
    const auto backups = BackupsOf(path);
    ASSERT_EQ(backups.size(), 1u);
    ASSERT_EQ(BackupFolder(path.string(), folder), 0);
    EXPECT_EQ(fs::path(backups[0].path).parent_path(), fs::path(folder));
    EXPECT_EQ(backups[0].name.find_first_of(platform::systemCalls().separators), std::string::npos);
    EXPECT_NE(backups[0].name[0], '.');
    EXPECT_LE(backups[0].name.size(), 255u);
    EXPECT_EQ(ReadBytes(backups[0].path), SaveBytes(static_cast<unsigned>(100 + i)));
  }
  // Beside the backups: the folder's note, and the whole long name.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), checked + 2);
  if (!notChecked.empty()) GTEST_SKIP() << noLineBreaks << "; not checked: names " << notChecked;
}

// What counts as a change since the load. The check backs up what the
// file holds then, and writes nothing.
TEST_F(WriteBack, AChangeOnDiskIsAnotherFileOrAnotherRecord) {
  const fs::path target = saves / "REAL.SAV";
  const struct {
    const char* what;
    bool throughLink;
    std::function<void()> change;
    bool changed;
  } cases[] = {
      {"record rewritten", false,
       [&] {
         Bytes file = ReadBytes(save);
         file[Ore7] ^= 1;
         WriteBytes(save, file);
       },
       true},
      {"renamed over, same bytes", false,
       [&] {
         fs::copy_file(save, saves / "NEW.SAV");
         fs::rename(saves / "NEW.SAV", save);
       },
       true},
      {"symlink swapped, same bytes", true,
       [&] {
         fs::copy_file(target, saves / "OTHER.SAV");
         fs::remove(save);
         fs::create_symlink("OTHER.SAV", save);
       },
       true},
      {"modification time only", false,
       [&] { fs::last_write_time(save, fs::last_write_time(save) - std::chrono::hours(5)); },
       false},
      {"bytes past the record", false,
       [&] {
         Bytes file = ReadBytes(save);
         file.back() ^= 1;
         WriteBytes(save, file);
       },
       false},
      {"rewritten with the same bytes", false, [&] { WriteBytes(save, ReadBytes(save)); }, false},
  };
  const char* noLinks = fixtures::Lacks(fixtures::Need::SymbolicLinks);
  std::string notChecked;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.throughLink && noLinks != nullptr) {
      notChecked += std::string(notChecked.empty() ? "" : "; ") + c.what;
      continue;
    }
    for (const auto& entry : fs::directory_iterator(saves)) fs::remove(entry.path());
    if (c.throughLink) {
      WriteBytes(target, SaveBytes(6));
      fs::create_symlink("REAL.SAV", save);
    } else {
      WriteBytes(save, SaveBytes(6));
    }
    Load(save);
    c.change();
    const Bytes changed = ReadBytes(save);
    const Bytes targetBefore = c.throughLink ? ReadBytes(target) : Bytes{};
    record.Sites[1].Robots.set(1234);

    bool asked = false;
    const WriteBackOutcome outcome = WriteWith(save, [&](const WriteBackCheck& check) {
      asked = true;
      EXPECT_TRUE(check.changed);
      EXPECT_EQ(ReadBytes(save), changed) << "nothing written before the answer";
      return false;
    });
    const WriteBackCheck& check = outcome.check;
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(asked, c.changed);
    EXPECT_EQ(check.changed, c.changed);
    EXPECT_EQ(outcome.written, !c.changed);
    if (c.changed) {
      EXPECT_EQ(ReadBytes(save), changed) << "answered no";
    }
    if (c.throughLink) {
      EXPECT_EQ(ReadBytes(target), targetBefore);
    }
    ASSERT_TRUE(check.backedUp);
    EXPECT_EQ(ReadBytes(BackupsOf(save)[0].path), changed);
  }
  if (!notChecked.empty()) GTEST_SKIP() << noLinks << "; not checked: " << notChecked;
}

// The lock is let go while a person answers: a file changed meanwhile is
// not written on that answer.
TEST_F(WriteBack, AFileChangedWhileTheQuestionIsUpIsNotWrittenOnThatAnswer) {
  WriteBytes(save, SaveBytes(7));
  Load(save);
  // Another file now, with the same bytes: asked.
  fs::rename(save, saves / "OLD.SAV");
  fs::copy_file(saves / "OLD.SAV", save);
  record.Sites[0].Ore.set(1);
  Bytes newer = ReadBytes(save);
  newer[Ore7] ^= 0x40;
  int questions = 0;
  const SaveSnapshot before = seen;
  const WriteBackOutcome outcome = WriteWith(save, [&](const WriteBackCheck&) {
    if (++questions == 1) WriteBytes(save, newer);
    return questions == 1;
  });
  EXPECT_EQ(questions, 2);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(ReadBytes(save), newer);
  EXPECT_EQ(RecordOf(seen.record), RecordOf(before.record));
}

// The write-back of the screens' record: asked again, with a new backup,
// each time the file changes while the question is up.
TEST_F(WriteBack, WhileTheFileKeepsChangingTheQuestionComesAgain) {
  platform::HeadlessBackend backend;
  platform::start(backend);
  WriteBytes(save, SaveBytes(8));
  assignFile(GameFile, save.string(), SavedGameSize);
  ReadGameRecord();
  GameData.Sites[0].Ore.set(4321);
  Bytes file = ReadBytes(save);
  file[Ore7] = 1;
  WriteBytes(save, file);

  std::vector<Bytes> shownBackups;
  const bool written = WriteGameRecord([&](const WriteBackCheck& check) {
    EXPECT_TRUE(check.changed);
    EXPECT_TRUE(check.backedUp);
    shownBackups.push_back(ReadBytes(BackupsOf(save)[0].path));
    if (shownBackups.size() < 3) {
      file[Ore7] = static_cast<unsigned char>(shownBackups.size() + 1);
      WriteBytes(save, file);
    }
    return true;
  });
  EXPECT_TRUE(written);
  ASSERT_EQ(shownBackups.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shownBackups[i][Ore7], i + 1);
  EXPECT_EQ(BackupsOf(save).size(), 3u);
  EXPECT_EQ(Head(ReadBytes(save)), RecordOf(GameData));
  EXPECT_EQ(RecordOf(GameSeen.record), RecordOf(GameData));
}

TEST_F(WriteBack, AnAbandonedWriteBackWritesNothing) {
  platform::HeadlessBackend backend;
  platform::start(backend);
  WriteBytes(save, SaveBytes(9));
  assignFile(GameFile, save.string(), SavedGameSize);
  ReadGameRecord();
  fs::last_write_time(save, fs::last_write_time(save) - std::chrono::hours(1));
  fs::rename(save, saves / "OLD.SAV");
  fs::copy_file(saves / "OLD.SAV", save);
  GameData.Sites[0].Ore.set(4321);
  EXPECT_FALSE(WriteGameRecord([](const WriteBackCheck&) { return false; }));
  EXPECT_EQ(ReadBytes(save), SaveBytes(9));
}

// The errors of the open come first: nothing is backed up, nothing asked.
TEST_F(WriteBack, AFileThatCannotBeOpenedOrIsShortFailsBeforeAnyBackup) {
  using platform::IoStep;
  const struct {
    const char* what;
    std::function<void()> change;
    int error;
    IoStep failedStep;
  } cases[] = {
      {"removed", [&] { fs::remove(save); }, 2, IoStep::Open},
      {"folder removed", [&] { fs::remove_all(saves); }, 3, IoStep::Open},
      {"a folder now",
       [&] {
         fs::remove(save);
         fs::create_directory(save);
       },
       5, IoStep::Open},
      {"shrunk", [&] { fs::resize_file(save, 43777); }, 101, IoStep::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(saves);
    WriteBytes(save, SaveBytes(10));
    Load(save);
    c.change();
    const WriteBackOutcome outcome = WriteWith(save, [](const WriteBackCheck&) {
      ADD_FAILURE() << "asked";
      return true;
    });
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.failedStep, c.failedStep);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(fs::exists(store.folder())) << "no store made";
    fs::remove_all(saves);
  }
}

// Where no backup can be made, the check says why and asks.
TEST_F(WriteBack, AStoreThatCannotBeWrittenAsksWithTheReason) {
  // The system's own state folder, as the environment names it.
  const auto nativeStateFolder = [&](const char* xdgStateHome, const char* home) {
    fixtures::SetStateEnvironment(xdgStateHome, home);
    std::string folder;
    store.useStateFolder(platform::NativeSystemCalls.stateFolder(folder) == 0 ? folder : "");
  };
  const struct {
    const char* what;
    std::function<void()> spoil;
    const char* words;
    std::optional<fixtures::Need> needs;
  } cases[] = {
      {"a file where the store's folder should be",
       [&] {
         fs::create_directories(store.folder());
         WriteBytes(store.folder() / "qvu", {'x'});
       },
       "a file in the way",
       {}},
      {"no state folder", [&] { store.useStateFolder(""); }, "no home folder", {}},
      {"neither state folder nor home named", [&] { nativeStateFolder(nullptr, nullptr); },
       "no home folder", fixtures::Need::XdgStateHome},
      {"a relative state folder and no home", [&] { nativeStateFolder("state", nullptr); },
       "no home folder", fixtures::Need::XdgStateHome},
  };
  const auto previous = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdgStateHome = previous("XDG_STATE_HOME"), home = previous("HOME");
  std::string notChecked;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs && fixtures::Lacks(*c.needs) != nullptr) {
      notChecked += std::string(notChecked.empty() ? "" : "; ") + c.what;
      continue;
    }
    WriteBytes(save, SaveBytes(11));
    Load(save);
    c.spoil();
    record.Sites[6].Ore.set(7);
    // Yes, and the record is written all the same.
    const WriteBackOutcome outcome = WriteWith(save, [&](const WriteBackCheck& check) {
      EXPECT_FALSE(check.backedUp);
      EXPECT_FALSE(check.changed);
      EXPECT_EQ(check.backupProblem, c.words);
      EXPECT_LE(check.backupProblem.size(), 20u);
      EXPECT_NE(ReadBytes(save)[Ore7], 7) << "asked before the write";
      return true;
    });
    if (c.needs == fixtures::Need::XdgStateHome) {
      fixtures::SetStateEnvironment(xdgStateHome ? xdgStateHome->c_str() : nullptr,
                                    home ? home->c_str() : nullptr);
    }
    store.useStateFolder(store.folder().string());
    fs::remove_all(store.folder());
    EXPECT_EQ(outcome.error, 0);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(ReadBytes(save)[Ore7], 7);
  }
  if (!notChecked.empty()) {
    GTEST_SKIP() << fixtures::Lacks(fixtures::Need::XdgStateHome)
                 << "; not checked: " << notChecked;
  }
}

// The save renamed over while the write-back waits for another program's
// lock: the lock taken is on the file renamed away, which is never
// written; the file the path leads to now is a changed one, asked about.
TEST_F(WriteBack, ASaveRenamedOverWhileTheLockIsAwaitedIsAskedAbout) {
  WriteBytes(save, SaveBytes(12));
  Load(save);
  record.Sites[0].Ore.set(4321);
  // Another program's lock, through a handle of its own.
  platform::RecordFile other;
  platform::assignFile(other, save.string(), 1);
  ASSERT_EQ(platform::resetFile(other), 0);
  ASSERT_TRUE(platform::waitForLock(other, true, {}).ok());
  const fs::path away = saves / "AWAY.SAV";
  fs::create_hard_link(save, away);
  const Bytes replacement = SaveBytes(13);
  bool asked = false;
  WriteBackRequest request = ScreensRequest(save, [&](const WriteBackCheck& check) {
    asked = true;
    EXPECT_TRUE(check.changed);
    EXPECT_EQ(ReadBytes(BackupsOf(save)[0].path), replacement);
    return true;
  });
  int waits = 0;
  request.wait.waiting = [&](double) {
    if (++waits == 1) {
      WriteBytes(saves / "NEW.SAV", replacement);
      std::error_code open;
      fs::rename(saves / "NEW.SAV", save, open);
      if (open) {
        // Windows renames over no file that is open: the save moved away
        // first, then the new one named.
        fs::rename(save, saves / "MOVED.SAV");
        fs::rename(saves / "NEW.SAV", save);
      }
      platform::closeFile(other);
    }
    return true;
  };
  const WriteBackOutcome outcome = ::WriteBack(request);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_TRUE(outcome.written);
  EXPECT_TRUE(asked);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(ReadBytes(away), SaveBytes(12));
  EXPECT_EQ(Head(ReadBytes(save)), RecordOf(record));
}

}  // namespace
