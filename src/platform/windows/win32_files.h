// What the Win32 file steps share: UTF-8 inside, UTF-16 at the system's
// edge, GetLastError as DOS numbers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "system/dos_errors.h"

namespace platform::win32 {

// UTF-8 to UTF-16 and back; bytes or units that are no character become
// U+FFFD, so that a name the system cannot spell never stops the program.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);
// The path for a wide call: '/' written as '\', and past MAX_PATH made
// absolute with the \\?\ prefix, which lifts the limit.
std::wstring nativePath(const std::string& path);

// The DOS number of a Win32 error met in the step.
int dosError(DWORD error, IoStep step);
inline int lastError(IoStep step) { return dosError(::GetLastError(), step); }

// Sharing that lets the game (and other programs) read, write, rename and
// delete a file qvu holds open, as on Linux.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace platform::win32
