// The picker's search with FindFirstFileExW. Every name is matched again
// with the shared matcher: the system's own match takes 8.3 short names
// too, so that *.SAV would list X.SAVE as X~1.SAV.
#include "system/directory_search.h"

#include <algorithm>

#include "system/file_ops.h"
#include "system/name_pattern.h"
#include "win32_files.h"

namespace platform {

// Gives 0 or an error code. After a failed read, the names found so far stay in the list, sorted,
// beside the error.
int listMatchingFiles(const std::string& directory, const std::string& pattern, bool withHidden,
                      std::size_t limit, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW(win32::nativePath(joinPath(directory, "*")).c_str(), FindExInfoBasic,
                         &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty drive root has no "." entry to find, so finding nothing is an empty list and no
    // error.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return 0;
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
               ? 3
               : win32::dosError(error, IoStep::Open);
  }
  const NamePattern wanted(pattern);
  // Hidden and system files are left out, as DOS's search left them out.
  const DWORD leftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                        (withHidden ? 0 : FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  int result = 0;
  do {
    // The jump goes to the loop's condition, which still fetches the next entry. "." and ".." drop
    // out here as directories, even with withHidden.
    if (found.dwFileAttributes & leftOut) continue;
    const std::string name = win32::narrow(found.cFileName);
    if (wanted.matches(name.c_str())) names.push_back(name);
  } while (names.size() < limit && ::FindNextFileW(search, &found));
  // Below the limit, the loop ends only when FindNextFileW fails, so the last error is its own; it
  // must be read before FindClose can change it.
  if (names.size() < limit && ::GetLastError() != ERROR_NO_MORE_FILES)
    result = win32::lastError(IoStep::Read);
  ::FindClose(search);
  // Sorting comes after the limit: a cut list holds the first matches in the file system's order,
  // not the alphabet's. Bytes are compared, so Z.SAV precedes a.SAV.
  std::sort(names.begin(), names.end());
  return result;
}

int currentDirectory(std::string& path) {
  const DWORD units = ::GetCurrentDirectoryW(0, nullptr);
  if (units == 0) return win32::lastError(IoStep::Other);
  std::wstring here(units, L'\0');
  // The first call counts the closing null, the second does not: for C:\GAMES 9, then 8, so the
  // resize drops it.
  here.resize(::GetCurrentDirectoryW(units, here.data()));
  if (here.starts_with(L"\\\\?\\")) here.erase(0, 4);
  path = win32::narrow(here);
  return 0;
}

// The current directory belongs to the whole process, so the change reaches every thread.
int changeDirectory(const std::string& path) {
  return ::SetCurrentDirectoryW(win32::nativePath(path).c_str()) ? 0
                                                                 : win32::lastError(IoStep::Other);
}

bool isFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::nativePath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
