// The backup store: a copy of every save before a write-back or a restore
// replaces it, in $XDG_STATE_HOME/qvu/backups/ (~/.local/state/qvu/backups/
// without it), one folder per folder of saves, the newest 20 copies of each
// save. Folders 0700, files 0600: a backup may hold a private game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interrupted_save.h"
#include "system/file_ops.h"
#include "system/temporary.h"

struct BackupEntry {
  std::string name;       // the file name in the store
  std::string path;       // the whole path of the backup
  std::int64_t time = 0;  // when it was made, seconds since 1970 UTC (to the second)
  std::uint64_t size = 0;
  bool madeByRestore = false;  // what a restore replaced
};

// Kept per save; older backups go once a new one is durable.
constexpr int BackupsKept = 20;

// The store's own outcomes, beside the DOS numbers of its file steps
// (their words: platform::Result).
using platform::Result;
inline constexpr Result BackupNoHome{Result::Kind::NoHome};  // neither XDG_STATE_HOME nor HOME
inline constexpr Result BackupNotPrivate{Result::Kind::NotPrivate};
inline constexpr Result BackupNoneToRestore{Result::Kind::NoneToRestore};

// The store's folder for the folder that holds the save (keyed by that
// folder's canonical path, and told apart from a folder whose name meets
// it by the note inside). Gives 0 or a number as above; "" when there is
// none yet.
Result BackupFolder(const std::string& savePath, std::string& folder);

// Copies the whole open save file into the store as the newest backup of
// the save, through a fixed buffer (holes kept), under a name only once it
// is complete and durable (the copy, then its folder, fsynced), unless the
// newest backup already holds the same bytes (then made durable itself);
// then removes the backups beyond BackupsKept. `name` is the backup that
// holds the bytes; `wait.stopPoint` is called as the copy goes.
// `intents` gets where the save's intent is kept. Without `prune` the
// oldest stay (a restore prunes once the save is flushed).
Result StoreBackup(const std::string& savePath, const platform::RecordFile& save,
                   bool madeByRestore, std::string& name, const platform::LockWait& wait = {},
                   IntentPlace* intents = nullptr, bool prune = true);

// A new file in the folder of the store that `in` is open on (`folder` its
// path), locked for as long as it is open, so that the tidy of temporaries
// left by programs that ended leaves it be.
Result MakeStoreTemporary(platform::Temporary& temporary, platform::Handle in,
                          const std::string& folder);
// Gives the temporary the name `to` (a path) only if no file has it
// (DosFileExists): by renameat2 or a link, else, where neither works, by a
// look and a rename under the exclusive lock of the lock file in the store
// folder `store` is open on, which every qvu naming there that way takes.
Result NameInStore(platform::Temporary& temporary, platform::Handle store, const std::string& to);

// Where the save's intent is kept (storeFolder "" when it has no store
// folder yet).
Result IntentPlaceOf(const std::string& savePath, IntentPlace& intents);

// The backups of the save, newest (last made) first. A save without
// backups gives 0 and an empty list.
Result ListBackups(const std::string& savePath, std::vector<BackupEntry>& newestFirst);

// "2026-12-23 22:33:18 UTC": a backup's time for people.
std::string BackupTimeText(const BackupEntry& entry);

struct RestoreRequest {
  std::string savePath;
  std::string which;      // a backup's name; "": the newest not made by a restore
  bool noBackup = false;  // go on when what is replaced cannot be backed up
  platform::LockWait wait;
};

struct RestoreOutcome {
  // Done, or why nothing was written: an outcome as above, the DOS number
  // of a failed step, platform::LockGivenUp, or BackupCouldNotBeMade.
  Result error;
  Result backupError;  // why what it replaces could not be backed up
  std::string restoredName;
};

// What a restore replaced could not be backed up (backupError says why).
inline constexpr Result BackupCouldNotBeMade{Result::Kind::NoBackupMade};

// Brings back the whole save file as the backup holds it: the file may
// grow, shrink or be made anew. The save is locked (exclusively, waiting as
// the request says) before the backup is chosen and read; what it replaces
// is backed up first (marked as made by a restore), and when that fails,
// nothing is written unless noBackup. A save made anew is built under
// another name and named only once it is complete.
RestoreOutcome RestoreBackup(const RestoreRequest& request);
