// The keyboard: PC keys in the order typed, and Ctrl-Break.
#pragma once

#include "screen/types.h"
#include "system/exit_codes.h"

// Waits for a key and gives its character and scan code. A Ctrl-Break that
// is waiting, or that arrives while this waits, ends the program: the keys
// typed ahead are thrown away, "^C" and a line break are written at the
// cursor and the exit code is platform::BreakExitCode (255).
KeyPress ReadKeyPress();

namespace platform {

// A key as the platform's own components (pick window, entry field) read
// it: they decide what Ctrl-Break means to them.
struct KeyEvent {
  KeyPress key;
  bool ctrlBreak = false;
};

// Who waits for a key: the program's own reads (ReadKeyPress), a pick
// window or an entry field. A recording backend names its screens by it.
enum class KeyReader : Byte { Program, PickWindow, EntryField };

// Waits for the next key or Ctrl-Break, without acting on Ctrl-Break.
KeyEvent readComponentKey(KeyReader reader);

// Drops every key that is waiting; a Ctrl-Break among them stays.
void flushKeys();
// Drops every key that is waiting, a Ctrl-Break too: a backend's start.
void dropTypedAhead();

// The most keys held unread: past them the terminal is not read until keys
// are taken, so that a flood of input waits in the kernel's buffer.
constexpr std::size_t MaxTypedAhead = 4096;

// Shows the screen and waits until a key comes or the time is over; the key
// is used up. A Ctrl-Break is kept for the next key read.
void waitForKey(int milliseconds);

// Shows the screen and waits the time while keys are typed: they are kept
// for the reads to come, in order. A Ctrl-Break among them (or typed ahead)
// ends the program at once, as ReadKeyPress does; so do SIGTERM and SIGHUP.
// With 0, looks for a stop without waiting.
void waitKeepingKeys(int milliseconds);

// On at a prompt whose key decides whether a record is written: there a lone
// Esc counts only when nothing follows it for a long while, so that an F9
// split by a slow link is never read as Esc.
void setDecisionKeys(bool on);

}  // namespace platform
