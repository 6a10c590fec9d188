#include <gtest/gtest.h>

#include "key_fuzz.h"
#include "pick_settings.h"

TEST(KeyFuzz, RandomKeyStreamsLeaveTheFilesSound) {
  const PickSettingsKept pickSettings;
  const FuzzOutcome outcome = FuzzProgram(1994, 300, 120);
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.runs, 300);
  // Some streams must reach an end of the program, or the fuzz explores little.
  EXPECT_GT(outcome.exits, 0);
}
