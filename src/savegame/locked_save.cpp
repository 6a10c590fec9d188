/*
 * Opens a save under its lock and deals with a leftover intent before the caller gets the file.
 * OpenAndLock does the open, the lock and the identity check; OpenLockedSave runs it as asked, and
 * again for writing when a reader meets an intent. How the settling went is appended to
 * InterruptedSaveNews, not returned.
 */
#include "locked_save.h"

#include "backup_store.h"
#include "interrupted_save.h"
#include "saved_game.h"

std::vector<IntentNews> InterruptedSaveNews;

namespace {

platform::Result OpenAndLock(platform::RecordFile& file, const std::string& path, bool exclusive,
                             bool readOnly, const platform::LockWait& wait,
                             platform::FileIdentity& identity) {
  assignFile(file, path, SavedGameSize);
  file.readOnly = readOnly;
  // A save another program has open without sharing (Windows) is waited
  // for as a lock is.
  bool unshared = false;
  platform::Result result = platform::retryLock(wait, [&](bool& held) {
    const platform::Result opened = resetFile(file);
    unshared = held = opened.dos() == platform::DosSharingViolation;
    return opened.dos();
  });
  // If the wait ran out with the last open still refused for sharing, the caller gets the open's
  // DOS number instead of LockGivenUp.
  if (result.kind() == platform::Result::Kind::LockGivenUp && unshared)
    result = platform::DosSharingViolation;
  if (result != 0) return result;
  result = platform::waitForLock(file, exclusive, wait);
  platform::FileIdentity named;
  if (result == 0) result = platform::fileIdentity(file, identity);
  if (result == 0) result = platform::pathIdentity(path, named);
  if (result == 0 && !(named == identity)) result = WriteBackPathMoved;
  if (result != 0) closeFile(file);
  return result;
}

}  // namespace

platform::Result OpenLockedSave(platform::RecordFile& file, const std::string& path, bool exclusive,
                                bool readOnly, const platform::LockWait& wait,
                                platform::FileIdentity& identity) {
  if (const platform::Result result = OpenAndLock(file, path, exclusive, readOnly, wait, identity);
      result != 0) {
    return result;
  }
  // An intent left beside the save's backups is settled before anyone
  // reads the save.
  IntentPlace intents;
  if (IntentPlaceOf(path, intents) != 0 || !IntentWaits(intents)) return 0;
  if (!exclusive || readOnly) {
    // A reader takes the lock a write needs, and looks again under it.
    closeFile(file);
    platform::RecordFile writer;
    if (OpenAndLock(writer, path, true, false, wait, identity) != 0) {
      InterruptedSaveNews.push_back({path, false});
      // The save cannot be had for writing, so the reader still gets it as first asked, with the
      // intent unsettled.
      return OpenAndLock(file, path, exclusive, readOnly, wait, identity);
    }
    file = writer;
  }
  // Another opener may have settled the intent between the two opens; Nothing and Left add no
  // news.
  Settled settled = Settled::Nothing;
  // A failed settling does not fail the open: the caller still gets 0 and the locked save.
  if (SettleIntent(intents, file, settled) != 0) {
    InterruptedSaveNews.push_back({path, false});
  } else if (settled == Settled::Finished) {
    InterruptedSaveNews.push_back({path, true});
  }
  return 0;
}
