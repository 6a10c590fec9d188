// Turns the bytes a terminal sends into the keys a PC keyboard gives
// (character code and scan code). Pure: the caller passes in how long the
// input has been quiet, so that a lone Esc can be told from the start of a
// key's escape sequence without a clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/keyboard.h"

namespace platform {

// ESCDELAY as ncurses reads it: a whole number of milliseconds, in
// decimal, octal (leading 0) or hexadecimal (leading 0x); nullopt when it is
// unset, negative or anything else, and then the default holds.
std::optional<int> escapeDelayFrom(const char* value);

class KeyDecoder {
 public:
  // How long a sequence left unfinished waits for its remaining bytes.
  static constexpr int EscapeDelayMs = 25;
  // The least wait at a prompt whose key decides whether a record is
  // written: a lone Esc there writes it, so a slow link must not split F9
  // or F10 into Esc and junk.
  static constexpr int DecisionDelayMs = 300;
  // A control string or sequence (a terminal's reply) longer than this
  // without its end is given up, and what follows is read as keys again.
  static constexpr std::size_t LongestString = 4096;

  void setEscapeDelay(int milliseconds) { escapeDelay_ = milliseconds; }
  void setDecisionKeys(bool on) { decision_ = on; }
  // The wait in effect for an unfinished sequence.
  int delayMs() const {
    return decision_ && escapeDelay_ < DecisionDelayMs ? DecisionDelayMs : escapeDelay_;
  }

  void feed(std::string_view bytes) {
    pending_.erase(0, start_);
    start_ = 0;
    pending_.append(bytes);
  }

  // The next key, or nullopt when the bytes fed so far give none (yet).
  // idleMs: time since the last byte arrived. An unfinished sequence that
  // has waited delayMs() is settled: a lone Esc is the Esc key, Esc O is
  // Alt-O, anything else is dropped. Sequences of keys the PC does not have,
  // mouse reports and control strings (OSC, DCS, APC, PM, SOS) are consumed
  // whole and dropped, however long. So are characters the PC keyboard
  // could not type: those outside code page 437, and its symbols for the
  // control codes (☺, ♪, ←, ⌂ ...).
  std::optional<KeyEvent> next(int idleMs);

  // Whether bytes wait for the rest of a sequence, which settles once the
  // input has been quiet for delayMs() (next gave nullopt). A control
  // string waits for its end with no such limit and does not count.
  bool waiting() const { return start_ < pending_.size() && string_ == StringKind::None; }

  // Bytes fed and not yet decoded: once next gives nullopt, at most the
  // start of one sequence, however much was fed.
  std::size_t held() const { return pending_.size() - start_; }

  enum class StringKind { None, Osc, Other };

 private:
  std::string pending_;
  // Bytes of pending_ already decoded; dropped at the next feed, so that a
  // long paste is not shifted once per key.
  std::size_t start_ = 0;
  int escapeDelay_ = EscapeDelayMs;
  bool decision_ = false;
  // Inside a control string: its kind and the bytes it has had so far.
  StringKind string_ = StringKind::None;
  std::size_t stringBytes_ = 0;

  // Consumes bytes of the control string at start_.
  void skipString();
};

}  // namespace platform
