// The exit codes of qvu and qvu-cli beside the DOS numbers of a failed file
// step (system/dos_errors.h), with what each means, for --help and the
// manual (64, 73 and 75 in the 64 to 78 range as in sysexits.h; 127, 129
// and 255 as a shell gives them, from system/exit_codes.h).
#pragma once

#include "system/exit_codes.h"

constexpr int ExitDiffers = 1;         // diff: some values differ
constexpr int ExitNoTerminal = 1;      // the screens have no terminal to run on
constexpr int ExitUsage = 64;          // a bad command line
constexpr int ExitNoBackup = 73;       // no backup could be made, so nothing was written
constexpr int ExitChangedOnDisk = 75;  // locked, replaced, or changed since the export
constexpr int ExitNoneToRestore = 18;  // DOS "no more files": restore found no backup

// An exit code and its meaning; windowsMeaning the words on Windows where
// they differ ("" the same), NotOnWindows for what cannot happen there,
// left out of its help.
struct ExitCode {
  int code;
  const char* meaning;
  const char* windowsMeaning = "";
};
constexpr const char* NotOnWindows = nullptr;

inline constexpr ExitCode ExitCodes[] = {
    {0, "done"},
    {ExitDiffers, "diff found differences, or the screens have no terminal (or TERM=dumb)",
     "diff found differences, or there is no console to show the screens"},
    {ExitNoneToRestore, "restore found no backup to restore"},
    {ExitUsage, "a bad command line or document"},
    {ExitNoBackup, "no backup could be made, or the backup store is not private (nothing written)"},
    {ExitChangedOnDisk,
     "locked by another program for longer than --wait, replaced while its lock was awaited, or "
     "changed since the export (nothing written)"},
    {platform::NoCommandLineExitCode,
     "qvu found no qvu-cli to run a verb or an option (a broken install)", NotOnWindows},
    {platform::ConsoleClosedExitCode,
     "on Windows, the screens were ended by closing the console window, a logoff or a shutdown",
     "the screens were ended by closing the console window, a logoff or a shutdown"},
    {platform::BreakExitCode, "the screens were ended by Ctrl-Break"},
};
