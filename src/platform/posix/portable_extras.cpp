// The plain POSIX forms of the calls Linux has beyond POSIX
// (linux/linux_extras.cpp): what macOS, the BSDs and the portable build use.
#include "posix_calls.h"

namespace platform::extras {

// POSIX has no rename that never replaces: the caller links instead.
int renameNoReplace(Handle, const std::string&, Handle, const std::string&) {
  return DosInvalidFunction;
}

// Holes are not asked for: a sparse file is read, and copied, as zeros.
int nextData(Handle, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
             std::uint64_t& end) {
  start = offset;
  end = size;
  return 0;
}

int punchHole(Handle, std::uint64_t, std::uint64_t) { return DosInvalidFunction; }

int copyRange(Handle, Handle, std::uint64_t, std::size_t, std::size_t& copied) {
  copied = 0;
  return DosInvalidFunction;
}

int executablePath(std::string& path) { return posix::installedProgram(path); }

}  // namespace platform::extras
