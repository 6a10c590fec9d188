// The page's "Try the sample saves": the command line's samples, written
// into the program's folder. Called by the page while the program waits
// for a key; it never waits itself.
#include <memory>

#include "cli/sample_games.h"
#include "system/file_ops.h"

// The number of samples written (those already there are left as they
// are), or minus the DOS number of the first that failed.
extern "C" __attribute__((used)) int qvu_write_samples() {
  auto game = std::make_unique<SavedGame>();
  int written = 0;
  for (const samples::SampleFile& sample : samples::DefaultSamples()) {
    samples::FillSampleGame(*game, sample.seed, sample.namedSites);
    const int error = samples::WriteSampleGame(sample.name, *game, sample.length);
    if (error == platform::DosFileExists) continue;
    if (error != 0) return -error;
    ++written;
  }
  return written;
}
