// Operating system errors as the DOS error numbers that the program reports
// and its users know (2 file not found, 5 access denied, 152 drive not ready...).
#pragma once

#include <string>

namespace platform {

// The step of a file's use that failed: where the run-time error report
// places it, and what EIO means.
enum class IoStep { Open, Read, Write, Close, Other };

// Every DOS number the file steps give, with its words: `words` for the
// line that names the file on standard error ("the file is shorter than a
// saved game" for 100), `shortWords` (at most 20 characters, or null) for a
// prompt ("disk full").
struct DosError {
  int number;
  const char* words;
  const char* shortWords;
};
extern const DosError DosErrors[14];

// The words of the table; any other number gives "error".
const char* dosErrorText(int number);
// The short words of the table; any other number gives "error N".
std::string dosErrorShortText(int number);
// "qvu: PATH: WORDS (error N)", the line on standard error for a failed
// file step.
std::string fileFaultLine(const std::string& path, int errorNumber);

// Numbers of the program's own that have no errno behind them.
constexpr int DosNotRegularFile = 5;  // a FIFO, device or directory: access denied
constexpr int DosReadPastEnd = 100;   // a read gave fewer bytes than a record
constexpr int DosShortWrite = 101;    // a write wrote fewer bytes than a record
constexpr int DosGeneralFailure = 162;
// Windows: another program has the file open without sharing it (the game,
// mid-save), waited for as a lock is.
constexpr int DosSharingViolation = 32;
// DOS's "file exists": a file that should be new already exists.
constexpr int DosFileExists = 80;  // a failure the system gives no nearer number for

}  // namespace platform
