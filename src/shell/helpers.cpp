#include "helpers.h"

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
