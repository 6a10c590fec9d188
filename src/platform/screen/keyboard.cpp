#include "screen/keyboard.h"

#include <cctype>
#include <chrono>
#include <deque>
#include <stdexcept>

#include "screen/backend.h"
#include "screen/runtime.h"
#include "screen/screen.h"

namespace pckeys {
KeyPress Ctrl(char letter) {
  // Scan codes of the letters on the PC keyboard, A to Z.
  static constexpr Byte scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index < 0 || index >= 26) throw std::invalid_argument("Ctrl needs a letter");
  return KeyPress{static_cast<Byte>(index + 1), scan[index]};
}
}  // namespace pckeys

namespace platform {
namespace {

// The keys typed ahead. A Ctrl-Break among them is looked for before every
// key, so they are counted rather than searched for.
class KeyQueue {
 public:
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  bool holdsBreak() const { return breaks_ > 0; }
  void push(const KeyEvent& event) {
    keys_.push_back(event);
    breaks_ += event.ctrlBreak ? 1 : 0;
  }
  void pushFront(const KeyEvent& event) {
    keys_.push_front(event);
    breaks_ += event.ctrlBreak ? 1 : 0;
  }
  KeyEvent pop() {
    const KeyEvent event = keys_.front();
    keys_.pop_front();
    breaks_ -= event.ctrlBreak ? 1 : 0;
    return event;
  }
  void clear() {
    keys_.clear();
    breaks_ = 0;
  }

 private:
  std::deque<KeyEvent> keys_;
  std::size_t breaks_ = 0;
};
KeyQueue typedAhead;

// Takes in the keys the backend already has, without waiting, up to the
// limit.
void collectTypedAhead() {
  while (typedAhead.size() < MaxTypedAhead) {
    auto event = currentBackend().readKey(0);
    if (!event) break;
    typedAhead.push(*event);
  }
}

// Shows the screen and waits for a key, which joins the typed-ahead ones.
void awaitKey(KeyReader reader) {
  presentScreen();
  currentBackend().keyAwaited(reader);
  if (auto event = currentBackend().readKey(-1)) typedAhead.push(*event);
}

KeyEvent nextEvent(KeyReader reader) {
  while (typedAhead.empty()) awaitKey(reader);
  return typedAhead.pop();
}

}  // namespace

void dropTypedAhead() { typedAhead.clear(); }

KeyEvent readComponentKey(KeyReader reader) { return nextEvent(reader); }

void flushKeys() {
  collectTypedAhead();
  // A Ctrl-Break is no key to drop: it still ends the program at the next
  // key read, as it would have without the flush.
  const bool ctrlBreak = typedAhead.holdsBreak();
  typedAhead.clear();
  if (ctrlBreak) typedAhead.push(KeyEvent{{}, true});
}

void setDecisionKeys(bool on) { currentBackend().setDecisionKeys(on); }

void waitForKey(int milliseconds) {
  std::optional<KeyEvent> event;
  if (!typedAhead.empty()) {
    event = typedAhead.pop();
  } else {
    presentScreen();
    currentBackend().keyAwaited(KeyReader::Program);
    event = currentBackend().readKey(milliseconds);
  }
  if (event && event->ctrlBreak) typedAhead.pushFront(*event);
}

void waitKeepingKeys(int milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  collectTypedAhead();
  for (;;) {
    if (typedAhead.holdsBreak()) ReadKeyPress();  // does not come back
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const int left = milliseconds - static_cast<int>(waited.count());
    if (left <= 0) return;
    presentScreen();
    if (typedAhead.size() >= MaxTypedAhead) {
      currentBackend().sleep(left);  // no room for more keys: they wait in the terminal
      return;
    }
    if (auto event = currentBackend().readKey(left)) typedAhead.push(*event);
  }
}

}  // namespace platform

KeyPress ReadKeyPress() {
  using namespace platform;
  // The PC noted Ctrl-Break the moment it was pressed, ahead of keys typed
  // before it; look at everything already typed before taking one key.
  collectTypedAhead();
  for (;;) {
    if (typedAhead.holdsBreak()) {
      typedAhead.clear();
      WriteLine("^C");
      presentScreen();
      halt(BreakExitCode, "^C");
    }
    if (!typedAhead.empty()) return typedAhead.pop().key;
    awaitKey(KeyReader::Program);
  }
}
