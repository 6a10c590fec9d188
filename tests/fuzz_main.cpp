// The long run of the key fuzz: qvu_fuzz [SECONDS [SEED]].
#include <cstdio>
#include <cstdlib>

#include "key_fuzz.h"

// Fuzzes the program for the seconds and seed given as arguments, 60 and 7 by default, with a run
// count of 1 << 30 so that time sets the length, then prints the tallies and returns 1 on damage.
int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 7);
  const FuzzOutcome outcome = FuzzProgram(seed, 1 << 30, 400, seconds);
  std::printf(
      "%d runs, %d ended the program, %d write-backs, %d abandons, %d runs wrote back or "
      "abandoned, %d damaged\n",
      outcome.runs, outcome.exits, outcome.writeBacks, outcome.abandons, outcome.decided,
      outcome.failure.empty() ? 0 : 1);
  if (!outcome.failure.empty()) {
    std::printf("damage: %s\n", outcome.failure.c_str());
    return 1;
  }
  return 0;
}
