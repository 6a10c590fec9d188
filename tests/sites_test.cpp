// The "Edit A Saved Game" flow on real files: roster, site prompt, VIEWING
// screen, editor and write-back.
#include <random>

#include "savegame/saved_game.h"
#include "shell/helpers.h"
#include "sites/game_selection.h"
#include "sites/site_editor.h"
#include "sites/site_roster.h"
#include "sites/site_view.h"
#include "test_support.h"

namespace {

using platform::KeyReader;
using platform::rowColours;
using platform::rowText;
using platform::Screen;
using Bytes = std::vector<unsigned char>;

// File offsets of the game's site table, written out here independently of
// the record's declaration.
constexpr std::size_t SiteOffset(int site) {
  return 8478 + 706 * static_cast<std::size_t>(site - 1);
}
constexpr std::size_t ValueOffset(int site, int item) {
  return SiteOffset(site) + 634 + 4 * static_cast<std::size_t>(item - 1);
}

// A saved game whose every byte is known: a pattern, then names and values.
Bytes MakeGame(std::size_t size = 43778) {
  Bytes bytes(size);
  std::mt19937 generator(20261222);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
  for (int site = 1; site <= 49; ++site) {
    const std::string name = "Colony" + std::to_string(site);
    for (std::size_t i = 0; i < 10; ++i)
      bytes[SiteOffset(site) + i] = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    for (int item = 1; item <= 5; ++item) {
      const unsigned value = static_cast<unsigned>(site * 100 + item);
      bytes[ValueOffset(site, item)] = value & 0xFF;
      bytes[ValueOffset(site, item) + 1] = static_cast<unsigned char>(value >> 8);
    }
  }
  return bytes;
}

void SetValue(Bytes& bytes, int site, int item, unsigned value) {
  bytes[ValueOffset(site, item)] = value & 0xFF;
  bytes[ValueOffset(site, item) + 1] = static_cast<unsigned char>(value >> 8);
}

// The offsets at which two files differ.
std::vector<std::size_t> Differences(const Bytes& a, const Bytes& b) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) out.push_back(i);
  return out;
}

class SitesFlow : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    platform::currentScreen().setColour(0x17);
    HideCursor();
  }
  void Save(const Bytes& bytes) {
    original = bytes;
    WriteBytes("GAME1.SAV", bytes);
  }
  Bytes OnDisk() { return ReadBytes("GAME1.SAV"); }
  // Picks the first file, enters a site number, then the given keys.
  void OpenSite(int site) {
    backend.push(pckeys::Enter);
    backend.pushText(std::to_string(site));
    backend.push(pckeys::Enter);
  }
  void Run() { EditSavedGame(); }
  // The waits of the program's own key reads (GetKey) and of the entry field.
  platform::WaitList Program() const { return backend.waits().of(KeyReader::Program); }
  platform::WaitList Fields() const { return backend.waits().of(KeyReader::EntryField); }

  TempDir dir;
  Bytes original;
};

TEST_F(SitesFlow, OneEditFromRosterToWriteChangesOnlyThatValue) {
  Save(MakeGame());
  OpenSite(7);
  backend.push({pckeys::F2, pckeys::Down, pckeys::Down, pckeys::Down, pckeys::Space});
  backend.pushText("7");
  backend.push({pckeys::Enter, pckeys::Esc, pckeys::F10, pckeys::Esc});
  Run();

  // The roster with the site prompt.
  const auto rosterWaits = Fields();
  const Screen& roster = rosterWaits.front();
  EXPECT_EQ(rowText(roster, 1, 18, 64), "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED");
  EXPECT_EQ(rowText(roster, 3, 10, 23), std::string(" 1  Colony1\0\0\0", 14));
  EXPECT_EQ(rowText(roster, 24, 8, 70),
            "Enter the number of the site to edit, or press Esc to exit. 0  ");
  EXPECT_EQ(rowColours(roster, 24, 8, 70), Repeat(0x1E, 63));

  // The VIEWING screen of site 7.
  const auto viewWaits = backend.waits().showing(1, 38, "VIEWING");
  const Screen& view = viewWaits.front();
  EXPECT_EQ(rowText(view, 1, 38, 44), "VIEWING");
  EXPECT_EQ(rowColours(view, 1, 38, 44), Repeat(0x1B, 7));
  EXPECT_EQ(rowText(view, 2, 34, 48), std::string("Site Colony7\0\0\0", 15));
  EXPECT_EQ(rowColours(view, 2, 34, 48), Repeat(0x1E, 15));
  EXPECT_EQ(rowText(view, 4, 27, 44), "          Ore: 701");
  EXPECT_EQ(rowText(view, 7, 27, 44), "       Humans: 704");
  EXPECT_EQ(rowText(view, 14, 27, 42), "      Missles:  ");
  EXPECT_EQ(rowColours(view, 8, 27, 44), Repeat(0x1F, 18));
  EXPECT_EQ(rowText(view, 24, 28, 53), "F2 - Edit        F9 - Exit");

  // The editor: the pointer on item 1, then on Humans, then the field.
  const auto editingWaits = backend.waits().showing(1, 38, "EDITING");
  const Screen& editing = editingWaits.front();
  EXPECT_EQ(rowText(editing, 1), std::string(36, ' ') + " EDITING " + std::string(35, ' '));
  EXPECT_EQ(rowColours(editing, 1, 37, 45), Repeat(0x4E, 9));
  EXPECT_EQ(rowText(editing, 24, 10, 71),
            "Cursor Keys - Move       Space - Change        Esc - When Done");
  EXPECT_EQ(editing.at(4, 41), (Cell{16, 0x4E}));
  const auto onHumansWaits = Program().showing(7, 41, "\x10");
  const Screen& onHumans = onHumansWaits.front();
  EXPECT_EQ(onHumans.at(4, 41), (Cell{' ', 0x11}));
  EXPECT_EQ(onHumans.at(7, 41), (Cell{16, 0x4E}));
  const auto fieldWaits = Fields().showing(1, 38, "EDITING");
  const Screen& field = fieldWaits.front();
  EXPECT_EQ(rowText(field, 7, 41, 46), " 704  ");
  EXPECT_EQ(rowColours(field, 7, 42, 46), Repeat(0x70, 5));

  // The stored value redrawn, and the last prompt: the program's last key read.
  const auto decidingWaits = Program();
  const Screen& deciding = decidingWaits.back();
  EXPECT_EQ(rowText(deciding, 7, 42, 46), "7    ");
  EXPECT_EQ(rowColours(deciding, 7, 42, 46), Repeat(0x1E, 5));
  EXPECT_EQ(rowText(deciding, 24, 21, 61), "F9 - Abort Changes     F10 - Save Changes");
  EXPECT_EQ(rowColours(deciding, 24, 21, 61), Repeat(0x1B, 41));
  // Back on the roster after the write.
  EXPECT_EQ(rowText(backend.waits().back(), 1, 18, 64),
            "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED");

  const Bytes after = OnDisk();
  EXPECT_EQ(after.size(), original.size());
  EXPECT_EQ(Differences(original, after),
            (std::vector<std::size_t>{ValueOffset(7, 4), ValueOffset(7, 4) + 1}));
  EXPECT_EQ(after[SiteOffset(7) + 646], 7);
  EXPECT_EQ(after[SiteOffset(7) + 647], 0);
}

TEST_F(SitesFlow, F9AbandonsEveryChangeOfTheRun) {
  Save(MakeGame());
  OpenSite(3);
  backend.push({pckeys::F2, pckeys::Space});
  backend.pushText("12");
  backend.push({pckeys::Enter, pckeys::Down, pckeys::Space});
  backend.pushText("5");
  backend.push({pckeys::Enter, pckeys::Esc, pckeys::F9});
  // The same site again: the file's values are back.
  backend.pushText("3");
  backend.push(pckeys::Enter);
  backend.push({pckeys::F9, pckeys::Esc});
  Run();
  EXPECT_EQ(OnDisk(), original);
  const auto viewWaits = backend.waits().showing(1, 38, "VIEWING");
  const Screen& view = viewWaits.back();
  EXPECT_EQ(rowText(view, 4, 27, 45), "          Ore: 301 ");
  EXPECT_EQ(rowText(view, 5, 27, 45), "       Energy: 302 ");
  EXPECT_EQ(GameData.Sites[2].Ore.get(), 301);
}

TEST_F(SitesFlow, EscAtOnceLeavesRow24EmptyYetAnyKeyButF9Writes) {
  Save(MakeGame());
  OpenSite(1);
  backend.push({pckeys::F2, pckeys::Esc, pckeys::Char('x')});
  backend.push(pckeys::Esc);
  Run();
  const auto decidingWaits = Program();
  const Screen& deciding = decidingWaits.back();
  EXPECT_EQ(rowText(deciding, 24), std::string(80, ' '));
  EXPECT_TRUE(Saved);
  EXPECT_EQ(OnDisk(), original);
}

TEST_F(SitesFlow, ChangedCarriesOverToLaterSitesOfTheFlow) {
  Save(MakeGame());
  OpenSite(2);
  backend.push({pckeys::F2, pckeys::Space, pckeys::Esc, pckeys::Esc, pckeys::F10});
  backend.pushText("5");
  backend.push({pckeys::Enter, pckeys::F2, pckeys::Esc, pckeys::F10, pckeys::Esc});
  Run();
  EXPECT_TRUE(Changed);
  // In the second site's editor no Space was pressed, yet the prompt shows.
  const auto decidingWaits = Program();
  const Screen& deciding = decidingWaits.back();
  EXPECT_EQ(rowText(deciding, 24, 21, 61), "F9 - Abort Changes     F10 - Save Changes");
  // Esc in the field stored nothing and redrew the old value in yellow on blue.
  EXPECT_EQ(OnDisk(), original);
}

// Keys in the editor and the row of the value item the pointer ends on.
struct PointerCase {
  std::vector<KeyPress> moves;
  int row;
};
void PrintTo(const PointerCase& c, std::ostream* out) { *out << KeyNames(c.moves); }

class Pointer : public SitesFlow, public testing::WithParamInterface<PointerCase> {};

TEST_P(Pointer, WrapsAndStartsOnItemOneEachRun) {
  const PointerCase& c = GetParam();
  Save(MakeGame());
  OpenSite(1);
  backend.push(pckeys::F2);
  for (auto key : c.moves) backend.push(key);
  EXPECT_THROW(Run(), platform::ScriptEnded);
  for (int row = 4; row <= 8; ++row)
    EXPECT_EQ(platform::cellAt(row, 41).ch, row == c.row ? 16 : ' ') << "row " << row;
  EXPECT_EQ(CurItem, c.row - 3);
}

const PointerCase Pointers[] = {
    {{pckeys::Up}, 8},
    {{pckeys::Up, pckeys::Down}, 4},
    {{pckeys::Down, pckeys::Down, pckeys::Down, pckeys::Down, pckeys::Down}, 4},
    {{pckeys::Down, pckeys::Char('q'), pckeys::F1}, 5},
};
INSTANTIATE_TEST_SUITE_P(SitesFlow, Pointer, testing::ValuesIn(Pointers));

TEST_F(SitesFlow, LongValuesInTheViewAndTheField) {
  Bytes game = MakeGame();
  SetValue(game, 4, 1, 12345);
  SetValue(game, 4, 2, 65535);
  Save(game);
  OpenSite(4);
  // Enter at once stores the first four digits; Esc keeps all five.
  backend.push({pckeys::F2, pckeys::Space, pckeys::Enter, pckeys::Down, pckeys::Space, pckeys::Esc,
                pckeys::Esc, pckeys::F10, pckeys::Esc});
  Run();
  const auto viewWaits = backend.waits().showing(1, 38, "VIEWING");
  const Screen& view = viewWaits.front();
  EXPECT_EQ(rowText(view, 4, 42, 47), "12345 ");
  EXPECT_EQ(rowText(view, 5, 42, 47), "65535 ");
  const auto editorFields = Fields().showing(1, 38, "EDITING");
  EXPECT_EQ(rowText(editorFields[0], 4, 42, 46), "1234 ");
  EXPECT_EQ(rowText(editorFields[1], 5, 42, 46), "6553 ");
  // The editor once Esc left the second field.
  EXPECT_EQ(rowText(Program().after(editorFields[1]).front(), 5, 42, 46), "65535");
  const Bytes after = OnDisk();
  EXPECT_EQ(after[ValueOffset(4, 1)] | after[ValueOffset(4, 1) + 1] << 8, 1234);
  EXPECT_EQ(after[ValueOffset(4, 2)] | after[ValueOffset(4, 2) + 1] << 8, 65535);
}

TEST_F(SitesFlow, Site49RobotsIsTheLastValueOfTheTable) {
  Save(MakeGame(50000));
  OpenSite(49);
  backend.push({pckeys::F2, pckeys::Up, pckeys::Space});
  backend.pushText("0");
  backend.push({pckeys::Enter, pckeys::Esc, pckeys::F10, pckeys::Esc});
  Run();
  const Bytes after = OnDisk();
  EXPECT_EQ(after.size(), 50000u);
  EXPECT_EQ(Differences(original, after), (std::vector<std::size_t>{43016, 43017}));
  EXPECT_EQ(after[43016], 0);
  EXPECT_EQ(after[43017], 0);
}

TEST_F(SitesFlow, KeysOnTheViewingScreen) {
  Save(MakeGame());
  OpenSite(5);
  // Esc, F10, Enter and a letter only draw the view again; F9 goes back to the roster.
  backend.push({pckeys::Esc, pckeys::F10, pckeys::Enter, pckeys::Char('a'), pckeys::F9});
  EXPECT_THROW(Run(), platform::ScriptEnded);
  // One wait for each of the five keys, all on the viewing screen.
  ASSERT_EQ(Program().size(), 5u);
  for (const Screen& screen : Program()) EXPECT_EQ(rowText(screen, 1, 38, 44), "VIEWING");
  EXPECT_EQ(rowText(1, 18, 64), "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED");
  EXPECT_EQ(rowText(24, 8, 10), "Ent");
  EXPECT_EQ(OnDisk(), original);
}

TEST_F(SitesFlow, RosterShowsEveryNameByteAsItStands) {
  Bytes game = MakeGame();
  for (std::size_t i = 0; i < 10; ++i) game[SiteOffset(9) + i] = game[SiteOffset(10) + i] = 0;
  game[SiteOffset(10) + 0] = 'A';
  game[SiteOffset(10) + 1] = 1;
  game[SiteOffset(10) + 2] = 'B';
  for (std::size_t i = 0; i < 10; ++i) game[SiteOffset(50) + i] = 'Z';
  Save(game);
  backend.push(pckeys::Enter);
  EXPECT_THROW(Run(), platform::ScriptEnded);
  struct Case {
    int site, row, column;
  };
  for (const Case c :
       {Case{20, 22, 10}, Case{21, 3, 30}, Case{40, 22, 30}, Case{41, 3, 50}, Case{49, 11, 50}}) {
    const std::string number = (c.site < 10 ? " " : "") + std::to_string(c.site) + "  Colony";
    EXPECT_EQ(rowText(c.row, c.column, c.column + 9), number) << "site " << c.site;
  }
  EXPECT_EQ(rowText(11, 10, 23), std::string(" 9  \0\0\0\0\0\0\0\0\0\0", 14));
  EXPECT_EQ(rowText(12, 10, 23), std::string("10  A\x01"
                                             "B\0\0\0\0\0\0\0",
                                             14));
  EXPECT_EQ(rowColours(12, 10, 23), Repeat(0x1F, 14));
  EXPECT_EQ(rowText(12, 50, 63), std::string(14, ' ')) << "no fiftieth site";
}

TEST_F(SitesFlow, EscInThePickerLeavesWithoutARoster) {
  Save(MakeGame());
  // Esc in the picker: no roster.
  backend.push(pckeys::Esc);
  Run();
  EXPECT_TRUE(GameFileName.empty());
  EXPECT_EQ(backend.waits().size(), 1u);
}

TEST_F(SitesFlow, EscAtTheSitePromptWritesNothing) {
  Save(MakeGame());
  backend.push({pckeys::Enter, pckeys::Esc});
  Run();
  EXPECT_EQ(OnDisk(), original);
}

TEST_F(SitesFlow, AFileRemovedSinceLoadingEndsTheWriteWithError2) {
  Save(MakeGame());
  OpenSite(1);
  backend.push({pckeys::F2, pckeys::Esc, pckeys::F10});
  // Gone while the editor waits for its first key.
  backend.setOnWait([](const Screen& screen, KeyReader reader) {
    if (reader == KeyReader::Program && rowText(screen, 1, 38, 44) == "EDITING")
      std::filesystem::remove("GAME1.SAV");
  });
  EXPECT_EQ(ExitCodeOf([this] { Run(); }), 2);
  EXPECT_FALSE(std::filesystem::exists("GAME1.SAV"));
  // At the cursor, which the editor left at the start of row 24.
  EXPECT_EQ(rowText(24, 1, 20), "Runtime error 002 at");
}

}  // namespace
