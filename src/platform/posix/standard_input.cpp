/*
 * Asks isatty whether standard input and standard output are each a terminal.
 */
#include "system/standard_input.h"

#include <unistd.h>

namespace platform {

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
