// The terminal backend: the PC text screen drawn on a terminal with escape
// sequences, keys decoded from what the terminal sends.
#pragma once

#include <memory>
#include <string>

#include "screen/backend.h"

namespace platform {

// Takes over the controlling terminal (raw mode, alternate screen, hidden
// cursor, signal handlers). Gives nullptr and says why in `error` when there
// is no terminal to take.
std::unique_ptr<Backend> openTerminal(std::string& error);

// Puts the terminal back exactly as it was found; safe to call more than once.
void closeTerminal();

}  // namespace platform
