/*
 * Turns command-line words into site indices, fields and values, and a site's stored name into
 * text or hex. ChooseSites matches an argument against the names SiteNameText gives, and
 * FindSiteField hands out pointers into SiteFields. ApplyChange writes a value into the working
 * game and keeps the change list equal to its difference from the original. Users see site numbers
 * from 1, while the code holds indices from 0.
 */
#include "cli/site_args.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/number_text.h"

// ApplyChange compares fields by address, so pass entries of this table, not copies.
const SiteField SiteFields[5] = {{"ore", "ore", "Ore", 1},
                                 {"energy", "energy", "Energy", 2},
                                 {"life-support", "life_support", "Life support", 3},
                                 {"humans", "humans", "Humans", 4},
                                 {"robots", "robots", "Robots", 5}};

namespace {

// ASCII only, so the bytes of a multi-byte UTF-8 character pass through unchanged.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

bool ContainsLetters(const std::string& text, const std::string& part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); }) != text.end();
}

std::string SiteList(const SavedGame& game, const std::vector<int>& sites) {
  std::string list;
  for (const int site : sites) {
    if (!list.empty()) list += ", ";
    list += std::to_string(site + 1) + " " + SiteNameText(game.Sites[site]);
  }
  return list;
}

}  // namespace

const SiteField* FindSiteField(const std::string& argName) {
  for (const SiteField& field : SiteFields)
    if (argName == field.argName) return &field;
  return nullptr;
}

std::string SiteNameText(const SiteRecord& site) {
  // Counts back over blanks and NULs in any mix: five letters and five NULs give length 5, ten
  // NULs give an empty text. Those inside the name stay.
  std::size_t length = sizeof site.Name;
  while (length > 0 && (site.Name[length - 1] == ' ' || site.Name[length - 1] == 0)) --length;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += platform::cp437::toUtf8(site.Name[i]);
  return text;
}

std::string HexText(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Where char is signed, 0xE9 would be negative and index outside Digits; as unsigned it gives
    // "e9".
    const auto byte = static_cast<unsigned char>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

std::string SiteNameHex(const SiteRecord& site) {
  return HexText(std::string_view(reinterpret_cast<const char*>(site.Name), sizeof site.Name));
}

SiteChoice ChooseSites(const SavedGame& game, const std::string& argument) {
  SiteChoice choice;
  if (argument == "all") {
    for (int site = 0; site < UsedSites; ++site) choice.sites.push_back(site);
    return choice;
  }
  if (!argument.empty() &&
      std::all_of(argument.begin(), argument.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Any number of leading zeros, as in a value; a long run of other
    // digits is simply out of range.
    const std::string digits =
        argument.substr(std::min(argument.find_first_not_of('0'), argument.size() - 1));
    // "007" has become "7" and "000" a single "0". More than two digits left give 0, which the
    // range check refuses, so stoi cannot overflow.
    const int number = digits.size() <= 2 ? std::stoi(digits) : 0;
    if (number < 1 || number > UsedSites)
      choice.error = "site number " + argument + " is not 1 to 49";
    else
      choice.sites.push_back(number - 1);
    return choice;
  }
  const std::string name = platform::trimBlanks(argument);
  if (name.empty()) {
    choice.error = "a site is a number 1 to 49, a name or \"all\", not \"" + argument + "\"";
    return choice;
  }
  std::vector<int> near;
  for (int site = 0; site < UsedSites; ++site) {
    const std::string siteName = platform::trimBlanks(SiteNameText(game.Sites[site]));
    // A full match wins over partial ones, which serve only as hints in the error message.
    if (SameLetters(siteName, name))
      choice.sites.push_back(site);
    else if (!siteName.empty() && ContainsLetters(siteName, name))
      near.push_back(site);
  }
  if (choice.sites.size() > 1) {
    choice.error = "the name \"" + name + "\" fits several sites (" + SiteList(game, choice.sites) +
                   "): name one by its number";
    // Emptied so that an error never comes with sites to act on.
    choice.sites.clear();
  } else if (choice.sites.empty()) {
    choice.error = "no site is named \"" + name + "\"";
    if (!near.empty()) choice.error += " (sites with names like it: " + SiteList(game, near) + ")";
  }
  return choice;
}

std::optional<std::uint16_t> ParseNewValue(const std::string& text) {
  const auto number = platform::parseWholeNumber(platform::trimBlanks(text));
  // Checked before the cast, which would turn 65537 into 1.
  if (!number || *number < 0 || *number > HighestNewValue) return std::nullopt;
  return static_cast<std::uint16_t>(*number);
}

void ApplyChange(SavedGame& game, std::vector<ValueChange>& changes, const SavedGame& original,
                 int site, const SiteField& field, std::uint16_t value) {
  SiteValue(game.Sites[site], field.item).set(value);
  // At most one entry stays per site and field. With 100 in the original, setting 200 and then 300
  // leaves one change, 100 to 300; setting 100 again leaves none.
  std::erase_if(changes, [&](const ValueChange& change) {
    return change.site == site && change.field == &field;
  });
  SiteRecord seen = original.Sites[site];
  const std::uint16_t before = SiteValue(seen, field.item).get();
  if (value != before) changes.push_back({site, &field, before, value});
}
