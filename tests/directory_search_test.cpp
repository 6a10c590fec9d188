// The picker's search on its own (platform::listMatchingFiles): which
// names answer a pattern, and which kinds of directory entry are listed.
#include "system/directory_search.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> List(const std::string& pattern, bool withHidden = false,
                              std::size_t limit = 500) {
  std::vector<std::string> names{"not emptied"};
  EXPECT_EQ(
      platform::listMatchingFiles(fs::current_path().string(), pattern, withHidden, limit, names),
      0);
  return names;
}

TEST(ListMatchingFiles, WildcardsTakeBackOnlyToTheLastStar) {
  TempDir dir;
  for (const char* name : {"GAME.SAV", "game1.sav", "XAYAB.SAV", "A.SAV.SAV", "A.SAVX", "SAV",
                           ".SAV", "AB", "ABB", "é.SAV"})
    WriteBytes(name, {});
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  const Case table[] = {
      {"*.SAV", {"A.SAV.SAV", "GAME.SAV", "XAYAB.SAV", "game1.sav", "é.SAV"}},
      {"*A*B.SAV", {"XAYAB.SAV"}},
      {"*.S*V", {"A.SAV.SAV", "GAME.SAV", "XAYAB.SAV", "game1.sav", "é.SAV"}},
      {"G?ME*", {"GAME.SAV", "game1.sav"}},
      {"*B", {"AB", "ABB"}},
      {"A*B", {"AB", "ABB"}},
      {"*",
       {"A.SAV.SAV", "A.SAVX", "AB", "ABB", "GAME.SAV", "SAV", "XAYAB.SAV", "game1.sav", "é.SAV"}},
      {"**SAV", {"A.SAV.SAV", "GAME.SAV", "SAV", "XAYAB.SAV", "game1.sav", "é.SAV"}},
      {"?", {}},
      {"SAV?", {}},
      {"É.SAV", {}},  // letters other than ASCII keep their case
  };
  for (const auto& [pattern, names] : table) EXPECT_EQ(List(pattern), names) << pattern;
  EXPECT_EQ(List("*.SAV", true).front(), ".SAV");
}

TEST(ListMatchingFiles, ManyStarsOnALongNameEndAtOnce) {
  // Each "*" trying every split of the rest would take some 10^15 steps here.
  TempDir dir;
  WriteBytes(std::string(200, 'A'), {});
  EXPECT_EQ(List("*A*A*A*A*A*A*A*A*A*B"), std::vector<std::string>{});
  EXPECT_EQ(List("*A*A*A*A*A*A*A*A*A*A").size(), 1u);
}

TEST(ListMatchingFiles, RegularFilesAndLinksThatEndAtOne) {
  TempDir dir;
  WriteBytes("FILE.SAV", {});
  fs::create_symlink("FILE.SAV", "LINK.SAV");
  fs::create_symlink("LINK.SAV", "CHAIN.SAV");
  fs::create_directory("DIR.SAV");
  fs::create_symlink("DIR.SAV", "TODIR.SAV");
  ASSERT_EQ(mkfifo("FIFO.SAV", 0600), 0);
  fs::create_symlink("FIFO.SAV", "TOFIFO.SAV");
  fs::create_symlink("GONE.SAV", "DANGLING.SAV");
  fs::create_directory("sub");
  WriteBytes("sub/INNER.SAV", {});
  EXPECT_EQ(List("*.SAV"), (std::vector<std::string>{"CHAIN.SAV", "FILE.SAV", "LINK.SAV"}));
  // The limit counts listed names only, whatever the directory's order.
  EXPECT_EQ(List("*.SAV", false, 2).size(), 2u);
}

TEST(ListMatchingFiles, AFolderThatCannotBeReadGivesItsDosNumber) {
  TempDir dir;
  std::vector<std::string> names{"not emptied"};
  // Path not found, as DOS said of a missing folder.
  EXPECT_EQ(platform::listMatchingFiles("/nonexistent-qvu-folder", "*", false, 500, names), 3);
  EXPECT_TRUE(names.empty());
  WriteBytes("FILE", {});
  EXPECT_EQ(platform::listMatchingFiles("FILE", "*", false, 500, names), 3);
}

}  // namespace
