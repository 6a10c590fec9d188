// Names on their way to a terminal: what is escaped and what is left as it
// is, byte for byte.
#include "text/shown_text.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(ShownText, EscapesWhatATerminalWouldActOnAndNothingElse) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"GAME1.SAV", "GAME1.SAV"},
      // Blanks, TAB and shell characters stay.
      {"my game $HOME 'x' \"y\"\t*.SAV", "my game $HOME 'x' \"y\"\t*.SAV"},
      {"\u00C4RNHOLM \u2502 \U0001F600", "\u00C4RNHOLM \u2502 \U0001F600"},
      {"\x1b[41mRED", "$'\\033'[41mRED"},
      {"a\x07\x1b"
       "b",
       "a$'\\a\\033'b"},
      {"\n\r\b\f\v", "$'\\n\\r\\b\\f\\v'"},
      {"x\x7F", "x$'\\177'"},
      {"nul\0end"s, "nul$'\\000'end"},
      // C1 controls in UTF-8, and raw.
      {"\xC2\x9B"
       "2J",
       "$'\\302\\233'2J"},
      {"\x9B"
       "2J",
       "$'\\233'2J"},
      // No UTF-8: a lone continuation, a cut sequence, overlong forms, a
      // surrogate, beyond U+10FFFF.
      {"\xFF.SAV", "$'\\377'.SAV"},
      {"\xC3", "$'\\303'"},
      {"\xE2\x94", "$'\\342\\224'"},
      {"\xC0\xAF", "$'\\300\\257'"},
      {"\xE0\x80\xAF", "$'\\340\\200\\257'"},
      {"\xED\xA0\x80", "$'\\355\\240\\200'"},
      {"\xF4\x90\x80\x80", "$'\\364\\220\\200\\200'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(platform::shownText(c.text), c.shown);
    // Shown once is shown for good.
    EXPECT_EQ(platform::shownText(c.shown), c.shown);
  }
}

}  // namespace
