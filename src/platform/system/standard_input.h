// The command line's standard streams: it reads a document from standard
// input, and writes names to standard output.
#pragma once

namespace platform {

// True when standard input is a terminal: a command that would read a
// document from it asks for a file instead of waiting for typing.
bool standardInputIsTerminal();

// True when standard output is a terminal: names go there shown, as
// shownText gives them, and to a pipe or file as they are.
bool standardOutputIsTerminal();

}  // namespace platform
