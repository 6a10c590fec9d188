// The program the process tests run: the one QVU_BINARY names in the
// environment where it is given (the installed /usr/bin/qvu, for the
// package's own tests), else the build tree's, compiled in.
#pragma once

#include <cstdlib>
#include <string>

#ifndef QVU_BINARY
#error "QVU_BINARY names the program under test"
#endif

inline const std::string& ProgramUnderTest() {
  static const std::string path = [] {
    const char* given = std::getenv("QVU_BINARY");
    return std::string(given != nullptr && *given != '\0' ? given : QVU_BINARY);
  }();
  return path;
}
