/*
 * Carries the record between the bound GameFile and the shared GameData, waiting for locks as the
 * screens do in both directions. The read notes the file in GameSeen and the write-back compares
 * the file with that note, so a read has to come before a write. After either one, the failed step
 * is turned into a place number for checkIo.
 */
#include "game_record.h"

#include <cstring>

#include "savegame/interrupted_save.h"
#include "savegame/locked_save.h"
#include "savegame/saved_game.h"
#include "screen/runtime.h"
#include "shell/helpers.h"

namespace {
// Where a failed step is reported in the run-time error report.
constexpr std::uint16_t RecordSegment = 0x0002;
}  // namespace

void ReadGameRecordAt(const ReadPlaces& places) {
  platform::IoStep failedStep = platform::IoStep::Open;
  const platform::Result result =
      ReadSave(GameFile.path, GameData, GameSeen, &failedStep, ScreenLockWait());
  const std::uint16_t place = failedStep == platform::IoStep::Open   ? places.open
                              : failedStep == platform::IoStep::Read ? places.read
                                                                     : places.close;
  platform::checkIo(result, places.segment, place, GameFile.path);
  // The read finished a write of ours that was interrupted: said once.
  bool finished = false;
  for (const IntentNews& news : InterruptedSaveNews) finished = finished || news.finished;
  // Emptied before the message is shown, unfinished news included, so a later read does not tell
  // it again.
  InterruptedSaveNews.clear();
  if (finished) ShowUntilKey(FinishedInterruptedSave);
}

void ReadGameRecord() { ReadGameRecordAt({RecordSegment, 0x0101, 0x0103, 0x0104}); }

bool WriteGameRecord(const WriteBackQuestion& ask) {
  WriteBackRequest request;
  request.path = GameFile.path;
  request.seen = &GameSeen;
  request.change = [](const SavedGame&, SavedGame& record) {
    // What the file holds is ignored and the whole record replaced by GameData, so values another
    // program wrote since the load are lost once the write goes ahead.
    std::memcpy(&record, &GameData, sizeof record);
    return 0;
  };
  request.ask = ask;
  request.askWithoutLock = true;
  request.wait = ScreenLockWait();
  const WriteBackOutcome outcome = WriteBack(request);
  // The places of the open, the write and the close.
  const std::uint16_t place = outcome.failedStep == platform::IoStep::Open    ? 0x0201
                              : outcome.failedStep == platform::IoStep::Close ? 0x0204
                                                                              : 0x0203;
  platform::checkIo(outcome.error, RecordSegment, place, GameFile.path);
  return outcome.written;
}
