// The saved game record: the first 43,778 bytes of a .SAV file, of which
// only the site table is understood. Every other byte is carried from the
// read to the write unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/record_file.h"

// A 16-bit value as the game stores it, low byte first, whatever the host's
// byte order.
struct Word16 {
  std::uint8_t bytes[2];
  std::uint16_t get() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
  void set(std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
  }
};

struct SiteRecord {
  std::uint8_t Name[10];  // ten raw bytes: no length, no terminator, no trimming
  std::uint8_t Unknown1[624];
  Word16 Ore;
  std::uint8_t Unknown2[2];
  Word16 Energy;
  std::uint8_t Unknown3[2];
  Word16 LifeSupport;
  std::uint8_t Unknown4[2];
  Word16 Humans;
  std::uint8_t Unknown5[2];
  Word16 Robots;
  std::uint8_t Unknown6[54];
};

struct SavedGame {
  std::uint8_t LeadingBytes[8478];
  SiteRecord Sites[50];
};

static_assert(sizeof(Word16) == 2 && alignof(Word16) == 1);
static_assert(offsetof(SiteRecord, Name) == 0);
static_assert(offsetof(SiteRecord, Ore) == 634);
static_assert(offsetof(SiteRecord, Energy) == 638);
static_assert(offsetof(SiteRecord, LifeSupport) == 642);
static_assert(offsetof(SiteRecord, Humans) == 646);
static_assert(offsetof(SiteRecord, Robots) == 650);
static_assert(sizeof(SiteRecord) == 706);
static_assert(offsetof(SavedGame, Sites) == 8478);
static_assert(sizeof(SavedGame) == 43778);

constexpr std::size_t SavedGameSize = sizeof(SavedGame);
// Sites shown and edited: entries 0 to 48; the fiftieth travels along unseen.
constexpr int UsedSites = 49;

extern SavedGame GameData;
extern platform::RecordFile GameFile;

// Value item 1..5 of a site: Ore, Energy, LifeSupport, Humans, Robots.
Word16& SiteValue(SiteRecord& site, int item);

// A 64-bit FNV-1a hash of the bytes in 16 lowercase hex digits: the same
// in every build, as names kept on disk and fingerprints kept in
// documents need.
std::string HashText(std::string_view bytes);
