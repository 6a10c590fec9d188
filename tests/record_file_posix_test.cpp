// The record file's cases that need what only POSIX has (a FIFO, symbolic
// links, /dev/zero): built into the Linux test program alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "savegame/saved_game.h"
#include "sites/game_selection.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class RecordFilePosix : public HeadlessTest {
 protected:
  int Load(const fs::path& path) {
    GameFileName = path.string();
    return ExitCodeOf(LoadGame);
  }
  TempDir dir;
};

TEST_F(RecordFilePosix, LinksAreFollowedAndADeviceRefused) {
  const fs::path base = dir.path();
  WriteBytes(base / "GAME.SAV", Bytes(SavedGameSize, 'g'));
  fs::create_symlink(base / "GAME.SAV", base / "LINK.SAV");
  fs::create_symlink(base / "GONE.SAV", base / "DANGLING.SAV");
  const struct {
    fs::path path;
    int exit;
  } cases[] = {
      {base / "LINK.SAV", -1},
      {base / "DANGLING.SAV", 2},
      {"/dev/zero", 5},  // would read as a record of zeros
  };
  for (const auto& c : cases) EXPECT_EQ(Load(c.path), c.exit) << c.path;
}

TEST_F(RecordFilePosix, AFifoIsRefusedBeforeAnythingIsRead) {
  const fs::path fifo = dir.path() / "X.SAV";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A whole record waits in the FIFO, so that reading it would not hang
  // but load it.
  const int end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(end, 0);
  const Bytes record(SavedGameSize, 'r');
  ASSERT_EQ(write(end, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  EXPECT_EQ(Load(fifo), 5);
  Bytes left(SavedGameSize + 1);
  EXPECT_EQ(read(end, left.data(), left.size()), static_cast<ssize_t>(SavedGameSize));
  close(end);
}

}  // namespace
