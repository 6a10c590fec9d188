/*
 * Turns a planned write to a save into bytes and back, and judges whether a save found later is
 * that write left half done. EncodeIntent and DecodeIntent walk the same fields in the same order,
 * so a change to one needs its match in the other. After decoding, SettleIntent's check goes
 * through the save in pieces: for a write, ApplyChanges makes the intended bytes out of the old
 * ones, and IntentCheck holds the found bytes against both. Its verdict builds up over the Feed
 * calls, so it counts only once the whole save has been fed.
 */
#include "intent.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "saved_game.h"

namespace {

// "QVUINTENT" and a version; the checksum, HashText of all before it, ends
// the file.
constexpr std::string_view Magic = "QVUINTENT1\n";
// Has to equal the length of HashText's result: EncodeIntent appends all of it, DecodeIntent
// compares this many bytes.
constexpr std::size_t ChecksumSize = 16;
// Far more than a record's changes or a path's length: anything beyond is
// no intent of ours.
constexpr std::uint64_t LongestField = 1u << 20;

// Low byte first whatever the machine: 0x0102 in 2 bytes goes out as 02 01. Bits beyond `bytes`
// are dropped silently, so the width must hold the value.
void PutNumber(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutText(std::vector<unsigned char>& out, const std::string& text) {
  PutNumber(out, text.size(), 4);
  out.insert(out.end(), text.begin(), text.end());
}

// Reads the fields in order; any read past the end spoils it.
class Reader {
 public:
  Reader(const unsigned char* bytes, std::size_t size) : at_(bytes), left_(size) {}
  std::uint64_t Number(int bytes) {
    if (left_ < static_cast<std::size_t>(bytes)) return Spoil();
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{at_[i]} << (8 * i);
    Skip(static_cast<std::size_t>(bytes));
    return value;
  }
  // The pointer leads into the caller's buffer and lasts only as long as that does.
  const unsigned char* Bytes(std::uint64_t size) {
    if (size > LongestField || size > left_) {
      Spoil();
      return nullptr;
    }
    const unsigned char* start = at_;
    Skip(static_cast<std::size_t>(size));
    return start;
  }
  std::string Text() {
    const std::uint64_t size = Number(4);
    const unsigned char* start = Bytes(size);
    return start != nullptr ? std::string(start, start + size) : std::string();
  }
  bool Whole() const { return good_ && left_ == 0; }

 private:
  // With nothing left, later reads of a byte or more fail too, so DecodeIntent can read on and ask
  // Whole once at the end.
  std::uint64_t Spoil() {
    good_ = false;
    left_ = 0;
    return 0;
  }
  void Skip(std::size_t size) {
    at_ += size;
    left_ -= size;
  }
  const unsigned char* at_;
  std::size_t left_;
  bool good_ = true;
};

}  // namespace

// The runs come out ascending, apart and never empty: 1 2 3 4 turned into 1 9 9 4 gives one run,
// offset 1 with bytes 9 9.
std::vector<IntentChange> ChangedRuns(const unsigned char* from, const unsigned char* to,
                                      std::size_t size) {
  std::vector<IntentChange> runs;
  for (std::size_t i = 0; i < size;) {
    if (from[i] == to[i]) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < size && from[i] != to[i]) ++i;
    runs.push_back({start, std::vector<unsigned char>(to + start, to + i)});
  }
  return runs;
}

std::vector<unsigned char> EncodeIntent(const Intent& intent) {
  std::vector<unsigned char> out(Magic.begin(), Magic.end());
  PutNumber(out, static_cast<std::uint8_t>(intent.kind), 1);
  PutText(out, intent.saveName);
  PutText(out, intent.oldBackup);
  PutNumber(out, intent.oldLength, 8);
  PutNumber(out, intent.changes.size(), 4);
  for (const IntentChange& change : intent.changes) {
    PutNumber(out, change.offset, 8);
    PutNumber(out, change.bytes.size(), 4);
    out.insert(out.end(), change.bytes.begin(), change.bytes.end());
  }
  PutText(out, intent.restoredBackup);
  PutNumber(out, intent.newLength, 8);
  const std::string sum =
      HashText(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
  out.insert(out.end(), sum.begin(), sum.end());
  return out;
}

bool DecodeIntent(const unsigned char* bytes, std::size_t size, Intent& intent) {
  if (size < Magic.size() + ChecksumSize || std::memcmp(bytes, Magic.data(), Magic.size()) != 0) {
    return false;
  }
  // Cannot wrap below zero, as the size was checked above.
  const std::size_t body = size - ChecksumSize;
  const std::string sum = HashText(std::string_view(reinterpret_cast<const char*>(bytes), body));
  if (std::memcmp(bytes + body, sum.data(), ChecksumSize) != 0) return false;
  Reader in(bytes + Magic.size(), body - Magic.size());
  Intent read;
  const std::uint64_t kind = in.Number(1);
  if (kind != static_cast<std::uint8_t>(IntentKind::Write) &&
      kind != static_cast<std::uint8_t>(IntentKind::Restore)) {
    return false;
  }
  read.kind = static_cast<IntentKind>(kind);
  read.saveName = in.Text();
  read.oldBackup = in.Text();
  read.oldLength = in.Number(8);
  const std::uint64_t count = in.Number(4);
  // Bounds the loop below: a spoiled reader gives length 0 with a non-null pointer, so the loop
  // itself would not stop there.
  if (count > LongestField) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    IntentChange change;
    change.offset = in.Number(8);
    const std::uint64_t length = in.Number(4);
    const unsigned char* start = in.Bytes(length);
    if (start == nullptr) return false;
    change.bytes.assign(start, start + length);
    read.changes.push_back(std::move(change));
  }
  read.restoredBackup = in.Text();
  read.newLength = in.Number(8);
  if (!in.Whole()) return false;
  // Only a record that passed every check reaches the caller; on false `intent` is as it was.
  intent = std::move(read);
  return true;
}

void ApplyChanges(const Intent& intent, std::uint64_t offset, unsigned char* bytes,
                  std::size_t size) {
  const std::uint64_t end = offset + size;
  for (const IntentChange& change : intent.changes) {
    // A change may straddle two pieces. With 20 bytes at 140, the piece 100 to 150 gets the first
    // 10 at its index 40, and the piece from 150 gets the other 10 at index 0.
    const std::uint64_t from = std::max(offset, change.offset);
    const std::uint64_t to = std::min(end, change.offset + change.bytes.size());
    if (from >= to) continue;
    std::memcpy(bytes + (from - offset), change.bytes.data() + (from - change.offset),
                static_cast<std::size_t>(to - from));
  }
}

// A write keeps the length, so its newLength is not consulted. For a restore from 100 bytes to 60,
// a found length of 80 fits but is not done, and 120 does not fit. An empty save is never fed, so
// this verdict stands for it.
IntentCheck::IntentCheck(const Intent& intent, std::uint64_t foundLength)
    : oldLength_(intent.oldLength),
      newLength_(intent.kind == IntentKind::Restore ? intent.newLength : intent.oldLength),
      foundLength_(foundLength),
      fits_(foundLength >= std::min(oldLength_, newLength_) &&
            foundLength <= std::max(oldLength_, newLength_)),
      done_(foundLength == newLength_) {}

void IntentCheck::Feed(std::uint64_t offset, const unsigned char* found, const unsigned char* old,
                       const unsigned char* intended, std::size_t size) {
  for (std::size_t i = 0; i < size && fits_; ++i) {
    const std::uint64_t at = offset + i;
    if (at >= foundLength_) break;
    // Past the intended end `intended` is only zero filling, so a match there does not mean the
    // byte is finished.
    if (found[i] == intended[i] && at < newLength_) continue;
    done_ = false;
    // A byte the old file had there; past its end, a byte a growing
    // restore had not written yet; past the intended end, a byte a
    // shrinking restore cut off in memory (its block written back, the
    // length not yet).
    if (at < oldLength_ ? found[i] == old[i] : found[i] == 0) continue;
    if (at >= newLength_ && found[i] == 0) continue;
    fits_ = false;
  }
}
