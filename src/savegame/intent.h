// What a write-back is about to do to a save, kept in the backup store
// beside the save's backups from before the save's first byte is written
// until after its flush. A power cut can leave a write over a save in
// place half done; the next qvu to open the save finds the intent and
// either finishes the write or, when the save was written since by
// someone else, leaves the save alone. Only the record, its encoding and
// that decision live here; the files are the store's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class IntentKind : std::uint8_t {
  Write = 1,    // changed bytes written over the save in place
  Restore = 2,  // a backup copied over the save, its length included
};

// A run of bytes the write puts into the save.
struct IntentChange {
  std::uint64_t offset = 0;
  std::vector<unsigned char> bytes;
  friend bool operator==(const IntentChange&, const IntentChange&) = default;
};

struct Intent {
  IntentKind kind = IntentKind::Write;
  std::string saveName;   // the save's name in its folder
  std::string oldBackup;  // the backup that holds the save's bytes as they were
  std::uint64_t oldLength = 0;
  // Write: every byte the write changes, with its offset; the length stays.
  std::vector<IntentChange> changes;
  // Restore: the backup copied over the save, and so the length it gets.
  std::string restoredBackup;
  std::uint64_t newLength = 0;
  friend bool operator==(const Intent&, const Intent&) = default;
};

// The changes that turn `from` into `to` (two records of one size), as
// runs of bytes that differ.
std::vector<IntentChange> ChangedRuns(const unsigned char* from, const unsigned char* to,
                                      std::size_t size);

// The record as kept on disk, with a checksum of itself at its end.
std::vector<unsigned char> EncodeIntent(const Intent& intent);
// False for anything EncodeIntent did not make: a torn or foreign file.
bool DecodeIntent(const unsigned char* bytes, std::size_t size, Intent& intent);

// Lays the write's changes that fall in [offset, offset + size) over
// `bytes`, the old bytes of that range: the intended bytes of a write.
void ApplyChanges(const Intent& intent, std::uint64_t offset, unsigned char* bytes,
                  std::size_t size);

// Whether a save found with an intent is a torn write of ours: every byte
// either the old file's or the intended one's, at a length either had (or
// between, while a restore grew it). The save is read in pieces, each fed
// with the old and the intended bytes of the same range (zeros past a
// file's end), from offset 0 on.
class IntentCheck {
 public:
  IntentCheck(const Intent& intent, std::uint64_t foundLength);
  void Feed(std::uint64_t offset, const unsigned char* found, const unsigned char* old,
            const unsigned char* intended, std::size_t size);
  // Every byte fitted: finish the write (intended bytes, flush, remove the
  // intent). Otherwise the save was written since: leave it and remove
  // the intent.
  bool Ours() const { return fits_; }
  // Nothing left to write: the save is as intended already.
  bool Done() const { return fits_ && done_; }

 private:
  std::uint64_t oldLength_, newLength_, foundLength_;
  bool fits_, done_;
};
