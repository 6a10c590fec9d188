// Sites, fields and values as the command line and its JSON name them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "savegame/saved_game.h"

// One of the five values: its name on the command line, its key in JSON,
// its column heading, and its value item (1..5, as in the site view).
struct SiteField {
  const char* argName;
  const char* jsonKey;
  const char* heading;
  int item;
};
extern const SiteField SiteFields[5];

// The field named on the command line ("ore", "life-support", ...).
const SiteField* FindSiteField(const std::string& argName);

// The site's name as the screen shows it, in UTF-8: code page 437 bytes
// turned into their characters, trailing blanks and NULs dropped.
std::string SiteNameText(const SiteRecord& site);
// Bytes in lowercase hexadecimal, two digits each, so that nothing is lost.
std::string HexText(std::string_view bytes);
// The ten raw bytes of the name in hexadecimal.
std::string SiteNameHex(const SiteRecord& site);

// The sites an argument names (indices 0..48): a number 1..49 (digits only
// always count as a number, with any number of leading zeros), a name
// (ASCII letters in either case, blanks at the ends ignored), or "all".
// `error` says why none could be chosen: an unknown or ambiguous name,
// with the candidates.
struct SiteChoice {
  std::vector<int> sites;
  std::string error;
};
SiteChoice ChooseSites(const SavedGame& game, const std::string& argument);

// A new value as the editor's value field takes it: blanks at the ends,
// then decimal or '$' and hex digits, 0 to 9,999.
std::optional<std::uint16_t> ParseNewValue(const std::string& text);
constexpr int HighestNewValue = 9999;

// One value of one site that a command changes.
struct ValueChange {
  int site;  // 0..48
  const SiteField* field;
  std::uint16_t before;
  std::uint16_t after;
};

// Puts the value into the record, replacing an earlier change of the same
// value in `changes`; a value set to what the file holds is no change.
void ApplyChange(SavedGame& game, std::vector<ValueChange>& changes, const SavedGame& original,
                 int site, const SiteField& field, std::uint16_t value);
