/*
 * Lets the user pick one file of the current directory from a grid of names. PickFile fits the
 * grid's columns to the screen, lists the names matching the upper-cased pattern and hands them to
 * PickWindow. Long names are shortened for display only: the path given back is built from the
 * full name.
 */
#include "widgets/file_picker.h"

#include <algorithm>
#include <vector>

#include "screen/screen.h"
#include "system/directory_search.h"
#include "system/dos_errors.h"
#include "system/file_ops.h"
#include "system/name_pattern.h"
#include "widgets/pick_grid.h"
#include "widgets/pick_window.h"

bool PickFramed = true;

namespace {

constexpr int CellWidth = 15;  // a blank, a name of up to 13 characters, a blank
constexpr std::size_t MaxNames = 500;
constexpr Byte HiddenAttribute = 2;

}  // namespace

namespace platform {

std::string shownName(const std::string& name) {
  constexpr std::size_t Longest = CellWidth - 2, Head = 4, Tail = 8;
  if (name.size() <= Longest) return name;
  // LONGDOCUMENT.TXT, 16 characters, becomes LONG~MENT.TXT: 4 + 1 + 8 = 13, the most a cell holds.
  return name.substr(0, Head) + "~" + name.substr(name.size() - Tail);
}

}  // namespace platform

PickOutcome PickFile(const Text& pattern, Byte searchAttributes, Byte leftColumn, Byte topRow,
                     Byte bottomRow, Byte columnCount, const ColourSet& colours, Text& chosenPath) {
  chosenPath.clear();
  Text namePattern = pattern;
  std::transform(namePattern.begin(), namePattern.end(), namePattern.begin(), platform::asciiUpper);

  const int edges = PickFramed ? 2 : 0;
  int columns = columnCount;
  int right = leftColumn + columns * CellWidth + edges - 1;
  if (right > ScreenColumns()) {
    // Six framed columns from column 1 would end at 92; on an 80-column screen the window ends at
    // 80, 78 are left inside the frame, and five columns remain.
    right = ScreenColumns();
    while (columns > 0 && right - leftColumn + 1 - edges < columns * CellWidth) --columns;
  }
  if (columns == 0) return {PickNoFit};

  std::string directory;
  int error = platform::currentDirectory(directory);
  std::vector<std::string> names;
  if (error == 0)
    error = platform::listMatchingFiles(directory, namePattern,
                                        (searchAttributes & HiddenAttribute) != 0, MaxNames, names);
  // A directory that is gone is an empty search, as DOS's "path not found" was.
  if (error == 2 || error == 3) return {PickNoFiles};
  if (error != 0) return {PickSearchFailed, error};
  if (names.empty()) return {PickNoFiles};

  // PickColumns outlives this call, so the caller's value is put back before either return below.
  const int callersColumns = PickColumns;
  PickColumns = columns;
  std::uint16_t picked = 1;
  const bool shown = PickWindow(
      [&names](std::uint16_t item) { return " " + platform::shownName(names[item - 1u]); },
      static_cast<std::uint16_t>(names.size()), leftColumn, topRow, static_cast<Byte>(right),
      bottomRow, PickFramed, colours, " " + platform::joinPath(directory, namePattern) + " ",
      picked);
  PickColumns = callersColumns;
  if (!shown) return {PickNoMemory};
  // After any other command the outcome is still PickOk, but chosenPath stays empty.
  if (LastPickCommand == static_cast<Byte>(platform::PickCommand::Select))
    chosenPath = platform::joinPath(directory, names[picked - 1u]);
  return {PickOk};
}
