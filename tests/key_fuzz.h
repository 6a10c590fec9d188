// Random key streams through the whole program on a real saved game, to
// show that no sequence of keys crashes or hangs it or damages the file.
#pragma once

#include <cstdint>
#include <string>

struct FuzzOutcome {
  int runs = 0;
  int exits = 0;        // runs that ended the program (Quit, Ctrl-Break, an error)
  std::string failure;  // empty while the file is sound
};

// Runs `runs` streams of `keysPerRun` keys from the seed in a scratch
// directory; stops at the first damage it finds, or after `seconds` if > 0.
FuzzOutcome FuzzProgram(std::uint32_t seed, int runs, int keysPerRun, double seconds = 0);
