// A backend without a terminal, for the tests: keys come from a script,
// tones and pauses are recorded instead of sounded or waited for, and the
// screen is read back cell by cell.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend.h"

namespace platform {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script ran out") {}
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int columns = 80, int rows = 25, Byte startColour = 0x07)
      : columns_(columns), rows_(rows), startColour_(startColour) {}

  // Script.
  // A key that arrives when the program next waits for one.
  void push(KeyPress key) { script_.push_back({KeyEvent{key, false}, false}); }
  void push(std::initializer_list<KeyPress> keys) {
    for (auto key : keys) push(key);
  }
  void pushText(const std::string& text);
  void pushCtrlBreak() { script_.push_back({KeyEvent{{}, true}, false}); }
  // Keys already typed ahead: the program sees them even without waiting.
  void pushAhead(KeyPress key) { script_.push_back({KeyEvent{key, false}, true}); }
  void pushCtrlBreakAhead() { script_.push_back({KeyEvent{{}, true}, true}); }
  std::size_t keysLeft() const { return script_.size() - next_; }

  // What happened: "tone 750", "off", "pause 100", "bell" in order.
  std::vector<std::string> sounds;
  // The screen at each wait for a key, in order.
  std::vector<std::vector<Cell>> waits;
  bool recordWaits = true;
  // Called at each wait for a key with the wait's number (0, 1, ...), before
  // the key is taken: lets a test change the world mid-run.
  std::function<void(std::size_t)> onWait;
  bool failWindows = false;

  std::pair<int, int> screenSize() override { return {columns_, rows_}; }
  Byte startColour() override { return startColour_; }
  void present(const Frame& frame) override { last_ = frame; }
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  void toneOn(std::uint16_t hertz) override { sounds.push_back("tone " + std::to_string(hertz)); }
  void toneOff() override { sounds.push_back("off"); }
  void sleep(int milliseconds) override {
    sounds.push_back("pause " + std::to_string(milliseconds));
  }
  void bell() override { sounds.push_back("bell"); }
  bool windowMemoryAvailable() override { return !failWindows; }

 private:
  int columns_, rows_;
  Byte startColour_;
  struct Scripted {
    KeyEvent event;
    bool ahead;
  };
  std::vector<Scripted> script_;
  std::size_t next_ = 0;
  std::size_t waitCount_ = 0;
  Frame last_;
};

// Reading the screen back (1-based rows and columns): the live screen, or
// one recorded in HeadlessBackend::waits.
std::string rowText(int row, int fromColumn = 1, int toColumn = -1);
std::string rowText(const std::vector<Cell>& screen, int row, int fromColumn = 1,
                    int toColumn = -1);
// The attribute bytes of a row range, as one byte per cell.
std::vector<Byte> rowColours(int row, int fromColumn = 1, int toColumn = -1);
std::vector<Byte> rowColours(const std::vector<Cell>& screen, int row, int fromColumn = 1,
                             int toColumn = -1);
// The whole screen as text, rows joined by '\n', for failure messages.
std::string screenDump();

}  // namespace platform
