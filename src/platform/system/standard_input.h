// Standard input for the command line, which reads a document from it.
#pragma once

namespace platform {

// True when standard input is a terminal: a command that would read a
// document from it asks for a file instead of waiting for typing.
bool standardInputIsTerminal();

}  // namespace platform
