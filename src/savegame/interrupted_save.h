// The intent file of a save, kept in the store beside its backups: made
// durable before a write-back or a restore writes the save's first byte,
// removed after the save's flush. Whoever opens the save next settles one
// that is left: finishes our own torn write, or leaves a save that was
// written since.
#pragma once

#include <memory>
#include <string>

#include "intent.h"
#include "system/record_file.h"
#include "system/result.h"

// An open folder of the store, closed with it; the folders above it, held
// open as long as it is.
class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  platform::Handle handle;
  std::shared_ptr<FolderHandle> parent;
};

// Where the intent of one save is kept: its store folder, and the series
// name of its backups there. Every step on the intent and the backups it
// names goes through `folder`, the store folder as it was checked.
struct IntentPlace {
  std::string storeFolder;  // "" when the save has no store folder yet
  std::string series;
  std::shared_ptr<FolderHandle> folder;
};

// Writes the intent whole under a temporary name, flushes it, names it
// (replacing a stale one) and flushes the folder.
platform::Result RecordIntent(const IntentPlace& place, const Intent& intent);
// Removes the intent once the save is flushed; no flush: an intent found
// after a power cut with the save as intended is removed then.
void DropIntent(const IntentPlace& place);
// Whether an intent is kept for the save (a reader under a shared lock
// asks, and takes the exclusive lock to settle it).
bool IntentWaits(const IntentPlace& place);

enum class Settled {
  Nothing,   // no intent
  Finished,  // our interrupted write, finished now
  Left,      // the save was written since: left as it is
};

// Settles the save's intent, with the save open for reading and writing
// and locked exclusively: finishes the write when every byte of the save
// is either the old file's or the intended one's (the intended bytes, the
// save and its folder flushed), then removes the intent.
platform::Result SettleIntent(const IntentPlace& place, platform::RecordFile& save,
                              Settled& settled);

// What the screens show on row 24 and the verbs say on standard error.
constexpr const char* FinishedInterruptedSave = "Finished an interrupted save.";
