// The values of the screen and the layers above it: the PC's keys and
// cells, and a pick window's colours.
#pragma once

#include <array>

#include "text/types.h"

// A key as the PC keyboard reports it: a character code, or 0 and a scan code.
struct KeyPress {
  Byte charCode = 0;
  Byte scanCode = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// One character cell: a code page 437 character and a PC attribute byte
// (background in bits 4..6, foreground in bits 0..3).
struct Cell {
  Byte ch = ' ';
  Byte attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The six colours of a pick window, by position (see PickWindow).
using ColourSet = std::array<Byte, 6>;

// PC keys the program and the platform's components act on.
namespace pckeys {
constexpr KeyPress Esc{27, 1};
constexpr KeyPress Enter{13, 28};
constexpr KeyPress Backspace{8, 14};
constexpr KeyPress CtrlBackspace{127, 14};
constexpr KeyPress Tab{9, 15};
constexpr KeyPress Space{32, 57};
constexpr KeyPress F1{0, 59};
constexpr KeyPress F2{0, 60};
constexpr KeyPress F9{0, 67};
constexpr KeyPress F10{0, 68};
constexpr KeyPress Home{0, 71};
constexpr KeyPress Up{0, 72};
constexpr KeyPress PgUp{0, 73};
constexpr KeyPress Left{0, 75};
constexpr KeyPress Right{0, 77};
constexpr KeyPress End{0, 79};
constexpr KeyPress Down{0, 80};
constexpr KeyPress PgDn{0, 81};
constexpr KeyPress Ins{0, 82};
constexpr KeyPress Del{0, 83};
constexpr KeyPress CtrlLeft{0, 115};
constexpr KeyPress CtrlRight{0, 116};
constexpr KeyPress CtrlEnd{0, 117};
constexpr KeyPress CtrlPgDn{0, 118};
constexpr KeyPress CtrlHome{0, 119};
constexpr KeyPress CtrlPgUp{0, 132};

// Function key n (1..10).
constexpr KeyPress F(int n) { return KeyPress{0, static_cast<Byte>(58 + n)}; }

// Ctrl plus a letter: character code 1..26 with the letter's scan code.
KeyPress Ctrl(char letter);

// A printable character as typed (scan code of no interest to the program).
constexpr KeyPress Char(char c) { return KeyPress{static_cast<Byte>(c), 0}; }
}  // namespace pckeys
