#include "locked_save.h"

#include "saved_game.h"

platform::Result OpenLockedSave(platform::RecordFile& file, const std::string& path, bool exclusive,
                                bool readOnly, const platform::LockWait& wait,
                                platform::FileIdentity& identity) {
  assignFile(file, path, SavedGameSize);
  file.readOnly = readOnly;
  if (const platform::Result result = resetFile(file); result != 0) return result;
  platform::Result result = platform::waitForLock(file, exclusive, wait);
  platform::FileIdentity named;
  if (result == 0) result = platform::fileIdentity(file, identity);
  if (result == 0) result = platform::pathIdentity(path, named);
  if (result == 0 && !(named == identity)) result = WriteBackPathMoved;
  if (result != 0) closeFile(file);
  return result;
}
