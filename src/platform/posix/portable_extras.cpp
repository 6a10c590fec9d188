// The plain POSIX forms of the calls Linux has beyond POSIX
// (linux/linux_extras.cpp): what macOS, the BSDs and the portable build use.
#include "posix_calls.h"

namespace platform::extras {

// POSIX has no rename that never replaces: the caller links instead.
int renameNoReplace(Handle, const std::string&, Handle, const std::string&) {
  return DosInvalidFunction;
}

// Holes are not asked for: a sparse file is read, and copied, as zeros.
int nextData(Handle file, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
             std::uint64_t& end) {
  return without::nextData(file, offset, size, start, end);
}

int punchHole(Handle file, std::uint64_t from, std::uint64_t size) {
  return without::punchHole(file, from, size);
}

int copyRange(Handle from, Handle to, std::uint64_t offset, std::size_t size, std::size_t& copied) {
  return without::copyRange(from, to, offset, size, copied);
}

int executablePath(std::string& path) { return posix::installedProgram(path); }

}  // namespace platform::extras
