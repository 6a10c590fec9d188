// The terminal's bytes, cut into reads at points the input chooses: every
// cut gives the keys of the whole, the decoder never holds more than the
// start of one sequence, and every key is one a PC keyboard gives, a
// control code only from a control byte of its own.
//
// Input: one byte whose low three bits give the number of cuts, two bytes
// (little-endian) per cut, then the bytes the terminal sends.
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::KeyDecoder;
using platform::KeyEvent;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

// Every key the decoder may give besides a printable character.
std::set<std::pair<int, int>> PcKeys() {
  std::set<std::pair<int, int>> keys;
  auto add = [&](KeyPress key) { keys.insert({key.charCode, key.scanCode}); };
  for (const KeyPress key :
       {pckeys::Esc, pckeys::Enter, pckeys::Backspace, pckeys::CtrlBackspace, pckeys::Tab,
        pckeys::Space, KeyPress{29, 27}, KeyPress{30, 7}, KeyPress{31, 12}})
    add(key);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    add(pckeys::Ctrl(letter));
    add(KeyPress{0, pckeys::Ctrl(letter).scanCode});  // Alt and the letter
  }
  // Extended keys (character 0): Ctrl-2, Shift-Tab, F1..F10, the cursor
  // block, Ctrl-F1..F10, the Ctrl cursor keys, F11, F12 and their Ctrl.
  for (const int scan : {3,   15,  71,  72,  73,  75,  77,  79,  80,  81,  82,  83,  115,
                         116, 117, 118, 119, 132, 133, 134, 137, 138, 141, 145, 146, 147})
    keys.insert({0, scan});
  for (int n = 0; n < 10; ++n) {
    keys.insert({0, 59 + n});
    keys.insert({0, 94 + n});
  }
  return keys;
}

bool IsControlCode(int code) { return code < 0x20 || code == 0x7F; }

void CheckKey(const KeyEvent& event) {
  static const std::set<std::pair<int, int>> pcKeys = PcKeys();
  if (event.ctrlBreak) {
    if (event.key.charCode != 0 || event.key.scanCode != 0) Fail("Ctrl-Break with a key");
    return;
  }
  const int code = event.key.charCode;
  if (event.key.scanCode == 0 && code != 0 && !IsControlCode(code)) return;  // a character
  if (!pcKeys.contains({code, event.key.scanCode})) Fail("a key no PC keyboard gives");
}

// The keys of `bytes` fed in the reads between the cuts, each read coming
// before the Esc delay is over; then the input stays quiet.
std::vector<KeyEvent> Decode(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  auto drain = [&](int idleMs) {
    while (const auto key = decoder.next(idleMs)) keys.push_back(*key);
    if (decoder.held() > KeyDecoder::LongestString + 2) Fail("holds more than one sequence");
  };
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    decoder.feed(bytes.substr(from, cut - from));
    drain(0);
    from = cut;
  }
  decoder.feed(bytes.substr(from));
  drain(0);
  drain(decoder.delayMs());
  // Only a control string waits on (for its end, however late); of it the
  // decoder keeps at most an Esc that may begin its ST.
  if (decoder.waiting() || decoder.held() > 1) Fail("still waits once the input is quiet");
  return keys;
}

bool Same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const KeyEvent& x, const KeyEvent& y) {
                      return x.ctrlBreak == y.ctrlBreak && x.key.charCode == y.key.charCode &&
                             x.key.scanCode == y.key.scanCode;
                    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cutCount = std::min<std::size_t>(data[0] & 7, (size - 1) / 2);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + 2 * cutCount,
                               size - 1 - 2 * cutCount);
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < cutCount; ++i)
    cuts.push_back((data[1 + 2 * i] | std::size_t{data[2 + 2 * i]} << 8) % (bytes.size() + 1));
  std::sort(cuts.begin(), cuts.end());

  const std::vector<KeyEvent> whole = Decode(bytes, {});
  std::size_t controlBytes = 0;
  for (const char byte : bytes) controlBytes += IsControlCode(static_cast<unsigned char>(byte));
  std::size_t controlKeys = 0;
  for (const KeyEvent& key : whole) {
    CheckKey(key);
    controlKeys += !key.ctrlBreak && key.key.charCode != 0 && IsControlCode(key.key.charCode);
  }
  // Typed or pasted as UTF-8, a character never becomes Enter, Esc ...
  if (controlKeys > controlBytes) Fail("a control code from no control byte");

  if (!Same(Decode(bytes, cuts), whole)) Fail("cut into reads, the bytes give other keys");
  if (bytes.size() <= 256) {
    std::vector<std::size_t> everyByte(bytes.size());
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i;
    if (!Same(Decode(bytes, everyByte), whole)) Fail("one byte a read, the bytes give other keys");
  }
  return 0;
}
