#include "system/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "system/dos_errors.h"
#include "system/name_pattern.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

namespace platform {

int listMatchingFiles(const std::string& directory, const std::string& pattern, bool withHidden,
                      std::size_t limit, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return errno == ENOENT || errno == ENOTDIR ? 3 : dosErrorFromErrno(errno, IoStep::Open);
  const int folder = ::dirfd(dir.get());
  const NamePattern wanted(pattern);
  while (names.size() < limit) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return dosErrorFromErrno(errno, IoStep::Read);
      break;
    }
    // Most names of a large folder do not match: they cost no string.
    const char* name = entry->d_name;
    if (name[0] == '.' && !withHidden) continue;
    if (!wanted.matches(name)) continue;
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

int currentDirectory(std::string& path) {
  std::error_code failure;
  path = std::filesystem::current_path(failure).string();
  return failure ? dosErrorFromErrno(failure.value(), IoStep::Other) : 0;
}

int changeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : dosOpenError(errno, path);
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace platform
