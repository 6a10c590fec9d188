// The command line's verbs, for the program that tells a verb from a save's
// path before it hands the command line on.
#pragma once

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
