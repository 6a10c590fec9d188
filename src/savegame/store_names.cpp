/*
 * Builds and takes apart the names of backups, series and store folders. SafeName turns an outside
 * name into the safe part, and MakeBackupName joins it with a stamp and a counter; ParseBackupName
 * undoes that join from the end of the name, and UnsafeName undoes the escaping. The parsers
 * answer nullopt for a malformed name, so what SafeName, StampText and NextCounter write must stay
 * within what they accept.
 */
#include "store_names.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "saved_game.h"
#include "system/file_ops.h"
#include "system/process.h"

namespace store_names {
namespace {

constexpr const char* Extension = ".bak";
constexpr const char* ByRestore = ".before-restore";
constexpr std::size_t StampLength = 16;  // 20261223T223318Z
constexpr std::size_t LongestSafe = 120;
// A cut name is 100 + 1 + 16 = 117 characters, still within LongestSafe.
constexpr std::size_t CutAt = 100;

bool Digits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

char EscapeMark() { return platform::hostSystem() == platform::HostSystem::Windows ? '+' : '%'; }

// With '%', "my game.SAV" becomes "my%20game.SAV" and ".." becomes "%2E.": only a dot at the very
// start is escaped. The mark itself is escaped too, which is what lets UnsafeName read every mark
// as the start of an escape.
std::string SafeName(const std::string& name, char mark) {
  std::string safe;
  for (const char c : name) {
    // Unsigned, so that a byte such as 0xE9 prints as E9 and not as a sign-extended value that
    // would overrun the two digits.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                       (byte == '.' && !safe.empty());
    if (plain) {
      safe += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%c%02X", mark, byte);
      safe += escaped;
    }
  }
  // The cut may split an escape in two; that does no harm, since UnsafeName refuses cut names. The
  // hash is of the whole unescaped name.
  if (safe.size() > LongestSafe) safe = safe.substr(0, CutAt) + "~" + HashText(name);
  return safe;
}

// '~' is escaped in every name that is not cut.
bool Cut(const std::string& safeName) { return safeName.find('~') != std::string::npos; }

std::string FolderName(const std::string& savesFolder, char mark) {
  std::string last = platform::lastPart(savesFolder);
  if (last.empty()) last = "root";
  // Readable, and (with the note inside it) one folder per canonical path.
  return SafeName(last.substr(0, 40), mark) + "-" + HashText(savesFolder);
}

std::string WithSuffix(const std::string& name, unsigned n, char mark) {
  return n <= 1 ? name : name + mark + std::to_string(n);
}

std::string StampText(std::int64_t time) {
  using namespace std::chrono;
  const sys_seconds at{seconds{time}};
  // Floor, not truncation, keeps times before 1970 right: -1 falls on 1969-12-31 at 23:59:59.
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss clock{at - day};
  char out[40];
  std::snprintf(out, sizeof out, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return out;
}

std::optional<std::int64_t> ParseStamp(const std::string& text) {
  if (text.size() != StampLength || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
  // Checking every digit first means the std::stoi calls below cannot throw.
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    return std::stoi(text.substr(at, length));
  };
  using namespace std::chrono;
  const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(4, 2))},
                            day{static_cast<unsigned>(number(6, 2))}};
  // Refuses days such as 30 February, and a leap second's 60.
  if (!date.ok() || number(9, 2) > 23 || number(11, 2) > 59 || number(13, 2) > 59) {
    return std::nullopt;
  }
  const auto at =
      sys_days{date} + hours{number(9, 2)} + minutes{number(11, 2)} + seconds{number(13, 2)};
  return at.time_since_epoch().count();
}

// Strips the name from its end: with safe name "A.SAV",
// "A.SAV.20261223T223318Z.2.before-restore.bak" loses ".bak", then ".before-restore", then
// "A.SAV.", leaving the stamp and counter "2".
std::optional<BackupName> ParseBackupName(const std::string& name, const std::string& safe,
                                          bool anyCase) {
  const std::string extension = Extension, byRestore = ByRestore;
  if (name.size() <= extension.size() || !name.ends_with(extension)) return std::nullopt;
  BackupName found;
  std::string rest = name.substr(0, name.size() - extension.size());
  if (rest.ends_with(byRestore)) {
    found.madeByRestore = true;
    rest.resize(rest.size() - byRestore.size());
  }
  const auto sameLetter = [anyCase](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return anyCase ? lower(a) == lower(b) : a == b;
  };
  // The length test comes first, so the index here and the erase and stamp steps below stay inside
  // the string.
  if (rest.size() < safe.size() + 1 + StampLength || rest[safe.size()] != '.' ||
      !std::equal(safe.begin(), safe.end(), rest.begin(), sameLetter)) {
    return std::nullopt;
  }
  rest.erase(0, safe.size() + 1);
  // A counter only follows a stamp, never starts with 0 and is never 1.
  if (rest.size() > StampLength) {
    if (rest[StampLength] != '.') return std::nullopt;
    found.counter = rest.substr(StampLength + 1);
    // One spelling per counter: "02" or a bare trailing dot is refused, which MadeAfter's
    // comparison by length relies on.
    if (!Digits(found.counter) || found.counter[0] == '0' || found.counter == "1") {
      return std::nullopt;
    }
    rest.resize(StampLength);
  }
  const auto time = ParseStamp(rest);
  if (!time) return std::nullopt;
  found.time = *time;
  return found;
}

std::optional<std::string> SeriesOfBackup(const std::string& name) {
  // SAFE.STAMP[.N][.before-restore].bak: the stamp is the last part, or the
  // one before a counter.
  std::string rest = name;
  for (const std::string_view end : {std::string_view(Extension), std::string_view(ByRestore)})
    if (rest.ends_with(end)) rest.resize(rest.size() - end.size());
  // For "A.SAV.20261223T223318Z.2" the first pass finds "2", no stamp, and drops it; the second
  // finds the stamp and leaves "A.SAV".
  for (int parts = 0; parts < 2; ++parts) {
    const auto dot = rest.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    if (ParseStamp(rest.substr(dot + 1))) {
      const std::string safe = rest.substr(0, dot);
      // The loop above also strips names that lack ".bak" or have a bad counter, so the full parse
      // has the last word.
      if (ParseBackupName(name, safe)) return safe;
      return std::nullopt;
    }
    rest.resize(dot);
  }
  return std::nullopt;
}

std::optional<std::string> UnsafeName(const std::string& safe, char mark) {
  if (Cut(safe)) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < safe.size(); ++i) {
    if (safe[i] != mark) {
      name += safe[i];
      continue;
    }
    // Both hex digits must be there: a mark in the last two places is malformed.
    if (i + 2 >= safe.size()) return std::nullopt;
    const std::string hex = safe.substr(i + 1, 2);
    if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
    name += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return name;
}

std::string MakeBackupName(const std::string& safe, const BackupName& backup) {
  return safe + "." + StampText(backup.time) +
         (backup.counter.empty() ? "" : "." + backup.counter) +
         (backup.madeByRestore ? ByRestore : "") + Extension;
}

// Counts in decimal text, so a counter of any length cannot overflow: "" gives "2", "129" gives
// "130".
std::string NextCounter(const std::string& counter) {
  if (counter.empty()) return "2";
  std::string next = counter;
  for (auto digit = next.rbegin(); digit != next.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return next;
    }
    *digit = '0';
  }
  // Every digit was 9 and is now 0: "99" has become "00" and gives "100".
  return "1" + next;
}

bool MadeAfter(const BackupName& a, const BackupName& b) {
  if (a.time != b.time) return a.time > b.time;
  // Without leading zeros the longer counter is the larger, so "10" comes after "9", which plain
  // text order would reverse; the empty counter comes first. Equal backups give false both ways,
  // as a sort needs.
  if (a.counter.size() != b.counter.size()) return a.counter.size() > b.counter.size();
  return a.counter > b.counter;
}

}  // namespace store_names
