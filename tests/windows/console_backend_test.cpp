// The console backend on the console it runs in (a pseudo-terminal's under
// wine): what it draws is read back from the console, keys are written
// into the console's input, Ctrl-Break comes as the console's own event.
#include "platform/windows/console_backend.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::Backend;
using platform::CursorShape;
using platform::KeyEvent;
using platform::Screen;

// CONIN$ and CONOUT$ name the console itself, so this reaches it even when the standard handles
// are redirected. Both share modes are given because others hold the same buffers open. The caller
// closes the handle.
HANDLE openConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// A handle on whichever screen buffer is active now.
struct ActiveBuffer {
  // CONOUT$ is resolved once, at opening. An object made before another buffer is activated goes
  // on reading the old one, so the tests make theirs after the backend has taken the console.
  HANDLE handle = openConsoleFile(L"CONOUT$");
  ~ActiveBuffer() { CloseHandle(handle); }
  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO result{};
    GetConsoleScreenBufferInfo(handle, &result);
    return result;
  }
  // Column and row count from 0 in the whole buffer, not in the window, so callers add srWindow's
  // corner first. A failed read leaves the zeroed cell, which then fails the comparison.
  CHAR_INFO cell(int column, int row) const {
    CHAR_INFO result{};
    SMALL_RECT region{static_cast<SHORT>(column), static_cast<SHORT>(row),
                      static_cast<SHORT>(column), static_cast<SHORT>(row)};
    ReadConsoleOutputW(handle, &result, COORD{1, 1}, COORD{0, 0}, &region);
    return result;
  }
  CONSOLE_CURSOR_INFO cursor() const {
    CONSOLE_CURSOR_INFO result{};
    GetConsoleCursorInfo(handle, &result);
    return result;
  }
};

// What the console looks like to a program: the things the backend
// changes and must put back.
struct ConsoleState {
  DWORD inputMode = 0, outputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  UINT inputCodePage = 0, outputCodePage = 0;
  std::wstring title;
  // The top left cell of the active buffer stands for which buffer is shown: it differs if the
  // backend's own drawing is still in front.
  CHAR_INFO corner{};

  static ConsoleState now() {
    ConsoleState state;
    // Modes belong to the console's buffers and not to a handle, so a handle opened just for this
    // sees what the backend has set through its own.
    HANDLE input = openConsoleFile(L"CONIN$");
    GetConsoleMode(input, &state.inputMode);
    CloseHandle(input);
    ActiveBuffer active;
    GetConsoleMode(active.handle, &state.outputMode);
    state.cursor = active.cursor();
    state.inputCodePage = GetConsoleCP();
    state.outputCodePage = GetConsoleOutputCP();
    // Room for 1024 characters first, then cut to the length GetConsoleTitleW returns, so that two
    // titles compare without trailing zeros.
    state.title.resize(1024);
    state.title.resize(GetConsoleTitleW(state.title.data(), 1024));
    state.corner = active.cell(0, 0);
    return state;
  }
};

// EXPECT rather than ASSERT throughout, so one run names all the settings that were not put back.
void expectSame(const ConsoleState& was, const ConsoleState& is) {
  EXPECT_EQ(is.inputMode, was.inputMode);
  EXPECT_EQ(is.outputMode, was.outputMode);
  EXPECT_EQ(is.cursor.dwSize, was.cursor.dwSize);
  EXPECT_EQ(is.cursor.bVisible, was.cursor.bVisible);
  EXPECT_EQ(is.inputCodePage, was.inputCodePage);
  EXPECT_EQ(is.outputCodePage, was.outputCodePage);
  EXPECT_TRUE(is.title == was.title);
  EXPECT_EQ(is.corner.Char.UnicodeChar, was.corner.Char.UnicodeChar)
      << "the original buffer is shown";
  EXPECT_EQ(is.corner.Attributes, was.corner.Attributes);
}

// The records join the end of the input queue in the order given. A failed ASSERT here leaves only
// this helper, and the calling test goes on.
void writeInput(std::vector<INPUT_RECORD> records) {
  HANDLE input = openConsoleFile(L"CONIN$");
  DWORD written = 0;
  ASSERT_TRUE(
      WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written));
  ASSERT_EQ(written, records.size());
  CloseHandle(input);
}

INPUT_RECORD keyRecord(bool down, WORD vk, WORD scan, wchar_t ch, DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// The state is noted before the backend opens and compared after it is destroyed, so each test
// here also checks that the console is put back.
class ConsoleBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // The title and modes as a shell would leave them, so that putting
    // them back is seen.
    SetConsoleTitleW(L"the shell's title");
    before_ = ConsoleState::now();
    std::string error;
    // The two callbacks stand in for the speaker: they only record, so the tests can check tones
    // and bells without a sound.
    backend_ = platform::openConsole(error, platform::Speaker{[this](unsigned hertz, unsigned ms) {
                                                                tones_.emplace_back(hertz, ms);
                                                              },
                                                              [this] { ++bells_; }});
    ASSERT_TRUE(backend_) << error;
  }
  void TearDown() override {
    // Destroying the backend is what gives the console back, so it must come before the second
    // look. It also ends the use of the callbacks, which write to members of this fixture.
    backend_.reset();
    expectSame(before_, ConsoleState::now());
  }

  ConsoleState before_;
  std::unique_ptr<Backend> backend_;
  std::vector<std::pair<unsigned, unsigned>> tones_;
  int bells_ = 0;
};

TEST_F(ConsoleBackend, TakesTheConsoleAndPutsItBack) {
  const ConsoleState during = ConsoleState::now();
  EXPECT_TRUE(during.title == L"qvu");
  EXPECT_EQ(during.inputMode & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl-C must come as a key";
  EXPECT_EQ(during.inputMode & ENABLE_LINE_INPUT, 0u);
  // Without this mode the console queues no WINDOW_BUFFER_SIZE_EVENT of its own when its size
  // changes.
  EXPECT_NE(during.inputMode & ENABLE_WINDOW_INPUT, 0u);
  EXPECT_EQ(during.outputCodePage, 437u);
  EXPECT_EQ(backend_->screenSize(), (std::pair{80, 25}));

  // Closing twice does no harm; the fixture checks what came back.
  platform::closeConsole();
  // The backend object still exists here, so TearDown destroys it with the console already closed.
  platform::closeConsole();
}

TEST_F(ConsoleBackend, DrawsTheFrameCentredWithPcGlyphsAndColours) {
  // Cells not put afterwards keep the fill attribute 0x1E. Note the orders: put takes row then
  // column, both from 1, while the cursor takes column then row.
  Screen screen(80, 25, 0x1E);
  screen.put(1, 1, Cell{0xC9, 0x1F});
  screen.put(25, 80, Cell{0xB1, 0x4E});
  screen.setBorder(0x02);
  screen.setCursor({10, 3, CursorShape::HalfBlock});
  backend_->present(screen);

  ActiveBuffer active;
  const auto info = active.info();
  // srWindow's edges are inclusive, hence the + 1: Left 0 and Right 119 make 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  ASSERT_GE(columns, 80);
  ASSERT_GE(rows, 25);
  // The halves are rounded down, so an odd remainder goes to the right and the bottom. A window of
  // 120 by 30 puts the screen at column 20, row 2, with three border rows below it.
  const int left = info.srWindow.Left + (columns - 80) / 2;
  const int top = info.srWindow.Top + (rows - 25) / 2;
  EXPECT_EQ(active.cell(left, top).Char.UnicodeChar, L'\u2554');
  EXPECT_EQ(active.cell(left, top).Attributes, 0x1F);
  EXPECT_EQ(active.cell(left + 1, top).Attributes, 0x1E);
  EXPECT_EQ(active.cell(left + 79, top + 24).Char.UnicodeChar, L'\u2592');
  EXPECT_EQ(active.cell(left + 79, top + 24).Attributes, 0x4E);
  // A window of just 80 columns has no border column to look at. In a wider one the border colour
  // 2 is the background, the high four bits: 0x20.
  if (columns > 80) {
    EXPECT_EQ(active.cell(left + 80, top).Attributes & 0xF0, 0x20) << "the border";
  }

  EXPECT_EQ(active.info().dwCursorPosition.X, left + 9);
  EXPECT_EQ(active.info().dwCursorPosition.Y, top + 2);
  // The console gives the cursor's height as a percentage of the cell, so the half block is 50 and
  // the underline below 25.
  EXPECT_EQ(active.cursor().dwSize, 50u);
  EXPECT_TRUE(active.cursor().bVisible);

  screen.setCursor({10, 3, CursorShape::Underline});
  backend_->present(screen);
  EXPECT_EQ(active.cursor().dwSize, 25u);
  screen.setCursor({10, 3, CursorShape::Hidden});
  backend_->present(screen);
  EXPECT_FALSE(active.cursor().bVisible);
}

TEST_F(ConsoleBackend, RedrawsWhenTheWindowChangesSize) {
  Screen screen;
  screen.put(1, 1, Cell{'Q', 0x07});
  backend_->present(screen);
  ActiveBuffer active;
  const auto info = active.info();
  const int left = info.srWindow.Left + (info.srWindow.Right - info.srWindow.Left + 1 - 80) / 2;
  const int top = info.srWindow.Top + (info.srWindow.Bottom - info.srWindow.Top + 1 - 25) / 2;
  // Something else draws over the cell.
  DWORD written = 0;
  // This bypasses the backend, whose last frame still has the Q there. Only a redraw that ignores
  // what it believes is on the screen brings it back.
  WriteConsoleOutputCharacterW(active.handle, L"#", 1,
                               COORD{static_cast<SHORT>(left), static_cast<SHORT>(top)}, &written);
  ASSERT_EQ(active.cell(left, top).Char.UnicodeChar, L'#');

  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  // The size is the one the buffer already has: the event by itself must cause the redraw.
  resize.Event.WindowBufferSizeEvent.dwSize = info.dwSize;
  writeInput({resize});
  // The resize is no key, so the call runs out its time, but it handles the event while waiting.
  // No present() follows; the Q must come from this call alone.
  const auto none = backend_->readKey(100);
  EXPECT_FALSE(none.has_value()) << int(none->key.charCode) << "/" << int(none->key.scanCode) << " "
                                 << none->ctrlBreak;
  EXPECT_EQ(active.cell(left, top).Char.UnicodeChar, L'Q');
}

TEST_F(ConsoleBackend, ReadsPcKeysFromKeyEvents) {
  // One record with a repeat count of 2 must come out as two keys, which is why {0, 67} stands
  // twice in the list below.
  INPUT_RECORD f9 = keyRecord(true, VK_F9, 67, 0);
  f9.Event.KeyEvent.wRepeatCount = 2;
  writeInput({keyRecord(true, 'A', 30, L'a'), keyRecord(false, 'A', 30, L'a'), f9,
              keyRecord(true, VK_SHIFT, 42, 0, SHIFT_PRESSED), keyRecord(true, 0, 1, 0),
              keyRecord(true, 'C', 46, 3, LEFT_CTRL_PRESSED)});
  // Six records give five keys: the release of A and Shift alone give none, F9 gives two, and scan
  // code 1 without a virtual key or character still gives Esc.
  const std::vector<KeyPress> expected{{'a', 30}, {0, 67}, {0, 67}, {27, 1}, {3, 46}};
  for (const KeyPress& key : expected) {
    const auto event = backend_->readKey(2000);
    ASSERT_TRUE(event.has_value());
    EXPECT_FALSE(event->ctrlBreak);
    EXPECT_EQ(event->key, key) << int(event->key.charCode) << "/" << int(event->key.scanCode);
  }
  EXPECT_FALSE(backend_->readKey(50).has_value()) << "nothing within the time";
}

TEST_F(ConsoleBackend, ACtrlCEventIsNoCtrlBreak) {
  // Group 0 means all processes on this console, this test among them. Unhandled, the event would
  // end the test program.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_FALSE(backend_->readKey(300).has_value());
}

TEST_F(ConsoleBackend, TheConsolesBreakEventIsCtrlBreak) {
  // Wine 8 delivers none: GenerateConsoleCtrlEvent fails there with
  // ERROR_INVALID_HANDLE, for every process group.
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0))
    GTEST_SKIP() << "this console sends no CTRL_BREAK_EVENT (error " << GetLastError() << ")";
  const auto event = backend_->readKey(5000);
  ASSERT_TRUE(event.has_value());
  EXPECT_TRUE(event->ctrlBreak);
  EXPECT_FALSE(backend_->readKey(100).has_value()) << "one Ctrl-Break, given once";

  // Noted during a pause, it waits for the next key read.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0));
  // The console delivers the event on another thread; the pause gives it time to arrive while no
  // key is being read.
  backend_->sleep(300);
  // With no waiting time, this finds the break only if it was kept from the pause.
  const auto later = backend_->readKey(0);
  ASSERT_TRUE(later.has_value());
  EXPECT_TRUE(later->ctrlBreak);
}

// Beep needs its length in advance, and toneOn does not know it. The tone is therefore recorded
// with the length of the sleep that follows: toneOn(750) and sleep(100) give {750, 100}.
TEST_F(ConsoleBackend, SoundsTheAlertWithBeepAtItsFrequenciesAndLengths) {
  backend_->toneOn(750);
  backend_->sleep(100);
  backend_->toneOn(200);
  backend_->sleep(100);
  backend_->toneOn(750);
  backend_->sleep(100);
  backend_->toneOff();
  backend_->sleep(5);  // a pause without a tone sounds nothing
  using Tones = std::vector<std::pair<unsigned, unsigned>>;
  EXPECT_EQ(tones_, (Tones{{750, 100}, {200, 100}, {750, 100}}));
  backend_->bell();
  EXPECT_EQ(bells_, 1);
}

// Each way out that does not pass main's own close, in a child process that
// shares this console: the console must come back before it ends.
class ConsoleBackendDeath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child starts the test program afresh instead of continuing from a copy of this process,
    // so it runs SetUp itself before it takes the console.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetConsoleTitleW(L"the shell's title");
    before_ = ConsoleState::now();
  }
  // This runs in the parent, after the child has ended, and sees the console the child left
  // behind.
  void TearDown() override { expectSame(before_, ConsoleState::now()); }
  static void takeConsole() {
    std::string error;
    // Static, so that the backend outlives this function. A plain local would give the console
    // back on return, before the crash that the test is about.
    static std::unique_ptr<Backend> backend;
    backend = platform::openConsole(error);
    if (!backend) std::abort();
    Screen screen;
    // A hidden cursor is a visible difference from the shell's, so there is something to put back.
    screen.setCursor({1, 1, CursorShape::Hidden});
    backend->present(screen);
  }
  ConsoleState before_;
};

// Both on a thread of their own, out of reach of GoogleTest's own catching
// of exceptions and crashes in a test's body.
TEST_F(ConsoleBackendDeath, PutsTheConsoleBackAfterAnUncaughtException) {
  // An exception that leaves a thread's function calls std::terminate, so join() does not return
  // and no destructor in the statement puts the console back.
  EXPECT_EXIT(
      {
        takeConsole();
        std::thread([] { throw std::runtime_error("uncaught"); }).join();
      },
      [](int code) { return code != 0; }, "");
}

TEST_F(ConsoleBackendDeath, PutsTheConsoleBackAfterACrash) {
  EXPECT_EXIT(
      {
        takeConsole();
        std::thread([] {
          // Raised by hand, this goes the way of a real access violation, to the unhandled
          // exception filter, without touching bad memory.
          RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        }).join();
      },
      [](int code) { return code != 0; }, "");
}

}  // namespace
