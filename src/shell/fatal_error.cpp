/*
 * Shows the module, procedure, command and error number it is handed, waits for one key, then
 * clears the screen and halts with 0, so a caller's code after it is not reached.
 */
#include "fatal_error.h"

#include "helpers.h"
#include "screen/runtime.h"

[[noreturn]] void FatalError(const Text& ModuleName, const Text& ProcName, const Text& CommandName,
                             std::int32_t ErrorNumber) {
  ClearScreen();
  WriteCentred(" *** THERE HAS BEEN AN ERROR IN THE PROGRAM *** ", 2, 0x4E);
  WriteCentred("     File: " + ModuleName, 6, 0x1E);
  WriteCentred("Procedure: " + ProcName, 8, 0x1E);
  WriteCentred("  Command: " + CommandName, 10, 0x1E);
  WriteCentred("  Error #: " + IntToText(ErrorNumber), 12, 0x1E);
  WriteCentred("Press any key to leave...", 24, 0x1E);
  GetKey();
  ClearScreen();
  platform::halt(0);
}
