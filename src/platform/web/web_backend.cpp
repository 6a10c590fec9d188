#include "web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "browser_keys.h"
#include "screen/screen_backend.h"

namespace {

// What the page's wait gives back.
enum PageEvent : int { NoEvent = 0, KeyDown = 1, CtrlBreak = 2, Task = 3 };
constexpr int ShiftHeld = 1, CtrlHeld = 2, AltHeld = 4;

}  // namespace

// The page's side (web/page.js): Module.qvuPage. The cells are pairs of
// character and colour bytes, row by row, read at once (the heap may move
// at the next allocation).
EM_JS(int, qvuPageReady, (), { return Module.qvuPage ? 1 : 0; });
EM_JS(void, qvuPresent,
      (const void* cells, int columns, int rows, int cursorColumn, int cursorRow, int cursorShape,
       int border),
      {
        Module.qvuPage.present(HEAPU8.slice(cells, cells + columns * rows * 2), columns, rows,
                               cursorColumn, cursorRow, cursorShape, border);
      });
// Waits for the next key, Ctrl-Break or task, at most timeoutMs (negative:
// no limit); a key's code, key and modifiers, or the task's words, are
// written into the buffers.
EM_ASYNC_JS(int, qvuNextEvent,
            (int timeoutMs, char* code, int codeSize, char* key, int keySize, int* modifiers), {
              const event = await Module.qvuPage.nextEvent(timeoutMs);
              if (!event) return 0;
              if (event.kind == 'break') return 2;
              if (event.kind == 'task') {
                stringToUTF8(event.task, key, keySize);
                return 3;
              }
              stringToUTF8(event.code, code, codeSize);
              stringToUTF8(event.key, key, keySize);
              HEAP32[modifiers >> 2] =
                  (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
              return 1;
            });
EM_JS(void, qvuTaskDone, (const char* answer), { Module.qvuPage.taskDone(UTF8ToString(answer)); });
EM_JS(void, qvuTone, (int hertz), { Module.qvuPage.tone(hertz); });
EM_JS(void, qvuBell, (), { Module.qvuPage.bell(); });

namespace platform {
namespace {

PageTask pageTasks = nullptr;

class WebBackend final : public Backend {
 public:
  std::pair<int, int> screenSize() override { return {80, 25}; }
  Byte startColour() override { return 0x07; }

  void present(const Screen& screen) override {
    static_assert(sizeof(Cell) == 2, "the page reads cells as byte pairs");
    const CursorState& cursor = screen.cursor();
    qvuPresent(screen.cells().data(), screen.columns(), screen.rows(), cursor.column, cursor.row,
               static_cast<int>(cursor.shape), screen.border());
  }

  std::optional<KeyEvent> readKey(int timeoutMs) override {
    const double until = emscripten_get_now() + std::max(timeoutMs, 0);
    for (;;) {
      int left = -1;
      if (timeoutMs >= 0)
        left = std::max(0, static_cast<int>(std::ceil(until - emscripten_get_now())));
      char code[32] = {}, key[1024] = {};
      int modifiers = 0;
      const int event = qvuNextEvent(left, code, sizeof code, key, sizeof key, &modifiers);
      if (event == NoEvent) return std::nullopt;
      if (event == CtrlBreak) return KeyEvent{{}, true};
      if (event == Task) {
        qvuTaskDone(pageTasks ? pageTasks(key).c_str() : "1 no tasks here");
        continue;
      }
      const BrowserKey browserKey{code, key, (modifiers & ShiftHeld) != 0,
                                  (modifiers & CtrlHeld) != 0, (modifiers & AltHeld) != 0};
      if (isCtrlBreak(browserKey)) return KeyEvent{{}, true};
      if (auto pc = pcKeyFromBrowser(browserKey)) return KeyEvent{*pc, false};
      if (left == 0) return std::nullopt;
    }
  }

  void toneOn(std::uint16_t hertz) override { qvuTone(hertz); }
  void toneOff() override { qvuTone(0); }
  void sleep(int milliseconds) override {
    emscripten_sleep(static_cast<unsigned>(std::max(milliseconds, 0)));
  }
  void bell() override { qvuBell(); }
};

}  // namespace

std::unique_ptr<Backend> openWebScreen(std::string& error) {
  if (!qvuPageReady()) {
    error = "there is no page to show the screens on";
    return nullptr;
  }
  return std::make_unique<WebBackend>();
}

void setPageTasks(PageTask run) { pageTasks = run; }

std::unique_ptr<Backend> openScreenBackend(std::string& error) { return openWebScreen(error); }
// The page stays as the program left it: it says that the program ended.
void closeScreenBackend() {}

}  // namespace platform
