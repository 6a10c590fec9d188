// Speed of the inner parts: the key decoder, the frame diff writer, the pick
// window's moves and the file picker's directory listing. Prints figures
// only; nothing here judges them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "screen/backend.h"
#include "screen/screen.h"
#include "widgets/file_picker.h"
#include "widgets/pick_grid.h"

namespace {

using platform::PickCommand;

// ---- key decoder ---------------------------------------------------------

// What a user's session sends: letters and digits, editing keys, cursor and
// function keys of xterm, tmux, the Linux console and rxvt, a UTF-8 letter.
const std::vector<std::string> KeySequences = {
    "a",         "7",        "\r",      "\x7f",     " ",       "\t",        "\x1b[A",
    "\x1b[B",    "\x1b[C",   "\x1b[D",  "\x1bOA",   "\x1bOB",  "\x1b[5~",   "\x1b[6~",
    "\x1b[H",    "\x1b[F",   "\x1b[1~", "\x1b[4~",  "\x1bOP",  "\x1bOQ",    "\x1b[15~",
    "\x1b[20~",  "\x1b[21~", "\x1b[[A", "\x1b[3~",  "\x1b[2~", "\x1b[1;5D", "\x1b[1;5C",
    "\x1b[1;5H", "\x1bOd",   "\x1b[7^", "\xc3\xa9", "\x11",    "\x12"};

// A fixed stream of mixed keys, and how many keys it holds.
std::pair<std::string, std::size_t> keyStream(std::size_t keys) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, KeySequences.size() - 1);
  std::string stream;
  for (std::size_t i = 0; i < keys; ++i) stream += KeySequences[pick(random)];
  return {stream, keys};
}

// Arg: bytes per feed, as reads from the terminal bring them in; 0 feeds
// one key's bytes at a time (a user typing).
void BM_KeyDecoder(benchmark::State& state) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> feeds;
  std::size_t keys = 0;
  if (chunk == 0) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, KeySequences.size() - 1);
    for (int i = 0; i < 4096; ++i) feeds.push_back(KeySequences[pick(random)]);
    keys = feeds.size();
  } else {
    const auto [stream, count] = keyStream(4096);
    for (std::size_t at = 0; at < stream.size(); at += chunk)
      feeds.push_back(stream.substr(at, chunk));
    keys = count;
  }
  std::size_t decoded = 0;
  for (auto _ : state) {
    platform::KeyDecoder decoder;
    for (const auto& feed : feeds) {
      decoder.feed(feed);
      while (auto event = decoder.next(0)) {
        benchmark::DoNotOptimize(event);
        ++decoded;
      }
    }
  }
  if (decoded != keys * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("the decoder lost keys");
  state.SetItemsProcessed(static_cast<std::int64_t>(decoded));
  state.SetLabel(chunk == 0 ? "one key per feed" : std::to_string(chunk) + " bytes per feed");
}
BENCHMARK(BM_KeyDecoder)->Arg(0)->Arg(64)->Arg(4096);

// ---- frame diff writer ---------------------------------------------------

// The title screen and its menu as the main menu draws them, highlight on
// item 3 (row 10), the cursor hidden, the border blue.
platform::Screen titleScreen() {
  platform::resetScreen(80, 25, 0x1F);
  DrawFrame(1, 1, 80, 25, 0x1E, 0x1E, "");
  WriteCentred("\x18\x19 move cursor \x04 <Enter> Accept \x04 <Esc> Cancel ", 24, 0x1B);
  WriteCentred("QUORVANTELIS VIEWING UTILITIES", 3, 0x1F);
  WriteCentred(" BE SURE YOU HAVE BACKED UP YOUR FILES FIRST! ", 5, 0x4E);
  WriteCentred("Version 9/07/94", 23, 0x1A);
  DrawFrame(26, 7, 56, 11, 0x1E, 0x70, "");
  const char* items[] = {"  List All Saved Game Files", "     Edit A Saved Game",
                         "           Quit"};
  for (int item = 0; item < 3; ++item) {
    Text text = items[item];
    text.resize(29, ' ');
    WriteAt(text, 8 + item, 27, item == 2 ? 0x70 : 0x1F);
  }
  platform::Screen screen = platform::currentScreen();
  screen.setCursor({1, 1, platform::CursorShape::Hidden});
  screen.setBorder(0x01);
  return screen;
}

void setRowColour(platform::Screen& screen, int row, Byte colour) {
  for (int column = 27; column <= 55; ++column)
    screen.put(row, column, Cell{screen.at(row, column).ch, colour});
}

// Bytes per frame as a counter beside the time.
void reportBytes(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Arg 0: one cell changes (13,41 and 4,10 by turns); 1: the menu highlight moves between rows 8 and
// 10 (2 x 29 cells); 2: nothing changes (a screen drawn again as it was).
void BM_ScreenWriterChange(benchmark::State& state) {
  platform::Screen screen = titleScreen();
  platform::ScreenWriter writer(platform::TerminalKind::Xterm);
  writer.resize(80, 25);
  benchmark::DoNotOptimize(writer.render(screen));
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (state.range(0) == 0) {
      // Two cells far apart take turns, so that each frame's one change
      // starts from elsewhere on the screen.
      const int row = flip ? 13 : 4, column = flip ? 41 : 10;
      const Cell cell = screen.at(row, column);
      screen.put(row, column, Cell{cell.ch == 'A' ? Byte{'B'} : Byte{'A'}, cell.attr});
    } else if (state.range(0) == 1) {
      setRowColour(screen, 8, flip ? 0x70 : 0x1F);
      setRowColour(screen, 10, flip ? 0x1F : 0x70);
    }
    const std::string out = writer.render(screen);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  reportBytes(state, bytes);
  const char* labels[] = {"one cell", "menu highlight move", "no change"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_ScreenWriterChange)->Arg(0)->Arg(1)->Arg(2);

// The whole title screen painted anew, as after a resize.
void BM_ScreenWriterRepaint(benchmark::State& state) {
  const platform::Screen screen = titleScreen();
  platform::ScreenWriter writer(platform::TerminalKind::Xterm);
  writer.resize(80, 25);
  benchmark::DoNotOptimize(writer.render(screen));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = writer.repaint();
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  reportBytes(state, bytes);
}
BENCHMARK(BM_ScreenWriterRepaint);

// ---- pick window moves ---------------------------------------------------

// A fixed mix of the moving commands, Home and End now and then.
std::vector<PickCommand> commandMix(std::size_t count) {
  const PickCommand moves[] = {PickCommand::Up,    PickCommand::Down,   PickCommand::Left,
                               PickCommand::Right, PickCommand::PageUp, PickCommand::PageDown,
                               PickCommand::Down,  PickCommand::Right,  PickCommand::PageDown};
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(moves) - 1);
  std::vector<PickCommand> out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 500 == 499) {
      out.push_back(i % 1000 == 999 ? PickCommand::First : PickCommand::Last);
    } else {
      out.push_back(moves[pick(random)]);
    }
  }
  return out;
}

// Arg: items in a 4-column window of 15 rows (60 wraps, larger ones scroll).
void BM_PickGridMoves(benchmark::State& state) {
  const auto items = static_cast<int>(state.range(0));
  const auto commands = commandMix(4096);
  platform::PickGrid grid(items, 4, 15, 1);
  for (auto _ : state) {
    for (const PickCommand command : commands) grid.apply(command);
    benchmark::DoNotOptimize(grid.selected());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(commands.size()) * state.iterations());
}
BENCHMARK(BM_PickGridMoves)->Arg(60)->Arg(500)->Arg(65535);

// ---- file picker listing -------------------------------------------------

// Folders of empty files made once per size and removed at the end.
class Folders {
 public:
  ~Folders() {
    for (const auto& [key, path] : made_) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
  // `files` names, `saves` of them spread evenly ending in .SAV.
  const std::filesystem::path& get(int files, int saves) {
    auto& path = made_[{files, saves}];
    if (!path.empty()) return path;
    std::string pattern = (std::filesystem::temp_directory_path() / "qvu-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
    path = pattern;
    for (int n = 0; n < files; ++n) {
      char name[32];
      const bool save = static_cast<long>(n) * saves % files < saves;
      std::snprintf(name, sizeof name, save ? "G%06d.SAV" : "F%06d.DAT", n);
      std::ofstream(path / name).flush();
    }
    return path;
  }

 private:
  std::map<std::pair<int, int>, std::filesystem::path> made_;
};
Folders folders;

constexpr ColourSet MenuColours = {0x1F, 0x1E, 0x70, 0x70, 0x70, 0x0F};

// Args: files in the folder, of them *.SAV. One run of the picker: the
// directory search, the sort, the window drawn, Esc.
void BM_FilePickerListing(benchmark::State& state) {
  const auto files = static_cast<int>(state.range(0));
  const auto saves = static_cast<int>(state.range(1));
  const auto folder = folders.get(files, saves);
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  platform::HeadlessBackend backend;
  backend.setRecordWaits(false);
  platform::start(backend);
  Text chosen;
  for (auto _ : state) {
    backend.push(pckeys::Esc);
    const auto result = PickFile("*.SAV", 1, 10, 7, 23, 4, MenuColours, chosen).result;
    if (result != PickOk) {
      state.SkipWithError("the picker did not open");
      break;
    }
  }
  std::filesystem::current_path(before);
  state.counters["files"] = files;
  state.counters["saves"] = saves;
}
BENCHMARK(BM_FilePickerListing)
    ->Args({100, 61})
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
