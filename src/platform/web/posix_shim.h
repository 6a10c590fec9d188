// Forced in front of posix/file_ops.cpp in the browser build, until the web
// system has primitives of its own: emscripten's libc lacks SEEK_DATA,
// SEEK_HOLE, renameat2 and copy_file_range, and its fallocate ignores its
// mode, so that a hole punch would "succeed" without zeroing anything.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Values lseek refuses (EINVAL): no holes are ever reported.
#define SEEK_DATA 3
#define SEEK_HOLE 4

#define RENAME_NOREPLACE 1
// The page runs one program on one thread: nothing can come between the
// look and the rename.
inline int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                     unsigned flags) {
  struct stat seen;
  if ((flags & RENAME_NOREPLACE) && ::fstatat(toFolder, to, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(fromFolder, from, toFolder, to);
}

// Refused, so that the range is written with zeros.
inline int qvuNoFallocate(int, int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}
#define fallocate qvuNoFallocate

// Refused, so that the bytes are copied through the buffer.
inline ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}
