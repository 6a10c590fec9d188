// The Windows console backend: the PC text screen drawn with the console's
// cells in a screen buffer of its own, keys read as console key events,
// Ctrl-Break from the console's own event, tones with Beep.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "screen/backend.h"
#include "screen/keyboard.h"

namespace platform {

// Closing the console window, logging off and shutting down end the
// program with ConsoleClosedExitCode (system/exit_codes.h): nothing written, the
// console put back.
// What stands for the PC's speaker: a tone of the frequency for the time
// (it returns when the time is over), and the short bell.
struct Speaker {
  std::function<void(unsigned hertz, unsigned milliseconds)> tone;
  std::function<void()> bell;
};
// Beep and MessageBeep.
Speaker consoleSpeaker();

// Takes over the console the program runs in: a screen buffer of its own,
// raw key input, the title, the control handler and the handlers that put
// the console back however the program ends. Gives nullptr and says why in
// `error` when there is no console.
std::unique_ptr<Backend> openConsole(std::string& error, Speaker speaker = consoleSpeaker());

// Puts the console back exactly as it was found: the screen buffer, the
// input and output modes, the cursor and the title (the code pages are
// never changed: cells and keys are UTF-16); safe to call more than once,
// and from any thread.
void closeConsole();

}  // namespace platform
