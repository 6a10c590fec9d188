// mkdtemp for the shared test helpers: mingw's C library has _mktemp_s and
// _mkdir, not mkdtemp.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <cstring>
#include <direct.h>
#include <io.h>

inline char* mkdtemp(char* name) {
  if (_mktemp_s(name, std::strlen(name) + 1) != 0 || _mkdir(name) != 0) return nullptr;
  return name;
}
#endif
