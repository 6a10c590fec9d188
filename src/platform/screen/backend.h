// What the platform needs from whatever shows the screen and reads the keys:
// the terminal for the real program, a script for the tests.
#pragma once

#include <optional>
#include <utility>

#include "screen/keyboard.h"
#include "screen/screen.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // The size of the text screen the program works on (80 x 25 on a terminal).
  virtual std::pair<int, int> screenSize() = 0;
  // The colour of the cell under the cursor at start.
  virtual Byte startColour() = 0;
  // Shows the screen; only what changed since the last one shown need be sent.
  virtual void present(const Screen& screen) = 0;
  // Told before each wait for a key (readKey with no time limit) who waits.
  virtual void keyAwaited(KeyReader) {}
  // The next key or Ctrl-Break, waiting at most timeoutMs (negative: no
  // limit). Nothing within the time gives nullopt.
  virtual std::optional<KeyEvent> readKey(int timeoutMs) = 0;
  // A tone stands for the speaker; sleep returns after the time.
  virtual void toneOn(std::uint16_t hertz) = 0;
  virtual void toneOff() = 0;
  virtual void sleep(int milliseconds) = 0;
  // The short bell of a refused entry.
  virtual void bell() = 0;
  // See setDecisionKeys (keyboard.h).
  virtual void setDecisionKeys(bool) {}
};

// Starts the platform on a backend: learns the screen size and the colour,
// draws nothing. The backend must outlive the run.
void start(Backend& backend);
Backend& currentBackend();
// Shows the current screen as it stands now.
void presentScreen();

}  // namespace platform
