/*
 * Feeds single console key events to pcKeyFromConsole and compares the character and scan code
 * that come back, or their absence. The rows of one table become separate tests, each named after
 * its row, so a failure points at a key. Nothing is kept between rows and no console is opened: an
 * event is a plain value built by key(), and the modifiers are given only by its state bits.
 */
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

using platform::ConsoleKey;
using platform::pcKeyFromConsole;
namespace ck = platform::controlkeys;

// The left keys stand for Alt and Ctrl in most rows; a few rows use the right ones, which must
// count the same. Right Alt with left Ctrl is AltGr and gives the typed character, here '@' with
// scan code 16.
constexpr std::uint32_t Alt = ck::LeftAlt;
constexpr std::uint32_t Ctrl = ck::LeftCtrl;
constexpr std::uint32_t Shift = ck::Shift;
// Tells the separate cursor keys from those on the number pad, which share virtual key and scan
// code. It matters with Alt: grey Up gives 152, while pad Up gives nothing.
constexpr std::uint32_t Grey = ck::Enhanced;

// One row: the event as the console reports it, and the key a PC program should get for it.
struct Case {
  const char* name;
  ConsoleKey console;
  // Empty means that the event must give no key at all. That is not the same as KeyPress{0, 3},
  // the real key Ctrl-2, whose character is 0.
  std::optional<KeyPress> pc;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Virtual keys, as the console reports them.
constexpr std::uint16_t VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D, VkEscape = 0x1B,
                        VkSpace = 0x20, VkPrior = 0x21, VkEnd = 0x23, VkHome = 0x24, VkLeft = 0x25,
                        VkUp = 0x26, VkRight = 0x27, VkDown = 0x28, VkInsert = 0x2D,
                        VkDelete = 0x2E, VkF1 = 0x70, VkF9 = 0x78, VkF10 = 0x79, VkF11 = 0x7A,
                        VkF12 = 0x7B, VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12,
                        VkCancel = 0x03, VkCapital = 0x14, VkNumpad7 = 0x67;

// Builds key presses only. The one release in the table is written out as a ConsoleKey with false
// in front.
ConsoleKey key(std::uint16_t vk, std::uint16_t scan, char16_t ch, std::uint32_t state = 0) {
  return ConsoleKey{true, vk, scan, ch, state};
}

class ConsoleKeys : public ::testing::TestWithParam<Case> {};

TEST_P(ConsoleKeys, GivesThePcKeyTheBiosGives) {
  const Case& c = GetParam();
  const auto got = pcKeyFromConsole(c.console);
  // Stops the row when only one side has a key. Past this line both have one or neither has, so
  // testing got alone is enough before c.pc is read as well.
  ASSERT_EQ(got.has_value(), c.pc.has_value()) << c.name;
  if (got) {
    EXPECT_EQ(got->charCode, c.pc->charCode) << c.name;
    EXPECT_EQ(got->scanCode, c.pc->scanCode) << c.name;
  }
}

// In an expected key the first number is the character and the second the scan code; character 0
// marks a key known by its code alone. Modifiers move that code: F1 is 59 plain, 84 with Shift, 94
// with Ctrl and 104 with Alt, and F10 keeps the same distances with 68, 93, 103 and 113. F11 and
// F12 do not follow from their console codes 87 and 88: plain they are 133 and 134. Where an event
// lacks its character or scan code, the row expects it to be filled in from what is there: Ctrl
// with Q and character 0 gives 17.
const Case cases[] = {
    // Plain keys.
    {"a", key('A', 30, u'a'), KeyPress{'a', 30}},
    {"shifted A", key('A', 30, u'A', Shift), KeyPress{'A', 30}},
    {"digit", key('5', 6, u'5'), KeyPress{'5', 6}},
    {"Esc", key(VkEscape, 1, 27), KeyPress{27, 1}},
    {"Enter", key(VkReturn, 28, 13), KeyPress{13, 28}},
    {"pad Enter", key(VkReturn, 28, 13, Grey), KeyPress{13, 28}},
    {"Backspace", key(VkBack, 14, 8), KeyPress{8, 14}},
    {"Tab", key(VkTab, 15, 9), KeyPress{9, 15}},
    {"Space", key(VkSpace, 57, u' '), KeyPress{32, 57}},
    {"F1", key(VkF1, 59, 0), KeyPress{0, 59}},
    {"F9", key(VkF9, 67, 0), KeyPress{0, 67}},
    {"F10", key(VkF10, 68, 0), KeyPress{0, 68}},
    {"F11", key(VkF11, 87, 0), KeyPress{0, 133}},
    {"F12", key(VkF12, 88, 0), KeyPress{0, 134}},
    {"grey Up", key(VkUp, 72, 0, Grey), KeyPress{0, 72}},
    {"pad Up, Num Lock off", key(VkUp, 72, 0), KeyPress{0, 72}},
    {"grey Home", key(VkHome, 71, 0, Grey), KeyPress{0, 71}},
    {"grey End", key(VkEnd, 79, 0, Grey), KeyPress{0, 79}},
    {"grey PgUp", key(VkPrior, 73, 0, Grey), KeyPress{0, 73}},
    {"grey Ins", key(VkInsert, 82, 0, Grey), KeyPress{0, 82}},
    {"grey Del", key(VkDelete, 83, 0, Grey), KeyPress{0, 83}},
    {"pad 7 with Num Lock on", key(VkNumpad7, 71, u'7'), KeyPress{'7', 71}},
    // Box-drawing and accented characters through code page 437.
    {"e acute", key(0, 0, u'\u00e9'), KeyPress{0x82, 0}},
    {"pound sign", key(0, 0, u'\u00a3'), KeyPress{0x9C, 0}},
    {"no PC character", key(0, 0, u'\u20ac'), std::nullopt},
    {"half of a surrogate pair", key(0, 0, u'\xd83d'), std::nullopt},

    // Shift.
    {"Shift-Tab", key(VkTab, 15, 0, Shift), KeyPress{0, 15}},
    {"Shift-F1", key(VkF1, 59, 0, Shift), KeyPress{0, 84}},
    {"Shift-F10", key(VkF10, 68, 0, Shift), KeyPress{0, 93}},
    {"Shift-F12", key(VkF12, 88, 0, Shift), KeyPress{0, 136}},
    {"Shift-Up", key(VkUp, 72, 0, Shift | Grey), KeyPress{0, 72}},

    // Ctrl.
    {"Ctrl-A", key('A', 30, 1, Ctrl), KeyPress{1, 30}},
    {"Ctrl-C is a key", key('C', 46, 3, Ctrl), KeyPress{3, 46}},
    {"Ctrl-Z", key('Z', 44, 26, ck::RightCtrl), KeyPress{26, 44}},
    {"Ctrl-Shift-A", key('A', 30, 1, Ctrl | Shift), KeyPress{1, 30}},
    {"Ctrl-letter without its character", key('Q', 16, 0, Ctrl), KeyPress{17, 16}},
    {"Ctrl-letter without its scan code", key('Q', 0, 17, Ctrl), KeyPress{17, 16}},
    {"Ctrl-[", key(0xDB, 26, 27, Ctrl), KeyPress{27, 26}},
    {"Ctrl-]", key(0xDD, 27, 29, Ctrl), KeyPress{29, 27}},
    {"Ctrl-\\", key(0xDC, 43, 28, Ctrl), KeyPress{28, 43}},
    {"Ctrl-2", key('2', 3, 0, Ctrl), KeyPress{0, 3}},
    {"Ctrl-6", key('6', 7, 30, Ctrl), KeyPress{30, 7}},
    {"Ctrl-minus", key(0xBD, 12, 31, Ctrl), KeyPress{31, 12}},
    {"Ctrl-1 gives nothing", key('1', 2, 0, Ctrl), std::nullopt},
    {"Ctrl-Backspace", key(VkBack, 14, 127, Ctrl), KeyPress{127, 14}},
    {"Ctrl-Enter", key(VkReturn, 28, 10, Ctrl), KeyPress{10, 28}},
    {"Ctrl-Tab", key(VkTab, 15, 0, Ctrl), KeyPress{0, 148}},
    {"Ctrl-F1", key(VkF1, 59, 0, Ctrl), KeyPress{0, 94}},
    {"Ctrl-F10", key(VkF10, 68, 0, Ctrl), KeyPress{0, 103}},
    {"Ctrl-F11", key(VkF11, 87, 0, Ctrl), KeyPress{0, 137}},
    {"Ctrl-Left", key(VkLeft, 75, 0, Ctrl | Grey), KeyPress{0, 115}},
    {"Ctrl-Right", key(VkRight, 77, 0, Ctrl | Grey), KeyPress{0, 116}},
    {"Ctrl-End", key(VkEnd, 79, 0, Ctrl | Grey), KeyPress{0, 117}},
    {"Ctrl-PgDn", key(0x22, 81, 0, Ctrl | Grey), KeyPress{0, 118}},
    {"Ctrl-Home", key(VkHome, 71, 0, Ctrl | Grey), KeyPress{0, 119}},
    {"Ctrl-PgUp", key(VkPrior, 73, 0, Ctrl | Grey), KeyPress{0, 132}},
    {"Ctrl-Up", key(VkUp, 72, 0, Ctrl | Grey), KeyPress{0, 141}},
    {"Ctrl-Down", key(VkDown, 80, 0, Ctrl | Grey), KeyPress{0, 145}},
    {"Ctrl-Ins", key(VkInsert, 82, 0, Ctrl | Grey), KeyPress{0, 146}},
    {"Ctrl-Del", key(VkDelete, 83, 0, Ctrl | Grey), KeyPress{0, 147}},

    // Alt.
    {"Alt-A", key('A', 30, u'a', Alt), KeyPress{0, 30}},
    {"Alt-X with the right Alt", key('X', 45, u'x', ck::RightAlt), KeyPress{0, 45}},
    {"Alt-Shift-A", key('A', 30, u'A', Alt | Shift), KeyPress{0, 30}},
    {"Alt-letter without its scan code", key('M', 0, u'm', Alt), KeyPress{0, 50}},
    {"Alt-1", key('1', 2, u'1', Alt), KeyPress{0, 120}},
    {"Alt-0", key('0', 11, u'0', Alt), KeyPress{0, 129}},
    {"Alt-minus", key(0xBD, 12, u'-', Alt), KeyPress{0, 130}},
    {"Alt-equals", key(0xBB, 13, u'=', Alt), KeyPress{0, 131}},
    {"Alt-comma", key(0xBC, 51, u',', Alt), KeyPress{0, 51}},
    {"Alt-Esc", key(VkEscape, 1, 27, Alt), KeyPress{0, 1}},
    {"Alt-Backspace", key(VkBack, 14, 8, Alt), KeyPress{0, 14}},
    {"Alt-Enter", key(VkReturn, 28, 13, Alt), KeyPress{0, 28}},
    {"Alt-Space", key(VkSpace, 57, u' ', Alt), KeyPress{32, 57}},
    {"Alt-F1", key(VkF1, 59, 0, Alt), KeyPress{0, 104}},
    {"Alt-F10", key(VkF10, 68, 0, Alt), KeyPress{0, 113}},
    {"Alt-F12", key(VkF12, 88, 0, Alt), KeyPress{0, 140}},
    {"Alt-grey Up", key(VkUp, 72, 0, Alt | Grey), KeyPress{0, 152}},
    {"Alt-grey Del", key(VkDelete, 83, 0, Alt | Grey), KeyPress{0, 163}},
    {"Alt-pad Up builds a code: nothing", key(VkUp, 72, 0, Alt), std::nullopt},
    {"Alt before Ctrl: Ctrl-Alt-F1", key(VkF1, 59, 0, Alt | Ctrl), KeyPress{0, 104}},
    {"AltGr types its character", key('Q', 16, u'@', ck::RightAlt | ck::LeftCtrl),
     KeyPress{'@', 16}},

    // Events that give no key.
    {"a release", ConsoleKey{false, 'A', 30, u'a', 0}, std::nullopt},
    {"Shift alone", key(VkShift, 42, 0, Shift), std::nullopt},
    {"Ctrl alone", key(VkControl, 29, 0, Ctrl), std::nullopt},
    {"Alt alone", key(VkMenu, 56, 0, Alt), std::nullopt},
    {"Caps Lock", key(VkCapital, 58, 0), std::nullopt},
    {"the Ctrl-Break key (its console event counts)", key(VkCancel, 70, 3, Ctrl | Grey),
     std::nullopt},

    // What wine's console gives on a terminal.
    {"wine: Esc with no character", key(VkEscape, 1, 0), KeyPress{27, 1}},
    {"wine: Esc with scan code alone", key(0, 1, 0), KeyPress{27, 1}},
    {"wine: F9 by scan code alone", key(0, 67, 0), KeyPress{0, 67}},
    {"wine: Home and End with no codes", key(0, 0, 0), std::nullopt},
    {"wine: Up by virtual key alone", key(VkUp, 0, 0, Grey), KeyPress{0, 72}},
    {"Ctrl-letter reported without Ctrl", key(0, 46, 3), KeyPress{3, 46}},
};

// The last argument makes the test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleKeys, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& test) {
                           std::string name;
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can have.
                           for (const char* p = test.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           // The index keeps names unique, as GoogleTest requires: "Ctrl-[" and
                           // "Ctrl-]" both turn into "Ctrl__". It is the row's place in the table,
                           // so a row put in the middle renames the tests after it.
                           return name + "_" + std::to_string(test.index);
                         });

}  // namespace
