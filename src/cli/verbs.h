// The command line's verbs, for the program that tells a verb from a save's
// path before it hands the command line on.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

inline constexpr std::array<const char*, 10> CommandLineVerbs = {
    "list", "sites", "show", "set", "export", "import", "diff", "backups", "restore", "samples"};

// One of the command line's verbs ("list", "set", ...).
constexpr bool IsCommandLineVerb(std::string_view word) {
  for (const char* verb : CommandLineVerbs)
    if (word == verb) return true;
  return false;
}

// The verb a mistyped word most likely meant: the nearest within two edits
// (a letter left out, added or changed is one; two swapped are two), the
// first of equals, or nullptr.
constexpr const char* NearestVerb(std::string_view word) {
  constexpr std::size_t Longest = 16;
  if (word.size() > Longest) return nullptr;
  const char* nearest = nullptr;
  std::size_t best = 3;
  for (const char* verb : CommandLineVerbs) {
    const std::string_view name = verb;
    // The edit distance, one row of the table at a time.
    std::array<std::size_t, Longest + 1> row{};
    for (std::size_t j = 0; j <= name.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= word.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= name.size(); ++j) {
        const std::size_t above = row[j];
        row[j] =
            std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == name[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[name.size()] < best) {
      best = row[name.size()];
      nearest = verb;
    }
  }
  return nearest;
}
