/*
 * Passes tones, the bell and pauses on to the current backend.
 */
#include "screen/tone.h"

#include "screen/backend.h"

void ToneOn(std::uint16_t hertz) {
  if (hertz > 18) platform::currentBackend().toneOn(hertz);
}

void platform::ringBell() { currentBackend().bell(); }

void ToneOff() { platform::currentBackend().toneOff(); }

void Pause(std::uint16_t milliseconds) {
  if (milliseconds == 0) return;
  // Shown first, so that what was drawn is visible during the pause.
  platform::presentScreen();
  platform::currentBackend().sleep(milliseconds);
}
