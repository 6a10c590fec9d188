#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/sample_games.h"
#include "cli/site_args.h"
#include "cli/site_json.h"
#include "platform/dos_errors.h"
#include "platform/file_picker.h"
#include "platform/process.h"
#include "platform/runtime.h"
#include "platform/standard_input.h"
#include "savegame/backup_store.h"
#include "savegame/write_back.h"

namespace {

using nlohmann::ordered_json;

// A usage error found after parsing: the same form as CLI11's own.
struct UsageError {
  std::string message;
};

int ReportUsage(const std::string& message) {
  std::fprintf(stderr, "qvu: %s\nTry 'qvu --help' for more information.\n", message.c_str());
  return ExitUsage;
}

// The line on standard error for a number a file step, the write-back or
// the backup store gave.
int ReportFault(const std::string& path, int number) {
  if (number == platform::LockGivenUp || number == WriteBackPathMoved) {
    std::fprintf(stderr, "qvu: %s: %s; nothing written\n", path.c_str(), BackupErrorText(number));
    return ExitChangedOnDisk;
  }
  const bool storeOwn = number == BackupNoHome || number == BackupNotPrivate ||
                        number == BackupNoneToRestore || number == platform::DosFileExists;
  if (storeOwn)
    std::fprintf(stderr, "qvu: %s: %s (error %d)\n", path.c_str(), BackupErrorText(number), number);
  else
    std::fprintf(stderr, "%s\n", platform::fileFaultLine(path, number).c_str());
  // The store's numbers beyond a byte cannot be exit codes.
  return number == BackupNoHome || number == BackupNotPrivate ? ExitNoBackup : number;
}

int ReportNoBackup(const std::string& path, const std::string& problem) {
  std::fprintf(stderr,
               "qvu: %s: no backup could be made (%s); nothing written (--no-backup writes "
               "without one)\n",
               path.c_str(), problem.c_str());
  return ExitNoBackup;
}

// How the verbs wait for a save another program holds locked: a word on
// standard error after half a second, and at most `seconds` in all.
platform::LockWait CommandLineWait(const std::string& path, double seconds) {
  platform::LockWait wait;
  wait.waiting = [path, seconds, told = false](double waited) mutable {
    if (waited >= seconds) return false;
    if (waited >= 0.5 && !told) {
      std::fprintf(stderr, "qvu: %s: waiting for another program to let go of it\n", path.c_str());
      told = true;
    }
    platform::sleepMilliseconds(static_cast<int>(std::min(0.05, seconds - waited) * 1000) + 1);
    return true;
  };
  return wait;
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
// A path on Linux may hold bytes that are no UTF-8, which JSON cannot
// carry: they become U+FFFD rather than end the program.
void PrintJson(const ordered_json& value) {
  Print(value.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n");
}

// Pads a UTF-8 text to a width in characters (every code page 437
// character is one column wide).
std::string Padded(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::uint16_t ValueOf(const SavedGame& game, int site, const SiteField& field) {
  SiteRecord record = game.Sites[site];
  return SiteValue(record, field.item).get();
}

std::string SiteLabel(const SavedGame& game, int site) {
  const std::string name = SiteNameText(game.Sites[site]);
  return "site " + std::to_string(site + 1) + (name.empty() ? "" : " (" + name + ")");
}

struct LoadedSave {
  std::unique_ptr<SavedGame> record = std::make_unique<SavedGame>();
  SaveSnapshot seen;
};

// A save read by a verb that writes nothing: opened for reading alone,
// under a shared lock.
int LoadSave(const std::string& path, LoadedSave& save, double waitSeconds) {
  const int error =
      ReadSave(path, *save.record, save.seen, nullptr, CommandLineWait(path, waitSeconds), true);
  if (error == platform::LockGivenUp) {
    std::fprintf(stderr, "qvu: %s: %s\n", path.c_str(), BackupErrorText(error));
    return ExitChangedOnDisk;
  }
  return error == 0 ? 0 : ReportFault(path, error);
}

// ---- list

int ListSaves(const std::string& directory, bool json) {
  std::vector<std::string> names;
  // As the picker searches, without its window's limit.
  int error = platform::listMatchingFiles(directory, "*.SAV", false,
                                          std::numeric_limits<std::size_t>::max(), names);
  if (error != 0) {
    const int number = error == ENOENT || error == ENOTDIR
                           ? 3
                           : platform::dosErrorFromErrno(error, platform::IoStep::Other);
    return ReportFault(directory, number);
  }
  const std::string prefix = directory == "."           ? ""
                             : directory.ends_with('/') ? directory
                                                        : directory + "/";
  ordered_json paths = ordered_json::array();
  for (const std::string& name : names) {
    if (json)
      paths.push_back(prefix + name);
    else
      Print(prefix + name + "\n");
  }
  if (json) PrintJson(paths);
  return 0;
}

// ---- sites, show, export

std::string SiteTableHeader() {
  std::string line = "No  " + Padded("Name", 10);
  for (const SiteField& field : SiteFields)
    line +=
        "  " + RightAligned(field.heading, std::max<std::size_t>(5, std::strlen(field.heading)));
  return line + "\n";
}

std::string SiteTableRow(const SavedGame& game, int site) {
  std::string line =
      RightAligned(std::to_string(site + 1), 2) + "  " + Padded(SiteNameText(game.Sites[site]), 10);
  for (const SiteField& field : SiteFields)
    line += "  " + RightAligned(std::to_string(ValueOf(game, site, field)),
                                std::max<std::size_t>(5, std::strlen(field.heading)));
  return line + "\n";
}

int ShowSites(const std::string& path, const std::string* siteArg, bool json, double waitSeconds) {
  LoadedSave save;
  if (const int error = LoadSave(path, save, waitSeconds)) return error;
  std::vector<int> sites;
  if (siteArg == nullptr) {
    for (int site = 0; site < UsedSites; ++site) sites.push_back(site);
  } else {
    SiteChoice choice = ChooseSites(*save.record, *siteArg);
    if (!choice.error.empty()) return ReportUsage(choice.error);
    sites = choice.sites;
  }
  if (json) {
    if (sites.size() == 1 && siteArg != nullptr && *siteArg != "all")
      PrintJson(SiteJson(*save.record, sites[0]));
    else
      PrintJson(SitesJson(*save.record, sites));
    return 0;
  }
  std::string table = SiteTableHeader();
  for (const int site : sites) table += SiteTableRow(*save.record, site);
  Print(table);
  return 0;
}

// ---- set, import: one write-back per command

struct WriteOptions {
  bool dryRun = false;
  bool noBackup = false;
  bool json = false;
  double waitSeconds = 10;
};

// What a verb's change of the record gives when it writes nothing.
constexpr int NothingToWrite = 2001;   // no value changes, or a dry run
constexpr int RefusedByUsage = 2002;   // a SITE that the file does not hold
constexpr int RefusedDocument = 2003;  // a document that does not fit the file

void PrintChanges(const std::string& path, const SavedGame& game,
                  const std::vector<ValueChange>& changes, const WriteOptions& options,
                  bool written) {
  if (options.json) {
    ordered_json list = ordered_json::array();
    for (const ValueChange& change : changes)
      list.push_back({{"number", change.site + 1},
                      {"name", SiteNameText(game.Sites[change.site])},
                      {"field", change.field->jsonKey},
                      {"before", change.before},
                      {"after", change.after}});
    PrintJson({{"file", path}, {"written", written}, {"changes", std::move(list)}});
    return;
  }
  std::string lines;
  for (const ValueChange& change : changes)
    lines += SiteLabel(game, change.site) + ": " + change.field->argName + " " +
             std::to_string(change.before) + " -> " + std::to_string(change.after) + "\n";
  Print(lines);
}

// The changes a verb makes, made under the lock on what the file holds
// then: `change` fills `shown` (the record as changed) and `changes`, and
// gives 0, NothingToWrite or its refusal (`refusal` then says why).
struct VerbChange {
  std::unique_ptr<SavedGame> shown = std::make_unique<SavedGame>();
  std::vector<ValueChange> changes;
  std::string refusal;
};

// One write-back: one exclusive lock from the read to the fsync, so that
// commands on one save queue rather than fail.
int WriteChanges(const std::string& path, VerbChange& verb, const WriteBackChange& change,
                 const WriteOptions& options) {
  WriteBackRequest request;
  request.path = path;
  request.change = change;
  request.ask = [&options](const WriteBackCheck& check) {
    return check.backedUp || options.noBackup;
  };
  request.wait = CommandLineWait(path, options.waitSeconds);
  const WriteBackOutcome outcome = WriteBack(request);
  if (outcome.error == RefusedByUsage) throw UsageError{verb.refusal};
  if (outcome.error == RefusedDocument) {
    std::fprintf(stderr, "%s\n", verb.refusal.c_str());
    return ExitUsage;
  }
  if (outcome.error == NothingToWrite) {
    PrintChanges(path, *verb.shown, verb.changes, options, false);
    if (options.dryRun && !verb.changes.empty())
      std::fprintf(stderr, "qvu: %s: a dry run; nothing written\n", path.c_str());
    return 0;
  }
  if (outcome.error != 0) return ReportFault(path, outcome.error);
  if (!outcome.written) {
    return ReportNoBackup(path, outcome.check.backupProblem);
  }
  PrintChanges(path, *verb.shown, verb.changes, options, true);
  return 0;
}

// `set` arguments: SITE FIELD=VALUE... [SITE FIELD=VALUE...]...
struct SetGroup {
  std::string site;
  std::vector<std::pair<const SiteField*, std::uint16_t>> values;
};

std::vector<SetGroup> ParseSetWords(const std::vector<std::string>& words) {
  std::vector<SetGroup> groups;
  for (const std::string& word : words) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) {
      if (!groups.empty() && groups.back().values.empty())
        throw UsageError{"site \"" + groups.back().site + "\" is given no FIELD=VALUE"};
      groups.push_back({word, {}});
      continue;
    }
    if (groups.empty()) throw UsageError{"\"" + word + "\" comes before any SITE"};
    const std::string name = word.substr(0, equals);
    const SiteField* field = FindSiteField(name);
    if (field == nullptr)
      throw UsageError{"unknown field \"" + name +
                       "\" (the fields: ore, energy, life-support, humans, robots)"};
    const std::string text = word.substr(equals + 1);
    const auto value = ParseNewValue(text);
    if (!value)
      throw UsageError{"\"" + text + "\" for " + name +
                       " is not a value from 0 to 9999 (decimal, or $ and hex digits)"};
    groups.back().values.emplace_back(field, *value);
  }
  if (groups.empty() || groups.back().values.empty())
    throw UsageError{"site \"" + (groups.empty() ? std::string() : groups.back().site) +
                     "\" is given no FIELD=VALUE"};
  return groups;
}

int SetValues(const std::string& path, const std::vector<std::string>& words,
              const WriteOptions& options) {
  const std::vector<SetGroup> groups = ParseSetWords(words);
  VerbChange verb;
  const auto change = [&](const SavedGame& onDisk, SavedGame& record) {
    record = onDisk;
    verb.changes.clear();
    for (const SetGroup& group : groups) {
      const SiteChoice choice = ChooseSites(onDisk, group.site);
      if (!choice.error.empty()) {
        verb.refusal = choice.error;
        return RefusedByUsage;
      }
      for (const int site : choice.sites)
        for (const auto& [field, value] : group.values)
          ApplyChange(record, verb.changes, onDisk, site, *field, value);
    }
    *verb.shown = record;
    return verb.changes.empty() || options.dryRun ? NothingToWrite : 0;
  };
  return WriteChanges(path, verb, change, options);
}

// The document from a file or standard input, read no further than the
// largest the format allows; 0 or the DOS number.
int ReadDocument(const std::string& path, std::string& text) {
  std::FILE* file = path.empty() ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return platform::dosOpenError(errno, path);
  text.clear();
  char buffer[65536];
  int error = 0;
  while (text.size() <= LargestSitesDocument) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    text.append(buffer, got);
    if (got < sizeof buffer) {
      if (std::ferror(file)) error = platform::dosErrorFromErrno(errno, platform::IoStep::Read);
      break;
    }
  }
  if (file != stdin) std::fclose(file);
  return error;
}

int ImportValues(const std::string& path, const std::string& documentPath,
                 const WriteOptions& options) {
  if (documentPath.empty() && platform::standardInputIsTerminal())
    throw UsageError{
        "import reads its JSON from a file or from standard input, which is a "
        "terminal here: give a file, or pipe the document in"};
  // The whole document before the save is opened: a pipe from an export
  // of the same save would otherwise wait for its lock for ever.
  const std::string documentName = documentPath.empty() ? "standard input" : documentPath;
  std::string text;
  if (const int error = ReadDocument(documentPath, text)) return ReportFault(documentName, error);
  VerbChange verb;
  const auto change = [&](const SavedGame& onDisk, SavedGame& record) {
    // The document is applied to what the file holds at the locked read;
    // its checks against that record refuse here, before any backup.
    record = onDisk;
    verb.changes.clear();
    const std::string problem = ReadSitesDocument(text, onDisk, record, verb.changes);
    if (!problem.empty()) {
      verb.refusal = "qvu: " + documentName + ": " + problem + "; nothing written";
      return RefusedDocument;
    }
    *verb.shown = record;
    return verb.changes.empty() || options.dryRun ? NothingToWrite : 0;
  };
  return WriteChanges(path, verb, change, options);
}

// ---- diff

int DiffSaves(const std::string& pathA, const std::string& pathB, bool json, double waitSeconds) {
  LoadedSave a, b;
  if (const int error = LoadSave(pathA, a, waitSeconds)) return error;
  if (const int error = LoadSave(pathB, b, waitSeconds)) return error;
  ordered_json list = ordered_json::array();
  std::string table;
  for (int site = 0; site < UsedSites; ++site) {
    for (const SiteField& field : SiteFields) {
      const std::uint16_t valueA = ValueOf(*a.record, site, field);
      const std::uint16_t valueB = ValueOf(*b.record, site, field);
      if (valueA == valueB) continue;
      const std::string name = SiteNameText(a.record->Sites[site]);
      list.push_back({{"number", site + 1},
                      {"name", name},
                      {"field", field.jsonKey},
                      {"a", valueA},
                      {"b", valueB}});
      table += RightAligned(std::to_string(site + 1), 2) + "  " + Padded(name, 10) + "  " +
               Padded(field.argName, 12) + "  " + RightAligned(std::to_string(valueA), 5) + "  " +
               RightAligned(std::to_string(valueB), 5) + "\n";
    }
  }
  if (json)
    PrintJson({{"a", pathA}, {"b", pathB}, {"differences", list}});
  else if (!list.empty())
    Print("No  " + Padded("Name", 10) + "  " + Padded("Field", 12) + "  " + RightAligned("A", 5) +
          "  " + RightAligned("B", 5) + "\n" + table);
  return list.empty() ? 0 : ExitDiffers;
}

// ---- backups, restore

int ShowBackups(const std::string& path, bool json) {
  std::vector<BackupEntry> backups;
  if (const int error = ListBackups(path, backups)) return ReportFault(path, error);
  if (json) {
    ordered_json list = ordered_json::array();
    int number = 0;
    for (const BackupEntry& entry : backups)
      list.push_back({{"number", ++number},
                      {"name", entry.name},
                      {"path", entry.path},
                      {"time", entry.time},
                      {"size", entry.size},
                      {"made_by_restore", entry.madeByRestore}});
    PrintJson(list);
    return 0;
  }
  if (backups.empty()) return 0;
  constexpr std::size_t TimeWidth = sizeof "2026-12-23 22:33:18 UTC" - 1;
  std::string table =
      "No  " + Padded("Made", TimeWidth) + "  " + RightAligned("Size", 6) + "  Name\n";
  int number = 0;
  for (const BackupEntry& entry : backups)
    table += RightAligned(std::to_string(++number), 2) + "  " + BackupTimeText(entry) + "  " +
             RightAligned(std::to_string(entry.size), 6) + "  " + entry.name +
             (entry.madeByRestore ? "  (made by a restore)" : "") + "\n";
  Print(table);
  return 0;
}

int RestoreFromBackup(const std::string& path, const std::string& which, bool noBackup,
                      double waitSeconds) {
  RestoreRequest request;
  request.savePath = path;
  request.noBackup = noBackup;
  request.wait = CommandLineWait(path, waitSeconds);
  if (!which.empty()) {
    std::vector<BackupEntry> backups;
    if (const int error = ListBackups(path, backups)) return ReportFault(path, error);
    const bool isNumber =
        which.find_first_not_of("0123456789") == std::string::npos && which.size() <= 4;
    for (std::size_t i = 0; i < backups.size(); ++i)
      if (isNumber ? std::stoul(which) == i + 1 : backups[i].name == which)
        request.which = backups[i].name;
    if (request.which.empty())
      throw UsageError{path + " has no backup " + (isNumber ? "number " : "named ") + which +
                       " (see qvu backups " + path + ")"};
  }
  const RestoreOutcome outcome = RestoreBackup(request);
  if (outcome.error == BackupCouldNotBeMade) {
    return ReportNoBackup(path, BackupProblemWords(outcome.backupError));
  }
  if (outcome.error != 0) return ReportFault(path, outcome.error);
  Print(path + ": restored from " + outcome.restoredName + "\n");
  return 0;
}

// ---- samples

int WriteSamples(const std::string& directory, int many) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  // EEXIST: a file where the folder should be, which DOS called path not found.
  if (error)
    return ReportFault(directory,
                       error == std::errc::file_exists
                           ? 3
                           : platform::dosErrorFromErrno(error.value(), platform::IoStep::Write));
  int status = 0;
  auto game = std::make_unique<SavedGame>();
  for (const samples::SampleFile& sample :
       many > 0 ? samples::ManySamples(many) : samples::DefaultSamples()) {
    const std::filesystem::path path = std::filesystem::path(directory) / sample.name;
    samples::FillSampleGame(*game, sample.seed, sample.namedSites);
    error = samples::WriteSampleGame(path, *game, sample.length);
    if (error == std::errc::file_exists) {
      std::fprintf(stderr, "qvu: %s exists; left as it is\n", path.c_str());
    } else if (error) {
      status =
          ReportFault(path, platform::dosErrorFromErrno(error.value(), platform::IoStep::Write));
    } else {
      Print(path.string() + "\n");
    }
  }
  return status;
}

constexpr const char* Footer =
    R"(With no arguments qvu opens its screens in the current folder; with one
argument that is not a verb, the screens open straight at that save's sites.

A SITE is a number 1 to 49, a site's name (letters in either case), or all.
A FIELD is ore, energy, life-support, humans or robots; a VALUE 0 to 9999, in
decimal or as $ and hex digits ('ore=$270F').
Every write, here and in the editor, first copies the whole save into the
backup store, $XDG_STATE_HOME/qvu/backups (~/.local/state/qvu/backups), which
keeps the newest 20 of each save and must be yours alone (no folder of it
writable by others); a save that changed on disk since it was read is never
written over unasked. set, import and restore hold one lock on the save
from their read to their write, so commands on one save queue; import reads
its whole document first. sites, show, export and diff open the save for
reading only. A save another program holds locked is waited for at most
--wait SECONDS (default 10; 0 tries once), then exit 75.

The screens: start qvu in the folder of the saves. Ctrl-\ is Ctrl-Break;
suspend with kill -TSTP and fg (Ctrl-Z is a key). TERM=dumb is refused;
ESCDELAY sets the wait for a lone Esc (25 ms; 300 ms at the F9/F10 prompt).

Exit status: 0 done; 1 diff found differences (or the screens need a
terminal); 64 a bad command line or document; 73 no backup could be made
(nothing written), or the store is not private; 75 locked by another
program, or replaced while the lock was awaited (nothing written); 18
restore found no backup to restore; the DOS error number of a failed file
step (2 no such file, 3 no such folder, 5 access denied, 8 not enough
memory, 100 shorter than a saved game, ...).

Examples:
  for f in $(qvu list); do qvu set "$f" all ore=9999; done
  qvu export GAME1.SAV | jq '.sites[6].humans = 500' | qvu import GAME1.SAV
  qvu diff GAME1.SAV GAME2.SAV
See qvu(1) for more.)";

}  // namespace

int RunCommandLine(int argc, char** argv) {
  CLI::App app{"qvu views and edits the sites of a strategy game's saved games (*.SAV).", "qvu"};
  app.set_version_flag("-V,--version", "qvu " QVU_VERSION, "Print the version and exit");
  // At most one verb; none is reported below, after CLI11 has named any
  // unknown option.
  app.require_subcommand(0, 1);
  app.footer(Footer);

  std::string file, fileB, directory = ".", site, document, backup;
  std::vector<std::string> words;
  bool json = false;
  WriteOptions options;
  double& waitSeconds = options.waitSeconds;
  int many = 0;
  const auto jsonFlag = [&json](CLI::App* verb) {
    verb->add_flag("--json", json, "Print JSON for scripts");
  };
  // Every verb that opens a save.
  const auto waitOption = [&waitSeconds](CLI::App* verb) {
    verb->add_option("--wait", waitSeconds,
                     "Wait at most SECONDS for another program's lock (default 10; 0 tries once)")
        ->check(CLI::NonNegativeNumber)
        ->option_text("SECONDS");
  };
  const auto writeFlags = [&options](CLI::App* verb) {
    verb->add_flag("--json", options.json, "Print the changes as JSON");
    verb->add_flag("-n,--dry-run", options.dryRun, "Show what would change; write nothing");
    verb->add_flag("--no-backup", options.noBackup,
                   "Write even when no backup can be made (one is still tried)");
  };

  auto* list =
      app.add_subcommand("list", "The saves of DIR (default: the current folder), one a line");
  list->add_option("DIR", directory, "The folder to look in");
  jsonFlag(list);
  auto* sites = app.add_subcommand("sites", "The 49 sites of a save: number, name, five values");
  sites->add_option("FILE", file, "The save")->required();
  jsonFlag(sites);
  waitOption(sites);
  auto* show = app.add_subcommand("show", "One site's name and five values");
  show->add_option("FILE", file, "The save")->required();
  show->add_option("SITE", site, "Number, name or all")->required();
  jsonFlag(show);
  waitOption(show);
  auto* set = app.add_subcommand("set", "Set values: SITE FIELD=VALUE... [SITE FIELD=VALUE...]...");
  set->add_option("FILE", file, "The save")->required();
  set->add_option("CHANGES", words, "SITE, then one or more FIELD=VALUE, repeated")->required();
  writeFlags(set);
  waitOption(set);
  auto* exportVerb = app.add_subcommand("export", "All 49 sites as JSON");
  exportVerb->add_option("FILE", file, "The save")->required();
  exportVerb->add_flag("--json", json, "JSON, as always here");
  waitOption(exportVerb);
  auto* import =
      app.add_subcommand("import", "Set the values a JSON document gives (as export writes)");
  import->add_option("FILE", file, "The save")->required();
  import->add_option("JSON", document, "The document (default: standard input)");
  writeFlags(import);
  waitOption(import);
  auto* diff =
      app.add_subcommand("diff", "The values that differ between two saves (exit 1 if any)");
  diff->add_option("A", file, "One save")->required();
  diff->add_option("B", fileB, "The other save")->required();
  jsonFlag(diff);
  waitOption(diff);
  auto* backups = app.add_subcommand("backups", "The backups of a save, newest first, numbered");
  backups->add_option("FILE", file, "The save")->required();
  jsonFlag(backups);
  auto* restore = app.add_subcommand(
      "restore", "Bring back a backup (default: the newest not made by a restore)");
  restore->add_option("FILE", file, "The save")->required();
  restore->add_option("BACKUP", backup, "A number or a name from qvu backups");
  restore->add_flag("--no-backup", options.noBackup,
                    "Restore even when the save as it is cannot be backed up (one is still tried)");
  waitOption(restore);
  auto* samplesVerb = app.add_subcommand("samples", "Write sample saves into DIR to try qvu on");
  samplesVerb->add_option("DIR", directory, "The folder (made when missing)")->required();
  samplesVerb->add_option("--many", many, "GAME001.SAV to GAMEnnn.SAV instead, N from 1 to 999")
      ->check(CLI::Range(1, samples::MostSamples))
      ->option_text("N");

  for (CLI::App* verb : app.get_subcommands({})) verb->footer("");
  // CLI11 would only say that a verb is required.
  if (argc > 1 && argv[1][0] != '-' && !IsCommandLineVerb(argv[1])) {
    std::string known;
    for (const char* verb : CommandLineVerbs)
      known += known.empty() ? verb : std::string(", ") + verb;
    return ReportUsage("unknown verb \"" + std::string(argv[1]) + "\" (the verbs: " + known + ")");
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    return app.exit(success);  // --help or --version, on standard output
  } catch (const CLI::ParseError& error) {
    // CLI11's own exit codes would clash with the DOS numbers.
    return ReportUsage(error.what());
  }

  if (app.get_subcommands().empty()) return ReportUsage("a verb is required");
  int status = 0;
  try {
    if (list->parsed())
      status = ListSaves(directory, json);
    else if (sites->parsed())
      status = ShowSites(file, nullptr, json, waitSeconds);
    else if (show->parsed())
      status = ShowSites(file, &site, json, waitSeconds);
    else if (set->parsed())
      status = SetValues(file, words, options);
    else if (exportVerb->parsed())
      status = ShowSites(file, nullptr, true, waitSeconds);
    else if (import->parsed())
      status = ImportValues(file, document, options);
    else if (diff->parsed())
      status = DiffSaves(file, fileB, json, waitSeconds);
    else if (backups->parsed())
      status = ShowBackups(file, json);
    else if (restore->parsed())
      status = RestoreFromBackup(file, backup, options.noBackup, waitSeconds);
    else if (samplesVerb->parsed())
      status = WriteSamples(directory, many);
  } catch (const UsageError& usage) {
    return ReportUsage(usage.message);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "qvu: %s (error 8)\n", platform::dosErrorText(8));
    return 8;
  }
  // Output that never arrived is no success (a full disk, a closed pipe).
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s\n", platform::fileFaultLine("standard output", 160).c_str());
    return status == 0 ? 160 : status;
  }
  return status;
}
