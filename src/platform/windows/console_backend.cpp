#include "console_backend.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "console_frame.h"
#include "console_keys.h"
#include "screen/screen_backend.h"
#include "system/temporary.h"

namespace platform {
namespace {

// The console as found, put back by restoreConsole. Written once at start
// on the main thread, before any handler that reads it is installed.
struct Found {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;  // the screen buffer active at start
  DWORD inputMode = 0, outputMode = 0;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  std::wstring title;
};

Found found;
HANDLE buffer = INVALID_HANDLE_VALUE;  // the program's own screen buffer
HANDLE wake = nullptr;                 // set by the control handler
std::atomic<bool> taken{false};        // the console is the program's
std::atomic<bool> breakPressed{false};
std::atomic<bool> closed{false};
std::terminate_handler earlierTerminate = nullptr;

// Safe from the control handler's thread and from a crash: Win32 calls
// only, and only the first caller restores.
void restoreConsole() {
  if (!taken.exchange(false)) return;
  SetConsoleActiveScreenBuffer(found.output);
  SetConsoleMode(found.input, found.inputMode);
  SetConsoleMode(found.output, found.outputMode);
  // Shown again on the original buffer: some consoles keep it hidden after
  // a program that hid it on a buffer of its own.
  SetConsoleCursorInfo(found.output, &found.cursor);
  SetConsoleTitleW(found.title.c_str());
}

[[noreturn]] void endAsClosed() {
  restoreConsole();
  // No destructor runs from here on: a backup's copy under way goes now.
  platform::removeTemporaries();
  ExitProcess(ConsoleClosedExitCode);
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // Ctrl-C is an ordinary key: taken from the input, never as Ctrl-Break.
      return TRUE;
    case CTRL_BREAK_EVENT:
      breakPressed = true;
      SetEvent(wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The main thread ends the program at its next wait for a key or a
      // pause, so that a write under way is finished; the system gives a
      // closed console a few seconds before it ends the process itself.
      closed = true;
      SetEvent(wake);
      Sleep(4000);
      endAsClosed();
    default: return FALSE;
  }
}

// A crash ends the program with the exception's code as its exit code once
// the console is back, without the system's crash dialog or a debugger
// (wine's writes its report over the console and its title). The C
// runtime's own filter, which this one replaces, acts only on signals the
// program does not use.
LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  restoreConsole();
  return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void onTerminate() {
  restoreConsole();
  if (earlierTerminate) earlierTerminate();
  std::abort();
}

HANDLE openConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

std::wstring consoleTitle() {
  std::wstring title(1024, L'\0');
  const DWORD length = GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size()));
  title.resize(length);
  return title;
}

void closeFound() {
  for (HANDLE* handle : {&found.input, &found.output}) {
    if (*handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
    *handle = INVALID_HANDLE_VALUE;
  }
}

// Takes the console; false with the reason when there is none.
bool takeConsole(std::string& error) {
  found.input = openConsoleFile(L"CONIN$");
  found.output = openConsoleFile(L"CONOUT$");
  if (found.input == INVALID_HANDLE_VALUE || found.output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(found.input, &found.inputMode) ||
      !GetConsoleMode(found.output, &found.outputMode)) {
    closeFound();
    error = "there is no console to show the screens in";
    return false;
  }
  GetConsoleCursorInfo(found.output, &found.cursor);
  found.title = consoleTitle();

  buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) {
    closeFound();
    error = "the console gives no screen buffer (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (!wake) wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  breakPressed = false;
  closed = false;
  taken = true;
  SetConsoleCtrlHandler(onControl, TRUE);
  SetUnhandledExceptionFilter(onCrash);
  earlierTerminate = std::set_terminate(onTerminate);

  // A buffer as large as the window: no scroll bars, nothing beside the frame.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(found.output, &info)) {
    const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    SetConsoleScreenBufferSize(buffer, COORD{columns, rows});
  }
  SetConsoleActiveScreenBuffer(buffer);
  // Keys as they are pressed, Ctrl-C among them; window size changes
  // reported; no mouse, no selection with the mouse.
  SetConsoleMode(found.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  SetConsoleMode(buffer, 0);
  SetConsoleTitleW(L"qvu");
  return true;
}

using Clock = std::chrono::steady_clock;

int millisecondsSince(Clock::time_point then) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
  return static_cast<int>(std::min<long long>(elapsed.count(), INT_MAX));
}

class ConsoleBackend final : public Backend {
 public:
  ConsoleBackend(Speaker speaker, Byte startColour)
      : speaker_(std::move(speaker)), startColour_(startColour) {
    takeWindowSize();
  }
  ~ConsoleBackend() override { closeConsole(); }

  std::pair<int, int> screenSize() override { return {80, 25}; }
  Byte startColour() override { return startColour_; }
  void present(const Screen& screen) override {
    last_ = screen;
    write(frame_.update(screen));
  }
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  void toneOn(std::uint16_t hertz) override { tone_ = hertz; }
  void toneOff() override { tone_ = 0; }
  void sleep(int milliseconds) override;
  void bell() override {
    if (speaker_.bell) speaker_.bell();
  }

 private:
  void takeWindowSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(buffer, &info)) {
      window_ = info.srWindow;
    } else {
      window_ = SMALL_RECT{0, 0, 79, 24};
    }
    frame_.resize(window_.Right - window_.Left + 1, window_.Bottom - window_.Top + 1);
  }
  void write(const std::vector<int>& rows);
  // Reads the console's events into pending_; false when there were none.
  void readEvents();
  // A closed console ends the program at once.
  void checkClosed() {
    if (closed) endAsClosed();
  }

  Speaker speaker_;
  Byte startColour_;
  SMALL_RECT window_{};
  ConsoleFrame frame_;
  std::optional<Screen> last_;
  std::optional<ConsoleCursor> cursor_;
  std::deque<KeyPress> pending_;
  std::uint16_t tone_ = 0;
};

void ConsoleBackend::write(const std::vector<int>& rows) {
  const int columns = frame_.columns();
  std::vector<CHAR_INFO> line(static_cast<std::size_t>(columns));
  for (const int row : rows) {
    const ConsoleCell* cells = frame_.row(row);
    for (int c = 0; c < columns; ++c) {
      line[static_cast<std::size_t>(c)].Char.UnicodeChar = static_cast<WCHAR>(cells[c].ch);
      line[static_cast<std::size_t>(c)].Attributes = cells[c].attr;
    }
    SMALL_RECT region{window_.Left, static_cast<SHORT>(window_.Top + row), window_.Right,
                      static_cast<SHORT>(window_.Top + row)};
    WriteConsoleOutputW(buffer, line.data(), COORD{static_cast<SHORT>(columns), 1}, COORD{0, 0},
                        &region);
  }
  const ConsoleCursor cursor = frame_.cursor();
  if (cursor_ == cursor) return;
  if (cursor.visible) {
    SetConsoleCursorPosition(buffer, COORD{static_cast<SHORT>(window_.Left + cursor.column),
                                           static_cast<SHORT>(window_.Top + cursor.row)});
  }
  const CONSOLE_CURSOR_INFO info{static_cast<DWORD>(cursor.size), cursor.visible ? TRUE : FALSE};
  SetConsoleCursorInfo(buffer, &info);
  cursor_ = cursor;
}

void ConsoleBackend::readEvents() {
  INPUT_RECORD records[64];
  DWORD count = 0;
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(found.input, &waiting) || waiting == 0) return;
  if (!ReadConsoleInputW(found.input, records, 64, &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      takeWindowSize();
      cursor_.reset();
      if (last_) write(frame_.update(*last_));
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const auto key = pcKeyFromConsole(
        ConsoleKey{event.bKeyDown != FALSE, event.wVirtualKeyCode, event.wVirtualScanCode,
                   static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState});
    if (!key) continue;
    for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) pending_.push_back(*key);
  }
}

std::optional<KeyEvent> ConsoleBackend::readKey(int timeoutMs) {
  const auto start = Clock::now();
  for (;;) {
    checkClosed();
    if (breakPressed.exchange(false)) return KeyEvent{{}, true};
    if (!pending_.empty()) {
      const KeyPress key = pending_.front();
      pending_.pop_front();
      return KeyEvent{key, false};
    }
    DWORD wait = INFINITE;
    if (timeoutMs >= 0)
      wait = static_cast<DWORD>(std::max(timeoutMs - millisecondsSince(start), 0));
    // Past MaxTypedAhead unread keys the console keeps the rest.
    const HANDLE handles[2] = {wake, found.input};
    const DWORD count = pending_.size() < MaxTypedAhead ? 2 : 1;
    const DWORD ready = WaitForMultipleObjects(count, handles, FALSE, wait);
    if (ready == WAIT_OBJECT_0 + 1) {
      readEvents();
      continue;
    }
    // The console is gone: as when its window is closed.
    if (ready == WAIT_FAILED) endAsClosed();
    if (ready == WAIT_TIMEOUT && pending_.empty() && !breakPressed && !closed) return std::nullopt;
  }
}

void ConsoleBackend::sleep(int milliseconds) {
  checkClosed();
  if (milliseconds <= 0) return;
  if (tone_ != 0 && speaker_.tone) {
    speaker_.tone(tone_, static_cast<unsigned>(milliseconds));
  } else {
    // A Ctrl-Break stays noted for the next key read; a close ends at once.
    const auto start = Clock::now();
    for (int left = milliseconds; left > 0; left = milliseconds - millisecondsSince(start)) {
      if (WaitForSingleObject(wake, static_cast<DWORD>(left)) == WAIT_OBJECT_0) checkClosed();
    }
  }
  checkClosed();
}

// The attribute of the cell under the cursor of the buffer found at start.
Byte colourUnderCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  WORD attribute = 0x07;
  DWORD read = 0;
  if (GetConsoleScreenBufferInfo(found.output, &info))
    ReadConsoleOutputAttribute(found.output, &attribute, 1, info.dwCursorPosition, &read);
  return read == 1 ? static_cast<Byte>(attribute & 0xFF) : Byte{0x07};
}

}  // namespace

Speaker consoleSpeaker() {
  return Speaker{[](unsigned hertz, unsigned milliseconds) { Beep(hertz, milliseconds); },
                 [] { MessageBeep(0xFFFFFFFF); }};
}

std::unique_ptr<Backend> openConsole(std::string& error, Speaker speaker) {
  if (taken) {
    error = "the console is taken already";
    return nullptr;
  }
  if (!takeConsole(error)) return nullptr;
  return std::make_unique<ConsoleBackend>(std::move(speaker), colourUnderCursor());
}

void closeConsole() {
  restoreConsole();
  if (buffer != INVALID_HANDLE_VALUE) {
    CloseHandle(buffer);
    buffer = INVALID_HANDLE_VALUE;
  }
  SetConsoleCtrlHandler(onControl, FALSE);
  closeFound();
}

}  // namespace platform

namespace platform {

std::unique_ptr<Backend> openScreenBackend(std::string& error) { return openConsole(error); }
void closeScreenBackend() { closeConsole(); }

}  // namespace platform
