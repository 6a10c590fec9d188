#include "interrupted_save.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "backup_store.h"
#include "saved_game.h"
#include "system/file_ops.h"

namespace {

constexpr const char* IntentSuffix = ".intent";
// An intent holds at most a record's bytes and a few names.
constexpr std::size_t LongestIntent = 4 * SavedGameSize;

const platform::SystemCalls& Calls() { return platform::systemCalls(); }

// A file of the store folder as the calls take it: a name in the folder's
// handle (none while the save has no store folder: every call fails).
struct InStore {
  platform::Handle folder;
  std::string name;
  std::string path;  // for messages
};

InStore In(const IntentPlace& place, const std::string& name) {
  return {place.folder ? place.folder->handle : platform::Handle(), name,
          platform::joinPath(place.storeFolder, name)};
}

InStore IntentFile(const IntentPlace& place) { return In(place, place.series + IntentSuffix); }

// The whole of the intent file (at most LongestIntent bytes).
platform::Result ReadIntent(const IntentPlace& place, platform::ByteBuffer& bytes) {
  const InStore file = IntentFile(place);
  platform::RecordFile opened;
  if (const platform::Result result =
          Calls().open(file.folder, file.name, platform::Access::Read, opened.handle);
      result != 0) {
    return result;
  }
  opened.path = file.path;
  std::uint64_t size = 0;
  platform::Result result = platform::fileSize(opened, size);
  if (result == 0 && size > LongestIntent) result = 8;
  std::size_t got = 0;
  if (result == 0) {
    bytes.resize(static_cast<std::size_t>(size));
    result = platform::readFileAt(opened, bytes.data(), bytes.size(), 0, got);
  }
  if (result == 0 && got != bytes.size()) result = platform::DosReadPastEnd;
  closeFile(opened);
  return result;
}

// Up to `size` bytes of the file at the offset, zeros past its end.
platform::Result ReadPiece(const platform::RecordFile& file, std::uint8_t* into, std::size_t size,
                           std::uint64_t offset) {
  std::size_t got = 0;
  if (const platform::Result result = platform::readFileAt(file, into, size, offset, got);
      result != 0) {
    return result;
  }
  std::memset(into + got, 0, size - got);
  return 0;
}

platform::Result OpenBackup(const IntentPlace& place, const std::string& name,
                            platform::RecordFile& file) {
  const InStore backup = In(place, name);
  assignFile(file, backup.path, SavedGameSize);
  file.readOnly = true;
  return Calls().open(backup.folder, backup.name, platform::Access::Read, file.handle);
}

// Whether the save as found is our torn write (every byte old or
// intended), and whether it is as intended already.
platform::Result CheckSave(const Intent& intent, const platform::RecordFile& save,
                           const platform::RecordFile& old, const platform::RecordFile* restored,
                           std::optional<IntentCheck>& check, std::vector<std::uint8_t>& pieces) {
  std::uint64_t length = 0;
  if (const platform::Result result = platform::fileSize(save, length); result != 0) return result;
  check.emplace(intent, length);
  std::uint8_t* found = pieces.data();
  std::uint8_t* was = found + platform::CopyPiece;
  std::uint8_t* meant = was + platform::CopyPiece;
  for (std::uint64_t at = 0; at < length && check->Ours(); at += platform::CopyPiece) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(platform::CopyPiece, length - at));
    platform::Result result = ReadPiece(save, found, size, at);
    if (result == 0) result = ReadPiece(old, was, size, at);
    if (result == 0 && restored != nullptr) result = ReadPiece(*restored, meant, size, at);
    if (result != 0) return result;
    if (restored == nullptr) {
      std::memcpy(meant, was, size);
      ApplyChanges(intent, at, meant, size);
    }
    check->Feed(at, found, was, meant, size);
  }
  return 0;
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (handle.isOpen()) Calls().close(handle);
}

platform::Result RecordIntent(const IntentPlace& place, const Intent& intent) {
  const std::vector<unsigned char> bytes = EncodeIntent(intent);
  // Removed on every way out but its naming; locked while it is written.
  platform::Temporary temporary;
  const InStore named = IntentFile(place);
  if (const platform::Result result =
          MakeStoreTemporary(temporary, named.folder, place.storeFolder);
      result != 0) {
    return result;
  }
  platform::RecordFile& file = temporary.file();
  platform::Result result = platform::writeAllAt(file, bytes.data(), bytes.size(), 0);
  if (result == 0) result = platform::syncFile(file);
  if (const platform::Result closed = closeFile(file); result == 0) result = closed;
  if (result != 0) return result;
  const std::string from = platform::lastPart(temporary.file().path);
  if (const platform::Result renamed =
          Calls().renameReplacing(named.folder, from, named.folder, named.name);
      renamed != 0) {
    return renamed;
  }
  // Nothing is left under its temporary name to remove.
  temporary.named();
  return Calls().flushFolder(named.folder);
}

void DropIntent(const IntentPlace& place) {
  const InStore file = IntentFile(place);
  Calls().remove(file.folder, file.name);
}

bool IntentWaits(const IntentPlace& place) {
  if (!place.folder) return false;
  const InStore file = IntentFile(place);
  platform::FileFacts facts;
  return Calls().nameFacts(file.folder, file.name, false, facts) == 0;
}

platform::Result SettleIntent(const IntentPlace& place, platform::RecordFile& save,
                              Settled& settled) {
  settled = Settled::Nothing;
  if (!place.folder) return 0;
  platform::ByteBuffer bytes;
  if (const platform::Result result = ReadIntent(place, bytes); result != 0) {
    return result == 2 ? 0 : result;
  }
  Intent intent;
  // Not one of ours (it is always named whole): nothing to act on.
  if (!DecodeIntent(bytes.data(), bytes.size(), intent)) {
    DropIntent(place);
    return 0;
  }
  settled = Settled::Left;
  platform::RecordFile old, restored;
  const bool restore = intent.kind == IntentKind::Restore;
  platform::Result result = OpenBackup(place, intent.oldBackup, old);
  if (result == 0 && restore) result = OpenBackup(place, intent.restoredBackup, restored);
  // Without the old bytes nothing tells a torn write from a newer save.
  if (result == 2) {
    if (old.isOpen()) closeFile(old);
    DropIntent(place);
    return 0;
  }
  std::optional<IntentCheck> check;
  std::vector<std::uint8_t> pieces(3 * platform::CopyPiece);
  if (result == 0)
    result = CheckSave(intent, save, old, restore ? &restored : nullptr, check, pieces);
  const bool ours = result == 0 && check->Ours();
  const bool done = result == 0 && check->Done();
  if (ours && !done) {
    if (restore) {
      result = platform::copyContent(restored, save, {});
    } else {
      for (const IntentChange& change : intent.changes) {
        result =
            platform::writeAllAt(save, change.bytes.data(), change.bytes.size(), change.offset);
        if (result != 0) break;
      }
    }
    if (result == 0) settled = Settled::Finished;
  }
  // A write killed before its flush may be as intended in memory alone.
  if (result == 0 && ours) result = platform::syncFile(save);
  if (result == 0 && ours) result = platform::syncFolder(platform::parentFolder(save.path));
  closeFile(old);
  if (restored.isOpen()) closeFile(restored);
  if (result != 0) return result;
  DropIntent(place);
  return 0;
}
