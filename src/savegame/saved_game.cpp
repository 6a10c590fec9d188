#include "saved_game.h"

#include "platform/runtime.h"

SavedGame GameData;
platform::RecordFile GameFile;

namespace {
// Where a failed step is reported in the run-time error report.
constexpr std::uint16_t RecordSegment = 0x0002;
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
  checkIo(resetFile(GameFile), RecordSegment, 0x0101, GameFile.path);
  checkIo(seekRecord(GameFile, 0), RecordSegment, 0x0102, GameFile.path);
  checkIo(readRecord(GameFile, &GameData), RecordSegment, 0x0103, GameFile.path);
  checkIo(closeFile(GameFile), RecordSegment, 0x0104, GameFile.path);
}

void WriteGameRecord() {
  checkIo(resetFile(GameFile), RecordSegment, 0x0201, GameFile.path);
  checkIo(seekRecord(GameFile, 0), RecordSegment, 0x0202, GameFile.path);
  checkIo(writeRecord(GameFile, &GameData), RecordSegment, 0x0203, GameFile.path);
  checkIo(closeFile(GameFile), RecordSegment, 0x0204, GameFile.path);
}
