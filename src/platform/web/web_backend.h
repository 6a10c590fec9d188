// The browser backend: the PC text screen drawn by the page on a canvas,
// keys from the page's keyboard events and key bar. The program runs on the
// page's only thread; its waits for a key are promises (ASYNCIFY), so the
// page's events run while it waits.
#pragma once

#include <memory>
#include <string>

#include "screen/backend.h"

namespace platform {

std::unique_ptr<Backend> openWebScreen(std::string& error);

// What the page asks the program to do between two keys (a backup to
// restore), in the page's words; run by the layer that knows how, on the
// program's own thread, where its file steps may wait.
// It gives the page its answer.
using PageTask = std::string (*)(const std::string& task);
void setPageTasks(PageTask run);

}  // namespace platform
