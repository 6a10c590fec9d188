// qvu.exe in a console window of its own, as a double-click or a save
// dropped on it starts it: CREATE_NEW_CONSOLE, under an X server so that
// wine gives the console a window. What it shows is read back from the
// console's cells (ReadConsoleOutputW, characters and attributes), keys are
// written into the console's input, and the exit code is the process's.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One cell as the console holds it.
struct Cell {
  wchar_t ch;
  WORD attribute;
};
using Rows = std::vector<std::vector<Cell>>;

std::wstring RowText(const std::vector<Cell>& row) {
  std::wstring text;
  for (const Cell& cell : row) text += cell.ch;
  return text.substr(0, text.find_last_not_of(L' ') + 1);
}

HANDLE OpenConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// A program in a console of its own, as Explorer starts it.
class Window {
 public:
  // With `redirected`, standard input is NUL and standard output and error
  // a file, as a scheduled task or a script has them.
  explicit Window(std::wstring commandLine, bool redirected = false) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (redirected) {
      input_ = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
      output_ = CreateFileW(L"output.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            0, nullptr);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = input_;
      startup.hStdOutput = output_;
      startup.hStdError = output_;
    }
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, redirected,
                        CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process_))
      ADD_FAILURE() << "cannot start it: error " << GetLastError();
  }
  ~Window() {
    if (process_.hProcess != nullptr) {
      // A test that failed half-way leaves no program behind.
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    for (HANDLE handle : {input_, output_})
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The active screen buffer's visible rows, read through the program's
  // own console.
  Rows Read() const {
    Rows rows;
    FreeConsole();
    if (!AttachConsole(process_.dwProcessId)) return rows;
    const HANDLE buffer = OpenConsoleFile(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(buffer, &info)) {
      const SHORT columns = info.dwSize.X;
      const SHORT last = std::max(info.srWindow.Bottom, info.dwCursorPosition.Y);
      for (SHORT y = info.srWindow.Top; y <= last; ++y) {
        std::vector<CHAR_INFO> line(static_cast<std::size_t>(columns));
        SMALL_RECT region{0, y, static_cast<SHORT>(columns - 1), y};
        ReadConsoleOutputW(buffer, line.data(), COORD{columns, 1}, COORD{0, 0}, &region);
        std::vector<Cell>& row = rows.emplace_back();
        for (const CHAR_INFO& cell : line) row.push_back({cell.Char.UnicodeChar, cell.Attributes});
      }
    }
    CloseHandle(buffer);
    FreeConsole();
    return rows;
  }

  // The rows once one of them holds the text; empty after 30 seconds.
  // Looked at seldom: while the test is attached the program is not alone
  // on its console, and would not wait.
  Rows WaitFor(const std::wstring& text) const {
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until;) {
      const bool ended = WaitForSingleObject(process_.hProcess, 1500) == WAIT_OBJECT_0;
      Rows rows = Read();
      for (const auto& row : rows)
        if (RowText(row).find(text) != std::wstring::npos) return rows;
      if (ended) break;
    }
    ADD_FAILURE() << "never shown: " << testing::PrintToString(text);
    return {};
  }

  // A key press and its release in the console's input.
  void Press(WORD virtualKey, wchar_t character) const {
    FreeConsole();
    if (!AttachConsole(process_.dwProcessId)) return;
    const HANDLE input = OpenConsoleFile(L"CONIN$");
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = virtualKey;
      key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
      key.uChar.UnicodeChar = character;
    }
    DWORD written = 0;
    WriteConsoleInputW(input, records, 2, &written);
    CloseHandle(input);
    FreeConsole();
  }

  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

  // The exit code once it ended; -1 when it still runs after 30 seconds.
  long ExitCode() const {
    if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

std::wstring Qvu(const std::wstring& arguments) {
  std::wstring exe = QVU_EXE;
  for (wchar_t& c : exe)
    if (c == L'/') c = L'\\';
  return L"\"" + exe + L"\" " + arguments;
}

constexpr wchar_t Prompt[] = L"Press any key to close this window.";

// The rows from the one that holds `text` on.
std::vector<std::wstring> TextFrom(const Rows& rows, const std::wstring& text) {
  std::vector<std::wstring> lines;
  for (const auto& row : rows)
    if (!lines.empty() || RowText(row).find(text) != std::wstring::npos)
      lines.push_back(RowText(row));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

class ConsoleWindow : public testing::Test {
 protected:
  void SetUp() override {
    // A save too short to load; the folder is the test's own.
    std::ofstream("SHORT.SAV", std::ios::binary) << std::string(100, 'x');
  }
};

// A message that would vanish with the window stays under the prompt until
// a key is pressed (a Shift alone is none), and the exit code is the
// message's.
TEST_F(ConsoleWindow, AMessageStaysUntilAKey) {
  const struct {
    std::wstring arguments;
    std::vector<std::wstring> message;
    long code;
  } cases[] = {
      // A save dropped on qvu.exe: the screens' run-time error.
      {L"SHORT.SAV",
       {L"Runtime error 100 at ", L"qvu: ", L"SHORT.SAV: the file is shorter than a saved game"},
       100},
      {L"sites MISSING.SAV", {L"qvu: MISSING.SAV: no such file (error 2)"}, 2},
      {L"show", {L"qvu: show: FILE is missing", L"Try 'qvu.exe show --help'."}, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const Window window(Qvu(c.arguments));
    const Rows rows = window.WaitFor(Prompt);
    const std::vector<std::wstring> lines = TextFrom(rows, c.message.front());
    ASSERT_FALSE(lines.empty());
    // The message's lines (a long one wrapped at the window's edge), then
    // the prompt on the next row.
    std::wstring shown;
    for (const std::wstring& line : lines) shown += line;
    for (const std::wstring& part : c.message)
      EXPECT_NE(shown.find(part), std::wstring::npos) << testing::PrintToString(shown);
    EXPECT_EQ(lines.back(), Prompt);
    std::this_thread::sleep_for(500ms);
    window.Press(VK_SHIFT, 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(window.Running()) << "gone before any key";
    window.Press('X', L'x');
    EXPECT_EQ(window.ExitCode(), c.code);
  }
}

// Nothing to read, or a shell or a file to keep it: no wait.
TEST_F(ConsoleWindow, NoMessageOrNotAloneEndsAtOnce) {
  const struct {
    std::wstring commandLine;
    bool redirected;
    long code;
  } cases[] = {
      {Qvu(L"--version"), false, 0},
      {Qvu(L"sites MISSING.SAV"), true, 2},
      // cmd shares the console, and its window stays.
      {L"cmd /c " + Qvu(L"sites MISSING.SAV"), false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.commandLine));
    const Window window(c.commandLine, c.redirected);
    EXPECT_EQ(window.ExitCode(), c.code);
  }
  std::ifstream output("output.txt");
  const std::string redirected{std::istreambuf_iterator<char>(output), {}};
  EXPECT_EQ(redirected, "qvu: MISSING.SAV: no such file (error 2)\n");
}

// Names beyond the code page reach the console whole, as the folder spells
// them, whatever its code page: each line goes out in UTF-16 at once.
TEST_F(ConsoleWindow, NamesBeyondTheCodePagePrintAsTheyAre) {
  const std::wstring folder = L"\u00C9t\u00E9 \u00DF \u0416\u0430\u0440";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  for (const wchar_t* name : {L"\\\u00C5SA.SAV", L"\\B\u00D8.SAV"})
    std::ofstream(std::filesystem::path(folder + name), std::ios::binary)
        << std::string(43778, '\0');
  // cmd's pause keeps the window for the reading.
  const Window window(L"cmd /c \"" + Qvu(L"list \"" + folder + L"\"") + L" & pause\"");
  const Rows rows = window.WaitFor(L"\u00C5SA.SAV");
  const std::vector<std::wstring> lines = TextFrom(rows, folder);
  ASSERT_GE(lines.size(), 2u);
  // In the order of their UTF-8 bytes, as on Linux.
  EXPECT_EQ(lines[0], folder + L"\\B\u00D8.SAV");
  EXPECT_EQ(lines[1], folder + L"\\\u00C5SA.SAV");
  window.Press('X', L'x');
  EXPECT_EQ(window.ExitCode(), 0);
}

// A save dropped on qvu.exe opens at its roster, and its folder is the one
// the menu's picker lists afterwards, not the folder qvu.exe started in.
TEST_F(ConsoleWindow, ADroppedSaveMakesItsFolderTheCurrentOne) {
  ASSERT_TRUE(CreateDirectoryW(L"Saves here", nullptr));
  std::ofstream(std::filesystem::path(L"Saves here\\GAME1.SAV"), std::ios::binary)
      << std::string(43778, 'U');
  const Window window(Qvu(L"\"Saves here\\GAME1.SAV\""));
  window.WaitFor(L"Enter the number of the site to edit");
  window.Press(VK_ESCAPE, 0x1B);
  window.WaitFor(L"QUORVANTELIS VIEWING UTILITIES");
  window.Press(VK_UP, 0);
  window.Press(VK_RETURN, L'\r');
  const Rows rows = window.WaitFor(L"GAME1.SAV");
  ASSERT_GE(rows.size(), 7u);
  EXPECT_NE(RowText(rows[6]).find(L"\\Saves here\\*.SAV"), std::wstring::npos)
      << testing::PrintToString(RowText(rows[6]));
  window.Press(VK_ESCAPE, 0x1B);
  window.WaitFor(L"QUORVANTELIS VIEWING UTILITIES");
  window.Press(VK_ESCAPE, 0x1B);
  EXPECT_EQ(window.ExitCode(), 0);
}

// The screens as Windows shows them, cell by cell: the console's own
// attribute bytes are the PC's colours.
TEST_F(ConsoleWindow, TheTitleScreenInItsColours) {
  const Window window(Qvu(L""));
  const Rows rows = window.WaitFor(L"QUORVANTELIS VIEWING UTILITIES");
  ASSERT_GE(rows.size(), 25u);
  // Drawn whole: the last row's frame as well.
  std::this_thread::sleep_for(1s);
  const Rows screen = window.Read();
  ASSERT_GE(screen.size(), 25u);
  const auto expectText = [&](int row, int column, const std::wstring& text, WORD colour) {
    SCOPED_TRACE(testing::PrintToString(text));
    const auto& cells = screen[static_cast<std::size_t>(row - 1)];
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Cell& cell = cells[static_cast<std::size_t>(column - 1) + i];
      EXPECT_EQ(cell.ch, text[i]) << "column " << column + static_cast<int>(i);
      EXPECT_EQ(cell.attribute & 0xFF, colour) << "column " << column + static_cast<int>(i);
    }
  };
  expectText(1, 1, L"╒═══", 0x1E);
  expectText(3, 26, L"QUORVANTELIS VIEWING UTILITIES", 0x1F);
  expectText(5, 18, L" BE SURE YOU HAVE BACKED UP YOUR FILES FIRST! ", 0x4E);
  expectText(25, 77, L"═══╛", 0x1E);
  // Esc on the menu leaves with nothing to say: no prompt, exit 0.
  window.Press(VK_ESCAPE, 0x1B);
  EXPECT_EQ(window.ExitCode(), 0);
}

}  // namespace
