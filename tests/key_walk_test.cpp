// The key walk: random key streams through the whole program, its short
// run (the long one is qvu_fuzz).
#include <gtest/gtest.h>

#include "key_fuzz.h"
#include "pick_settings.h"

TEST(KeyWalk, RandomKeyStreamsLeaveTheFilesSound) {
  const PickSettingsKept pickSettings;
  const FuzzOutcome outcome = FuzzProgram(1994, 300, 120);
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.runs, 300);
  // The walks must reach the program's end, its write-back and its abandon,
  // in most runs, or the fuzz explores little of what matters.
  EXPECT_GT(outcome.exits, 0);
  EXPECT_GT(outcome.writeBacks, 0);
  EXPECT_GT(outcome.abandons, 0);
  EXPECT_GT(outcome.decided, outcome.runs / 2);
}
