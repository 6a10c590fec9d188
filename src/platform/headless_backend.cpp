/*
 * Feeds scripted keys to the program and reads screens back for the tests. While recordWaits is
 * on, readKey stores a copy of the last presented cells at a wait that a key or a time limit ends.
 * The row functions read the live screen or such a copy through collect, differing only in how a
 * cell is fetched.
 */
#include "headless_backend.h"

namespace platform {

void HeadlessBackend::pushText(const std::string& text) {
  for (char ch : text) push(KeyPress{static_cast<Byte>(ch), 0});
}

std::optional<KeyEvent> HeadlessBackend::readKey(int timeoutMs) {
  // A wait with a time limit is one the user sees too; with no key left it
  // ends when the time is over.
  const bool waiting = timeoutMs != 0;
  // Nothing to hand out: the script is used up, or a look without waiting meets a key not marked
  // ahead. That key stays next in the script for a real wait.
  if (next_ == script_.size() || (!waiting && !script_[next_].ahead)) {
    if (timeoutMs > 0) {
      if (recordWaits && last_.cells) waits.push_back(*last_.cells);
      sounds.push_back("wait " + std::to_string(timeoutMs));
      return std::nullopt;
    }
    if (!waiting) return std::nullopt;
    throw ScriptEnded();
  }
  // Only a blocking read is a wait the user sees; a look at typed-ahead keys is not.
  if (waiting) {
    if (recordWaits && last_.cells) waits.push_back(*last_.cells);
    if (onWait) onWait(waitCount_);
    ++waitCount_;
  }
  return script_[next_++].event;
}

namespace {
template <typename Get>
auto collect(int fromColumn, int toColumn, Get get) {
  if (toColumn < 0) toColumn = ScreenColumns;
  // The element type follows get: char for text, Byte for attributes.
  std::vector<decltype(get(1))> out;
  for (int column = fromColumn; column <= toColumn; ++column) out.push_back(get(column));
  return out;
}

// Cells lie row by row: with 80 columns, row 2, column 3 is index 80 + 2 = 82. A position off the
// screen gives a default cell.
Cell recorded(const std::vector<Cell>& screen, int row, int column) {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return Cell{};
  return screen[static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1)];
}
}  // namespace

std::string rowText(int row, int fromColumn, int toColumn) {
  const auto chars =
      collect(fromColumn, toColumn, [&](int c) { return static_cast<char>(cellAt(row, c).ch); });
  return {chars.begin(), chars.end()};
}

std::string rowText(const std::vector<Cell>& screen, int row, int fromColumn, int toColumn) {
  const auto chars = collect(fromColumn, toColumn,
                             [&](int c) { return static_cast<char>(recorded(screen, row, c).ch); });
  return {chars.begin(), chars.end()};
}

std::vector<Byte> rowColours(int row, int fromColumn, int toColumn) {
  return collect(fromColumn, toColumn, [&](int c) { return cellAt(row, c).attr; });
}

std::vector<Byte> rowColours(const std::vector<Cell>& screen, int row, int fromColumn,
                             int toColumn) {
  return collect(fromColumn, toColumn, [&](int c) { return recorded(screen, row, c).attr; });
}

std::string screenDump() {
  std::string out;
  for (int row = 1; row <= ScreenRows; ++row) out += rowText(row) + "\n";
  return out;
}

}  // namespace platform
