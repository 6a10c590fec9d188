// The controlling terminal, taken over for the run: raw mode, alternate
// screen, hidden cursor, no auto-wrap, and the signal handlers that put it
// back however the program ends. Every step of the set-up keeps its undo;
// ending the session runs them in reverse.
#pragma once

#include <string>
#include <string_view>

#include "screen_writer.h"

namespace platform {

// Opens /dev/tty and sets it up. False, with the reason in `error`, when
// there is no terminal.
bool startSession(TerminalKind kind, std::string& error);
// Puts the terminal back as it was found; nothing when there is no session.
void endSession();

int ttyFd();
// Readable when a signal arrived; drainWake empties it.
int wakeFd();
void drainWake();

// Whether SIGWINCH / SIGINT came since the last look.
bool takeResize();
bool takeInterrupt();
// After SIGTERM or SIGHUP: ends the session and dies of the signal.
void dieOnTerminationSignal();
// The terminal is gone (hang-up seen on reading it): ends as on SIGHUP.
[[noreturn]] void dieOfHangUp();

// Writes all the bytes to the terminal.
void writeTty(std::string_view bytes);

}  // namespace platform
