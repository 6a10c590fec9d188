// The backend the program's screens run on, whichever the build holds: the
// terminal's on Linux, the console's on Windows.
#pragma once

#include <memory>
#include <string>

#include "screen/backend.h"

namespace platform {

// Takes over the terminal or console; nullptr, with the reason in `error`,
// when there is none to take.
std::unique_ptr<Backend> openScreenBackend(std::string& error);
// Puts it back as it was found; safe to call more than once.
void closeScreenBackend();

}  // namespace platform
