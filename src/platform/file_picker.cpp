#include "file_picker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "dos_errors.h"
#include "pick_grid.h"
#include "pick_window.h"
#include "screen.h"

// Only PickFramed changes what this picker does: the program always lists
// bare names with their extensions, as they stand on disk.
bool PickShowSizes = true;
Byte PickSizeMode = 0;
bool PickLowerCase = false;
bool PickShowExtensions = true;
bool PickFramed = true;

namespace {

constexpr int CellWidth = 15;  // a blank, a name of up to 13 characters, a blank
constexpr std::size_t MaxNames = 500;
constexpr Byte HiddenAttribute = 2;

// ASCII only, as the C locale the program runs in.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "*" and "?" over the whole name, letters in either case: DOS knew no case,
// so GAME1.SAV and game1.sav both answer "*.SAV". After a mismatch the match
// goes back only to the last "*", which then takes one more character.
bool matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = ++pattern;
      resume = name;
    } else if (*pattern != '\0' && (*pattern == '?' || upper(*pattern) == upper(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The same for a pattern of one "*" followed by plain characters ("*.SAV"):
// only the end of the name is compared.
bool endsLike(const char* name, std::string_view tail) {
  const std::size_t length = std::strlen(name);
  if (length < tail.size()) return false;
  name += length - tail.size();
  for (const char c : tail)
    if (upper(c) != upper(*name++)) return false;
  return true;
}

// The root has its slash already.
std::string inDirectory(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

namespace platform {

int listMatchingFiles(const std::string& directory, const std::string& pattern, bool withHidden,
                      std::size_t limit, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return errno;
  const int folder = ::dirfd(dir.get());
  const bool tailOnly = pattern.size() > 1 && pattern[0] == '*' &&
                        pattern.find_first_of("*?", 1) == std::string::npos;
  const std::string_view tail = std::string_view(pattern).substr(tailOnly ? 1 : 0);
  while (names.size() < limit) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return errno;
      break;
    }
    // Most names of a large folder do not match: they cost no string.
    const char* name = entry->d_name;
    if (name[0] == '.' && !withHidden) continue;
    if (tailOnly ? !endsLike(name, tail) : !matches(pattern.c_str(), name)) continue;
    // The directory tells the type; only a link, or a file system that
    // does not say, needs a look at the file (a link's target).
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular = ::fstatat(folder, name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  // Byte order, so that GAME.SAV comes before GAME1.SAV.
  std::sort(names.begin(), names.end());
  return 0;
}

// "LONGFILENAME.SAV" becomes "LONG~NAME.SAV", 13 characters. Different names can look alike this
// way, so the chosen path is built from the full name.
std::string shownName(const std::string& name) {
  constexpr std::size_t Longest = CellWidth - 2, Head = 4, Tail = 8;
  if (name.size() <= Longest) return name;
  return name.substr(0, Head) + "~" + name.substr(name.size() - Tail);
}

}  // namespace platform

std::uint16_t PickFile(const Text& pattern, Byte searchAttributes, Byte leftColumn, Byte topRow,
                       Byte bottomRow, Byte columnCount, const ColourSet& colours,
                       Text& chosenPath) {
  chosenPath.clear();
  Text namePattern = pattern;
  std::transform(namePattern.begin(), namePattern.end(), namePattern.begin(), upper);

  const int edges = PickFramed ? 2 : 0;
  int columns = columnCount;
  int right = leftColumn + columns * CellWidth + edges - 1;
  if (right > ScreenColumns) {
    right = ScreenColumns;
    while (columns > 0 && right - leftColumn + 1 - edges < columns * CellWidth) --columns;
  }
  if (columns == 0) return PickNoFit;

  std::error_code failure;
  const std::string directory = std::filesystem::current_path(failure).string();
  int error = failure.value();
  std::vector<std::string> names;
  if (error == 0)
    error = platform::listMatchingFiles(directory, namePattern,
                                        (searchAttributes & HiddenAttribute) != 0, MaxNames, names);
  // A directory that is gone is an empty search, as DOS's "path not found" was.
  if (error == ENOENT || error == ENOTDIR) return PickNoFiles;
  if (error != 0)
    return static_cast<std::uint16_t>(platform::dosErrorFromErrno(error, platform::IoStep::Other));
  if (names.empty()) return PickNoFiles;

  const int callersColumns = PickColumns;
  PickColumns = columns;
  std::uint16_t picked = 1;
  const bool shown = PickWindow(
      [&names](std::uint16_t item) { return " " + platform::shownName(names[item - 1u]); },
      static_cast<std::uint16_t>(names.size()), leftColumn, topRow, static_cast<Byte>(right),
      bottomRow, PickFramed, colours, " " + inDirectory(directory, namePattern) + " ", picked);
  PickColumns = callersColumns;
  if (!shown) return PickNoMemory;
  if (LastPickCommand == static_cast<Byte>(platform::PickCommand::Select))
    chosenPath = inDirectory(directory, names[picked - 1u]);
  return PickOk;
}
