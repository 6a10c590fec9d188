// The screens' record of the loaded save: read again from the bound file,
// and written back through the one write-back of the program, every step
// checked at once.
#pragma once

#include <cstdint>

#include "savegame/write_back.h"

// Where a failed step of a read of the record is reported in the run-time
// error report: the segment, and the places of the open, read and close.
struct ReadPlaces {
  std::uint16_t segment, open, read, close;
};

// Reads the record of the bound file into GameData (open, read, close),
// waiting for a lock another program holds as the screens wait, each step
// checked at once, and remembers the file as seen.
void ReadGameRecordAt(const ReadPlaces& places);

// Reads the record again, as ReadGameRecordAt, at the places of the
// editor's read. Used when changes are abandoned.
void ReadGameRecord();

// The write-back of GameData over the bound file: asks when needed (with
// the lock let go meanwhile) and while the file keeps changing under the
// question, backs up and asks again. Every step is checked at once. False
// when the write was abandoned: nothing was written.
bool WriteGameRecord(const WriteBackQuestion& ask);
