#include "shell/helpers.h"

#include "test_support.h"

namespace {

using Helpers = HeadlessTest;

TEST_F(Helpers, GetKeyGivesOneCodePerKeyPress) {
  struct Case {
    KeyPress key;
    KeyCode code;
  };
  const Case cases[] = {
      {pckeys::Up, 200},     {pckeys::Down, 208},      {pckeys::F2, 188},
      {pckeys::F9, 195},     {pckeys::F10, 196},       {pckeys::Esc, 27},
      {pckeys::Space, 32},   {pckeys::Char('a'), 97},  {KeyPress{0, 132}, 4},
      {KeyPress{200, 0}, 200},
  };
  for (const auto& c : cases) backend.push(c.key);
  for (const auto& c : cases) {
    GetKey();
    EXPECT_EQ(LastKey, c.code) << "char " << int(c.key.charCode) << " scan " << int(c.key.scanCode);
  }
}

TEST_F(Helpers, PadRightAndIntToText) {
  EXPECT_EQ(PadRight("abcd", 5), "abcd ");
  EXPECT_EQ(PadRight("abcde", 5), "abcde");
  EXPECT_EQ(PadRight("abcdef", 5), "abcde");
  EXPECT_EQ(PadRight("", 5), "     ");
  EXPECT_EQ(PadRight("abc", 0), "");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(9999), "9999");
  EXPECT_EQ(IntToText(-32768), "-32768");
}

}  // namespace
