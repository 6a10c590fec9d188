// Tests of file modes and owners, run as root, hand files to the nobody
// user (65534) or act as it in a child. Root in a user namespace of its own
// (unshare -Ur, a rootless container) has no such user: those tests skip.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Why a test skips where root has no other user.
inline constexpr const char* NoOtherUser =
    "root here has no other user id to act as (a user namespace of root alone)";

// Root, but unable to become nobody: asked once, in a child that tries.
inline bool RootWithoutOtherUsers() {
  static const bool without = [] {
    if (::geteuid() != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? 0 : 1);
    int status = 0;
    return child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
           WEXITSTATUS(status) != 0;
  }();
  return without;
}
