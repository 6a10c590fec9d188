// A failure that no machine of today has, made on purpose by the tests'
// headless backend: a pick window without the memory for it, which DOS
// could run short of (the picker's "Insufficient memory", the main menu's
// fatal error screen). Nothing in the program sets the hook, and no backend
// of the program knows of it.
#pragma once

namespace platform {

class Backend;

// Asked with the current backend as each pick window opens: true, and the
// window fails for want of memory.
using WindowFailure = bool (*)(const Backend& current);
void setWindowFailure(WindowFailure hook);
bool windowMemoryShort();

}  // namespace platform
