#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sample_games.h"
#include "cli/site_args.h"
#include "cli/site_json.h"
#include "savegame/backup_store.h"
#include "savegame/locked_save.h"
#include "savegame/write_back.h"
#include "system/directory_search.h"
#include "system/dos_errors.h"
#include "system/process.h"
#include "system/standard_input.h"
#include "system/temporary.h"
#include "text/shown_text.h"

namespace {

using nlohmann::ordered_json;

// A usage error found after parsing, said as the parser's are.
struct UsageError {
  std::string message;
};

// A line on standard error, which always goes to a person: the names in it
// shown, never acted on by the terminal.
void ErrorLine(const std::string& line) { platform::writeError(platform::shownText(line) + "\n"); }

// The program as its user types it, in the hints.
std::string ProgramName() {
  return platform::hostSystem() == platform::HostSystem::Windows ? "qvu.exe" : "qvu";
}

// What the openings of saves did with the intents of interrupted writes.
void TellInterruptedSaves() {
  for (const IntentNews& news : InterruptedSaveNews) {
    ErrorLine("qvu: " + news.path + ": " +
              (news.finished ? "finished an interrupted save"
                             : "an interrupted save waits to be finished (the save or its backup "
                               "store cannot be written)"));
  }
  InterruptedSaveNews.clear();
}

// "qvu: VERB: MESSAGE" and where to read more; the verb empty when the
// command line names none.
int ReportUsage(const std::string& verb, const std::string& message) {
  const std::string command = verb.empty() ? ProgramName() : ProgramName() + " " + verb;
  ErrorLine((verb.empty() ? "qvu: " : "qvu: " + verb + ": ") + message);
  ErrorLine("Try '" + command + " --help'.");
  return ExitUsage;
}

// The line on standard error for what a file step, the write-back or the
// backup store came to, and the exit code that goes with it.
int ReportFault(const std::string& path, const platform::Result& result) {
  using Kind = platform::Result::Kind;
  const std::string words = result.words();
  switch (result.kind()) {
    case Kind::LockGivenUp:
    case Kind::PathMoved:
      ErrorLine("qvu: " + path + ": " + words + "; nothing written");
      return ExitChangedOnDisk;
    // The numbers these lines have always shown.
    case Kind::NoHome:
      ErrorLine("qvu: " + path + ": " + words + " (error 1001)");
      return ExitNoBackup;
    case Kind::NotPrivate:
      ErrorLine("qvu: " + path + ": " + words + " (error 1005)");
      return ExitNoBackup;
    case Kind::NoneToRestore:
      ErrorLine("qvu: " + path + ": " + words + " (error " + std::to_string(ExitNoneToRestore) +
                ")");
      return ExitNoneToRestore;
    default: break;
  }
  const int number = result.dos() != 0 ? result.dos() : platform::DosGeneralFailure;
  // In use for longer than --wait: as a lock held so long.
  if (number == platform::DosSharingViolation) {
    ErrorLine("qvu: " + path + ": " + words + "; nothing written");
    return ExitChangedOnDisk;
  }
  if (number == platform::DosFileExists)
    ErrorLine("qvu: " + path + ": " + words + " (error " + std::to_string(number) + ")");
  else
    ErrorLine(platform::fileFaultLine(path, number));
  return number;
}

int ReportNoBackup(const std::string& path, const std::string& problem) {
  ErrorLine("qvu: " + path + ": no backup could be made (" + problem +
            "); nothing written (--no-backup writes without one)");
  return ExitNoBackup;
}

// How the verbs wait for a save another program holds locked: a word on
// standard error after half a second, and at most `seconds` in all.
platform::LockWait CommandLineWait(const std::string& path, double seconds) {
  platform::LockWait wait;
  wait.waiting = [path, seconds, told = false](double waited) mutable {
    if (waited >= seconds) return false;
    if (waited >= 0.5 && !told) {
      ErrorLine("qvu: " + path + ": waiting for another program to let go of it");
      told = true;
    }
    platform::sleepMilliseconds(static_cast<int>(std::min(0.05, seconds - waited) * 1000) + 1);
    return true;
  };
  return wait;
}

void Print(const std::string& text) { platform::writeOutput(text); }
// A path or name for standard output: shown on a terminal, as it is for a
// script reading a pipe or a file.
std::string Shown(const std::string& text) {
  static const bool terminal = platform::standardOutputIsTerminal();
  return terminal ? platform::shownText(text) : text;
}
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
  const platform::Result result =
      ReadSave(path, *save.record, save.seen, nullptr, CommandLineWait(path, waitSeconds), true);
  if (result == platform::LockGivenUp || result.dos() == platform::DosSharingViolation) {
    ErrorLine("qvu: " + path + ": " + result.words());
    return ExitChangedOnDisk;
  }
  return result.ok() ? 0 : ReportFault(path, result);
}

// ---- list

// How list writes its names: one a line, NUL-terminated, or as JSON.
enum class ListForm { Lines, Null, Json };

int ListSaves(const std::string& directory, ListForm form) {
  std::vector<std::string> names;
  // As the picker searches, without its window's limit.
  int error = platform::listMatchingFiles(directory, "*.SAV", false,
                                          std::numeric_limits<std::size_t>::max(), names);
  if (error != 0) return ReportFault(directory, error == 2 ? 3 : error);
  ordered_json paths = ordered_json::array();
  for (const std::string& name : names) {
    const std::string path = directory == "." ? name : platform::joinPath(directory, name);
    if (form == ListForm::Json)
      paths.push_back({{"path", path}, {"path_bytes", HexText(path)}});
    else if (form == ListForm::Null)
      Print(path + '\0');
    else
      Print(Shown(path) + "\n");
  }
  if (form == ListForm::Json) PrintJson(paths);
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
    if (!choice.error.empty()) throw UsageError{choice.error};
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
  bool force = false;  // import: even when the save changed since the export
  double waitSeconds = 10;
};

// What a verb's change of the record gives when it writes nothing (the
// write-back's `refused`, apart from every DOS number).
constexpr int NothingToWrite = 1;   // no value changes, or a dry run
constexpr int RefusedByUsage = 2;   // a SITE that the file does not hold
constexpr int RefusedDocument = 3;  // a document that does not fit the file
constexpr int RefusedStale = 4;     // a document exported before the save changed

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
  switch (outcome.refused) {
    case RefusedByUsage: throw UsageError{verb.refusal};
    case RefusedDocument: ErrorLine(verb.refusal); return ExitUsage;
    case RefusedStale: ErrorLine(verb.refusal); return ExitChangedOnDisk;
    case NothingToWrite:
      PrintChanges(path, *verb.shown, verb.changes, options, false);
      if (options.dryRun && !verb.changes.empty())
        ErrorLine("qvu: " + path + ": a dry run; nothing written");
      return 0;
    default: break;
  }
  if (outcome.error != 0) return ReportFault(path, outcome.error);
  if (!outcome.written) return ReportNoBackup(path, outcome.check.backupProblem);
  if (!outcome.check.backedUp)
    ErrorLine("qvu: " + path + ": written without a backup (" + outcome.check.backupProblem + ")");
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
  // One byte past the largest: enough to tell that a document is too large.
  return platform::readFileStart(path, LargestSitesDocument + 1, text);
}

int ImportValues(const std::string& path, std::string documentPath, const WriteOptions& options) {
  // "-" is standard input, as for other tools; a file of that name is ./-.
  if (documentPath == "-") documentPath.clear();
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
    // The document is checked against, and applied to, what the file holds
    // at the locked read, before any backup.
    record = onDisk;
    verb.changes.clear();
    std::string fingerprint;
    const std::string problem = ReadSitesDocument(text, onDisk, record, verb.changes, fingerprint);
    if (!options.force && !DocumentMatches(fingerprint, onDisk)) {
      verb.refusal = "qvu: " + path +
                     ": changed since it was exported (the document's fingerprint is not the "
                     "save's); nothing written (--force applies it all the same)";
      return RefusedStale;
    }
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
  if (const platform::Result result = ListBackups(path, backups); !result.ok())
    return ReportFault(path, result);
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
  if (backups.empty()) {
    ErrorLine("qvu: " + path + ": no backups yet");
    return 0;
  }
  constexpr std::size_t TimeWidth = sizeof "2026-12-23 22:33:18 UTC" - 1;
  std::string table =
      "No  " + Padded("Made", TimeWidth) + "  " + RightAligned("Size", 6) + "  Name\n";
  int number = 0;
  for (const BackupEntry& entry : backups)
    table += RightAligned(std::to_string(++number), 2) + "  " + BackupTimeText(entry) + "  " +
             RightAligned(std::to_string(entry.size), 6) + "  " + Shown(entry.name) +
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
    if (const platform::Result result = ListBackups(path, backups); !result.ok())
      return ReportFault(path, result);
    const bool isNumber =
        which.find_first_not_of("0123456789") == std::string::npos && which.size() <= 4;
    for (std::size_t i = 0; i < backups.size(); ++i)
      if (isNumber ? std::stoul(which) == i + 1 : backups[i].name == which)
        request.which = backups[i].name;
    if (request.which.empty())
      throw UsageError{path + " has no backup " + (isNumber ? "number " : "named ") + which +
                       " (see " + ProgramName() + " backups " + path + ")"};
  }
  const RestoreOutcome outcome = RestoreBackup(request);
  if (outcome.error == BackupCouldNotBeMade)
    return ReportNoBackup(path, outcome.backupError.shortWords());
  if (outcome.error != 0) return ReportFault(path, outcome.error);
  Print(Shown(path) + ": restored from " + Shown(outcome.restoredName) + "\n");
  return 0;
}

// ---- samples

int WriteSamples(const std::string& directory, int many) {
  // A file where the folder should be gives 3, path not found, as DOS said.
  if (const int error = platform::makeFolders(directory, 0777); error != 0)
    return ReportFault(directory, error);
  int status = 0;
  auto game = std::make_unique<SavedGame>();
  for (const samples::SampleFile& sample :
       many > 0 ? samples::ManySamples(many) : samples::DefaultSamples()) {
    const std::string path = platform::joinPath(directory, sample.name);
    samples::FillSampleGame(*game, sample.seed, sample.namedSites);
    const int error = samples::WriteSampleGame(path, *game, sample.length);
    if (error == platform::DosFileExists) {
      ErrorLine("qvu: " + path + " exists; left as it is");
    } else if (error != 0) {
      status = ReportFault(path, error);
    } else {
      Print(Shown(path) + "\n");
    }
  }
  return status;
}

// Output that never arrived is no success (a full disk, a closed pipe):
// false, said on standard error.
bool OutputArrived() {
  if (platform::flushOutput()) return true;
  ErrorLine(platform::fileFaultLine("standard output", 160));
  return false;
}

// What CLI11 found wrong, in qvu's words: its extra arguments in the order
// they were given, not its own (reversed) order.
std::string ParseProblem(const CLI::App& app, const CLI::ParseError& error,
                         const std::string& verbName) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const CLI::App* verb = verbName.empty() ? &app : app.get_subcommand(verbName);
    std::vector<std::string> extras = verb->remaining();
    if (extras.empty()) extras = app.remaining();
    std::string listed;
    bool options = true;
    for (const std::string& extra : extras) {
      listed += (listed.empty() ? "\"" : " \"") + extra + "\"";
      options = options && extra.starts_with('-');
    }
    return (options ? "unknown option" : "unexpected argument") +
           std::string(extras.size() > 1 ? "s " : " ") + listed;
  }
  std::string message = error.what();
  // "--many: 1 required N missing"
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
      message.find(" required ") != std::string::npos)
    return message.substr(0, message.find(':')) + " needs a value";
  if (const auto value = message.find(": Value "); value != std::string::npos)
    message.replace(value, 8, ": value ");
  if (const auto required = message.find(" is required"); required != std::string::npos)
    return message.substr(0, required) + " is missing";
  if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z' &&
      !(message.size() > 1 && message[1] >= 'A' && message[1] <= 'Z'))
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  return message;
}

// Parses the command line: -1 to go on, or the exit code (help and version
// printed, or the usage error said).
int Parse(CLI::App& app, int argc, char** argv, const std::string& verbName,
          const std::string& footer) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    // --help or --version, on standard output; qvu's own help goes on in
    // its own words.
    std::ostringstream text;
    app.exit(success, text, text);
    Print(text.str());
    if (dynamic_cast<const CLI::CallForHelp*>(&success) != nullptr && app.get_subcommands().empty())
      Print(footer);
    return OutputArrived() ? 0 : 160;
  } catch (const CLI::ParseError& error) {
    // CLI11's own exit codes would clash with the DOS numbers.
    return ReportUsage(verbName, ParseProblem(app, error, verbName));
  }
  return -1;
}

// The help's words after the verbs, a paragraph a row: for Linux and, where
// the words differ, for Windows (null: the same). Written by qvu itself,
// never wrapped by the parser, so that the layout stays as it is here.
struct HelpParagraph {
  const char* posix;
  const char* windows;
  bool goesOn = false;  // the next row's lines follow without a blank line
};

constexpr HelpParagraph HelpParagraphs[] = {
    {R"(With no arguments qvu opens its screens in the current folder; with one
argument that is not a verb, the screens open straight at that save's sites,
or in that folder (a word that names no file and is close to a verb is asked
about instead).)",
     R"(With no arguments qvu.exe opens its screens in the current folder; with
one argument that is not a verb (a save dropped on qvu.exe), the screens open
straight at that save's sites in the save's folder, or in that folder (a word
that names no file and is close to a verb is asked about instead). /? is
--help; any other argument that begins with / is a path.)"},
    {R"(A SITE is a number 1 to 49 (any leading zeros), a site's name (letters in
either case), or all.
A FIELD is ore, energy, life-support, humans or robots; a VALUE 0 to 9999, in
decimal, or on the command line only as $ and hex digits ('ore=$270F').)",
     R"(A SITE is a number 1 to 49 (any leading zeros), a site's name (letters in
either case), or all.
A FIELD is ore, energy, life-support, humans or robots; a VALUE 0 to 9999, in
decimal, or on the command line only as $ and hex digits: ore=$270F in cmd,
'ore=$270F' in PowerShell (which reads $270F as a variable). A path with
blanks goes in double quotes in both.)",
     true},
    {R"(Every write, here and in the editor, first copies the whole save into the
backup store, $XDG_STATE_HOME/qvu/backups (~/.local/state/qvu/backups), which)",
     R"(Every write, here and in the editor, first copies the whole save into the
backup store, %LOCALAPPDATA%\qvu\backups (where a byte of a name other than
a letter, a digit, -, _ or . is written +XX, which a .bat file keeps), which)",
     true},
    {R"(keeps the newest 20 of each save and must be yours alone (no folder of it
writable by others); a save that changed on disk since it was read is never
written over unasked (the editor asks). set, import and restore hold one
lock on the save from their read to their write, so commands on one save
queue; import reads its whole document first. sites, show, export and diff
open the save for reading only. A write that a power cut or a kill cut
short is finished by the next qvu to open the save (it says so on standard
error), from an intent kept beside the backups; --no-backup writes none.
A save another program holds locked is waited for at most --wait SECONDS
(default 10; 0 tries once), then exit 75.
export and sites --json give the record's fingerprint: import refuses a
document whose save changed since (75) unless --force. For import, JSON -
is standard input; a document may be UTF-8 (with or without a BOM) or
UTF-16 with a BOM. Names with control bytes show as $'\033' on a terminal.)",
     nullptr},
    {R"(The screens: start qvu in the folder of the saves. Ctrl-\ is Ctrl-Break;
suspend with kill -TSTP from another terminal or window, and fg (Ctrl-Z is
a key). TERM=dumb is refused; ESCDELAY sets the wait for a lone Esc (25 ms;
300 ms at the F9/F10 prompt). The same screens run in a browser, from the
site that ./setup.sh --web builds (see the README, "In a browser").)",
     R"(The screens: start qvu.exe in the folder of the saves, or drop a save on
it. Ctrl+Pause is Ctrl-Break; closing the window ends them without writing
(129). Started on a console of its own (a double-click, a drop), a message
stays until a key is pressed. A save another program has open without
sharing (the game, while it saves) is waited for as a locked one. The same
screens run in a browser (see README.txt).)"},
};

constexpr HelpParagraph HelpExamples = {
    R"(Examples:
  qvu list -0 | while IFS= read -r -d '' f; do qvu set "$f" all ore=9999; done
  qvu export GAME1.SAV | jq '.sites[6].humans = 500' | qvu import GAME1.SAV
  qvu diff GAME1.SAV GAME2.SAV
See qvu(1) for more.)",
    R"(Examples, in cmd:
  for %f in (*.SAV) do qvu.exe set "%f" all ore=9999
  qvu.exe diff GAME1.SAV GAME2.SAV
In PowerShell (qvu.exe in the current folder is .\qvu.exe there):
  .\qvu.exe set GAME1.SAV 7 'ore=$270F' humans=500
  .\qvu.exe export GAME1.SAV > sites.json; notepad sites.json
  .\qvu.exe import GAME1.SAV sites.json
See README.txt beside qvu.exe for more.)"};

const char* ForThisSystem(const HelpParagraph& paragraph) {
  return platform::hostSystem() == platform::HostSystem::Windows && paragraph.windows != nullptr
             ? paragraph.windows
             : paragraph.posix;
}

// The exit codes and the DOS numbers, printed from their tables.
std::string ExitStatusText() {
  const auto line = [](int code, const char* meaning) {
    return RightAligned(std::to_string(code), 5) + "  " + meaning + "\n";
  };
  const bool windows = platform::hostSystem() == platform::HostSystem::Windows;
  std::string text = "Exit status:\n";
  for (const ExitCode& exit : ExitCodes)
    if (!windows)
      text += line(exit.code, exit.meaning);
    else if (exit.windowsMeaning != NotOnWindows)
      text += line(exit.code, *exit.windowsMeaning != '\0' ? exit.windowsMeaning : exit.meaning);
  text += "The DOS number of a failed file step:\n";
  for (const platform::DosError& error : platform::DosErrors)
    text += line(error.number, error.words);
  return text;
}

// What follows the verbs in qvu --help.
std::string HelpFooter() {
  std::string text;
  for (const HelpParagraph& paragraph : HelpParagraphs)
    text += ForThisSystem(paragraph) + std::string(paragraph.goesOn ? "\n" : "\n\n");
  return text + ExitStatusText() + "\n" + ForThisSystem(HelpExamples) + "\n";
}

// What the verbs' options and arguments are parsed into.
struct Arguments {
  std::string file, fileB, directory = ".", site, document, backup;
  std::vector<std::string> words;
  bool json = false;
  WriteOptions options;
  int many = 0;
  bool null = false;
};

CLI::Option* JsonFlag(CLI::App& verb, Arguments& given) {
  return verb.add_flag("--json", given.json, "Print JSON for scripts");
}

// Every verb that opens a save waits for another program's lock.
void WaitOption(CLI::App& verb, Arguments& given) {
  verb.add_option("--wait", given.options.waitSeconds,
                  "Wait at most SECONDS for another program's lock (default 10; 0 tries once)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // CLI11's own range check names the largest double in full.
            double seconds = -1;
            return CLI::detail::lexical_cast(text, seconds) && seconds >= 0 && seconds <= 1e9
                       ? std::string()
                       : "a number of seconds from 0 to 1000000000, not " + text;
          },
          "SECONDS"))
      ->option_text("SECONDS");
}

void WriteFlags(CLI::App& verb, Arguments& given) {
  verb.add_flag("--json", given.options.json, "Print the changes as JSON");
  verb.add_flag("-n,--dry-run", given.options.dryRun, "Show what would change; write nothing");
  verb.add_flag("--no-backup", given.options.noBackup,
                "Write even when no backup can be made (one is still tried)");
}

// One verb: its name and summary for --help, its arguments and options,
// and what runs it.
struct Verb {
  const char* name;
  const char* summary;
  void (*arguments)(CLI::App& verb, Arguments& given);
  int (*run)(const Arguments& given);
};

constexpr Verb Verbs[] = {
    {"list", "The saves of DIR (default: the current folder), one a line",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("DIR", given.directory, "The folder to look in");
       verb.add_flag("-0,--null", given.null, "End each name with a NUL byte instead, as they are")
           ->excludes(JsonFlag(verb, given));
     },
     [](const Arguments& given) {
       return ListSaves(given.directory, given.null   ? ListForm::Null
                                         : given.json ? ListForm::Json
                                                      : ListForm::Lines);
     }},
    {"sites", "The 49 sites of a save: number, name, five values",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       JsonFlag(verb, given);
       WaitOption(verb, given);
     },
     [](const Arguments& given) {
       return ShowSites(given.file, nullptr, given.json, given.options.waitSeconds);
     }},
    {"show", "One site's name and five values",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       verb.add_option("SITE", given.site, "Number, name or all")->required();
       JsonFlag(verb, given);
       WaitOption(verb, given);
     },
     [](const Arguments& given) {
       return ShowSites(given.file, &given.site, given.json, given.options.waitSeconds);
     }},
    {"set", "Set values: SITE FIELD=VALUE... [SITE FIELD=VALUE...]...",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       verb.add_option("CHANGES", given.words, "SITE, then one or more FIELD=VALUE, repeated")
           ->required();
       WriteFlags(verb, given);
       WaitOption(verb, given);
     },
     [](const Arguments& given) { return SetValues(given.file, given.words, given.options); }},
    {"export", "All 49 sites as JSON",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       verb.add_flag("--json", given.json, "JSON, as always here");
       WaitOption(verb, given);
     },
     [](const Arguments& given) {
       return ShowSites(given.file, nullptr, true, given.options.waitSeconds);
     }},
    {"import", "Set the values a JSON document gives (as export writes)",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       verb.add_option("JSON", given.document, "The document (default, or -: standard input)");
       WriteFlags(verb, given);
       verb.add_flag("--force", given.options.force,
                     "Apply it even when the save changed since the export");
       WaitOption(verb, given);
     },
     [](const Arguments& given) {
       return ImportValues(given.file, given.document, given.options);
     }},
    {"diff", "The values that differ between two saves (exit 1 if any)",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("A", given.file, "One save")->required();
       verb.add_option("B", given.fileB, "The other save")->required();
       JsonFlag(verb, given);
       WaitOption(verb, given);
     },
     [](const Arguments& given) {
       return DiffSaves(given.file, given.fileB, given.json, given.options.waitSeconds);
     }},
    {"backups", "The backups of a save, newest first, numbered",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       JsonFlag(verb, given);
     },
     [](const Arguments& given) { return ShowBackups(given.file, given.json); }},
    {"restore", "Bring back a backup (default: the newest not made by a restore)",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("FILE", given.file, "The save")->required();
       verb.add_option("BACKUP", given.backup, "A number or a name from qvu backups");
       verb.add_flag(
           "--no-backup", given.options.noBackup,
           "Restore even when the save as it is cannot be backed up (one is still tried)");
       WaitOption(verb, given);
     },
     [](const Arguments& given) {
       return RestoreFromBackup(given.file, given.backup, given.options.noBackup,
                                given.options.waitSeconds);
     }},
    {"samples", "Write sample saves into DIR to try qvu on",
     [](CLI::App& verb, Arguments& given) {
       verb.add_option("DIR", given.directory, "The folder (made when missing)")->required();
       verb.add_option("--many", given.many, "GAME001.SAV to GAMEnnn.SAV instead, N from 1 to 999")
           ->check(CLI::Range(1, samples::MostSamples))
           ->option_text("N");
     },
     [](const Arguments& given) { return WriteSamples(given.directory, given.many); }},
};

// qvu tells a verb from a save's path by the names in verbs.h, without
// this table (and CLI11) in its start-up: the two lists are one.
constexpr bool SameVerbs() {
  if (std::size(Verbs) != CommandLineVerbs.size()) return false;
  for (std::size_t i = 0; i < std::size(Verbs); ++i)
    if (std::string_view(Verbs[i].name) != CommandLineVerbs[i]) return false;
  return true;
}
static_assert(SameVerbs(), "the verb table and CommandLineVerbs name other verbs");

}  // namespace

int RunCommandLine(int argc, char** argv) {
  CLI::App app{"qvu views and edits the sites of a strategy game's saved games (*.SAV).",
               ProgramName()};
  app.set_version_flag("-V,--version", "qvu " QVU_VERSION, "Print the version and exit");
  // At most one verb; none is reported below, after CLI11 has named any
  // unknown option.
  app.require_subcommand(0, 1);
  // Windows' /json would be --json: there a / begins a path.
  app.allow_windows_style_options(false);

  Arguments given;
  std::vector<std::pair<const Verb*, CLI::App*>> parsers;
  for (const Verb& verb : Verbs) {
    CLI::App* parser = app.add_subcommand(verb.name, verb.summary);
    parser->allow_windows_style_options(false);
    verb.arguments(*parser, given);
    parsers.emplace_back(&verb, parser);
  }
  // CLI11 would only say that a verb is required.
  if (argc > 1 && argv[1][0] != '-' && !IsCommandLineVerb(argv[1])) {
    if (const char* verb = NearestVerb(argv[1]))
      return ReportUsage(
          "", "unknown verb \"" + std::string(argv[1]) + "\"; did you mean '" + verb + "'?");
    std::string known;
    for (const char* verb : CommandLineVerbs)
      known += known.empty() ? verb : std::string(", ") + verb;
    return ReportUsage("",
                       "unknown verb \"" + std::string(argv[1]) + "\" (the verbs: " + known + ")");
  }
  const std::string verbName = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
  if (const int status = Parse(app, argc, argv, verbName, HelpFooter()); status >= 0) return status;

  if (app.get_subcommands().empty()) return ReportUsage("", "a verb is required");
  int status = 0;
  try {
    for (const auto& [verb, parser] : parsers)
      if (parser->parsed()) status = verb->run(given);
  } catch (const UsageError& usage) {
    return ReportUsage(verbName, usage.message);
  }
  TellInterruptedSaves();
  // diff's "different" is no more true than "done" when it was not seen.
  return OutputArrived() || (status != 0 && status != ExitDiffers) ? status : 160;
}

int RunCommandLineProgram(const std::vector<std::string>& arguments) {
  const platform::TextOutput output;
  // A verb stopped by Ctrl-C, SIGTERM or SIGHUP leaves no backup half made.
  platform::removeTemporariesOnEndingSignals();
  try {
    std::vector<std::string> held = arguments;
    // Every Windows tool's way to ask for help; no path is spelt so.
    if (platform::hostSystem() == platform::HostSystem::Windows)
      for (std::size_t i = 1; i < held.size(); ++i)
        if (held[i] == "/?") held[i] = "--help";
    std::vector<char*> argv;
    for (std::string& argument : held) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return RunCommandLine(static_cast<int>(held.size()), argv.data());
  } catch (const std::bad_alloc&) {
    // Whatever ran short, before or after the verb: DOS error 8.
    platform::writeError("qvu: not enough memory (error 8)\n");
    return 8;
  }
}
