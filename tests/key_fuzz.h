// Random key streams through the whole program on a real saved game, to
// show that no sequence of keys crashes or hangs it or damages the file.
#pragma once

#include <cstdint>
#include <string>

struct FuzzOutcome {
  int runs = 0;
  int exits = 0;        // runs that ended the program (Quit, Ctrl-Break, an error)
  int writeBacks = 0;   // records written back to a save
  int abandons = 0;     // times the editor's changes were thrown away (F9)
  int decided = 0;      // runs with at least one write-back or abandon
  std::string failure;  // empty while the file is sound
};

// Runs `runs` sessions from the seed in a scratch directory: most walk the
// menus, a save, its sites and values to a write-back or an abandon, with
// stray keys between; one in eight is `keysPerRun` random keys. Stops at
// the first damage it finds, or after `seconds` if > 0.
FuzzOutcome FuzzProgram(std::uint32_t seed, int runs, int keysPerRun, double seconds = 0);
