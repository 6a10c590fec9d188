// The screens' side of reading and writing the loaded save (GameData over
// GameFile): every file step checked at once, a failure ending the program
// with the run-time error report.
#pragma once

#include "savegame/write_back.h"

// Re-reads the record from the bound file (open, read, close), each step
// checked at once, and remembers the file as seen. Used when changes are
// abandoned.
void ReadGameRecord();

// The write-back of GameData over the bound file: prepare, ask when needed,
// commit, and while the file keeps changing under the question, prepare and
// ask again. Every step is checked at once. False when the write was
// abandoned: nothing was written.
bool WriteGameRecord(const WriteBackQuestion& ask);
