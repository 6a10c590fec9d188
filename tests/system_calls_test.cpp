// The write-back seen through the table of system calls, on either
// system: the order of its steps, and what a failed step leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "savegame/backup_store.h"
#include "savegame/write_back.h"
#include "test_calls.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SystemCallsSeen : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.setStateFolder((dir.path() / "state").string());
    Bytes bytes(43778 + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(save, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    before = ReadAll(save);
  }
  // A verb's write-back of one changed value: written only with a backup.
  WriteBackOutcome SetOneValue() {
    WriteBackRequest request;
    request.path = save.string();
    request.change = [](const SavedGame& onDisk, SavedGame& record) {
      record = onDisk;
      record.Sites[6].Ore.set(static_cast<std::uint16_t>(onDisk.Sites[6].Ore.get() + 1));
      return 0;
    };
    request.ask = [](const WriteBackCheck& check) { return check.backedUp; };
    return WriteBack(request);
  }
  // The first call of the log from `from` on that matches.
  std::size_t Find(std::size_t from, const std::function<bool(const TestCalls::Call&)>& match) {
    const auto& log = calls.log();
    for (std::size_t i = from; i < log.size(); ++i)
      if (match(log[i])) return i;
    return log.size();
  }
  // Files left under the test's folder whose names hold `part`.
  std::vector<std::string> FilesNamed(const std::string& part) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      if (entry.path().filename().string().find(part) != std::string::npos)
        found.push_back(entry.path().string());
    return found;
  }

  TempDir dir;
  TestCalls calls;
  fs::path save = dir.path() / "GAME1.SAV";
  Bytes before;
};

TEST_F(SystemCallsSeen, TheBackupIsNamedAndItsFolderFlushedBeforeTheSaveIsWritten) {
  const WriteBackOutcome outcome = SetOneValue();
  ASSERT_EQ(outcome.error, 0);
  ASSERT_TRUE(outcome.written);
  const auto& log = calls.log();
  const std::string path = save.string();
  const std::size_t named = Find(0, [](const TestCalls::Call& call) {
    return call.what == "renameNoReplace" && call.to.ends_with(".bak");
  });
  ASSERT_LT(named, log.size()) << calls.logText();
  const std::string copy = log[named].name;
  const std::size_t copied = Find(0, [&](const TestCalls::Call& call) {
    return (call.what == "writeAt" || call.what == "copyRange") && call.name == copy;
  });
  const std::size_t copyFlushed = Find(copied, [&](const TestCalls::Call& call) {
    return call.what == "flush" && call.name == copy;
  });
  const std::size_t folderFlushed =
      Find(named, [](const TestCalls::Call& call) { return call.what == "flushFolder"; });
  const std::size_t written = Find(
      0, [&](const TestCalls::Call& call) { return call.what == "writeAt" && call.name == path; });
  const std::size_t saveFlushed = Find(written, [&](const TestCalls::Call& call) {
    return call.what == "flush" && call.name == path;
  });
  EXPECT_LT(copied, copyFlushed) << calls.logText();
  EXPECT_LT(copyFlushed, named) << calls.logText();
  EXPECT_LT(folderFlushed, written) << calls.logText();
  EXPECT_LT(written, saveFlushed) << calls.logText();
  EXPECT_LT(saveFlushed, log.size()) << calls.logText();
}

// Whatever step of the backup fails (the first three calls of each kind),
// the save is left as it was, and no temporary is left behind.
TEST_F(SystemCallsSeen, AFailedStepOfTheBackupLeavesTheSaveAndNoTemporary) {
  for (const char* what : {"makeFolder", "create", "writeAt", "copyRange", "flush", "setLength",
                           "renameNoReplace", "flushFolder"}) {
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(std::string(what) + " #" + std::to_string(nth));
      fs::remove_all(dir.path() / "state");
      TestCalls faulty;
      faulty.setStateFolder((dir.path() / "state").string());
      faulty.failAt(what, nth, 160);
      const WriteBackOutcome outcome = SetOneValue();
      // A step of the backup, before the save's own write.
      bool failed = false;
      for (const TestCalls::Call& call : faulty.log()) {
        if (call.what == "writeAt" && call.name == save.string()) break;
        failed = failed || call.result == 160;
      }
      if (failed) {
        EXPECT_FALSE(outcome.written) << faulty.logText();
        EXPECT_EQ(ReadAll(save), before);
      }
      EXPECT_EQ(FilesNamed(".tmp."), std::vector<std::string>{}) << faulty.logText();
      // Back as it was for the next case.
      std::ofstream(save, std::ios::binary)
          .write(before.data(), static_cast<std::streamsize>(before.size()));
    }
  }
}

}  // namespace

namespace {

// Where the file system has no rename that never replaces (FAT, some FUSE
// and network file systems, plain POSIX), a backup is named by a link:
// still never over another file, and no temporary is left.
TEST_F(SystemCallsSeen, WithoutARenameThatNeverReplacesTheBackupIsNamedByALink) {
  calls.refuse("renameNoReplace", platform::DosInvalidFunction);
  const WriteBackOutcome outcome = SetOneValue();
  ASSERT_EQ(outcome.error, 0);
  ASSERT_TRUE(outcome.written);
  ASSERT_TRUE(outcome.check.backedUp);
  std::vector<BackupEntry> backups;
  ASSERT_EQ(ListBackups(save.string(), backups), 0);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadAll(backups[0].path), before);
  EXPECT_EQ(FilesNamed(".tmp."), std::vector<std::string>{}) << calls.logText();

  const fs::path a = dir.path() / "A", b = dir.path() / "B";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  EXPECT_EQ(platform::renameNoReplace(a.string(), b.string()), platform::DosFileExists);
  EXPECT_EQ(ReadAll(a), Bytes{'a'});
  EXPECT_EQ(ReadAll(b), Bytes{'b'});
}

// Without a copy in the kernel or a hole punch, a copy goes through the
// buffer and zeros what the target held where the source has nothing.
TEST_F(SystemCallsSeen, WithoutKernelCopiesOrHolePunchesACopyIsWholeAndExact) {
  calls.refuse("copyRange", platform::DosInvalidFunction);
  calls.refuse("punchHole", platform::DosInvalidFunction);
  const fs::path from = dir.path() / "FROM", to = dir.path() / "TO";
  // A hole where the file system keeps one, then data.
  Bytes source(3 * platform::CopyPiece + 17, '\0');
  for (std::size_t i = 2 * platform::CopyPiece; i < source.size(); i += 7) source[i] = 's';
  std::ofstream(from).close();
  fs::resize_file(from, source.size());
  std::fstream(from, std::ios::binary | std::ios::in | std::ios::out)
      .seekp(static_cast<std::streamoff>(2 * platform::CopyPiece))
      .write(source.data() + 2 * platform::CopyPiece,
             static_cast<std::streamsize>(source.size() - 2 * platform::CopyPiece));
  const Bytes old(5 * platform::CopyPiece, 'o');
  std::ofstream(to, std::ios::binary).write(old.data(), static_cast<std::streamsize>(old.size()));
  platform::RecordFile in, out;
  platform::assignFile(in, from.string(), 1);
  platform::assignFile(out, to.string(), 1);
  in.readOnly = true;
  ASSERT_EQ(platform::resetFile(in), 0);
  ASSERT_EQ(platform::resetFile(out), 0);
  int pieces = 0;
  EXPECT_EQ(platform::copyContent(in, out, [&] { ++pieces; }), 0);
  EXPECT_GE(pieces, 1);
  platform::closeFile(in);
  platform::closeFile(out);
  EXPECT_EQ(ReadAll(to), source);
}

}  // namespace
