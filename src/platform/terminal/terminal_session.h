// The controlling terminal, taken over for the run: raw mode, alternate
// screen, hidden cursor, no auto-wrap, and the signal handlers that put it
// back however the program ends. Every step of the set-up is a pair (set,
// undo): ending the session runs the undos in reverse, a stop (SIGTSTP from
// kill, TTIN, TTOU; Ctrl-Z is an ordinary key, the terminal's suspend
// character being off) runs them too and a continue runs the sets again.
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
// Whether the terminal is set up for the program: false while it stands in
// the background after a stop, when it is not the program's to touch.
bool terminalActive();

// Whether SIGWINCH / SIGINT came since the last look.
bool takeResize();
bool takeInterrupt();
// After SIGTERM or SIGHUP: ends the session and dies of the signal.
void dieOnTerminationSignal();
// The terminal is gone (hang-up seen on reading it): ends as on SIGHUP.
[[noreturn]] void dieOfHangUp();
// Acts on a stop and a continue that came since the last look: a stop puts
// the terminal back and stops the process; once it is continued in the
// foreground, the terminal is set up again. True when it was, and the
// whole screen must be painted again.
bool handleJobControl();

// Writes all the bytes to the terminal (nothing while it is not active),
// waiting for it together with the signals, so that SIGTERM or SIGHUP end
// the program even while the terminal does not read.
void writeTty(std::string_view bytes);

}  // namespace platform
