/*
 * Turns key presses into one-byte codes and borrows row 24 for passing messages: the row's cells
 * and the cursor are kept before a line is drawn there and put back afterwards. GetKey leaves its
 * result in the shared LastKey, so code that still needs the earlier key has to save it first.
 */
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
  // Text longer than the width is cut, shorter text filled up: at width 5, "704" gains two spaces,
  // which cover the digits of a longer number drawn there before.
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

namespace {

// Row 24 as it was before a line was shown over it, to be put back.
struct KeptRow {
  std::vector<Cell> cells;
  platform::CursorState cursor;

  void Keep() {
    for (int column = 1; column <= ScreenColumns(); ++column)
      cells.push_back(platform::cellAt(24, column));
    cursor = platform::getCursor();
  }
  void PutBack() {
    for (int column = 1; column <= ScreenColumns(); ++column)
      platform::putCell(24, column, cells[static_cast<std::size_t>(column - 1)]);
    platform::setCursor(cursor);
    cells.clear();
    platform::presentScreen();
  }
};

// The colour of the lines the screens show on row 24 while they wait.
constexpr std::uint8_t WaitingColour = 0x1B;

}  // namespace

platform::LockWait ScreenLockWait() {
  constexpr int StepMs = 50;
  // The callbacks run after this function has returned, so they hold the kept row in common
  // through the shared pointer.
  auto saved = std::make_shared<KeptRow>();
  platform::LockWait wait;
  wait.waiting = [saved](double waited) {
    // Empty cells mean the line is not up yet. Keeping the row a second time would add the
    // message's own cells to the saved ones.
    if (waited >= 0.5 && saved->cells.empty()) {
      saved->Keep();
      ClearLine(24);
      WriteCentred("Waiting for another program to let go of the file.", 24, WaitingColour);
    }
    platform::waitKeepingKeys(StepMs);
    return true;
  };
  wait.over = [saved] {
    // A wait that ended within half a second drew nothing, so there is no row to put back.
    if (!saved->cells.empty()) saved->PutBack();
  };
  wait.stopPoint = [] { platform::waitKeepingKeys(0); };
  return wait;
}

void ShowUntilKey(const Text& line) {
  KeptRow row;
  row.Keep();
  ClearLine(24);
  WriteCentred(line, 24, WaitingColour);
  const KeyCode last = LastKey;
  GetKey();
  LastKey = last;
  row.PutBack();
}
