// What the shared file suites need of the system beneath them that only
// some systems have (file modes, owners, symbolic links, a file size
// limit, any byte in a name): a case that needs one skips where it is
// missing, naming it.
// Defined once for POSIX (system_fixtures_posix.cpp) and once for Windows
// (windows/system_fixtures_windows.cpp); the calls past Has() are made only
// where Has() says yes.
#pragma once

#include <cstdint>
#include <filesystem>

namespace fixtures {

enum class Need {
  FileModes,       // permission bits, a umask, owners
  SymbolicLinks,   // links made and followed
  FileSizeLimit,   // RLIMIT_FSIZE
  XdgStateHome,    // a state folder named by XDG_STATE_HOME or HOME
  AnyByteInNames,  // file names with any byte but '/' and NUL (a line break)
};

bool Has(Need need);

// Why a case that needs `need` cannot run here, or null where it can.
inline const char* Lacks(Need need) {
  if (Has(need)) return nullptr;
  switch (need) {
    case Need::FileModes:
      return "needs POSIX file modes and owners (permission bits, umask, uid 65534)";
    case Need::SymbolicLinks: return "needs a symbolic link (std::filesystem makes none here)";
    case Need::FileSizeLimit: return "needs RLIMIT_FSIZE (a limit on a file's length)";
    case Need::XdgStateHome: return "needs XDG_STATE_HOME and HOME (the POSIX state folder)";
    case Need::AnyByteInNames: return "needs a line break in a file name";
  }
  return "needs what this system lacks";
}

// FileModes: the permission bits of what the path names (a link not
// followed), and the umask of this process.
unsigned ModeOf(const std::filesystem::path& path);
unsigned CreationMask();

// FileModes (owners too): whether this process is root, whether root here
// has no other user to hand files to (a user namespace of root alone:
// NoOtherUser then says why), and the hand-over itself.
bool RunsAsRoot();
bool RootWithoutOtherUsers();
extern const char* const NoOtherUser;
bool HandToNobody(const std::filesystem::path& path);

// FileSizeLimit: files of this process cut at `bytes` until the limit is
// lifted again.
bool LimitFileSize(std::uint64_t bytes);
void LiftFileSizeLimit();

// XdgStateHome: sets XDG_STATE_HOME and HOME, or unsets one given null.
void SetStateEnvironment(const char* xdgStateHome, const char* home);

}  // namespace fixtures
