// The intent of a write-back: its record as kept on disk (nothing torn or
// foreign is taken for one) and the decision for a save found with one.
#include "savegame/intent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Bytes = std::vector<unsigned char>;

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The second change is three zero bytes, so the record has to carry zeros as data. The list is in
// rising offsets, and both runs end inside the old length of 50000.
Intent WriteIntent() {
  Intent intent;
  intent.saveName = "GAME1.SAV";
  intent.oldBackup = "GAME1.SAV.20261223T223318Z.bak";
  intent.oldLength = 50000;
  intent.changes = {{9112, {0x0f, 0x27}}, {43016, {0, 0, 0}}};
  return intent;
}

// A restore names a second backup and a new length instead of changes. The space in the save's
// name, set against the %20 in the backups', puts both spellings through the record.
Intent RestoreIntent() {
  Intent intent;
  intent.kind = IntentKind::Restore;
  intent.saveName = "game 1.sav";
  intent.oldBackup = "game%201.sav.20261223T223319Z.before-restore.bak";
  intent.oldLength = 90000;
  intent.restoredBackup = "game%201.sav.20261223T223318Z.bak";
  intent.newLength = 43778;
  return intent;
}

// The third intent has nothing but a name, so empty strings and an empty change list must come
// back too.
TEST(IntentRecord, ComesBackAsItWasWritten) {
  Intent empty;
  empty.saveName = "A.SAV";
  for (const Intent& intent : {WriteIntent(), RestoreIntent(), empty}) {
    const Bytes bytes = EncodeIntent(intent);
    Intent read;
    ASSERT_TRUE(DecodeIntent(bytes.data(), bytes.size(), read)) << intent.saveName;
    EXPECT_EQ(read, intent);
  }
}

// One intent is read into throughout, and only the refusal is checked, not what a failed decode
// leaves in it.
TEST(IntentRecord, NothingTornOrChangedIsTakenForOne) {
  const Bytes bytes = EncodeIntent(WriteIntent());
  Intent read;
  // Every length short of the whole: a write cut off anywhere.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(DecodeIntent(bytes.data(), size, read)) << "cut at " << size;
  }
  // Every byte changed in turn, the checksum's too.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Bytes spoilt = bytes;
    // Flipping a single bit is sure to change the byte; in a letter it changes only the case, so
    // even that must be noticed.
    spoilt[i] ^= 0x20;
    EXPECT_FALSE(DecodeIntent(spoilt.data(), spoilt.size(), read)) << "byte " << i;
  }
  // A whole record with one byte more is refused as well: the length has to match exactly.
  Bytes longer = bytes;
  longer.push_back('\n');
  EXPECT_FALSE(DecodeIntent(longer.data(), longer.size(), read));
  const Bytes zeros(bytes.size(), 0);
  EXPECT_FALSE(DecodeIntent(zeros.data(), zeros.size(), read));
}

TEST(IntentRecord, ChangesAreTheRunsThatDiffer) {
  const Bytes from = Of("abcdefghij");
  const Bytes to = Of("aXcdYZghiQ");
  const auto runs = ChangedRuns(from.data(), to.data(), from.size());
  // Neighbouring bytes that differ join in one run, as offsets 4 and 5 do in YZ. The Q at 9 is the
  // last byte, so a run must also be closed by the end of the data.
  const std::vector<IntentChange> expected = {{1, Of("X")}, {4, Of("YZ")}, {9, Of("Q")}};
  EXPECT_EQ(runs, expected);
  EXPECT_TRUE(ChangedRuns(from.data(), from.data(), from.size()).empty());

  // Laid over the old bytes, in pieces of any cut, they give the new ones.
  Intent intent;
  intent.changes = runs;
  // With pieces of 5 the run at 4 is split: the first piece takes Y, the second, starting at 5,
  // takes Z.
  for (std::size_t piece = 1; piece <= from.size(); ++piece) {
    Bytes made = from;
    for (std::size_t at = 0; at < made.size(); at += piece) {
      ApplyChanges(intent, at, made.data() + at, std::min(piece, made.size() - at));
    }
    EXPECT_EQ(made, to) << "pieces of " << piece;
  }
}

// A save found with an intent, fed in pieces of three bytes (zeros past
// the old and the intended file's ends).
struct Found {
  const char* what;
  std::string old, intended, found;
  bool restore;
  // What the check must say: ours, when the intent can account for the bytes and length found;
  // done, when nothing is left to write.
  bool ours, done;
};

void Check(const Found& c) {
  Intent intent;
  intent.kind = c.restore ? IntentKind::Restore : IntentKind::Write;
  intent.oldLength = c.old.size();
  // A write keeps the save's length, so only a restore gives a new one. The change list stays
  // empty, as the intended bytes are handed to Feed directly.
  intent.newLength = c.restore ? c.intended.size() : 0;
  IntentCheck check(intent, c.found.size());
  // All three buffers get the longest length, so a piece cut by the found size can be read from
  // each of them.
  const std::size_t longest = std::max({c.old.size(), c.intended.size(), c.found.size()});
  auto padded = [&](const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(longest, 0);
    return bytes;
  };
  const Bytes old = padded(c.old), intended = padded(c.intended), found = padded(c.found);
  // An empty save feeds nothing, and its verdict rests on the lengths alone.
  for (std::size_t at = 0; at < c.found.size(); at += 3) {
    const std::size_t size = std::min<std::size_t>(3, c.found.size() - at);
    check.Feed(at, found.data() + at, old.data() + at, intended.data() + at, size);
  }
  EXPECT_EQ(check.Ours(), c.ours) << c.what;
  EXPECT_EQ(check.Done(), c.done) << c.what;
}

// In the half-done case X is already new while d and h are still old: each byte matches one side,
// so it is ours but not done. Q matches neither side.
TEST(IntentCheck, FinishesATornWriteOfOursAndLeavesAnyOther) {
  const Found cases[] = {
      {"a write not begun", "abcdefgh", "abXYefgZ", "abcdefgh", false, true, false},
      {"a write half done", "abcdefgh", "abXYefgZ", "abXdefgh", false, true, false},
      {"a write done but its intent", "abcdefgh", "abXYefgZ", "abXYefgZ", false, true, true},
      {"a byte neither had", "abcdefgh", "abXYefgZ", "abXYQfgZ", false, false, false},
      {"a byte outside the changes", "abcdefgh", "abXYefgZ", "Abcdefgh", false, false, false},
      {"the save grew since", "abcdefgh", "abXYefgZ", "abcdefghi", false, false, false},
      {"the save shrank since", "abcdefgh", "abXYefgZ", "abcdefg", false, false, false},
      {"an empty save", "abcdefgh", "abXYefgZ", "", false, false, false},
  };
  for (const Found& c : cases) Check(c);
}

// Lengths between the old and new can be ours when growing, as 6 is between 4 and 8. The s suffix
// keeps the zeros inside a literal from ending it.
TEST(IntentCheck, FinishesATornRestoreOfAnyLength) {
  const Found cases[] = {
      // Shrinking: the copy written, the length not yet cut.
      {"shrinking, not begun", "abcdefghij", "ABCDEF", "abcdefghij", true, true, false},
      {"shrinking, copied, not cut", "abcdefghij", "ABCDEF", "ABCDEFghij", true, true, false},
      {"shrinking, torn", "abcdefghij", "ABCDEF", "AbCdEFghij", true, true, false},
      {"shrinking, done", "abcdefghij", "ABCDEF", "ABCDEF", true, true, true},
      {"shrinking, cut with a torn copy", "abcdefghij", "ABCDEF", "ABcDEF", true, true, false},
      {"shrinking, cut in memory alone", "abcdefghij", "ABCDEF", "ABCDEF\0\0ij"s, true, true,
       false},
      {"shrinking, a stranger's byte past the end", "abcdefghij", "ABCDEF", "ABCDEFxhij", true,
       false, false},
      {"shrinking, cut too short", "abcdefghij", "ABCDEF", "ABCDE", true, false, false},
      // Growing: past the old end, what the copy has not yet reached is
      // zeros.
      {"growing, not begun", "abcd", "ABCDEFGH", "abcd", true, true, false},
      {"growing, part way", "abcd", "ABCDEFGH", "ABcdEF", true, true, false},
      {"growing, zeros not yet written", "abcd", "ABCDEFGH", "ABCD\0\0GH"s, true, true, false},
      {"growing, done", "abcd", "ABCDEFGH", "ABCDEFGH", true, true, true},
      {"growing, a stranger's byte past the end", "abcd", "ABCDEFGH", "ABCDEx", true, false, false},
      {"grown past the backup since", "abcd", "ABCDEFGH", "ABCDEFGHI", true, false, false},
      {"another byte within", "abcd", "ABCDEFGH", "AxCDEFGH", true, false, false},
  };
  for (const Found& c : cases) Check(c);
}

}  // namespace
