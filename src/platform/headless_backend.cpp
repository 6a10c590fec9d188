#include "headless_backend.h"

namespace platform {

void HeadlessBackend::pushText(const std::string& text) {
  for (unsigned char ch : text) push(KeyPress{ch, 0});
}

std::optional<KeyEvent> HeadlessBackend::readKey(int timeoutMs) {
  const bool waiting = timeoutMs < 0;
  if (next_ == script_.size() || (!waiting && !script_[next_].ahead)) {
    if (!waiting) return std::nullopt;
    throw ScriptEnded();
  }
  // Only a blocking read is a wait the user sees; a look at typed-ahead keys is not.
  if (waiting && recordWaits && last_.cells) waits.push_back(*last_.cells);
  return script_[next_++].event;
}

std::string RowText(int row, int fromColumn, int toColumn) {
  if (toColumn < 0) toColumn = ScreenColumns;
  std::string out;
  for (int column = fromColumn; column <= toColumn; ++column)
    out += static_cast<char>(CellAt(row, column).ch);
  return out;
}

std::vector<Byte> RowColours(int row, int fromColumn, int toColumn) {
  if (toColumn < 0) toColumn = ScreenColumns;
  std::vector<Byte> out;
  for (int column = fromColumn; column <= toColumn; ++column)
    out.push_back(CellAt(row, column).attr);
  return out;
}

std::string ScreenDump() {
  std::string out;
  for (int row = 1; row <= ScreenRows; ++row) out += RowText(row) + "\n";
  return out;
}

}  // namespace platform
