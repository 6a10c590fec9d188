// For the tests of the write-back and the backup store: a backup store of
// the test's own, and saves whose every byte is known.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "savegame/backup_store.h"
#include "test_support.h"

// Points XDG_STATE_HOME at a folder of its own for its life, and puts the
// previous value back afterwards.
class ScratchStore {
 public:
  explicit ScratchStore(const std::filesystem::path& folder) : folder_(folder) {
    if (const char* previous = std::getenv("XDG_STATE_HOME")) previous_ = previous;
    setenv("XDG_STATE_HOME", folder_.c_str(), 1);
  }
  ~ScratchStore() {
    if (previous_.empty()) {
      unsetenv("XDG_STATE_HOME");
    } else {
      setenv("XDG_STATE_HOME", previous_.c_str(), 1);
    }
  }
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::string previous_;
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
