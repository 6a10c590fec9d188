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
