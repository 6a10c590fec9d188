// The shared file suites' POSIX fixtures: everything they need is here.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "other_user.h"
#include "system_fixtures.h"

namespace fixtures {

namespace {

// The limit before LimitFileSize, put back by LiftFileSizeLimit.
rlimit unlimited{};

// Null removes the variable, which a reader can tell from one set to an empty string.
void SetOrUnset(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

bool Has(Need) { return true; }

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  // lstat judges a link itself; the mask drops the file type bits, and a failure gives ~0u, which
  // no masked mode can equal.
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : ~0u;
}

unsigned CreationMask() {
  // umask can be read only by setting it, so the old mask goes straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool RunsAsRoot() { return ::geteuid() == 0; }

bool RootWithoutOtherUsers() { return ::RootWithoutOtherUsers(); }

const char* const NoOtherUser = ::NoOtherUser;

bool HandToNobody(const std::filesystem::path& path) {
  return ::chown(path.c_str(), 65534, 65534) == 0;
}

bool LimitFileSize(std::uint64_t bytes) {
  // Lifting restores what this call saved, so lift before limiting again. The hard limit stays as
  // it was: lowered, an ordinary user could not raise it again.
  if (::getrlimit(RLIMIT_FSIZE, &unlimited) != 0) return false;
  rlimit limited = unlimited;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  return ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

void LiftFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &unlimited); }

void SetStateEnvironment(const char* xdgStateHome, const char* home) {
  SetOrUnset("XDG_STATE_HOME", xdgStateHome);
  SetOrUnset("HOME", home);
}

}  // namespace fixtures
