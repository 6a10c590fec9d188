// The sample saved games: reproducible, laid out as the game's files are,
// and never written over an existing file.
#include "cli/sample_games.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "system/file_ops.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// File offsets, worked out here from the game's layout rather than taken
// from the structure, so that a slip in either shows.
std::size_t NameOffset(int site) { return 8478 + 706 * static_cast<std::size_t>(site); }
// The site counts from 0 but the item from 1: site 48, item 5 lies at 9112 + 33888 + 16 = 43016.
std::size_t ValueOffset(int site, int item) {
  return 9112 + 706 * static_cast<std::size_t>(site) + 4 * static_cast<std::size_t>(item - 1);
}
// Low byte first: 0F 27 gives 15 + 39 * 256 = 9999.
unsigned WordAt(const Bytes& bytes, std::size_t offset) {
  return static_cast<unsigned>(bytes[offset] | bytes[offset + 1] << 8);
}
Bytes RecordBytes(const SavedGame& game) {
  const auto* begin = reinterpret_cast<const unsigned char*>(&game);
  return {begin, begin + sizeof game};
}

// The two games start as all 00 and all FF, so a byte the filling left unset would differ between
// them.
TEST(SampleGames, SameSeedGivesSameBytesWhateverTheGameHeldBefore) {
  auto first = std::make_unique<SavedGame>();
  auto second = std::make_unique<SavedGame>();
  auto other = std::make_unique<SavedGame>();
  std::memset(first.get(), 0x00, sizeof(SavedGame));
  std::memset(second.get(), 0xFF, sizeof(SavedGame));
  samples::FillSampleGame(*first, 7, 20);
  samples::FillSampleGame(*second, 7, 20);
  samples::FillSampleGame(*other, 8, 20);
  EXPECT_EQ(RecordBytes(*first), RecordBytes(*second));

  // The seed reaches every part the program leaves alone.
  auto differs = [&](const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) != 0;
  };
  EXPECT_TRUE(differs(first->LeadingBytes, other->LeadingBytes, sizeof first->LeadingBytes));
  EXPECT_TRUE(
      differs(first->Sites[0].Unknown1, other->Sites[0].Unknown1, sizeof(SiteRecord::Unknown1)));
  EXPECT_TRUE(
      differs(first->Sites[48].Unknown6, other->Sites[48].Unknown6, sizeof(SiteRecord::Unknown6)));
  // The slot at index 49 starts at 8478 + 49 * 706 = 43072, and its 706 bytes end the record at
  // 43778.
  EXPECT_TRUE(differs(&first->Sites[49], &other->Sites[49], sizeof(SiteRecord)));
}

TEST(SampleGames, NamesAndValuesLieWhereTheGameKeepsThem) {
  TempDir dir;
  auto game = std::make_unique<SavedGame>();
  samples::FillSampleGame(*game, 3, 30);
  // The result tests false on success and otherwise compares equal to an error number.
  ASSERT_FALSE(samples::WriteSampleGame("GAME.SAV", *game));
  const Bytes bytes = ReadBytes("GAME.SAV");
  ASSERT_EQ(bytes, RecordBytes(*game));

  int blankPadded = 0, count12345 = 0, count65535 = 0;
  for (int site = 0; site < UsedSites; ++site) {
    SCOPED_TRACE("site index " + std::to_string(site));
    const auto name = bytes.begin() + static_cast<std::ptrdiff_t>(NameOffset(site));
    // Points past the leading run of capitals, which is the end of the field when all ten bytes
    // are letters.
    const auto letters =
        std::find_if(name, name + 10, [](unsigned char c) { return c < 'A' || c > 'Z'; });
    // Indices 0 to 29 are named as asked, 30 and 31 stay empty, and 32 has a name.
    const bool named = site < 30 || site == 32;  // 32: named again after an empty gap
    if (named) {
      EXPECT_GE(letters - name, 3);
      // A ten-letter name has no padding, and reading *letters would then take a byte beyond the
      // name. Zero stands in, and the check of the empty rest passes.
      const unsigned char padding = letters == name + 10 ? 0 : *letters;
      EXPECT_TRUE(padding == 0 || padding == ' ');
      EXPECT_TRUE(std::all_of(letters, name + 10, [&](unsigned char c) { return c == padding; }));
      blankPadded += padding == ' ';
    } else {
      EXPECT_EQ(letters, name);
      EXPECT_TRUE(std::all_of(name, name + 10, [](unsigned char c) { return c == 0; }));
    }
    for (int item = 1; item <= 5; ++item) {
      const unsigned value = WordAt(bytes, ValueOffset(site, item));
      if (!named) {
        // An unnamed site must hold no values either.
        EXPECT_EQ(value, 0u);
      } else if (value == 12345) {
        ++count12345;
      } else if (value == 65535) {
        ++count65535;
      } else {
        EXPECT_LE(value, 9999u);
      }
    }
  }
  EXPECT_EQ(count12345, 1);
  EXPECT_EQ(count65535, 1);
  EXPECT_GT(blankPadded, 0);
}

TEST(SampleGames, WritingNeverReplacesAFile) {
  TempDir dir;
  auto game = std::make_unique<SavedGame>();
  samples::FillSampleGame(*game, 1, UsedSites);
  WriteBytes("KEEP.SAV", {1, 2, 3});
  // The file there is only three bytes long, yet it is refused and kept as it was.
  EXPECT_EQ(samples::WriteSampleGame("KEEP.SAV", *game), platform::DosFileExists);
  EXPECT_EQ(ReadBytes("KEEP.SAV"), (Bytes{1, 2, 3}));
  // A missing folder is reported as 3 and is not created to make room for the file.
  EXPECT_EQ(samples::WriteSampleGame("missing/GAME.SAV", *game), 3);
}

TEST(SampleGames, LengthCutsTheRecordOrAddsAPatternedTail) {
  TempDir dir;
  auto game = std::make_unique<SavedGame>();
  samples::FillSampleGame(*game, 5, 10);
  const Bytes record = RecordBytes(*game);
  for (std::size_t length :
       {SavedGameSize, std::size_t{50000}, SavedGameSize - 1, std::size_t{0}}) {
    SCOPED_TRACE("length " + std::to_string(length));
    // Each length has its own name, because writing refuses a file that already exists.
    const std::string path = "L" + std::to_string(length) + ".SAV";
    ASSERT_FALSE(samples::WriteSampleGame(path, *game, length));
    const Bytes bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), length);
    // For length 50000 the first 43,778 bytes are compared, for 43,777 all of them, and for 0
    // none.
    const std::size_t kept = std::min(length, SavedGameSize);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept),
                           record.begin()));
    if (length > SavedGameSize) {
      const std::set<unsigned char> tail(bytes.begin() + SavedGameSize, bytes.end());
      // The tail is 6,222 bytes long; over 200 different values among them rule out a fill of
      // zeros or a short repeated run.
      EXPECT_GT(tail.size(), 200u);
    }
  }
}

}  // namespace
