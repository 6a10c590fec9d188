// qvu-screens: pictures of the program's main screens for the documentation.
// Runs the real program on sample saves through the headless backend with a
// fixed key script, and writes the screens it stopped on as SVG files, cell
// for cell, so that the pictures show exactly what the program draws.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/sample_games.h"
#include "platform/headless/headless_backend.h"
#include "program.h"
#include "screen/runtime.h"
#include "screen/screen.h"
#include "shell/main_menu.h"
#include "sites/game_selection.h"
#include "sites/site_view.h"
#include "system/dos_errors.h"
#include "text/cp437.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyReader;
using platform::Screen;

constexpr std::string_view Usage =
    "Usage: qvu-screens OUTDIR\n"
    "Writes title.svg, picker.svg, roster.svg, viewing.svg and editing.svg into\n"
    "OUTDIR (created if missing): qvu's main screens, from a scripted run on\n"
    "sample saves in a private temporary folder, which the picker's header\n"
    "shows as /tmp/qvu-screens/GAMES/SAVES.\n";

// The saves are made in a private folder of each run's own, so that runs of
// two users or two build folders at once never meet. The picker's header
// names the folder, and the pictures must come out the same on every run:
// they show this fixed stand-in in its place.
const std::string ShownFolder = "/tmp/qvu-screens/GAMES/SAVES";
fs::path SavesDir;

// Enough names for four columns in the picker; the roster and the site
// screens come from the first one.
constexpr std::array<std::string_view, 24> SaveNames{
    "ALPHA", "BETA",  "GAMMA",  "DELTA",   "EPSILON", "ZETA", "ETA",     "THETA",
    "IOTA",  "KAPPA", "LAMBDA", "MU",      "NU",      "XI",   "OMICRON", "PI",
    "RHO",   "SIGMA", "TAU",    "UPSILON", "PHI",     "CHI",  "PSI",     "OMEGA"};

constexpr int CellWidth = 9;
constexpr int CellHeight = 18;

// The PC's sixteen text colours, by attribute nibble.
constexpr std::array<std::string_view, 16> Palette{
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// Font size and baseline, in tenths of a pixel, at which the font's line
// (ascent plus descent) fills the cell, so that frame lines meet row to row.
constexpr int FontTenths = 155;
constexpr int BaselineTenths = 143;

std::string tenths(int value) {
  return std::to_string(value / 10) + "." + std::to_string(value % 10);
}

int foreground(Byte attr) { return attr & 0x0F; }
int background(Byte attr) { return (attr >> 4) & 0x07; }  // bit 7 is blink, not colour

bool isBlank(Byte code) {
  const char32_t glyph = platform::cp437::toCodepoint(code);
  return glyph == U' ' || glyph == U'\u00A0';
}

void appendGlyph(std::string& out, Byte code) {
  if (code == '&')
    out += "&amp;";
  else if (code == '<')
    out += "&lt;";
  else if (code == '>')
    out += "&gt;";
  else
    out += platform::cp437::toUtf8(code);
}

// One screen as SVG: a rectangle per run of one background, then a text per
// run of one foreground (blanks join whichever run they stand in). Each
// glyph is a tspan at its cell's own x, so that the font's widths do not
// matter; renderers that ignore a list of x positions honour a tspan's x.
std::string ToSvg(const Screen& screen) {
  const int columns = screen.columns();
  const int rows = screen.rows();
  auto cell = [&](int row, int column) { return screen.at(row + 1, column + 1); };
  const platform::CursorState& cursor = screen.cursor();
  std::ostringstream svg;
  const int width = columns * CellWidth;
  const int height = rows * CellHeight;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
      << "<g shape-rendering=\"crispEdges\">\n";
  for (int row = 0; row < rows; ++row) {
    for (int start = 0; start < columns;) {
      int end = start + 1;
      while (end < columns && background(cell(row, end).attr) == background(cell(row, start).attr))
        ++end;
      svg << "<rect x=\"" << start * CellWidth << "\" y=\"" << row * CellHeight << "\" width=\""
          << (end - start) * CellWidth << "\" height=\"" << CellHeight << "\" fill=\""
          << Palette[static_cast<std::size_t>(background(cell(row, start).attr))] << "\"/>\n";
      start = end;
    }
  }
  svg << "</g>\n"
      << "<g font-family=\"'DejaVu Sans Mono', Consolas, Menlo, monospace\" font-size=\""
      << tenths(FontTenths) << "\" xml:space=\"preserve\">\n";
  for (int row = 0; row < rows; ++row) {
    int column = 0;
    while (column < columns) {
      if (isBlank(cell(row, column).ch)) {
        ++column;
        continue;
      }
      const int colour = foreground(cell(row, column).attr);
      int last = column;
      for (int next = column + 1; next < columns; ++next) {
        const Cell c = cell(row, next);
        if (isBlank(c.ch)) continue;
        if (foreground(c.attr) != colour) break;
        last = next;
      }
      svg << "<text y=\"" << tenths(row * CellHeight * 10 + BaselineTenths) << "\" fill=\""
          << Palette[static_cast<std::size_t>(colour)] << "\">";
      for (int c = column; c <= last; ++c) {
        if (isBlank(cell(row, c).ch)) continue;
        std::string glyph;
        appendGlyph(glyph, cell(row, c).ch);
        svg << "<tspan x=\"" << c * CellWidth << "\">" << glyph << "</tspan>";
      }
      svg << "</text>\n";
      column = last + 1;
    }
  }
  svg << "</g>\n";
  if (cursor.shape != platform::CursorShape::Hidden) {
    const int cursorHeight = cursor.shape == platform::CursorShape::Underline ? 2 : CellHeight / 2;
    const Cell under = cell(cursor.row - 1, cursor.column - 1);
    svg << "<rect x=\"" << (cursor.column - 1) * CellWidth << "\" y=\""
        << cursor.row * CellHeight - cursorHeight << "\" width=\"" << CellWidth << "\" height=\""
        << cursorHeight << "\" fill=\"" << Palette[static_cast<std::size_t>(foreground(under.attr))]
        << "\" shape-rendering=\"crispEdges\"/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

struct Shot {
  std::string_view file;
  // Which wait for a key of the script below: the nth (from 0) of the reader.
  KeyReader reader;
  std::size_t wait;
  // Text the screen must show there, or the script has gone off its road.
  int row, column;
  std::string_view expected;
};

// The road: Up and Enter on "Edit A Saved Game", Enter on ALPHA.SAV, 7 and
// Enter for its seventh site, F2, the pointer down to Humans, Space and a
// new number in the field; then out without saving: Enter, Esc, F9, Esc at
// the roster, Esc at the menu.
constexpr std::array<Shot, 5> Shots{{
    {"title.svg", KeyReader::PickWindow, 0, 3, 26, "QUORVANTELIS VIEWING UTILITIES"},
    {"picker.svg", KeyReader::PickWindow, 2, 2, 18,
     "Select the game to load, or press Esc to abort."},
    {"roster.svg", KeyReader::EntryField, 1, 1, 18,
     "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED"},
    {"viewing.svg", KeyReader::Program, 0, 1, 38, "VIEWING"},
    {"editing.svg", KeyReader::EntryField, 6, 7, 42, "2500"},
}};

void pushScript(platform::HeadlessBackend& backend) {
  backend.push({pckeys::Up, pckeys::Enter, pckeys::Enter});
  backend.pushText("7");
  backend.push(
      {pckeys::Enter, pckeys::F2, pckeys::Down, pckeys::Down, pckeys::Down, pckeys::Space});
  backend.pushText("2500");
  backend.push({pckeys::Enter, pckeys::Esc, pckeys::F9, pckeys::Esc, pckeys::Esc});
}

int fail(const std::string& message) {
  std::fprintf(stderr, "qvu-screens: %s\n", message.c_str());
  return 1;
}

// A fresh private folder (mkdtemp's mode 0700) with the sample saves.
std::string makeSaves() {
  std::error_code error;
  std::string folder = (fs::temp_directory_path(error) / "qvu-screens-XXXXXX").string();
  if (error || ::mkdtemp(folder.data()) == nullptr)
    return "cannot make a temporary folder in " + fs::temp_directory_path(error).string();
  SavesDir = folder;
  SavedGame game;
  std::uint64_t seed = 1;
  for (std::string_view name : SaveNames) {
    const fs::path path = SavesDir / (std::string(name) + ".SAV");
    samples::FillSampleGame(game, seed++, UsedSites);
    if (const int written = samples::WriteSampleGame(path.string(), game))
      return "cannot write " + path.string() + ": " + platform::dosErrorText(written);
  }
  return {};
}

// Runs the program in the saves directory, the screens of its waits kept in
// the backend; empty, or what went wrong.
std::string runProgram(platform::HeadlessBackend& backend) {
  std::error_code error;
  const fs::path before = fs::current_path(error);
  if (!error) fs::current_path(SavesDir, error);
  if (error) return "cannot enter " + SavesDir.string() + ": " + error.message();
  pushScript(backend);
  std::string problem;
  try {
    platform::start(backend);
    RunProgram(ChooseGameFile, EditSavedGame);
  } catch (const platform::ProgramExit& exit) {
    problem = "the program ended with code " + std::to_string(exit.code) + ": " + exit.message;
  } catch (const platform::ScriptEnded&) {
    problem = "the key script ran out before the program ended";
  }
  if (problem.empty() && backend.keysLeft() != 0)
    problem =
        "the program ended with " + std::to_string(backend.keysLeft()) + " keys of the script left";
  fs::current_path(before, error);
  return problem;
}

// A frame's header that names the private folder names the stand-in
// instead, the row redrawn as DrawFrame draws it: the frame line, then the
// header centred between the corners. False when no header shows the whole
// folder (a long temporary folder's name cut to the frame).
bool showStandInFolder(Screen& screen, const std::string& folder) {
  for (int row = 1; row <= screen.rows(); ++row) {
    int left = 0, right = 0;
    for (int column = 1; column <= screen.columns(); ++column) {
      const Byte ch = screen.at(row, column).ch;
      if (ch == 0xD5 && left == 0) left = column;
      if (ch == 0xB8 && left != 0) right = column;
    }
    if (right == 0) continue;
    int start = left + 1;
    while (start < right && screen.at(row, start).ch == 0xCD) ++start;
    int end = start;
    while (end < right && screen.at(row, end).ch != 0xCD) ++end;
    std::string header;
    for (int column = start; column < end; ++column) header += char(screen.at(row, column).ch);
    const std::size_t at = header.find(folder);
    if (at == std::string::npos) continue;
    header.replace(at, folder.size(), ShownFolder);
    const int width = right - left + 1;
    header.resize(std::min(header.size(), std::size_t(width - 2)));
    const Byte frameColour = screen.at(row, left).attr;
    const Byte headerColour = screen.at(row, start).attr;
    for (int column = left + 1; column < right; ++column)
      screen.put(row, column, {0xCD, frameColour});
    const int from = left + (width - static_cast<int>(header.size())) / 2;
    for (std::size_t i = 0; i < header.size(); ++i)
      screen.put(row, from + static_cast<int>(i), {Byte(header[i]), headerColour});
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    return 0;
  }
  if (args.size() != 1 || args[0].starts_with("-")) {
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return 1;
  }
  std::error_code error;
  const fs::path outDir = fs::absolute(fs::path(args[0]), error);
  if (!error) fs::create_directories(outDir, error);
  if (error) return fail(error.message());

  platform::HeadlessBackend backend;
  std::string problem = makeSaves();
  if (problem.empty()) problem = runProgram(backend);
  if (!SavesDir.empty()) fs::remove_all(SavesDir, error);
  if (!problem.empty()) return fail(problem);

  for (const Shot& shot : Shots) {
    const auto waits = backend.waits().of(shot.reader);
    if (shot.wait >= waits.size())
      return fail(std::string(shot.file) + ": the run stopped for fewer keys than the script has");
    Screen screen = waits[shot.wait];
    if (shot.file == "picker.svg" && !showStandInFolder(screen, SavesDir.string()))
      return fail("picker.svg: no header shows the whole of " + SavesDir.string() +
                  " (a shorter TMPDIR makes room)");
    const int toColumn = shot.column + static_cast<int>(shot.expected.size()) - 1;
    if (platform::rowText(screen, shot.row, shot.column, toColumn) != shot.expected)
      return fail(std::string(shot.file) + ": wait " + std::to_string(shot.wait) +
                  " of its reader" + " does not show \"" + std::string(shot.expected) +
                  "\" on row " + std::to_string(shot.row) +
                  "; the key script is off the screens' road:\n" + platform::screenDump(screen));
    std::ofstream out(outDir / shot.file, std::ios::binary | std::ios::trunc);
    out << ToSvg(screen);
    out.close();
    if (!out) return fail("cannot write " + (outDir / shot.file).string());
  }
  return 0;
}
