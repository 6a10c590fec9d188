#include "saved_game.h"

#include <cstdio>

#include "platform/runtime.h"
#include "write_back.h"

SavedGame GameData;
platform::RecordFile GameFile;

namespace {
// Where a failed step is reported in the run-time error report.
constexpr std::uint16_t RecordSegment = 0x0002;

// Checks a write-back step at once: a failure ends the program with the
// run-time error report at the place of the failed open, write or close.
void CheckWriteBack(int result, int failedStep) {
  const std::uint16_t place = failedStep == 1 ? 0x0201 : failedStep == 3 ? 0x0204 : 0x0203;
  checkIo(result, RecordSegment, place, GameFile.path);
}
}  // namespace

Word16& SiteValue(SiteRecord& site, int item) {
  switch (item) {
    case 1: return site.Ore;
    case 2: return site.Energy;
    case 3: return site.LifeSupport;
    case 4: return site.Humans;
    default: return site.Robots;
  }
}

void ReadGameRecord() {
  int failedStep = 0;
  const int result = ReadSave(GameFile.path, GameData, GameSeen, &failedStep);
  // The places of the open, the read and the close.
  const std::uint16_t place = failedStep == 1 ? 0x0101 : failedStep == 2 ? 0x0103 : 0x0104;
  checkIo(result, RecordSegment, place, GameFile.path);
}

bool WriteGameRecord(const WriteBackQuestion& ask) {
  for (;;) {
    const WriteBackCheck check = PrepareWriteBack(GameFile.path, GameSeen);
    CheckWriteBack(check.error, check.failedStep);
    if (check.NeedsAnswer() && !ask(check)) return false;
    int failedStep = 0;
    const int result = CommitWriteBack(GameFile.path, GameData, check, GameSeen, &failedStep);
    // Changed while the question was up: a new backup, a new question.
    if (result == WriteBackChangedAgain) continue;
    CheckWriteBack(result, failedStep);
    return true;
  }
}

std::string HashText(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}
