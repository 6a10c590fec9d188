/*
 * Turns a DOS error number into words from one table. findDosError gives null for a number that is
 * not listed, and dosErrorText and dosErrorShortText then fall back to general words.
 * fileFaultLine takes the long words and adds the number, so that unlisted errors can still be
 * told apart.
 */
#include "system/dos_errors.h"

namespace platform {

// The size stands in the header's declaration too, so a new row changes both.
const DosError DosErrors[14] = {
    {2, "no such file", "a file in the way"},
    {3, "no such folder, or a part of the path is not a folder", "a file in the way"},
    {4, "too many open files", "too many open files"},
    {5, "access denied (no permission, locked, or not a regular file)", "access denied"},
    {6, "the file is not open", nullptr},
    {8, "not enough memory", "not enough memory"},
    {DosSharingViolation, "in use by another program, which has it open without sharing", "in use"},
    {DosReadPastEnd, "the file is shorter than a saved game", nullptr},
    {DosShortWrite,
     "the record could not be written whole (disk full, file size limit, or the file shrank "
     "since it was loaded)",
     "disk full"},
    {150, "the disk is write-protected", "read-only disk"},
    {152, "the drive is not ready", "drive not ready"},
    {160, "write fault", "write fault"},
    {161, "read fault", "read fault"},
    {162, "general failure", nullptr},
};

namespace {
const DosError* findDosError(int number) {
  for (const DosError& error : DosErrors)
    if (error.number == number) return &error;
  return nullptr;
}
}  // namespace

const char* dosErrorText(int number) {
  const DosError* error = findDosError(number);
  return error != nullptr ? error->words : "error";
}

std::string dosErrorShortText(int number) {
  const DosError* error = findDosError(number);
  // 6 is in the table without short words and 80 is not in it at all: they give "error 6" and
  // "error 80".
  return error != nullptr && error->shortWords != nullptr ? error->shortWords
                                                          : "error " + std::to_string(number);
}

std::string fileFaultLine(const std::string& path, int errorNumber) {
  return "qvu: " + path + ": " + dosErrorText(errorNumber) + " (error " +
         std::to_string(errorNumber) + ")";
}

}  // namespace platform
