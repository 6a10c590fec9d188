// The program's arguments and its text output on Windows.
#include "system/process.h"

// windows.h first: shellapi.h builds on it.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>

#include "win32_files.h"

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  // The arguments as typed, in UTF-16: the ANSI ones lose what the code
  // page cannot spell.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

TextOutput::TextOutput() {
  // Binary: "\n" goes out as LF alone, as on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  codePage_ = ::GetConsoleOutputCP();
  if (codePage_ != 0) ::SetConsoleOutputCP(CP_UTF8);
}

TextOutput::~TextOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (codePage_ != 0) ::SetConsoleOutputCP(codePage_);
}

void sleepMilliseconds(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace platform
