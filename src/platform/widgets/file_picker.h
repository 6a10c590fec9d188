// The file picker: the files of a directory that match a pattern, shown in a
// pick window, one chosen with Enter.
#pragma once

#include <cstdint>
#include <string>

#include "screen/types.h"

// The file picker's one setting, which keeps its value between calls: its
// window has a frame. It always lists bare names with their extensions, as
// they stand on disk.
extern bool PickFramed;

// What the picker did, by the DOS picker's codes where it had one.
enum PickResult : std::uint16_t {
  PickOk = 0,
  PickNoFiles = 2,
  PickNoMemory = 4,
  PickNoFit = 5,
  PickSearchFailed = 6,
};

// PickFile's result, and the DOS number of a failed directory search apart
// from it (the DOS picker gave that number in place of its own codes, so a
// search out of file handles, DOS 4, read as PickNoMemory).
struct PickOutcome {
  PickResult result = PickOk;
  int dosError = 0;  // with PickSearchFailed
  friend bool operator==(const PickOutcome&, const PickOutcome&) = default;
};

// Lists the regular files of the current directory whose names match the
// pattern (wildcards * and ?, letters in either case) in a pick window whose
// right column follows from columnCount; names starting with "." count as
// hidden (attribute bit 2). chosenPath is emptied first and receives the
// chosen file's full path. PickSearchFailed, with its DOS number, when the
// directory cannot be read.
PickOutcome PickFile(const Text& pattern, Byte searchAttributes, Byte leftColumn, Byte topRow,
                     Byte bottomRow, Byte columnCount, const ColourSet& colours, Text& chosenPath);

namespace platform {

// A name as the picker's cell shows it: up to 13 characters as it is, a
// longer one as its first 4 characters, "~" and its last 8, so that names
// that differ only after the 13th character still look different.
std::string shownName(const std::string& name);

}  // namespace platform
