// The names of the backup store: a save's and a folder's names made safe
// as file names, the time stamps and counters of backups, and the order
// they stand in. Pure functions on strings, touching no file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace store_names {

// The mark of an escaped byte in the store's names: '%' (%XX), and on
// Windows '+' (+XX), which cmd leaves alone in a .bat file, where %2 would
// be a batch parameter.
char EscapeMark();

// A name from outside (a save's, a folder's) as one safe file name: letters,
// digits, '-', '_' and '.' stay, every other byte becomes the mark and two
// hex digits, and so does a leading '.', so that no name is "..", hidden or
// holds a '/'. Different names stay different; one longer than 120 is cut
// to 100 and "~" and the hash of the whole name added (see Cut).
std::string SafeName(const std::string& name, char mark = EscapeMark());
// Whether SafeName cut the name: then two names may share one safe name,
// and the store keeps the whole name beside the backups to tell them apart.
bool Cut(const std::string& safeName);

// The store's folder for a canonical folder of saves, before any suffix
// that tells apart folders whose names meet: "LAST-HASH".
std::string FolderName(const std::string& savesFolder, char mark = EscapeMark());
// The nth name tried for a folder or a series (n from 1): the name itself,
// then with "-2", "-3", ... ("~2" ... for a cut save name).
std::string WithSuffix(const std::string& name, unsigned n, char mark);

// "20261223T223318Z" for seconds since 1970 UTC, and back (nullopt for
// anything else).
std::string StampText(std::int64_t time);
std::optional<std::int64_t> ParseStamp(const std::string& text);

struct BackupName {
  std::int64_t time = 0;
  // "" for the first backup of a second, else the decimal counter (2 or
  // more, any length) that the next backups of that second take.
  std::string counter;
  bool madeByRestore = false;
};

// "SAFE.STAMP[.N][.before-restore].bak" for the save whose safe name is
// `safe`; nullopt for anything else in the folder.
// With `anyCase`, the safe name's letters match in either case, as the
// names of one file do where the system matches names so.
std::optional<BackupName> ParseBackupName(const std::string& name, const std::string& safe,
                                          bool anyCase = false);
// The safe name of the series a backup's name belongs to, whichever save's.
std::optional<std::string> SeriesOfBackup(const std::string& name);
// The name a safe name was made from with the mark; nullopt for a cut one,
// which cannot be told back.
std::optional<std::string> UnsafeName(const std::string& safe, char mark);
std::string MakeBackupName(const std::string& safe, const BackupName& backup);
// The counter of the backup made after `backup` in the same second.
std::string NextCounter(const std::string& counter);
// Whether `a` was made after `b`: the later time, then the larger counter.
// The store never gives a new backup an earlier time than the newest, so
// this is the order in which they were made, whatever the clock said.
bool MadeAfter(const BackupName& a, const BackupName& b);

}  // namespace store_names
