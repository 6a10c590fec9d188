// Whole numbers as the entry fields read them: the signed 32-bit range,
// decimal or $ and hex, blanks at the ends only trimmed where asked.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

TEST(NumberText, SignedThirtyTwoBitRangeAndBlanks) {
  using platform::parseWholeNumber;
  EXPECT_EQ(parseWholeNumber("2147483647"), INT32_MAX);
  EXPECT_EQ(parseWholeNumber("-2147483648"), INT32_MIN);
  EXPECT_EQ(parseWholeNumber("$7FFFFFFF"), INT32_MAX);
  EXPECT_EQ(parseWholeNumber("-$80000000"), INT32_MIN);
  EXPECT_EQ(parseWholeNumber("+$a"), 10);
  EXPECT_EQ(parseWholeNumber("-0"), 0);
  for (const char* refused : {"2147483648", "-2147483649", "$80000000", "$FFFFFFFF",
                              "99999999999999999999999", "", "-", "$-1", " 1", "1 "})
    EXPECT_EQ(parseWholeNumber(refused), std::nullopt) << refused;
  EXPECT_EQ(platform::trimBlanks("  7 "), "7");
  EXPECT_EQ(platform::trimBlanks("1 2"), "1 2");
  EXPECT_EQ(platform::trimBlanks("   "), "");
}

}  // namespace
