// A backend without a terminal, for the tests: keys come from a script,
// tones and pauses are recorded instead of sounded or waited for, and the
// screens shown at each wait for a key are kept, to be read back cell by cell.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/backend.h"
#include "screen/failure_hook.h"

namespace platform {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script ran out") {}
};

// One wait for a key: the screen as shown then, who waited, and its place
// among all the waits of the run.
struct Wait {
  Screen screen;
  KeyReader reader;
  std::size_t number;
};

// Thrown when a screen is asked of a WaitList that does not hold it.
struct NoSuchScreen : std::out_of_range {
  using std::out_of_range::out_of_range;
};

// The recorded waits, or a selection of them, in the order they came. A
// list refers to the backend's record: it stays good as long as the backend
// lives and its waits are not cleared.
class WaitList {
 public:
  explicit WaitList(const std::deque<Wait>& waits);

  std::size_t size() const { return waits_.size(); }
  bool empty() const { return waits_.empty(); }
  // The screen of the nth wait of the list (from 0), the first and the last.
  const Screen& operator[](std::size_t n) const;
  const Screen& front() const { return (*this)[0]; }
  const Screen& back() const;

  // The waits of one reader.
  WaitList of(KeyReader reader) const;
  // The waits whose screen shows the text from (row, column) rightwards.
  WaitList showing(int row, int column, std::string_view text) const;
  // The waits that came after the one of the screen, a screen of the same
  // record (of this list or another selection of it).
  WaitList after(const Screen& screen) const;

  // The screens, in order.
  struct Iterator {
    std::vector<const Wait*>::const_iterator at;
    const Screen& operator*() const { return (*at)->screen; }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;
  };
  Iterator begin() const { return {waits_.begin()}; }
  Iterator end() const { return {waits_.end()}; }

 private:
  WaitList(const std::deque<Wait>& all, std::vector<const Wait*> waits, std::string what)
      : all_(&all), waits_(std::move(waits)), what_(std::move(what)) {}

  const std::deque<Wait>* all_;
  std::vector<const Wait*> waits_;
  std::string what_;  // the selection in words, for NoSuchScreen
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int columns = 80, int rows = 25, Byte startColour = 0x07)
      : columns_(columns), rows_(rows), startColour_(startColour), shown_(columns, rows) {
    setWindowFailure(&HeadlessBackend::failsWindows);
  }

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
  const std::vector<std::string>& sounds() const { return sounds_; }
  void clearSounds() { sounds_.clear(); }
  // Every wait for a key so far, each with the screen shown at it; the last
  // one may be the wait at which the script ran out.
  WaitList waits() const { return WaitList(waits_); }
  void clearWaits() { waits_.clear(); }
  // Off: no screens kept (for long runs).
  void setRecordWaits(bool on) { recordWaits_ = on; }
  // The screen as last shown: after a run, what the program left showing.
  const Screen& shown() const { return shown_; }
  // Called at each wait for a key with the screen shown and who waits,
  // before the key is taken (or ScriptEnded thrown): lets a test change the
  // world mid-run.
  void setOnWait(std::function<void(const Screen&, KeyReader)> action) {
    onWait_ = std::move(action);
  }
  // On: every pick window fails for want of memory while this backend is
  // the current one (see screen/failure_hook.h).
  void setFailWindows(bool on) { failWindows_ = on; }

  std::pair<int, int> screenSize() override { return {columns_, rows_}; }
  Byte startColour() override { return startColour_; }
  void present(const Screen& screen) override { shown_ = screen; }
  void keyAwaited(KeyReader reader) override { reader_ = reader; }
  std::optional<KeyEvent> readKey(int timeoutMs) override;
  void toneOn(std::uint16_t hertz) override { sounds_.push_back("tone " + std::to_string(hertz)); }
  void toneOff() override { sounds_.push_back("off"); }
  void sleep(int milliseconds) override {
    sounds_.push_back("pause " + std::to_string(milliseconds));
  }
  void bell() override { sounds_.push_back("bell"); }

 private:
  static bool failsWindows(const Backend& current) {
    const auto* headless = dynamic_cast<const HeadlessBackend*>(&current);
    return headless != nullptr && headless->failWindows_;
  }

  int columns_, rows_;
  Byte startColour_;
  bool failWindows_ = false;
  struct Scripted {
    KeyEvent event;
    bool ahead;
  };
  std::vector<Scripted> script_;
  std::size_t next_ = 0;
  std::vector<std::string> sounds_;
  bool recordWaits_ = true;
  std::function<void(const Screen&, KeyReader)> onWait_;
  Screen shown_;
  KeyReader reader_ = KeyReader::Program;
  std::size_t waitCount_ = 0;
  // A deque, so that screens handed out stay where they are as waits come.
  std::deque<Wait> waits_;
};

// Reading a screen back (1-based rows and columns; toColumn -1 is the last
// column): the current screen, or one held by the test.
std::string rowText(int row, int fromColumn = 1, int toColumn = -1);
std::string rowText(const Screen& screen, int row, int fromColumn = 1, int toColumn = -1);
// The attribute bytes of a row range, as one byte per cell.
std::vector<Byte> rowColours(int row, int fromColumn = 1, int toColumn = -1);
std::vector<Byte> rowColours(const Screen& screen, int row, int fromColumn = 1, int toColumn = -1);
// A screen as UTF-8 text, each row ended by '\n', for failure messages.
std::string screenDump(const Screen& screen);
std::string screenDump();

}  // namespace platform
