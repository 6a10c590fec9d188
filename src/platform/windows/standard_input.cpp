#include "system/standard_input.h"

#include <windows.h>

namespace platform {

// A console (not NUL, which is a character device too).
bool standardInputIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace platform
