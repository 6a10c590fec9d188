// The crash states a write-back's calls allow, on either system: the log of
// the recording table of system calls, walked as a disk that keeps only
// what was flushed. A file's bytes are sure once its handle was flushed
// after its last write, a name once its folder was flushed after it was
// given. At every point a power cut could come, a byte of the save may be
// on its way to the disk only while an intent and the backup it names are
// both sure, bytes and names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "savegame/backup_store.h"
#include "savegame/write_back.h"
#include "system/file_ops.h"
#include "test_calls.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The disk as the calls so far leave it after a power cut, at its worst.
class SureDisk {
 public:
  explicit SureDisk(std::string save) : save_(std::move(save)) {}

  // The call made: what it makes sure, or puts at risk.
  void Make(const TestCalls::Call& call) {
    if (call.dropped || call.result != 0) return;
    const std::string& what = call.what;
    if (what == "writeAt" || what == "setLength" || what == "punchHole" || what == "copyRange") {
      unflushed_.insert(call.name);
    } else if (what == "flush") {
      unflushed_.erase(call.name);
    } else if (what == "create" || what == "makeFolder") {
      unnamed_.insert(call.name);
    } else if (what == "renameNoReplace" || what == "renameReplacing" || what == "link") {
      // The bytes go with the file; the new name waits for its folder.
      if (!unflushed_.contains(call.name)) sureBytes_.insert(call.to);
      unnamed_.insert(call.to);
      sureNames_.erase(call.to);
      if (what != "link") sureNames_.erase(call.name);
    } else if (what == "remove") {
      sureBytes_.erase(call.name);
      sureNames_.erase(call.name);
    } else if (what == "flushFolder") {
      for (auto name = unnamed_.begin(); name != unnamed_.end();) {
        if (platform::parentFolder(*name) != call.name) {
          ++name;
          continue;
        }
        sureNames_.insert(*name);
        name = unnamed_.erase(name);
      }
    }
  }
  bool SaveAtRisk() const { return unflushed_.contains(save_); }
  // A file that a power cut now leaves whole under its name.
  bool Sure(const std::string& name) const {
    return sureNames_.contains(name) && sureBytes_.contains(name);
  }
  // The sure files whose names end so.
  std::vector<std::string> SureEnding(const std::string& end) const {
    std::vector<std::string> found;
    for (const std::string& name : sureNames_)
      if (name.ends_with(end) && Sure(name)) found.push_back(name);
    return found;
  }

 private:
  std::string save_;
  std::set<std::string> unflushed_, unnamed_, sureNames_, sureBytes_;
};

class CrashStates : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.setStateFolder((dir.path() / "state").string());
    std::vector<char> bytes(43778 + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(save, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  platform::Result SetEveryOre(std::uint16_t value) {
    WriteBackRequest request;
    request.path = save.string();
    request.change = [value](const SavedGame& onDisk, SavedGame& record) {
      record = onDisk;
      for (SiteRecord& site : record.Sites) site.Ore.set(value);
      return 0;
    };
    request.ask = [](const WriteBackCheck& check) { return check.backedUp; };
    return WriteBack(request).error;
  }
  // Every point of the log where a power cut may come, each checked:
  // the faults found, said.
  std::vector<std::string> Faults() {
    std::vector<std::string> faults;
    SureDisk disk(save.string());
    const auto& log = calls.log();
    for (std::size_t cut = 0; cut <= log.size(); ++cut) {
      if (disk.SaveAtRisk()) {
        const auto intents = disk.SureEnding(".intent");
        const auto backups = disk.SureEnding(".bak");
        if (intents.empty() || backups.empty()) {
          faults.push_back("cut before call " + std::to_string(cut) + ": the save's bytes on " +
                           "their way with " + (intents.empty() ? "no intent" : "no backup") +
                           " sure on the disk");
        }
      }
      if (cut < log.size()) disk.Make(log[cut]);
    }
    return faults;
  }

  TempDir dir;
  TestCalls calls;
  fs::path save = dir.path() / "GAME1.SAV";
};

TEST_F(CrashStates, NoCutTearsASaveWithoutAnIntentAndABackupOnTheDisk) {
  ASSERT_EQ(SetEveryOre(1234), 0);
  EXPECT_EQ(Faults(), std::vector<std::string>{}) << calls.logText();
  // A second write-back: the store's folders made by the first.
  ASSERT_EQ(SetEveryOre(4321), 0);
  EXPECT_EQ(Faults(), std::vector<std::string>{}) << calls.logText();

  RestoreRequest restore;
  restore.savePath = save.string();
  ASSERT_EQ(RestoreBackup(restore).error, 0);
  EXPECT_EQ(Faults(), std::vector<std::string>{}) << calls.logText();
}

// The walk can fail: with the folder flushes dropped, names are never sure.
TEST_F(CrashStates, AFolderFlushLeftOutIsFound) {
  calls.drop("flushFolder");
  ASSERT_EQ(SetEveryOre(1234), 0);
  EXPECT_FALSE(Faults().empty()) << calls.logText();
}

}  // namespace
