// Operating system errors as the DOS error numbers that the program reports
// and its users know (2 file not found, 5 access denied, 152 drive not ready...).
#pragma once

#include <string>

namespace platform {

// The step of a file's use that failed: where the run-time error report
// places it, and what EIO means.
enum class IoStep { Open, Read, Write, Close, Other };

// The DOS error number for an errno value met in a file or directory step.
// EIO is a write fault (160) on a write, an fsync or a close, else a read
// fault (161).
int dosErrorFromErrno(int error, IoStep step);
// The same for a failed open of the path: ENOENT is 3 rather than 2 when
// the directory that should hold the file is missing too.
int dosOpenError(int error, const std::string& path);

// Every DOS number the file steps give, with its words: `words` for the
// line that names the file on standard error ("the file is shorter than a
// saved game" for 100), `shortWords` (at most 20 characters, or null) for a
// prompt ("disk full").
struct DosError {
  int number;
  const char* words;
  const char* shortWords;
};
extern const DosError DosErrors[13];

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

}  // namespace platform
