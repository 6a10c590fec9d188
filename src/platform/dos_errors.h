// Operating system errors as the DOS error numbers that the program reports
// and its users know (2 file not found, 5 access denied, 152 drive not ready...).
#pragma once

namespace platform {

enum class IoStep { Open, Read, Write, Other };

// The DOS error number for an errno value met in a file or directory step.
int DosErrorFromErrno(int error, IoStep step);

// Numbers of the program's own that have no errno behind them.
constexpr int DosReadPastEnd = 100;   // a read gave fewer bytes than a record
constexpr int DosShortWrite = 101;    // a write wrote fewer bytes than a record

}  // namespace platform
