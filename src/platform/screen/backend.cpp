/*
 * Holds the one chosen backend and hands it the current screen to show. start must run before
 * currentBackend or presentScreen, which use the pointer it stores.
 */
#include "screen/backend.h"

#include "screen/failure_hook.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace platform {
namespace {
Backend* backend = nullptr;
WindowFailure windowFailure = nullptr;
}  // namespace

void setWindowFailure(WindowFailure hook) { windowFailure = hook; }

// Without a hook the answer is false and the backend is not touched.
bool windowMemoryShort() { return windowFailure != nullptr && windowFailure(*backend); }

void start(Backend& chosen) {
  backend = &chosen;
  dropTypedAhead();
  const auto [columns, rows] = backend->screenSize();
  resetScreen(columns, rows, backend->startColour());
}

Backend& currentBackend() { return *backend; }

void presentScreen() { backend->present(currentScreen()); }

}  // namespace platform
