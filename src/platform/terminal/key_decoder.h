// Turns the bytes a terminal sends into the keys a PC keyboard gives
// (character code and scan code). Pure: the caller passes in how long the
// input has been quiet, so that a lone Esc can be told from the start of a
// key's escape sequence without a clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace platform {

class KeyDecoder {
 public:
  // How long a sequence left unfinished waits for its remaining bytes.
  static constexpr int EscapeDelayMs = 25;

  void feed(std::string_view bytes) {
    pending_.erase(0, start_);
    start_ = 0;
    pending_.append(bytes);
  }

  // The next key, or nullopt when the bytes fed so far give none (yet).
  // idleMs: time since the last byte arrived. An unfinished sequence that
  // has waited EscapeDelayMs is settled: a lone Esc is the Esc key, Esc O is
  // Alt-O, anything else is dropped. Sequences of keys the PC does not have
  // are consumed whole and dropped.
  std::optional<KeyEvent> next(int idleMs);

  // Whether bytes wait for the rest of a sequence (next gave nullopt).
  bool waiting() const { return start_ < pending_.size(); }

 private:
  std::string pending_;
  // Bytes of pending_ already decoded; dropped at the next feed, so that a
  // long paste is not shifted once per key.
  std::size_t start_ = 0;
};

}  // namespace platform
