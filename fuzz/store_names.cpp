// Any bytes as a save's name, a folder's path and a file found in the
// store: a safe name holds only plain bytes, never leads with a dot and
// reads back as the name it came from unless it was cut; a folder's name
// is one safe name; a backup's name reads back as the backup it was made
// for, anything the store might find reads back only as the name it is,
// and the next counter of a second is always made after the one before.
#include "savegame/store_names.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace store_names;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "store names: %s: \"%s\"\n", what, text.c_str());
  std::abort();
}

bool Plain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '%' || c == '~';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name a safe name that was not cut stands for; "" when it is no
// safe name's form.
bool Unescape(const std::string& safe, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < safe.size(); ++i) {
    if (safe[i] != '%') {
      name += safe[i];
      continue;
    }
    if (i + 2 >= safe.size() || HexDigit(safe[i + 1]) < 0 || HexDigit(safe[i + 2]) < 0)
      return false;
    name += static_cast<char>(HexDigit(safe[i + 1]) * 16 + HexDigit(safe[i + 2]));
    i += 2;
  }
  return true;
}

void CheckSafe(const std::string& name) {
  const std::string safe = SafeName(name);
  if (safe.empty() != name.empty()) Fail("an empty safe name, or one for nothing", name);
  if (safe.empty()) return;
  for (const char c : safe)
    if (!Plain(c)) Fail("a byte that is not plain in the safe name", safe);
  if (safe[0] == '.') Fail("a safe name with a dot in front", safe);
  if (safe.size() > 120) Fail("a safe name longer than 120 bytes", safe);
  if (Cut(safe)) {
    if (safe.size() != 117 || SafeName(name) != safe) Fail("a cut name not cut the one way", name);
    return;
  }
  std::string back;
  if (!Unescape(safe, back) || back != name) Fail("a safe name that reads back as another", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = input.ConsumeRandomLengthString(400);
  CheckSafe(name);

  const std::string folder = FolderName("/" + name);
  for (const char c : folder)
    if (!Plain(c) || c == '~') Fail("a folder name with a byte that is not plain", folder);
  if (folder[0] == '.') Fail("a folder name with a dot in front", folder);

  // A backup made for the save reads back as that backup.
  const std::string safe = SafeName(name.empty() ? "X" : name);
  BackupName made;
  made.time = input.ConsumeIntegralInRange<std::int64_t>(0, 253402300799);  // to 9999-12-31
  const int counters = input.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < counters; ++i) {
    const BackupName before = made;
    made.counter = NextCounter(made.counter);
    if (!MadeAfter(made, before) || MadeAfter(before, made))
      Fail("a next counter not made after the one before", made.counter);
  }
  made.madeByRestore = input.ConsumeBool();
  if (ParseStamp(StampText(made.time)) != made.time)
    Fail("a stamp reads back as another time", StampText(made.time));
  const std::string backupName = MakeBackupName(safe, made);
  const auto parsed = ParseBackupName(backupName, safe);
  if (!parsed || parsed->time != made.time || parsed->counter != made.counter ||
      parsed->madeByRestore != made.madeByRestore)
    Fail("a backup's name reads back as another backup", backupName);

  // Whatever else lies in the store is either not the save's backup or the
  // very name such a backup has.
  const std::string found = input.ConsumeRemainingBytesAsString();
  if (const auto other = ParseBackupName(found, safe);
      other && MakeBackupName(safe, *other) != found)
    Fail("a file taken for a backup whose name it does not have", found);
  return 0;
}
