#include "platform/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

using platform::asciiUpper;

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
    } else if (*pattern != '\0' && (*pattern == '?' || asciiUpper(*pattern) == asciiUpper(*name))) {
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
    if (asciiUpper(c) != asciiUpper(*name++)) return false;
  return true;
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

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int currentDirectory(std::string& path) {
  std::error_code failure;
  path = std::filesystem::current_path(failure).string();
  return failure.value();
}

}  // namespace platform
