// Searching a directory for the files whose names match a pattern, and the
// current directory: the picker's search, shared by every front end that
// lists saves.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The regular files (links followed) of the directory whose names match the
// pattern (wildcards * and ?, letters in either case), names beginning with
// "." only with withHidden; the first `limit` the directory gives, sorted in
// byte order. 0 or a DOS number (3 for a folder that is not there).
int listMatchingFiles(const std::string& directory, const std::string& pattern, bool withHidden,
                      std::size_t limit, std::vector<std::string>& names);

// The current directory's whole path, as the system writes it (with the
// drive letter on Windows); 0 or a DOS number.
int currentDirectory(std::string& path);
// Makes the folder the current directory; 0 or a DOS number.
int changeDirectory(const std::string& path);
// Whether the path leads to a folder (links followed).
bool isFolder(const std::string& path);

}  // namespace platform
