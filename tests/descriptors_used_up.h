// A process with no file descriptor left, as one that leaks them ends up:
// for the child of a death test, which ends with the test.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Lowers the limit to a few dozen descriptors and takes every one left;
// false when the limit stays or a descriptor is still free.
inline bool UseUpDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 64);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {}
  return errno == EMFILE;
}
