#include "helpers.h"

#include <memory>
#include <vector>

#include "screen/backend.h"

KeyCode LastKey = 0;

void GetKey() {
  const KeyPress key = ReadKeyPress();
  LastKey = key.charCode != 0 ? key.charCode : KeyCodeOf(key);
}

void ClearLine(std::int16_t row) {
  MoveCursor(1, row);
  ClearToLineEnd();
}

Text IntToText(std::int32_t value) { return std::to_string(value); }

Text PadRight(const Text& text, int width) {
  Text out = text.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

void AlertTone() {
  ToneOn(750);
  Pause(100);
  ToneOn(200);
  Pause(100);
  ToneOn(750);
  Pause(100);
  ToneOff();
}

platform::LockWait ScreenLockWait() {
  constexpr int StepMs = 50;
  struct Row {
    std::vector<Cell> cells;
    platform::CursorState cursor;
  };
  auto saved = std::make_shared<Row>();
  platform::LockWait wait;
  wait.waiting = [saved](double waited) {
    if (waited >= 0.5 && saved->cells.empty()) {
      for (int column = 1; column <= ScreenColumns(); ++column)
        saved->cells.push_back(platform::cellAt(24, column));
      saved->cursor = platform::getCursor();
      ClearLine(24);
      WriteCentred("Waiting for another program to let go of the file.", 24, 0x1B);
    }
    platform::waitKeepingKeys(StepMs);
    return true;
  };
  wait.over = [saved] {
    if (saved->cells.empty()) return;
    for (int column = 1; column <= ScreenColumns(); ++column)
      platform::putCell(24, column, saved->cells[static_cast<std::size_t>(column - 1)]);
    platform::setCursor(saved->cursor);
    saved->cells.clear();
    platform::presentScreen();
  };
  wait.stopPoint = [] { platform::waitKeepingKeys(0); };
  return wait;
}
