// Made-up saved games for trying the program out and for the tests. Every
// byte the program does not interpret carries a seeded pattern, so a
// write-back that disturbs any of them shows in a byte comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "savegame/saved_game.h"

namespace samples {

// Fills every byte of the game from the seed alone: the same seed gives the
// same bytes on every machine, whatever the game held before.
// - LeadingBytes, the uninterpreted parts of each site and the whole
//   fiftieth entry: a pseudo-random pattern.
// - Sites 0 to namedSites-1 (clamped to 0..49 used sites): names of letters,
//   most padded with zero bytes, some with blanks; values 0 to 9999, except
//   one Energy of 12345 and one Robots of 65535 among them.
// - The other used sites: a name of ten zero bytes and values of 0, except
//   the third one after the named run, which is named again, as a slot the
//   game filled after a gap would be.
void FillSampleGame(SavedGame& game, std::uint64_t seed, int namedSites);

// Writes the game as a new file of `length` bytes: the record, cut short
// when length is smaller, or followed by a patterned tail when larger.
// Never touches an existing file: that gives platform::DosFileExists. A
// failed write removes the part written. 0 or a DOS number.
int WriteSampleGame(const std::string& path, const SavedGame& game,
                    std::size_t length = SavedGameSize);

// One sample file: its name in the folder and how it is made.
struct SampleFile {
  std::string name;
  std::uint64_t seed;
  int namedSites;
  std::size_t length;
};

// ALPHA.SAV, BETA.SAV, GAMMA.SAV (longer than one record) and delta.sav (a
// name in small letters).
std::vector<SampleFile> DefaultSamples();
// GAME001.SAV to GAMEnnn.SAV, for a long file list.
constexpr int MostSamples = 999;
std::vector<SampleFile> ManySamples(int count);

}  // namespace samples
