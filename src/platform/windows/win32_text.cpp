#include <algorithm>

#include "win32_files.h"

namespace platform::win32 {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring nativePath(const std::string& path) {
  std::wstring wide = widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // Room for a name of 8.3 below a folder, which the system counts too.
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD units = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return wide;
  std::wstring full(units, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), units, full.data(), nullptr));
  // \\server\share\... is \\?\UNC\server\share\...
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int dosError(DWORD error, IoStep step) {
  switch (error) {
    // A device that will not open as a file (CON without a console) is no
    // saved game, as NUL is not.
    case 6: return step == IoStep::Open ? DosNotRegularFile : 6;
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8: return static_cast<int>(error);  // DOS's own numbers
    case 15:                                 // invalid drive
    case 123:                                // invalid name
    case 206:                                // name too long
    case 267:                                // not a folder
      return 3;
    case 32: return DosSharingViolation;
    case 33: return 5;  // lock violation
    case 39:            // handle disk full
    case 112:           // disk full
      return DosShortWrite;
    case 80:   // file exists
    case 183:  // already exists
      return 80;
    default:
      // The critical errors: write-protected 150, not ready 152, write
      // fault 160, read fault 161, general failure 162, ...
      if (error >= 19 && error <= 31) return 150 + static_cast<int>(error - 19);
      return 162;
  }
}

}  // namespace platform::win32
