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
// byte order. 0 or an errno value.
int listMatchingFiles(const std::string& directory, const std::string& pattern, bool withHidden,
                      std::size_t limit, std::vector<std::string>& names);

// The current directory's whole path; 0 or an errno value.
int currentDirectory(std::string& path);

}  // namespace platform
