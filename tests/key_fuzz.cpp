#include "key_fuzz.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "pick_settings.h"
#include "platform/headless_backend.h"
#include "platform/runtime.h"
#include "savegame/game_selection.h"
#include "shell/main_menu.h"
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
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Why the file is no longer sound, or empty.
std::string Damage(const Bytes& before, const Bytes& after) {
  if (after.size() != before.size()) return "the file's length changed";
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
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
    // A run cut short inside the file picker leaves its settings changed.
    const PickSettingsKept pickSettings;
    platform::HeadlessBackend backend;
    backend.setRecordWaits(false);
    for (int k = 0; k < keysPerRun; ++k) {
      if (random() % 500 == 0) {
        backend.pushCtrlBreak();
      } else {
        backend.push(RandomKey(random));
      }
    }
    platform::start(backend);
    try {
      RunProgram(ChooseGameFile, EditSavedGame);
      ++outcome.exits;
    } catch (const platform::ProgramExit&) {
      ++outcome.exits;
    } catch (const platform::ScriptEnded&) {}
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
