// The browser's keys as the PC's: KeyboardEvent code and key, with the
// modifiers, to character and scan code.
#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Case {
  const char* code;
  const char* key;
  bool shift, ctrl, alt;
  std::optional<KeyPress> expected;
};

std::string nameOf(const Case& c) {
  std::string name = std::string(c.shift ? "Shift+" : "") + (c.ctrl ? "Ctrl+" : "") +
                     (c.alt ? "Alt+" : "") + "code \"" + c.code + "\" key \"" + c.key + "\"";
  return name;
}

std::string shown(const std::optional<KeyPress>& key) {
  if (!key) return "nothing";
  return "char " + std::to_string(key->charCode) + " scan " + std::to_string(key->scanCode);
}

void expectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const auto got = pcKeyFromBrowser({c.code, c.key, c.shift, c.ctrl, c.alt});
    EXPECT_EQ(shown(got), shown(c.expected)) << nameOf(c);
  }
}

constexpr KeyPress code(Byte scan) { return {0, scan}; }
constexpr KeyPress chr(Byte ch, Byte scan) { return {ch, scan}; }

TEST(BrowserKeys, TheKeysTheScreensTest) {
  expectAll({
      {"Escape", "Escape", false, false, false, chr(27, 1)},
      {"Space", " ", false, false, false, chr(32, 57)},
      {"Enter", "Enter", false, false, false, chr(13, 28)},
      {"NumpadEnter", "Enter", false, false, false, chr(13, 28)},
      {"F2", "F2", false, false, false, code(60)},
      {"F9", "F9", false, false, false, code(67)},
      {"F10", "F10", false, false, false, code(68)},
      {"ArrowUp", "ArrowUp", false, false, false, code(72)},
      {"ArrowDown", "ArrowDown", false, false, false, code(80)},
      {"Backspace", "Backspace", false, false, false, chr(8, 14)},
      {"Tab", "Tab", false, false, false, chr(9, 15)},
      {"KeyA", "a", false, false, false, chr('a', 30)},
      {"Digit7", "7", false, false, false, chr('7', 8)},
  });
}

TEST(BrowserKeys, ModifiersGiveTheBiosCodes) {
  expectAll({
      {"KeyA", "A", true, false, false, chr('A', 30)},
      {"KeyC", "c", false, true, false, chr(3, 46)},
      {"KeyZ", "z", false, true, false, chr(26, 44)},
      {"KeyX", "x", false, false, true, code(45)},
      {"Digit1", "1", false, false, true, code(120)},
      {"F2", "F2", true, false, false, code(85)},
      {"F10", "F10", false, true, false, code(103)},
      {"F9", "F9", false, false, true, code(112)},
      {"ArrowLeft", "ArrowLeft", false, true, false, code(115)},
      {"ArrowRight", "ArrowRight", false, true, false, code(116)},
      {"PageUp", "PageUp", false, true, false, code(132)},
      {"Home", "Home", false, true, false, code(119)},
      {"Backspace", "Backspace", false, true, false, chr(127, 14)},
      {"Enter", "Enter", false, true, false, chr(10, 28)},
      // AltGr (reported as Ctrl and Alt) that types a character types it.
      {"KeyQ", "@", false, true, true, chr('@', 16)},
  });
}

TEST(BrowserKeys, ThePadByNumLock) {
  expectAll({
      // Num Lock on: the digit, with the pad's scan code.
      {"Numpad8", "8", false, false, false, chr('8', 72)},
      // Num Lock off: the cursor key.
      {"Numpad8", "ArrowUp", false, false, false, code(72)},
      {"Numpad5", "Clear", false, false, false, std::nullopt},
      {"NumpadDecimal", "Delete", false, false, false, code(83)},
  });
}

TEST(BrowserKeys, CharactersByWhatTheyType) {
  expectAll({
      // Another layout: the character typed counts, on the key's place.
      {"KeyQ", "a", false, false, false, chr('a', 16)},
      {"Semicolon", "\xc3\xb6", false, false, false, chr(0x94, 39)},  // ö, 148 on the PC
      {"Digit2", "\xc3\xa9", false, false, false, chr(0x82, 3)},      // é
      // Pasted text: no place, the character alone.
      {"", "\xc3\xa9", false, false, false, chr(0x82, 0)},
      {"", "x", false, false, false, chr('x', 0)},
  });
}

TEST(BrowserKeys, KeysThatGiveNothing) {
  expectAll({
      {"ShiftLeft", "Shift", true, false, false, std::nullopt},
      {"ControlRight", "Control", false, true, false, std::nullopt},
      {"AltLeft", "Alt", false, false, true, std::nullopt},
      {"MetaLeft", "Meta", false, false, false, std::nullopt},
      {"CapsLock", "CapsLock", false, false, false, std::nullopt},
      {"Quote", "Dead", false, false, false, std::nullopt},
      {"AudioVolumeUp", "AudioVolumeUp", false, false, false, std::nullopt},
      // No PC character: a character beyond code page 437, one past the
      // first plane.
      {"KeyE", "\xe2\x82\xac", false, false, false, std::nullopt},  // €
      {"", "\xf0\x9f\x98\x80", false, false, false, std::nullopt},  // an emoji
      {"Digit2", "2", false, true, false, chr(0, 3)},               // Ctrl-2 is NUL
      {"Digit1", "1", false, true, false, std::nullopt},            // Ctrl-1 gives nothing
  });
}

TEST(BrowserKeys, CtrlBreakIsCtrlWithPause) {
  EXPECT_TRUE(isCtrlBreak({"Pause", "Pause", false, true, false}));
  EXPECT_TRUE(isCtrlBreak({"Pause", "Cancel", false, true, false}));
  EXPECT_TRUE(isCtrlBreak({"ScrollLock", "Cancel", false, true, false}));
  EXPECT_FALSE(isCtrlBreak({"Pause", "Pause", false, false, false}));
  EXPECT_FALSE(isCtrlBreak({"KeyC", "c", false, true, false}));
  // Pause alone gives no key.
  EXPECT_EQ(pcKeyFromBrowser({"Pause", "Pause", false, false, false}), std::nullopt);
}

}  // namespace
}  // namespace platform
