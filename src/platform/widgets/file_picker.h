// The file picker: the files of a directory that match a pattern, shown in a
// pick window, one chosen with Enter.
#pragma once

#include <cstdint>
#include <string>

#include "screen/types.h"

// Settings of the file picker; they keep their values between calls. Only
// PickFramed (the picker's window has a frame) changes what it does: the
// program sets the others as the DOS picker knew them (no sizes, names as
// they stand on disk, with their extensions), which is how it always lists.
extern bool PickShowSizes;
extern Byte PickSizeMode;
extern bool PickLowerCase;
extern bool PickShowExtensions;
extern bool PickFramed;

// Result codes of PickFile.
enum : std::uint16_t {
  PickOk = 0,
  PickPathNotFound = 1,
  PickNoFiles = 2,
  PickNewFile = 3,
  PickNoMemory = 4,
  PickNoFit = 5,
};

// Lists the regular files of the current directory whose names match the
// pattern (wildcards * and ?, letters in either case) in a pick window whose
// right column follows from columnCount; names starting with "." count as
// hidden (attribute bit 2). chosenPath is emptied first and receives the
// chosen file's full path. Other results: a DOS error number when the
// directory cannot be read.
std::uint16_t PickFile(const Text& pattern, Byte searchAttributes, Byte leftColumn, Byte topRow,
                       Byte bottomRow, Byte columnCount, const ColourSet& colours,
                       Text& chosenPath);

namespace platform {

// A name as the picker's cell shows it: up to 13 characters as it is, a
// longer one as its first 4 characters, "~" and its last 8, so that names
// that differ only after the 13th character still look different.
std::string shownName(const std::string& name);

}  // namespace platform
