// What the POSIX calls and the Linux extras beside them share.
#pragma once

#include <string>

#include "system/system_calls.h"

namespace platform::posix {

// The DOS number of an errno value. EIO is a write fault (160) when
// `writing` (a write, a flush, a close), else a read fault (161).
int dosNumber(int error, bool writing);
// The same for a failed open of the name: ENOENT is 3 rather than 2 when
// the folder that should hold it is missing too.
int dosOpenNumber(int error, Handle folder, const std::string& name);

// The descriptor for a folder handle: AT_FDCWD for CurrentFolder.
int folderDescriptor(Handle folder);
inline int descriptor(Handle file) { return static_cast<int>(file.raw()); }
// Where the program is installed (QVU_INSTALLED_PROGRAM, set at build
// time), for a system that cannot tell the running program's path.
int installedProgram(std::string& path);

}  // namespace platform::posix

// The calls that Linux has beyond POSIX, each also written in plain POSIX
// (posix/portable_extras.cpp) for other systems and the portable build.
namespace platform::extras {

int renameNoReplace(Handle fromFolder, const std::string& from, Handle toFolder,
                    const std::string& to);
int nextData(Handle file, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
             std::uint64_t& end);
int punchHole(Handle file, std::uint64_t from, std::uint64_t size);
int copyRange(Handle from, Handle to, std::uint64_t offset, std::size_t size, std::size_t& copied);
int executablePath(std::string& path);

}  // namespace platform::extras
