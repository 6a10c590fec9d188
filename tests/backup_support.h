// For the tests of the write-back and the backup store: a backup store of
// the test's own, and saves whose every byte is known.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "savegame/backup_store.h"
#include "test_calls.h"
#include "test_support.h"

// The state folder (and so the store) in a folder of its own for its life,
// set through the table of system calls, on any system.
class ScratchStore {
 public:
  explicit ScratchStore(const std::filesystem::path& folder) : folder_(folder) {
    calls_.setStateFolder(folder_.string());
  }
  const std::filesystem::path& folder() const { return folder_; }
  // The state folder the program is given from now on; "" for none.
  void useStateFolder(const std::string& folder) { calls_.setStateFolder(folder); }

 private:
  std::filesystem::path folder_;
  TestCalls calls_;
};

// A save of `size` bytes from the seed.
inline std::vector<unsigned char> SaveBytes(unsigned seed, std::size_t size = 43778 + 50) {
  std::vector<unsigned char> bytes(size);
  std::mt19937 generator(seed);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
  return bytes;
}

// The backups of the save, newest first; a failure to list fails the test.
inline std::vector<BackupEntry> BackupsOf(const std::filesystem::path& save) {
  std::vector<BackupEntry> backups;
  EXPECT_EQ(ListBackups(save.string(), backups), 0);
  return backups;
}
