#include "locked_save.h"

#include "saved_game.h"

platform::Result OpenLockedSave(platform::RecordFile& file, const std::string& path, bool exclusive,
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
