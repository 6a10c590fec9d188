#include <cctype>
#include <chrono>
#include <deque>
#include <stdexcept>

#include "backend.h"
#include "dos_errors.h"
#include "runtime.h"
#include "tone.h"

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

Backend* backend = nullptr;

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
    auto event = backend->readKey(0);
    if (!event) break;
    typedAhead.push(*event);
  }
}

// Shows the screen and waits for a key, which joins the typed-ahead ones.
void awaitKey(KeyReader reader) {
  presentScreen();
  backend->keyAwaited(reader);
  if (auto event = backend->readKey(-1)) typedAhead.push(*event);
}

KeyEvent nextEvent(KeyReader reader) {
  while (typedAhead.empty()) awaitKey(reader);
  return typedAhead.pop();
}

}  // namespace

void start(Backend& chosen) {
  backend = &chosen;
  typedAhead.clear();
  const auto [columns, rows] = backend->screenSize();
  resetScreen(columns, rows, backend->startColour());
}

Backend& currentBackend() { return *backend; }

void presentScreen() { backend->present(currentScreen()); }

KeyEvent readComponentKey(KeyReader reader) { return nextEvent(reader); }

void flushKeys() {
  collectTypedAhead();
  // A Ctrl-Break is no key to drop: it still ends the program at the next
  // key read, as it would have without the flush.
  const bool ctrlBreak = typedAhead.holdsBreak();
  typedAhead.clear();
  if (ctrlBreak) typedAhead.push(KeyEvent{{}, true});
}

void setDecisionKeys(bool on) { backend->setDecisionKeys(on); }

void waitForKey(int milliseconds) {
  std::optional<KeyEvent> event;
  if (!typedAhead.empty()) {
    event = typedAhead.pop();
  } else {
    presentScreen();
    backend->keyAwaited(KeyReader::Program);
    event = backend->readKey(milliseconds);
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
      backend->sleep(left);  // no room for more keys: they wait in the terminal
      return;
    }
    if (auto event = backend->readKey(left)) typedAhead.push(*event);
  }
}

[[noreturn]] void halt(int code, std::string message, std::string detail) {
  throw ProgramExit{code, std::move(message), std::move(detail)};
}

std::string fileFaultLine(const std::string& path, int errorNumber) {
  return "qvu: " + path + ": " + dosErrorText(errorNumber) + " (error " +
         std::to_string(errorNumber) + ")";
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
      halt(255, "^C");
    }
    if (!typedAhead.empty()) return typedAhead.pop().key;
    awaitKey(KeyReader::Program);
  }
}

void ToneOn(std::uint16_t hertz) {
  if (hertz > 18) platform::currentBackend().toneOn(hertz);
}

void platform::ringBell() { currentBackend().bell(); }

void ToneOff() { platform::currentBackend().toneOff(); }

void Pause(std::uint16_t milliseconds) {
  if (milliseconds == 0) return;
  platform::presentScreen();
  platform::currentBackend().sleep(milliseconds);
}

[[noreturn]] void runError(int errorNumber, std::uint16_t segment, std::uint16_t offset,
                           const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  auto hex4 = [](std::uint16_t v) {
    Text out(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = hex[v & 0xF];
    return out;
  };
  Text number = std::to_string(errorNumber);
  while (number.size() < 3) number.insert(number.begin(), '0');
  const Text message =
      "Runtime error " + number + " at " + hex4(segment) + ":" + hex4(offset) + ".";
  WriteLine(message);
  platform::presentScreen();
  platform::halt(errorNumber, message,
                 path.empty() ? std::string() : platform::fileFaultLine(path, errorNumber));
}

void checkIo(int result, std::uint16_t segment, std::uint16_t offset, const std::string& path) {
  if (result != 0) runError(result, segment, offset, path);
}
