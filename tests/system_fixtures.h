// What the shared file suites need of the system beneath them that only
// some systems have (file modes, owners, symbolic links, a file size
// limit): a case that needs one skips where it is missing, naming it.
// Defined once for POSIX (system_fixtures_posix.cpp) and once for Windows
// (windows/system_fixtures_windows.cpp); the calls past Has() are made only
// where Has() says yes.
#pragma once

#include <cstdint>
#include <filesystem>

namespace fixtures {

enum class Need {
  FileModes,      // permission bits, a umask, owners
  SymbolicLinks,  // links made by an ordinary user
  FileSizeLimit,  // RLIMIT_FSIZE
  XdgStateHome,   // a state folder named by XDG_STATE_HOME or HOME
};

bool Has(Need need);

// Why a case that needs `need` cannot run here, or null where it can.
inline const char* Lacks(Need need) {
  if (Has(need)) return nullptr;
  switch (need) {
    case Need::FileModes:
      return "needs POSIX file modes and owners (permission bits, umask, uid 65534)";
    case Need::SymbolicLinks: return "needs a symbolic link";
    case Need::FileSizeLimit: return "needs RLIMIT_FSIZE (a limit on a file's length)";
    case Need::XdgStateHome: return "needs XDG_STATE_HOME and HOME (the POSIX state folder)";
  }
  return "needs what this system lacks";
}

// FileModes: the permission bits of what the path names (a link not
// followed), and the umask of this process.
unsigned ModeOf(const std::filesystem::path& path);
unsigned CreationMask();

// FileModes, and owners: whether this process is root, whether root here has no
// other user to hand files to (a user namespace of root alone: then
// NoOtherUser says why), and the hand-over itself.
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
