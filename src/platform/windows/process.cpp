// The program's arguments and its text output on Windows.
#include "system/process.h"

// windows.h first: shellapi.h builds on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "win32_files.h"

namespace platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  // The arguments as typed, in UTF-16: the ANSI ones lose what the code
  // page cannot spell.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

HostSystem hostSystem() { return HostSystem::Windows; }

namespace {

// One standard stream: a console takes whole lines in UTF-16, so that the
// console never sees half a character; anything else takes the bytes.
struct Stream {
  FILE* file;
  DWORD which;
  HANDLE console = nullptr;
  std::string pending;  // the start of a line not yet ended
};

Stream out{stdout, STD_OUTPUT_HANDLE, nullptr, {}};
Stream err{stderr, STD_ERROR_HANDLE, nullptr, {}};
int depth = 0;
bool messageSeen = false;
HANDLE keyInput = nullptr;           // the console's input while a key is awaited
std::atomic<DWORD> keyInputMode{0};  // its mode before, put back on every way out
std::atomic<bool> keyAwaited{false};

HANDLE consoleOf(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)
             ? handle
             : nullptr;
}

void writeConsole(HANDLE console, std::string_view text) {
  const std::wstring wide = win32::widen(std::string(text));
  const wchar_t* next = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    // The console's own buffer for one call is small on older systems.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
    DWORD written = 0;
    if (!::WriteConsoleW(console, next, chunk, &written, nullptr) || written == 0) return;
    next += written;
    left -= written;
  }
}

void send(Stream& stream, std::string_view text) {
  if (stream.console == nullptr) {
    std::fwrite(text.data(), 1, text.size(), stream.file);
    return;
  }
  stream.pending.append(text);
  const auto end = stream.pending.rfind('\n');
  if (end == std::string::npos) return;
  writeConsole(stream.console, std::string_view(stream.pending).substr(0, end + 1));
  stream.pending.erase(0, end + 1);
}

void drain(Stream& stream) {
  if (stream.console != nullptr && !stream.pending.empty())
    writeConsole(stream.console, stream.pending);
  stream.pending.clear();
  std::fflush(stream.file);
}

void putBackKeyInput() {
  if (keyAwaited.exchange(false)) ::SetConsoleMode(keyInput, keyInputMode);
}

// Whatever ends the program (Ctrl-C, Ctrl-Break, the window closed) finds
// the console as it was; the system's own handler then ends the program.
BOOL WINAPI onControl(DWORD) {
  putBackKeyInput();
  return FALSE;
}

// Alone on a console with a window, input and messages on it: the console
// goes away with the program.
bool consoleClosesWithUs(HANDLE input) {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) return false;
  const HWND window = ::GetConsoleWindow();
  return window != nullptr && ::IsWindowVisible(window) && input != nullptr &&
         err.console != nullptr;
}

bool modifierAlone(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
  }
}

void awaitKey(HANDLE input) {
  writeConsole(err.console, "Press any key to close this window.");
  DWORD mode = 0;
  ::GetConsoleMode(input, &mode);
  keyInput = input;
  keyInputMode = mode;
  keyAwaited = true;
  // Raw: Ctrl-C is a key too. What was typed before the message is no
  // answer to it.
  ::SetConsoleMode(input, 0);
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !modifierAlone(record.Event.KeyEvent))
      break;
  }
  putBackKeyInput();
}

}  // namespace

TextOutput::TextOutput() {
  if (depth++ > 0) return;
  // Binary: "\n" goes out as LF alone, as on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  out.console = consoleOf(STD_OUTPUT_HANDLE);
  err.console = consoleOf(STD_ERROR_HANDLE);
  // Files and pipes take standard output in large writes; standard error
  // goes a line at a time, as each is written whole.
  if (out.console == nullptr) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  messageSeen = false;
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

TextOutput::~TextOutput() {
  if (--depth > 0) return;
  drain(out);
  drain(err);
  const HANDLE input = consoleOf(STD_INPUT_HANDLE);
  if (messageSeen && consoleClosesWithUs(input)) awaitKey(input);
  ::SetConsoleCtrlHandler(onControl, FALSE);
}

void writeOutput(std::string_view text) { send(out, text); }

void writeError(std::string_view text) {
  if (!text.empty()) messageSeen = true;
  send(err, text);
}

bool flushOutput() {
  drain(out);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void sleepMilliseconds(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace platform
