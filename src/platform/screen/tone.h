// The speaker. A terminal has none: the bell stands in for a tone.
#pragma once

#include <cstdint>

// 18 Hz or less is ignored.
void ToneOn(std::uint16_t hertz);
void ToneOff();
void Pause(std::uint16_t milliseconds);

namespace platform {
// The bell of a refused entry.
void ringBell();
}  // namespace platform
