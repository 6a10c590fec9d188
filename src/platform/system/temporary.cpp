#include "system/temporary.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "system/file_ops.h"
#include "system/system_calls.h"

namespace platform {
namespace {

// The names a signal handler removes, copied in before the file is made
// and never allocated there. A temporary whose name does not fit is still
// removed on every other path.
constexpr int Slots = 16;
constexpr std::size_t LongestName = 4096;
char listedNames[Slots][LongestName];
volatile std::sig_atomic_t listed[Slots];

int listName(const std::string& path) {
  if (path.size() >= LongestName) return -1;
  for (int slot = 0; slot < Slots; ++slot) {
    if (listed[slot]) continue;
    std::memcpy(listedNames[slot], path.c_str(), path.size() + 1);
    listed[slot] = 1;
    return slot;
  }
  return -1;
}

void atExit() { removeTemporaries(); }

}  // namespace

int Temporary::make(const std::string& folder, const std::string& stem, unsigned mode, Handle in) {
  discard();
  static const bool registered = std::atexit(atExit) == 0;
  (void)registered;
  if (const int result = makeTemporary(folder, stem, mode, file_, in); result != 0) return result;
  folder_ = in;
  made_ = true;
  slot_ = listName(file_.path);
  return 0;
}

int Temporary::name(const std::string& to, bool replace) {
  const int result = replace ? renameReplacing(file_.path, to) : renameNoReplace(file_.path, to);
  if (result != 0) return result;
  named();
  return 0;
}

void Temporary::named() {
  if (file_.isOpen()) closeFile(file_);
  // Taken off the list only now: a signal in between finds no file.
  if (slot_ >= 0) listed[slot_] = 0;
  slot_ = -1;
  made_ = false;
}

void Temporary::discard() {
  if (file_.isOpen()) closeFile(file_);
  if (made_) {
    if (folder_ == CurrentFolder)
      removeFile(file_.path);
    else
      systemCalls().remove(folder_, lastPart(file_.path));
  }
  if (slot_ >= 0) listed[slot_] = 0;
  slot_ = -1;
  made_ = false;
}

void removeTemporaries() {
  for (int slot = 0; slot < Slots; ++slot) {
    if (!listed[slot]) continue;
    systemCalls().removeNow(listedNames[slot]);
    listed[slot] = 0;
  }
}

void removeTemporariesOnEndingSignals() { systemCalls().onEndingSignals(removeTemporaries); }

}  // namespace platform
