#include "backup_store.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "locked_save.h"
#include "saved_game.h"
#include "store_names.h"
#include "system/dos_errors.h"
#include "system/temporary.h"

namespace {

using platform::ByteBuffer;
using store_names::BackupName;

constexpr unsigned PrivateFolder = 0700;
constexpr unsigned PrivateFile = 0600;
// Names the folder of saves whose backups a store folder holds: tells
// apart folders whose store names meet, and guides a restore by hand.
constexpr const char* FolderNote = "saves-folder";
// Beside the backups of a cut (long) save name: the whole name.
constexpr const char* NameNote = ".name";
// Files being written take names the store never lists; one older than
// this was left by a program that ended before it was done.
constexpr const char* TemporaryStem = "tmp";
constexpr std::int64_t TemporaryLifetime = 10 * 60;
constexpr std::size_t LongestNote = 64 * 1024;

// Where neither renameat2 nor a link works (FAT, some FUSE and network
// file systems), names are given under this lock of the store folder, by
// a look first and then a rename.
constexpr const char* NamingLock = ".lock";

const platform::SystemCalls& Calls() { return platform::systemCalls(); }

// A lock that other programs hold only for the instant of a rename.
platform::LockWait NamingWait() {
  platform::LockWait wait;
  wait.waiting = [](double waited) {
    Calls().sleep(10);
    return waited < 30;
  };
  return wait;
}

// Opens the folder `name` in `parent` and checks it: a folder of the
// user's that nobody else may write, as its name shows it without
// following a link, and the open handle the very same folder (a symlink
// put in its place between the look and the open is caught by its
// identity).
platform::Result OpenPrivate(platform::Handle parent, const std::string& name,
                             FolderHandle& folder) {
  platform::FileFacts named, opened;
  if (const platform::Result result = Calls().nameFacts(parent, name, false, named); result != 0)
    return result;
  // A symlink may lead anywhere, into another user's folder too.
  if (named.kind == platform::FileKind::Link) return BackupNotPrivate;
  if (named.kind != platform::FileKind::Folder) return 3;
  if (!named.ours || named.othersWrite) return BackupNotPrivate;
  if (const platform::Result result =
          Calls().open(parent, name, platform::Access::HeldFolder, folder.handle);
      result != 0) {
    return result;
  }
  if (const platform::Result result = Calls().facts(folder.handle, opened); result != 0)
    return result;
  // Owner and mode as the name showed them, of the very folder now open.
  if (!(opened.identity == named.identity) || opened.kind != platform::FileKind::Folder) {
    return BackupNotPrivate;
  }
  return 0;
}

// A temporary of the store that no program holds (its lock free) was left
// by one that ended before it was done: it goes, whatever the clock says.
// Where the file system has no locks, one older than TemporaryLifetime
// (by the open file's own time) goes.
void TidyTemporary(platform::Handle folder, const std::string& name) {
  platform::Handle file;
  if (Calls().open(folder, name, platform::Access::Read, file) != 0) return;
  bool held = false;
  if (Calls().lock(file, platform::LockKind::Exclusive, held) == 0 && !held) {
    // Taken, or no locks here: a second open tells them apart.
    bool locks = false;
    platform::Handle again;
    if (Calls().open(folder, name, platform::Access::Read, again) == 0) {
      Calls().lock(again, platform::LockKind::Exclusive, locks);
      Calls().close(again);
    }
    platform::FileFacts facts, named;
    const bool same = Calls().facts(file, facts) == 0 &&
                      Calls().nameFacts(folder, name, false, named) == 0 &&
                      named.identity == facts.identity;
    if (same && (locks || Calls().now() - facts.modified > TemporaryLifetime)) {
      Calls().remove(folder, name);
    }
  }
  Calls().close(file);
}

}  // namespace

platform::Result MakeStoreTemporary(platform::Temporary& temporary, platform::Handle in,
                                    const std::string& folder) {
  for (int tries = 0; tries < 100; ++tries) {
    if (const platform::Result result = temporary.make(folder, TemporaryStem, PrivateFile, in);
        result != 0) {
      return result;
    }
    bool held = false;
    const platform::Handle file = temporary.file().handle;
    platform::Result result = Calls().lock(file, platform::LockKind::Exclusive, held);
    platform::FileFacts facts, named;
    if (result == 0 && !held) result = Calls().facts(file, facts);
    // A tidy that found it before the lock may have removed it: another.
    if (result == 0 && !held &&
        Calls().nameFacts(in,
                          in == platform::CurrentFolder ? temporary.file().path
                                                        : platform::lastPart(temporary.file().path),
                          false, named) == 0 &&
        named.identity == facts.identity) {
      return 0;
    }
    temporary.discard();
    if (result != 0) return result;
  }
  return platform::DosFileExists;
}

namespace {

// Gives a name where neither renameat2 nor a link works: under the store
// folder's naming lock (`lock` in `lockFolder`), a look whether `to` is
// free, then `rename`.
platform::Result NameUnderLock(platform::Handle lockFolder, const std::string& lock,
                               platform::Handle toFolder, const std::string& to,
                               const std::function<platform::Result()>& rename) {
  platform::RecordFile held;
  platform::Result result = Calls().create(lockFolder, lock, PrivateFile, held.handle);
  if (result == platform::DosFileExists) {
    result = Calls().open(lockFolder, lock, platform::Access::ReadWrite, held.handle);
  }
  if (result != 0) return result;
  held.path = lock;
  result = platform::waitForLock(held, true, NamingWait());
  if (result == 0) {
    platform::FileFacts facts;
    result = Calls().nameFacts(toFolder, to, false, facts);
    result = result == 0   ? platform::Result(platform::DosFileExists)
             : result == 2 ? rename()
                           : result;
  }
  closeFile(held);
  return result;
}

// Gives the store's temporary, made in the folder `folder` is open on, the
// name `to` there, through the handle, never replacing a file: by
// renameat2, else a link, else under the naming lock.
platform::Result NameInFolder(platform::Temporary& temporary, platform::Handle folder,
                              const std::string& to) {
  const std::string from = platform::lastPart(temporary.file().path);
  platform::Result result = Calls().renameNoReplace(folder, from, folder, to);
  if (result == platform::DosInvalidFunction) {
    result = Calls().link(folder, from, folder, to);
    if (result == 0) Calls().remove(folder, from);
  }
  if (result == 5 || result == platform::DosInvalidFunction) {
    result = NameUnderLock(folder, NamingLock, folder, to,
                           [&] { return Calls().renameReplacing(folder, from, folder, to); });
  }
  // Nothing is left under its temporary name to remove.
  if (result == 0) temporary.named();
  return result;
}

}  // namespace

platform::Result NameInStore(platform::Temporary& temporary, platform::Handle store,
                             const std::string& to) {
  const platform::Result result = temporary.name(to);
  if ((result != 5 && result != platform::DosInvalidFunction) || !store.isOpen()) return result;
  return NameUnderLock(store, NamingLock, platform::CurrentFolder, to,
                       [&] { return temporary.name(to, true); });
}

namespace {

struct Stamped {
  BackupEntry entry;
  BackupName name;
  std::shared_ptr<FolderHandle> folder;  // the store folder that holds it
};

// A series of a save's backups: the store folder that holds it (open and
// checked), its path, and the series' safe name.
struct Series {
  std::shared_ptr<FolderHandle> folder;
  std::string path;
  std::string name;
};

// Where the backups of one save live, and under which name.
struct SavePlace {
  std::string savesFolder;  // canonical
  std::string saveName;
  std::string storeRoot;    // .../qvu/backups
  std::string storeFolder;  // "" while there is none
  std::string safeName;     // with the suffix of its series
  // The same save's series under the names an earlier qvu gave them,
  // listed, restored and pruned with the rest.
  std::vector<Series> earlier;
  // The store folder, walked to by handles from qvu/ down and checked on
  // each (its parents held open with it): every file of the store is made,
  // named, listed, removed and flushed in this folder, whatever is renamed
  // or linked in place of the path meanwhile. Null while there is none.
  std::shared_ptr<FolderHandle> store;
};

// The state folder, which may be shared, and the store's root below it.
platform::Result StoreRoot(std::string& state) {
  return platform::stateFolder(state) ? 0 : BackupNoHome;
}

// The folder `name` of the store in `parent`, opened and checked (see
// OpenPrivate); a missing one is made when `make`, else `folder` stays
// closed. Anything but a folder of the user's alone is BackupNotPrivate.
platform::Result OpenStoreFolder(const std::shared_ptr<FolderHandle>& parent,
                                 const std::string& name, bool make,
                                 std::shared_ptr<FolderHandle>& folder) {
  folder = std::make_shared<FolderHandle>();
  platform::Result result = OpenPrivate(parent->handle, name, *folder);
  if (result == 2 && make) {
    result = Calls().makeFolder(parent->handle, name, PrivateFolder);
    if (result == 0 || result == platform::DosFileExists) {
      result = OpenPrivate(parent->handle, name, *folder);
    }
  }
  if (result == 2 && !make) {
    folder.reset();
    return 0;
  }
  // Gone between the look and the open: something is at work in the store.
  if (result == 2) return BackupNotPrivate;
  if (result != 0) return result;
  folder->parent = parent;
  return 0;
}

// Writes a small file complete under a temporary name in the folder, then
// gives it its name, never replacing one (DosFileExists), or, with
// `replace`, replacing what has it.
platform::Result WriteNote(platform::Handle folder, const std::string& folderPath,
                           const std::string& name, const std::string& text, bool replace) {
  platform::Temporary temporary;
  if (const platform::Result result = MakeStoreTemporary(temporary, folder, folderPath);
      result != 0) {
    return result;
  }
  platform::RecordFile& file = temporary.file();
  platform::Result result = platform::writeAllAt(file, text.data(), text.size(), 0);
  if (result == 0) result = platform::syncFile(file);
  if (const platform::Result closed = closeFile(file); result == 0) result = closed;
  if (result != 0) return result;
  if (!replace) return NameInFolder(temporary, folder, name);
  result = Calls().renameReplacing(folder, platform::lastPart(file.path), folder, name);
  if (result == 0) temporary.named();
  return result;
}

enum class Claim { Ours, Another, Missing };

// Whether the note in the folder says `text` (or says nothing: a note left
// empty by a program that ended while making it). With `make`, a missing
// or empty note is written first.
platform::Result ClaimNote(platform::Handle folder, const std::string& folderPath,
                           const std::string& name, const std::string& text, bool make,
                           Claim& claim) {
  for (int tries = 0; tries < 2; ++tries) {
    ByteBuffer held;
    const platform::Result result = platform::readSmallFile(folder, name, held, LongestNote);
    if (result == 0 && !held.empty()) {
      claim = std::string(held.begin(), held.end()) == text ? Claim::Ours : Claim::Another;
      return 0;
    }
    if (result != 0 && result != 2) {
      // Too long to be a note of ours: another's.
      if (result != 8) return result;
      claim = Claim::Another;
      return 0;
    }
    claim = Claim::Missing;
    if (!make) return 0;
    const platform::Result written = WriteNote(folder, folderPath, name, text, result == 0);
    // Another program wrote it first: read what it says.
    if (written != 0 && written != platform::DosFileExists) return written;
  }
  claim = Claim::Another;
  return 0;
}

// The store's folder for a folder of saves in the store's root: the first
// of the base name and its suffixed forms whose note names it (with
// `make`, made and claimed where none does), opened and checked; none
// (null) when there is none.
platform::Result FolderOf(const std::shared_ptr<FolderHandle>& root, const std::string& storeRoot,
                          const std::string& base, const std::string& note, bool make,
                          std::string& path, std::shared_ptr<FolderHandle>& folder) {
  path.clear();
  folder.reset();
  for (unsigned n = 1;; ++n) {
    const std::string name = store_names::WithSuffix(base, n, '-');
    const std::string candidate = platform::joinPath(storeRoot, name);
    std::shared_ptr<FolderHandle> opened;
    if (const platform::Result result = OpenStoreFolder(root, name, make, opened); result != 0)
      return result;
    if (!opened) return 0;
    Claim claim;
    if (const platform::Result result =
            ClaimNote(opened->handle, candidate, FolderNote, note, make, claim);
        result != 0) {
      return result;
    }
    // A folder of the store's own without a note yet is the save folder's.
    if (claim == Claim::Another) continue;
    path = candidate;
    folder = std::move(opened);
    return 0;
  }
}

// The series of a save in its store folder: its safe name, or for a cut
// name the first series whose note names the save or is missing (with
// `make`, claimed).
platform::Result SeriesOf(platform::Handle folder, const std::string& folderPath,
                          const std::string& saveName, const std::string& safe, bool make,
                          std::string& series) {
  series.clear();
  if (!store_names::Cut(safe)) {
    series = safe;
    return 0;
  }
  for (unsigned n = 1;; ++n) {
    const std::string candidate = store_names::WithSuffix(safe, n, '~');
    Claim claim;
    if (const platform::Result result =
            ClaimNote(folder, folderPath, candidate + NameNote, saveName + "\n", make, claim);
        result != 0) {
      return result;
    }
    if (claim == Claim::Another) continue;
    series = candidate;
    return 0;
  }
}

// The save's series under the names escaped with '%', as every qvu made
// them before Windows took '+' (cmd expands %2 in a .bat file): found,
// never made.
platform::Result FindEarlier(const std::shared_ptr<FolderHandle>& root, const std::string& note,
                             SavePlace& place) {
  constexpr char EarlierMark = '%';
  if (store_names::EscapeMark() == EarlierMark) return 0;
  Series earlier;
  if (const platform::Result result =
          FolderOf(root, place.storeRoot, store_names::FolderName(place.savesFolder, EarlierMark),
                   note, false, earlier.path, earlier.folder);
      result != 0 || !earlier.folder) {
    return result;
  }
  if (const platform::Result result =
          SeriesOf(earlier.folder->handle, earlier.path, place.saveName,
                   store_names::SafeName(place.saveName, EarlierMark), false, earlier.name);
      result != 0) {
    return result;
  }
  if (earlier.path != place.storeFolder || earlier.name != place.safeName)
    place.earlier.push_back(std::move(earlier));
  return 0;
}

// Finds (with `make`, makes) the store's folder of the save and the series
// of its backups in it: the first folder whose note names the save's
// folder, and for a cut name the first series whose note names the save.
// Every folder from qvu/ down is opened in its parent's handle and must be
// private. With `make` every store folder is synced into its parent,
// whoever made it.
platform::Result PlaceOf(const std::string& savePath, bool make, SavePlace& place) {
  const std::string folder = platform::parentFolder(savePath);
  place.saveName = platform::lastPart(savePath);
  if (place.saveName.empty() || place.saveName == "." || place.saveName == "..") {
    return platform::DosNotRegularFile;
  }
  // A missing folder of the save is a path not found, as opening the save
  // would say, not the folder's own "no such file".
  if (const platform::Result result = platform::canonicalPath(folder, place.savesFolder);
      result != 0) {
    return result == 2 ? 3 : result;
  }
  // Where one file has many spellings (case, 8.3 short names), its series
  // is named after the one the system gives it: its long name, from the
  // open file.
  if (std::string spelt; platform::caseBlindNames() &&
                         platform::canonicalPath(savePath, spelt) == 0 &&
                         platform::parentFolder(spelt) == place.savesFolder) {
    place.saveName = platform::lastPart(spelt);
  }
  std::string state;
  if (const platform::Result result = StoreRoot(state); result != 0) return result;
  if (make) {
    if (const platform::Result result = platform::makeFolders(state, PrivateFolder); result != 0)
      return result;
  }
  const std::string qvu = platform::joinPath(state, "qvu");
  place.storeRoot = platform::joinPath(qvu, "backups");
  // The state folder may be shared and anybody's: only what lies below it
  // must be the user's alone.
  auto stateFolder = std::make_shared<FolderHandle>();
  if (const platform::Result result = Calls().open(platform::CurrentFolder, state,
                                                   platform::Access::Folder, stateFolder->handle);
      result != 0) {
    return (result == 2 || result == 3) && !make ? platform::Result(0) : result;
  }
  std::shared_ptr<FolderHandle> qvuFolder, root;
  if (platform::Result result = OpenStoreFolder(stateFolder, "qvu", make, qvuFolder);
      result != 0 || !qvuFolder ||
      (result = OpenStoreFolder(qvuFolder, "backups", make, root)) != 0 || !root) {
    return result;
  }
  if (make) {
    // Each folder of the store synced into its parent, whoever made it, from
    // the folder above the state folder down: a run killed after making one
    // may have left its name unflushed.
    platform::Result result = platform::syncFolder(platform::parentFolder(state));
    if (result == 0) result = Calls().flushFolder(stateFolder->handle);
    if (result == 0) result = Calls().flushFolder(qvuFolder->handle);
    if (result != 0) return result;
  }
  const std::string note = place.savesFolder + "\n";
  if (const platform::Result result =
          FolderOf(root, place.storeRoot, store_names::FolderName(place.savesFolder), note, make,
                   place.storeFolder, place.store);
      result != 0) {
    return result;
  }
  if (place.store) {
    if (make) {
      if (const platform::Result result = Calls().flushFolder(root->handle); result != 0)
        return result;
    }
    if (const platform::Result result =
            SeriesOf(place.store->handle, place.storeFolder, place.saveName,
                     store_names::SafeName(place.saveName), make, place.safeName);
        result != 0) {
      return result;
    }
  }
  return FindEarlier(root, note, place);
}

// Whether a backup in the save's store folder is of a series made under
// another spelling of the same file (an 8.3 short name, another case)
// before series were named after the file: its name, joined to the saves
// folder, leads to the save. Only where names have such spellings.
bool SameFileAs(const SavePlace& place, const std::string& backup) {
  if (!platform::caseBlindNames()) return false;
  const auto series = store_names::SeriesOfBackup(backup);
  if (!series) return false;
  platform::FileIdentity save, other;
  if (platform::pathIdentity(platform::joinPath(place.savesFolder, place.saveName), save) != 0)
    return false;
  for (const char mark : {store_names::EscapeMark(), '%'}) {
    const auto name = store_names::UnsafeName(*series, mark);
    if (name && !name->empty() && name->find_first_of("/\\") == std::string::npos &&
        platform::pathIdentity(platform::joinPath(place.savesFolder, *name), other) == 0 &&
        other == save)
      return true;
  }
  return false;
}

// The save's backups, newest first. With `tidy`, the temporaries that
// programs which ended early left behind go.
platform::Result ListIn(const SavePlace& place, bool tidy, std::vector<Stamped>& newestFirst) {
  newestFirst.clear();
  std::vector<Series> series = place.earlier;
  if (place.store) series.push_back({place.store, place.storeFolder, place.safeName});
  const std::string temporary = std::string(".") + TemporaryStem + ".";
  const bool anyCase = platform::caseBlindNames();
  for (const Series& one : series) {
    std::vector<platform::FolderEntry> entries;
    if (const platform::Result result = platform::listFolder(one.folder->handle, ".", entries);
        result != 0) {
      return result;
    }
    for (const auto& entry : entries) {
      if (!entry.regular) continue;
      if (entry.name.starts_with(temporary)) {
        if (tidy) TidyTemporary(one.folder->handle, entry.name);
        continue;
      }
      auto name = store_names::ParseBackupName(entry.name, one.name, anyCase);
      if (!name && one.folder == place.store && SameFileAs(place, entry.name))
        name = store_names::ParseBackupName(entry.name, *store_names::SeriesOfBackup(entry.name));
      if (name) {
        Stamped found;
        found.name = *name;
        found.entry.name = entry.name;
        found.entry.path = platform::joinPath(one.path, entry.name);
        found.entry.size = entry.size;
        found.entry.time = name->time;
        found.entry.madeByRestore = name->madeByRestore;
        found.folder = one.folder;
        newestFirst.push_back(std::move(found));
      }
    }
  }
  // A series of an earlier spelling in the save's own folder is met twice.
  std::sort(newestFirst.begin(), newestFirst.end(),
            [](const Stamped& a, const Stamped& b) { return a.entry.path < b.entry.path; });
  newestFirst.erase(
      std::unique(newestFirst.begin(), newestFirst.end(),
                  [](const Stamped& a, const Stamped& b) { return a.entry.path == b.entry.path; }),
      newestFirst.end());
  std::sort(newestFirst.begin(), newestFirst.end(), [](const Stamped& a, const Stamped& b) {
    return store_names::MadeAfter(a.name, b.name);
  });
  return 0;
}

// Opens a backup for reading, through its store folder as it was checked.
platform::Result OpenStored(const Stamped& stored, platform::RecordFile& file) {
  assignFile(file, stored.entry.path, SavedGameSize);
  file.readOnly = true;
  return Calls().open(stored.folder->handle, stored.entry.name, platform::Access::Read,
                      file.handle);
}

// The newest backup when it holds what the save holds, made durable: it
// may be the copy of a program that ended before its folder was synced.
platform::Result ReuseNewest(const Stamped& newest, const platform::RecordFile& save,
                             bool& reused) {
  reused = false;
  platform::RecordFile stored;
  if (OpenStored(newest, stored) != 0) return 0;
  bool same = false;
  platform::Result result = platform::sameContent(save, stored, same);
  if (result == 0 && same) result = platform::syncFile(stored);
  closeFile(stored);
  if (result != 0 || !same) return result;
  if (const platform::Result synced = Calls().flushFolder(newest.folder->handle); synced != 0)
    return synced;
  reused = true;
  return 0;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

platform::Result BackupFolder(const std::string& savePath, std::string& folder) {
  SavePlace place;
  if (const platform::Result result = PlaceOf(savePath, false, place); result != 0) return result;
  folder = place.storeFolder;
  return 0;
}

namespace {

// Removes the backups beyond the newest BackupsKept, never `keep` (the one
// a restore copies, which the store then keeps beside them).
void Prune(const SavePlace& place, const std::string& keep) {
  std::vector<Stamped> backups;
  if (ListIn(place, false, backups) != 0) return;
  std::size_t kept = 0;
  std::vector<std::shared_ptr<FolderHandle>> removedIn;
  for (const Stamped& backup : backups) {
    if (backup.entry.name == keep) continue;
    if (++kept <= static_cast<std::size_t>(BackupsKept)) continue;
    Calls().remove(backup.folder->handle, backup.entry.name);
    if (std::find(removedIn.begin(), removedIn.end(), backup.folder) == removedIn.end())
      removedIn.push_back(backup.folder);
  }
  for (const auto& folder : removedIn) Calls().flushFolder(folder->handle);
}

IntentPlace IntentPlaceIn(const SavePlace& place) {
  return {place.storeFolder, place.safeName, place.store};
}

}  // namespace

platform::Result StoreBackup(const std::string& savePath, const platform::RecordFile& save,
                             bool madeByRestore, std::string& name, const platform::LockWait& wait,
                             IntentPlace* intents, bool prune) {
  SavePlace place;
  std::vector<Stamped> backups;
  if (platform::Result result = PlaceOf(savePath, true, place);
      result != 0 || (result = ListIn(place, true, backups)) != 0) {
    return result;
  }
  if (!backups.empty()) {
    bool reused = false;
    if (const platform::Result result = ReuseNewest(backups.front(), save, reused); result != 0) {
      return result;
    }
    if (reused) {
      name = backups.front().entry.name;
      if (intents != nullptr) *intents = IntentPlaceIn(place);
      return 0;
    }
  }
  // Never older than the newest backup, so that a clock set back cannot
  // make the new copy the first one pruned.
  BackupName made;
  made.time = Now();
  made.madeByRestore = madeByRestore;
  if (!backups.empty() && backups.front().name.time >= made.time) {
    made.time = backups.front().name.time;
    made.counter = store_names::NextCounter(backups.front().name.counter);
  }
  platform::Result result;
  std::string taken;
  // A copy that a tidy took in the instant between its close and its
  // naming (its lock let go) is made again.
  for (int tries = 0; tries < 3; ++tries) {
    // Removed on every way out but its naming, a signal's too; locked
    // while it is written.
    platform::Temporary temporary;
    if (const platform::Result opened =
            MakeStoreTemporary(temporary, place.store->handle, place.storeFolder);
        opened != 0) {
      return opened;
    }
    platform::RecordFile& copy = temporary.file();
    result = platform::copyContent(save, copy, wait.stopPoint);
    if (result == 0) result = platform::syncFile(copy);
    if (const platform::Result closed = closeFile(copy); result == 0) result = closed;
    // Another program naming a backup of the same save in the same second
    // takes the name first: the next counter then.
    while (result == 0) {
      taken = store_names::MakeBackupName(place.safeName, made);
      result = NameInFolder(temporary, place.store->handle, taken);
      if (result != platform::DosFileExists) break;
      result = 0;
      made.counter = store_names::NextCounter(made.counter);
    }
    if (result != 2) break;
  }
  if (result != 0) return result;
  if (const platform::Result synced = Calls().flushFolder(place.store->handle); synced != 0)
    return synced;
  name = taken;
  if (intents != nullptr) *intents = IntentPlaceIn(place);
  // Only now that the new copy is durable do the oldest go.
  if (prune) Prune(place, "");
  return 0;
}

platform::Result IntentPlaceOf(const std::string& savePath, IntentPlace& intents) {
  SavePlace place;
  if (const platform::Result result = PlaceOf(savePath, false, place); result != 0) return result;
  intents = IntentPlaceIn(place);
  return 0;
}

platform::Result ListBackups(const std::string& savePath, std::vector<BackupEntry>& newestFirst) {
  newestFirst.clear();
  SavePlace place;
  std::vector<Stamped> backups;
  if (platform::Result result = PlaceOf(savePath, false, place);
      result != 0 || (result = ListIn(place, false, backups)) != 0) {
    return result;
  }
  for (const auto& backup : backups) newestFirst.push_back(backup.entry);
  return 0;
}

std::string BackupTimeText(const BackupEntry& entry) {
  const std::string stamp = store_names::StampText(entry.time);
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + " UTC";
}

namespace {

// Opens the backup the request names (or the newest not made by a restore).
platform::Result OpenChosen(const RestoreRequest& request, platform::RecordFile& backup,
                            std::string& name) {
  SavePlace place;
  std::vector<Stamped> backups;
  if (platform::Result result = PlaceOf(request.savePath, false, place);
      result != 0 || (result = ListIn(place, false, backups)) != 0) {
    return result;
  }
  const auto chosen = std::find_if(backups.begin(), backups.end(), [&](const Stamped& stored) {
    return !request.which.empty() ? stored.entry.name == request.which
                                  : !stored.entry.madeByRestore;
  });
  if (chosen == backups.end()) return !request.which.empty() ? 2 : BackupNoneToRestore;
  name = chosen->entry.name;
  return OpenStored(*chosen, backup);
}

// The save is missing: made from the backup under a temporary name beside
// it and named only when complete, never over a file that appeared
// meanwhile (DosFileExists).
platform::Result RestoreMissing(const RestoreRequest& request, RestoreOutcome& outcome) {
  SavePlace place;
  if (const platform::Result result = PlaceOf(request.savePath, false, place); result != 0)
    return result;
  platform::RecordFile backup;
  if (const platform::Result result = OpenChosen(request, backup, outcome.restoredName);
      result != 0) {
    return result;
  }
  platform::Temporary temporary;
  platform::Result result = temporary.make(place.savesFolder, place.saveName, 0666);
  if (result == 0) {
    platform::RecordFile& made = temporary.file();
    result = platform::copyContent(backup, made, request.wait.stopPoint);
    if (result == 0) result = platform::syncFile(made);
    if (const platform::Result closed = closeFile(made); result == 0) result = closed;
    if (result == 0 && request.wait.stopPoint) request.wait.stopPoint();
    if (result == 0) {
      result = NameInStore(temporary, place.store ? place.store->handle : platform::Handle(),
                           platform::joinPath(place.savesFolder, place.saveName));
    }
  }
  closeFile(backup);
  if (result != 0) return result;
  return platform::syncFolder(place.savesFolder);
}

// The bytes of [from, to) that hold data in the file (not a hole).
platform::Result DataWithin(const platform::RecordFile& file, std::uint64_t from, std::uint64_t to,
                            std::uint64_t& bytes) {
  bytes = 0;
  for (std::uint64_t at = from; at < to;) {
    std::uint64_t start = to, end = to;
    if (const platform::Result result = Calls().nextData(file.handle, at, to, start, end);
        result != 0) {
      return result;
    }
    if (start >= to) break;
    bytes += std::min(end, to) - start;
    at = end;
  }
  return 0;
}

// Where the system cannot reserve: the free space must hold what the
// backup's data adds to the save (its data where the save has a hole or
// has ended), in whole pages, else the restore stops as a full disk would.
platform::Result CheckSpaceFor(const platform::RecordFile& backup, const platform::RecordFile& save,
                               std::uint64_t size) {
  constexpr std::uint64_t Page = 4096;
  std::uint64_t saveLength = 0, added = 0;
  if (const platform::Result result = platform::fileSize(save, saveLength); result != 0)
    return result;
  for (std::uint64_t at = 0; at < size;) {
    std::uint64_t start = size, end = size, held = 0;
    if (const platform::Result result = Calls().nextData(backup.handle, at, size, start, end);
        result != 0) {
      return result;
    }
    if (start >= size) break;
    if (const platform::Result result =
            DataWithin(save, start, std::min(end, std::max(start, saveLength)), held);
        result != 0) {
      return result;
    }
    added += (end - start - held + Page - 1) / Page * Page;
    at = end;
  }
  std::uint64_t free = 0;
  const platform::Result result = Calls().freeSpace(save.handle, free);
  // Nothing tells: the copy meets a full disk itself.
  if (result == platform::DosInvalidFunction) return 0;
  if (result != 0) return result;
  return added > free ? platform::Result(platform::DosShortWrite) : platform::Result(0);
}

// The blocks the backup's data will take in the save, given to it before
// a byte is copied, so that a full disk stops the restore there; where
// the system cannot reserve, the free space looked at instead.
platform::Result ReserveFor(const platform::RecordFile& backup, const platform::RecordFile& save,
                            std::uint64_t size) {
  for (std::uint64_t at = 0; at < size;) {
    std::uint64_t start = size, end = size;
    if (const platform::Result result = Calls().nextData(backup.handle, at, size, start, end);
        result != 0) {
      return result;
    }
    if (start >= size) break;
    if (const platform::Result result = Calls().reserve(save.handle, start, end - start);
        result != 0) {
      return result == platform::DosInvalidFunction ? CheckSpaceFor(backup, save, size) : result;
    }
    at = end;
  }
  return 0;
}

// Copies the backup over the open save, with an intent that names both
// backups made durable first (when `intents`: what it replaces is backed
// up), then flushes the save and its folder.
platform::Result WriteRestored(const RestoreRequest& request, const platform::RecordFile& backup,
                               platform::RecordFile& save, const IntentPlace* intents,
                               const std::string& replaced, const std::string& restored) {
  Intent intent;
  intent.kind = IntentKind::Restore;
  intent.saveName = platform::lastPart(request.savePath);
  intent.oldBackup = replaced;
  intent.restoredBackup = restored;
  if (platform::Result result = platform::fileSize(save, intent.oldLength);
      result != 0 || (result = platform::fileSize(backup, intent.newLength)) != 0) {
    return result;
  }
  if (intents != nullptr) {
    if (const platform::Result result = RecordIntent(*intents, intent); result != 0) return result;
  }
  if (const platform::Result result = ReserveFor(backup, save, intent.newLength); result != 0) {
    // What the reservation added is no byte of the save: cut it off again.
    Calls().setLength(save.handle, intent.oldLength);
    platform::syncFile(save);
    if (intents != nullptr) DropIntent(*intents);
    return result;
  }
  if (request.wait.stopPoint) request.wait.stopPoint();
  platform::Result result = platform::copyContent(backup, save, request.wait.stopPoint);
  if (result == 0) result = platform::syncFile(save);
  // Named by an earlier run that was stopped before it flushed the folder,
  // the save is made durable now.
  if (result == 0) result = platform::syncFolder(platform::parentFolder(request.savePath));
  return result;
}

// The backups beyond the newest BackupsKept, but `keep`.
void PruneAll(const std::string& savePath, const std::string& keep) {
  SavePlace place;
  if (PlaceOf(savePath, false, place) == 0 && place.store) Prune(place, keep);
}

}  // namespace

RestoreOutcome RestoreBackup(const RestoreRequest& request) {
  RestoreOutcome outcome;
  for (int turn = 0;; ++turn) {
    platform::RecordFile save;
    platform::FileIdentity identity;
    platform::Result result =
        OpenLockedSave(save, request.savePath, true, false, request.wait, identity);
    // Renamed over while the lock was waited for: the file the path leads to now.
    if (result == WriteBackPathMoved) continue;
    if (result == 2 && turn < 2) {
      result = RestoreMissing(request, outcome);
      // Made by another program meanwhile: restored over, as any save.
      if (result == platform::DosFileExists) continue;
      outcome.error = result;
      return outcome;
    }
    if (result != 0) {
      outcome.error = result;
      return outcome;
    }
    auto fail = [&](platform::Result number) {
      if (save.isOpen()) closeFile(save);
      outcome.error = number;
      return outcome;
    };
    platform::RecordFile backup;
    if (const platform::Result opened = OpenChosen(request, backup, outcome.restoredName);
        opened != 0) {
      return fail(opened);
    }
    // What it replaces is backed up first; the oldest backups stay until
    // the restored save is on the disk, and the one restored stays then.
    std::string replaced;
    IntentPlace intents;
    const platform::Result backedUp =
        StoreBackup(request.savePath, save, true, replaced, request.wait, &intents, false);
    if (backedUp != 0 && !request.noBackup) {
      closeFile(backup);
      outcome.backupError = backedUp;
      return fail(BackupCouldNotBeMade);
    }
    result = WriteRestored(request, backup, save, backedUp == 0 ? &intents : nullptr, replaced,
                           outcome.restoredName);
    closeFile(backup);
    if (result != 0) return fail(result);
    if (backedUp == 0) DropIntent(intents);
    PruneAll(request.savePath, outcome.restoredName);
    platform::unlockFile(save);
    outcome.error = closeFile(save);
    return outcome;
  }
}
