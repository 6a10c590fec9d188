/*
 * Holds the loaded record and its file, reaches a site's values by number, and hashes text.
 */
#include "saved_game.h"

#include <cstdio>

SavedGame GameData;
platform::RecordFile GameFile;

Word16& SiteValue(SiteRecord& site, int item) {
  switch (item) {
    case 1: return site.Ore;
    case 2: return site.Energy;
    case 3: return site.LifeSupport;
    case 4: return site.Humans;
    default: return site.Robots;
  }
}

std::string HashText(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // The cast stops bytes from 0x80 up being sign-extended where char is signed, which would change
  // the hash.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}
