#include "screen/backend.h"

#include "screen/keyboard.h"
#include "screen/screen.h"

namespace platform {
namespace {
Backend* backend = nullptr;
}  // namespace

void start(Backend& chosen) {
  backend = &chosen;
  dropTypedAhead();
  const auto [columns, rows] = backend->screenSize();
  resetScreen(columns, rows, backend->startColour());
}

Backend& currentBackend() { return *backend; }

void presentScreen() { backend->present(currentScreen()); }

}  // namespace platform
