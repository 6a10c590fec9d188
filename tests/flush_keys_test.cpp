// Dropping the keys typed ahead, for prompts that must not be answered by
// keys typed before they appeared.
#include "screen/keyboard.h"
#include "shell/helpers.h"
#include "test_support.h"

namespace {

using FlushKeys = HeadlessTest;

TEST_F(FlushKeys, DropsTheKeysTypedAheadAndWaitsForTheNextOne) {
  backend.pushAhead(pckeys::F10);
  backend.pushAhead(pckeys::Char('y'));
  backend.push(pckeys::F9);
  platform::flushKeys();
  EXPECT_EQ(backend.keysLeft(), 1u);
  EXPECT_TRUE(backend.waits().empty()) << "a flush does not wait";
  GetKey();
  EXPECT_EQ(LastKey, 195);
  EXPECT_EQ(backend.waits().of(platform::KeyReader::Program).size(), 1u);
}

TEST_F(FlushKeys, AlsoDropsKeysAlreadyTakenInButNotYetRead) {
  // The first read takes in both typed-ahead keys and gives one.
  backend.pushAhead(pckeys::Char('a'));
  backend.pushAhead(pckeys::Char('b'));
  backend.push(pckeys::Char('c'));
  GetKey();
  EXPECT_EQ(LastKey, 'a');
  platform::flushKeys();
  GetKey();
  EXPECT_EQ(LastKey, 'c');
}

TEST_F(FlushKeys, KeepsACtrlBreakTypedAhead) {
  backend.pushAhead(pckeys::Char('a'));
  backend.pushCtrlBreakAhead();
  backend.push(pckeys::F9);
  platform::flushKeys();
  EXPECT_EQ(ExitCodeOf([] { GetKey(); }), 255);
}

}  // namespace
