// The saved game's record on real files: where its fields lie, what loads,
// what a write-back leaves, and the error numbers of the open.
#include <cstring>
#include <functional>
#include <random>
#include <regex>

#include "savegame/saved_game.h"
#include "savegame/write_back.h"
#include "sites/game_record.h"
#include "sites/game_selection.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Takes the record as it lies in memory, byte for byte, so that it can be held against a file's
// contents. The comparison with SavedGameSize bytes holds only while the structure is exactly that
// long.
Bytes InMemory() {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&GameData);
  return Bytes(bytes, bytes + sizeof GameData);
}

// The seed is fixed, so equal sizes give equal bytes in each run and a failure can be repeated.
Bytes RandomBytes(std::size_t size) {
  Bytes bytes(size);
  std::mt19937 generator(43778);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
  return bytes;
}

class RecordFile : public HeadlessTest {
 protected:
  // The result is -1 when LoadGame returns normally, otherwise the exit code it ended the program
  // with. The name set here stays in a global, and WriteBack takes no path, so a test loads before
  // it writes back.
  int Load(const fs::path& path) {
    GameFileName = path.string();
    return ExitCodeOf(LoadGame);
  }
  int Load() { return Load(dir.path() / "GAME.SAV"); }
  // Answers yes whatever the check reports, so that a file altered since the load still reaches
  // the error the test expects. The result of WriteGameRecord is dropped: -1 means only that the
  // program did not exit, which is why the tests also read the disk.
  int WriteBack() {
    return ExitCodeOf([] { WriteGameRecord([](const WriteBackCheck&) { return true; }); });
  }
  void Save(const Bytes& bytes) { WriteBytes(dir.path() / "GAME.SAV", bytes); }
  Bytes OnDisk() { return ReadBytes(dir.path() / "GAME.SAV"); }

  TempDir dir;
};

// Field 0 is the name, 1 to 5 the values Ore, Energy, LifeSupport, Humans, Robots.
struct FieldAt {
  int site;
  int field;
  std::size_t offset;
};
// Literal offsets, not taken from the structure, so that a shifted field shows. Sites lie 706
// bytes apart: site 49's name is at 8478 + 48 * 706 = 42366. The values start 634 bytes after the
// name, 4 bytes apart.
constexpr FieldAt Layout[] = {
    {1, 0, 8478},   {1, 1, 9112},   {1, 2, 9116},   {1, 3, 9120},   {1, 4, 9124},   {1, 5, 9128},
    {2, 0, 9184},   {2, 1, 9818},   {2, 2, 9822},   {2, 3, 9826},   {2, 4, 9830},   {2, 5, 9834},
    {49, 0, 42366}, {49, 1, 43000}, {49, 2, 43004}, {49, 3, 43008}, {49, 4, 43012}, {49, 5, 43016},
};

TEST_F(RecordFile, FieldsAreReadFromAndWrittenToTheirFileOffsets) {
  // Zeros in the middle with text after them, and bytes above 127: a load that stopped at the
  // first zero or converted characters would fail here.
  const Bytes name = {'N', 'A', 'M', 'E', 0, 0, 'x', ' ', 0xDB, 0xFF};
  const Bytes newName = {'w', 'r', 'i', 't', 't', 'e', 'n', '!', ' ', 0};
  for (const auto& at : Layout) {
    SCOPED_TRACE("site " + std::to_string(at.site) + " field " + std::to_string(at.field));
    SiteRecord& site = GameData.Sites[at.site - 1];
    // Serves first as the input and then, with the one field patched, as the image expected on
    // disk.
    Bytes file = RandomBytes(SavedGameSize);
    if (at.field == 0) {
      std::copy(name.begin(), name.end(), file.begin() + static_cast<long>(at.offset));
    } else {
      // Low byte first: 34 12 is read as 0x1234.
      file[at.offset] = 0x34;
      file[at.offset + 1] = 0x12;
    }
    Save(file);
    ASSERT_EQ(Load(), -1);
    if (at.field == 0) {
      EXPECT_EQ(Bytes(site.Name, site.Name + 10), name);
      std::memcpy(site.Name, newName.data(), 10);
      std::copy(newName.begin(), newName.end(), file.begin() + static_cast<long>(at.offset));
    } else {
      EXPECT_EQ(SiteValue(site, at.field).get(), 0x1234);
      SiteValue(site, at.field).set(9999);
      // 9999 is 0x270F, so the file must hold 0F 27.
      file[at.offset] = 0x0F;
      file[at.offset + 1] = 0x27;
    }
    ASSERT_EQ(WriteBack(), -1);
    // Every other byte, the two after a value included, as it was.
    EXPECT_EQ(OnDisk(), file);
  }
}

TEST_F(RecordFile, AFileLoadsWhenItHoldsAWholeRecord) {
  const struct {
    std::size_t size;
    int exit;
  } cases[] = {{0, 100}, {1, 100}, {43777, 100}, {43778, -1}, {50000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Save(Bytes(c.size, 0));
    // Zeros found after the load must then come from the file and not from the case before.
    std::memset(&GameData, 0xA5, sizeof GameData);
    EXPECT_EQ(Load(), c.exit);
    if (c.exit == -1) {
      EXPECT_EQ(InMemory(), Bytes(SavedGameSize, 0));
    }
  }
}

TEST_F(RecordFile, ARunTimeErrorIsReportedAtTheCursor) {
  Save(Bytes(43777, 0x20));
  MoveCursor(1, 12);
  ASSERT_EQ(Load(), 100);
  // The match covers the whole row, so blanks after the full stop are allowed for; the address is
  // checked by its form alone.
  EXPECT_TRUE(std::regex_match(platform::rowText(12),
                               std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\. *")))
      << platform::screenDump();
  EXPECT_EQ(platform::getCursor().row, 13);
}

TEST_F(RecordFile, AWriteBackReplacesTheRecordAndNothingElse) {
  // With 50000 bytes, 6,222 lie past the record and must survive.
  for (std::size_t size : {SavedGameSize, std::size_t{50000}}) {
    SCOPED_TRACE(size);
    const Bytes file = RandomBytes(size);
    Save(file);
    ASSERT_EQ(Load(), -1);
    ASSERT_EQ(WriteBack(), -1);
    EXPECT_EQ(OnDisk(), file);  // the tail past the record and the length included
  }
}

// Whatever happened to the file since it was loaded, the write-back never
// makes it anew or longer.
TEST_F(RecordFile, AWriteBackNeverCreatesOrExtendsTheFile) {
  const fs::path path = dir.path() / "GAME.SAV";
  const struct {
    const char* what;
    std::function<void()> change;
    int exit;
  } cases[] = {
      {"shrunk", [&] { fs::resize_file(path, 1000); }, 101},
      {"removed", [&] { fs::remove(path); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made afresh for each case, since the one before shrank or removed it.
    Save(RandomBytes(SavedGameSize));
    ASSERT_EQ(Load(), -1);
    c.change();
    const bool existed = fs::exists(path);
    // Taken after the change, as it is the altered file that must stay untouched.
    const Bytes before = existed ? OnDisk() : Bytes{};
    EXPECT_EQ(WriteBack(), c.exit);
    ASSERT_EQ(fs::exists(path), existed);
    if (existed) {
      EXPECT_EQ(OnDisk(), before);
    }
  }
}

TEST_F(RecordFile, OpenFailuresGiveTheDosErrorNumbers) {
  const fs::path base = dir.path();
  Save(RandomBytes(SavedGameSize));
  fs::create_directory(base / "DIR.SAV");
  // Longer than the 79 characters a DOS file name could hold.
  const fs::path deep = base / std::string(100, 'd');
  fs::create_directory(deep);
  WriteBytes(deep / "DEEP.SAV", RandomBytes(SavedGameSize));
  const struct {
    fs::path path;
    int exit;
  } cases[] = {
      {base / "GAME.SAV", -1},
      {deep / "DEEP.SAV", -1},
      {base / "NONE.SAV", 2},
      {base / "NODIR" / "GAME.SAV", 3},
      {base / "GAME.SAV" / "GAME.SAV", 3},
      {base / "DIR.SAV", 5},
  };
  // A missing file gives 2, a missing folder or a file used as one gives 3, and a folder in the
  // file's place gives 5.
  for (const auto& c : cases) EXPECT_EQ(Load(c.path), c.exit) << c.path;
}

}  // namespace
