#include "cli/sample_games.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_ops.h"

namespace samples {
namespace {

// splitmix64: a few lines, no library, and fixed by its constants, so the
// samples do not change with the compiler or the standard library.
class Pattern {
 public:
  explicit Pattern(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. bound-1; the slight bias of a modulo does not matter here.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
  void fill(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 8) {
      const std::uint64_t word = next();
      for (std::size_t k = 0; k < 8 && i + k < count; ++k) {
        bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
      }
    }
  }

 private:
  std::uint64_t state_;
};

// Site names are put together from these; the longest pairs make ten
// letters, which leaves no room for padding.
constexpr std::array<std::string_view, 24> NameStarts{
    "KES", "VOL", "ASH", "DUN", "TIR", "OSK",  "BREN", "MAR",  "QUIL", "HAL", "ZEN",   "COR",
    "LUM", "PYR", "ORD", "VES", "NOV", "THAL", "EMB",  "WYND", "GLIM", "RAV", "THORN", "BRACK"};
constexpr std::array<std::string_view, 16> NameEnds{
    "TRA",   "MERE",  "FALL", "HOLM", "REACH", "DEEP",  "GATE", "HAVEN",
    "WATCH", "SPIRE", "ROCK", "MOOR", "VALE",  "CREST", "FORD", "IS"};

// The tail of a sample longer than one record; fixed, so that lengths are
// all that differ between two long samples' tails.
constexpr std::uint64_t TailSeed = 0x7A11C0DE5A3EULL;

void nameSite(SiteRecord& site, Pattern& pattern, std::set<std::string>& taken) {
  std::string name;
  do {
    // One draw a statement, the end first as the samples have always drawn
    // them: the order of a + operator's operands is the compiler's to pick.
    const auto end = pattern.below(NameEnds.size());
    const auto start = pattern.below(NameStarts.size());
    name = std::string(NameStarts[start]) + std::string(NameEnds[end]);
  } while (!taken.insert(name).second);
  const std::uint8_t padding = pattern.below(5) == 0 ? ' ' : 0;
  std::memset(site.Name, padding, sizeof site.Name);
  std::memcpy(site.Name, name.data(), name.size());
}

}  // namespace

void FillSampleGame(SavedGame& game, std::uint64_t seed, int namedSites) {
  Pattern pattern(seed);
  pattern.fill(reinterpret_cast<std::uint8_t*>(&game), sizeof game);

  namedSites = namedSites < 0 ? 0 : namedSites > UsedSites ? UsedSites : namedSites;
  const int straggler = namedSites + 2;
  std::set<std::string> taken;
  for (int index = 0; index < UsedSites; ++index) {
    SiteRecord& site = game.Sites[index];
    const bool named = index < namedSites || index == straggler;
    if (named) {
      nameSite(site, pattern, taken);
    } else {
      std::memset(site.Name, 0, sizeof site.Name);
    }
    for (int item = 1; item <= 5; ++item) {
      SiteValue(site, item).set(named ? static_cast<std::uint16_t>(pattern.below(10000)) : 0);
    }
  }
  if (namedSites > 0) {
    game.Sites[namedSites > 1 ? 1 : 0].Energy.set(12345);
    game.Sites[namedSites - 1].Robots.set(65535);
  }
}

int WriteSampleGame(const std::string& path, const SavedGame& game, std::size_t length) {
  platform::ByteBuffer bytes(length);
  const auto* record = reinterpret_cast<const std::uint8_t*>(&game);
  const std::size_t recordPart = length < sizeof game ? length : sizeof game;
  std::copy_n(record, recordPart, bytes.begin());
  Pattern(TailSeed).fill(bytes.data() + recordPart, length - recordPart);
  return platform::writeNewFile(path, bytes);
}

std::vector<SampleFile> DefaultSamples() {
  return {{"ALPHA.SAV", 1, UsedSites, SavedGameSize},
          {"BETA.SAV", 2, 12, SavedGameSize},
          {"GAMMA.SAV", 3, 30, 50000},
          {"delta.sav", 4, 5, SavedGameSize}};
}

std::vector<SampleFile> ManySamples(int count) {
  std::vector<SampleFile> result;
  for (int number = 1; number <= count; ++number) {
    const std::string digits = std::to_string(number);
    // Three digits, enough to go past the picker's 500 names.
    const std::string name = "GAME" + std::string(3 - digits.size(), '0') + digits + ".SAV";
    result.push_back({name, 1000 + static_cast<std::uint64_t>(number), 1 + (number * 7) % UsedSites,
                      SavedGameSize});
  }
  return result;
}

}  // namespace samples
