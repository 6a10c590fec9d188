#include "key_fuzz.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "pick_settings.h"
#include "platform/headless/headless_backend.h"
#include "program.h"
#include "screen/runtime.h"
#include "shell/main_menu.h"
#include "sites/game_selection.h"
#include "sites/site_view.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

constexpr std::size_t SiteTable = 8478;

bool IsValueByte(std::size_t offset) {
  if (offset < SiteTable || offset >= SiteTable + 49 * 706) return false;
  const std::size_t inEntry = (offset - SiteTable) % 706;
  return inEntry >= 634 && inEntry < 652 && (inEntry - 634) % 4 < 2;
}

Bytes Read(const fs::path& path) {
  Bytes bytes(static_cast<std::size_t>(fs::file_size(path)));
  std::ifstream(path, std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The first offset from `from` on where the two differ (their size if none);
// whole blocks compared first, since most sessions change a few bytes.
std::size_t NextDifference(const Bytes& a, const Bytes& b, std::size_t from) {
  constexpr std::size_t Block = 64;
  while (from + Block <= a.size() && std::memcmp(&a[from], &b[from], Block) == 0) from += Block;
  while (from < a.size() && a[from] == b[from]) ++from;
  return from;
}

// Why the file is no longer sound, or empty.
std::string Damage(const Bytes& before, const Bytes& after) {
  if (after.size() != before.size()) return "the file's length changed";
  for (std::size_t i = NextDifference(before, after, 0); i < after.size();
       i = NextDifference(before, after, i + 1)) {
    if (!IsValueByte(i)) return "byte " + std::to_string(i) + " outside the values changed";
    const std::size_t low = i - ((i - SiteTable) % 706 - 634) % 4;
    const auto value = static_cast<unsigned>(after[low] | after[low + 1] << 8);
    if (value > 9999) return "a value of " + std::to_string(value) + " was stored";
  }
  return {};
}

KeyPress RandomKey(std::mt19937& random) {
  static const KeyPress common[] = {
      pckeys::Enter,     pckeys::Esc,  pckeys::Up,        pckeys::Down,      pckeys::Left,
      pckeys::Right,     pckeys::PgUp, pckeys::PgDn,      pckeys::Home,      pckeys::End,
      pckeys::F2,        pckeys::F9,   pckeys::F10,       pckeys::Space,     pckeys::Backspace,
      pckeys::Del,       pckeys::Ins,  pckeys::Char('-'), pckeys::Char('+'), pckeys::Char('$'),
      pckeys::Char('x'),
  };
  switch (random() % 8) {
    case 0:
    case 1:
    case 2: return pckeys::Char(static_cast<char>('0' + random() % 10));
    case 3: return KeyPress{static_cast<Byte>(random() % 256), static_cast<Byte>(random() % 256)};
    case 4: return pckeys::Ctrl(static_cast<char>('A' + random() % 26));
    default: return common[random() % std::size(common)];
  }
}

// One key of a session's script; Ctrl-Break has no key code.
struct Step {
  KeyPress key;
  bool ctrlBreak = false;
};

// Sessions as a user walks them: the menu to the editor, a save picked, a
// few sites chosen, values set, then saved or abandoned, back out and quit.
// A stray key now and then (and rarely Ctrl-Break) knocks the walk off its
// path, so that the keys then land on screens the walk did not expect.
class Walk {
 public:
  explicit Walk(std::mt19937& random) : random_(random) {}

  std::vector<Step> Session() {
    steps_.clear();
    const int visits = 1 + Below(2);
    for (int visit = 0; visit < visits; ++visit) {
      if (Chance(10)) {
        ListSaves();
      } else {
        EditSave();
      }
    }
    // Quit: Enter on the item the menu starts on, or Esc there.
    Key(Chance(50) ? pckeys::Enter : pckeys::Esc);
    return steps_;
  }

 private:
  bool Chance(int percent) { return static_cast<int>(random_() % 100) < percent; }
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  void Key(KeyPress key) {
    if (Chance(4)) steps_.push_back({RandomKey(random_)});
    if (random_() % 1000 == 0) steps_.push_back({{}, true});
    steps_.push_back({key});
  }

  void Digits(unsigned value) {
    const std::string text = std::to_string(value);
    for (const char digit : text) Key(pckeys::Char(digit));
  }

  // The menu starts on Quit (item 3).
  void MenuItem(int item) {
    if (Chance(50)) {
      for (int i = item; i < 3; ++i) Key(pckeys::Up);
    } else {
      Key(pckeys::Home);
      for (int i = 1; i < item; ++i) Key(pckeys::Down);
    }
    Key(pckeys::Enter);
  }

  // A.SAV and B.SAV mostly; SHORT.SAV, which ends the program with error
  // 100, rarely.
  void PickSave() {
    Key(pckeys::Home);
    if (Chance(3)) {
      Key(pckeys::End);
    } else if (Chance(50)) {
      Key(pckeys::Right);
    }
    Key(pckeys::Enter);
  }

  void ListSaves() {
    MenuItem(1);
    if (Chance(50)) {
      PickSave();
    } else {
      Key(pckeys::Esc);
    }
  }

  void EditSave() {
    MenuItem(2);
    PickSave();
    const int sites = 1 + Below(3);
    for (int site = 0; site < sites; ++site) {
      // Now and then a number out of range, which the field refuses.
      Digits(Chance(5) ? static_cast<unsigned>(Below(100)) : static_cast<unsigned>(1 + Below(49)));
      Key(pckeys::Enter);
      if (Chance(10)) {
        Key(pckeys::F9);  // back to the roster unedited
        continue;
      }
      if (Chance(10)) Key(pckeys::Enter);  // the view drawn again
      Key(pckeys::F2);
      EditValues();
    }
    Key(pckeys::Esc);
  }

  void EditValues() {
    const int edits = Below(4);
    for (int edit = 0; edit < edits; ++edit) {
      for (int move = Below(4); move > 0; --move) Key(Chance(50) ? pckeys::Up : pckeys::Down);
      Key(pckeys::Space);
      Digits(static_cast<unsigned>(Below(10000)));
      Key(Chance(90) ? pckeys::Enter : pckeys::Esc);
    }
    Key(pckeys::Esc);
    // F9 abandons; F10, or any other key, saves.
    const int answer = Below(10);
    Key(answer < 5 ? pckeys::F9 : answer < 9 ? pckeys::F10 : pckeys::Enter);
  }

  std::mt19937& random_;
  std::vector<Step> steps_;
};

// The editor's last question: EDITING on the top row, its help gone from
// the bottom one.
bool AtLastQuestion(const platform::Screen& screen) {
  return platform::rowText(screen, 1).find(" EDITING ") != std::string::npos &&
         platform::rowText(screen, 24).find("Cursor Keys") == std::string::npos;
}

}  // namespace

FuzzOutcome FuzzProgram(std::uint32_t seed, int runs, int keysPerRun, double seconds) {
  FuzzOutcome outcome;
  const fs::path previous = fs::current_path();
  std::string templ = (fs::temp_directory_path() / "qvu-fuzz-XXXXXX").string();
  const fs::path dir = mkdtemp(templ.data());
  fs::current_path(dir);
  // The write-backs' backups go to the scratch directory, never the home.
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  const bool hadState = stateHome != nullptr;
  const std::string previousState = hadState ? stateHome : "";
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);

  std::mt19937 random(seed);
  Walk walk(random);
  Bytes game(43778 + 100);
  for (auto& byte : game) byte = static_cast<unsigned char>(random());
  for (const char* name : {"A.SAV", "B.SAV"}) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()),
               static_cast<std::streamsize>(game.size()));
  }
  std::ofstream("SHORT.SAV", std::ios::binary) << "too short";

  const auto start = std::chrono::steady_clock::now();
  for (; outcome.runs < runs; ++outcome.runs) {
    if (seconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      break;
    // One session in eight is a stream of random keys, for the paths no walk takes.
    std::vector<Step> steps;
    if (outcome.runs % 8 == 7) {
      for (int k = 0; k < keysPerRun; ++k)
        steps.push_back(random() % 500 == 0 ? Step{{}, true} : Step{RandomKey(random)});
    } else {
      steps = walk.Session();
    }
    // A run cut short inside the file picker leaves its settings changed.
    const PickSettingsKept pickSettings;
    platform::HeadlessBackend backend;
    backend.setRecordWaits(false);
    for (const Step& step : steps) {
      if (step.ctrlBreak) {
        backend.pushCtrlBreak();
      } else {
        backend.push(step.key);
      }
    }
    // Saved turns true just before a write-back and false when the next
    // site is chosen; it carries over from the session before.
    bool saved = Saved;
    const int writeBacksBefore = outcome.writeBacks, abandonsBefore = outcome.abandons;
    auto countWriteBack = [&] {
      if (Saved && !saved) ++outcome.writeBacks;
      saved = Saved;
    };
    backend.setOnWait([&](const platform::Screen& screen, platform::KeyReader) {
      countWriteBack();
      if (backend.keysLeft() == 0) return;
      const Step& next = steps[steps.size() - backend.keysLeft()];
      if (!next.ctrlBreak && next.key == pckeys::F9 && AtLastQuestion(screen)) ++outcome.abandons;
    });
    platform::start(backend);
    try {
      RunProgram(ChooseGameFile, EditSavedGame);
      ++outcome.exits;
    } catch (const platform::ProgramExit&) {
      ++outcome.exits;
    } catch (const platform::ScriptEnded&) {}
    countWriteBack();
    if (outcome.writeBacks > writeBacksBefore || outcome.abandons > abandonsBefore)
      ++outcome.decided;
    for (const char* name : {"A.SAV", "B.SAV"}) {
      const std::string damage = Damage(game, Read(name));
      if (!damage.empty()) {
        outcome.failure =
            std::string(name) + ", run " + std::to_string(outcome.runs) + ": " + damage;
        break;
      }
    }
    if (!outcome.failure.empty()) break;
  }
  fs::current_path(previous);
  fs::remove_all(dir);
  if (hadState) {
    setenv("XDG_STATE_HOME", previousState.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  return outcome;
}
