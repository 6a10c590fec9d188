/*
 * Plays a script of keys in place of a keyboard: readKey hands them out in order and, while
 * recording is on, keeps the screen shown at each wait. A WaitList is a view over those waits;
 * each filter returns a narrower one and adds to the words in what_, so that a failed lookup names
 * the list it searched. The views hold pointers, so the deque of waits must outlive them.
 */
#include "headless_backend.h"

#include "text/cp437.h"

namespace platform {
namespace {

std::string readerName(KeyReader reader) {
  switch (reader) {
    case KeyReader::Program: return "the program's key reads";
    case KeyReader::PickWindow: return "a pick window";
    case KeyReader::EntryField: return "an entry field";
  }
  return "an unknown reader";
}

}  // namespace

WaitList::WaitList(const std::deque<Wait>& waits) : all_(&waits), what_("the waits for a key") {
  for (const Wait& wait : waits) waits_.push_back(&wait);
}

const Screen& WaitList::operator[](std::size_t n) const {
  if (n >= waits_.size())
    throw NoSuchScreen("no screen " + std::to_string(n) + " in " + what_ + ": there are " +
                       std::to_string(waits_.size()));
  return waits_[n]->screen;
}

const Screen& WaitList::back() const {
  if (waits_.empty()) throw NoSuchScreen("no last screen in " + what_ + ": there are none");
  return waits_.back()->screen;
}

WaitList WaitList::of(KeyReader reader) const {
  std::vector<const Wait*> kept;
  for (const Wait* wait : waits_)
    if (wait->reader == reader) kept.push_back(wait);
  return WaitList(*all_, std::move(kept), what_ + " of " + readerName(reader));
}

WaitList WaitList::showing(int row, int column, std::string_view text) const {
  std::vector<const Wait*> kept;
  const int last = column + static_cast<int>(text.size()) - 1;
  for (const Wait* wait : waits_)
    if (rowText(wait->screen, row, column, last) == text) kept.push_back(wait);
  return WaitList(*all_, std::move(kept),
                  what_ + " showing \"" + std::string(text) + "\" at row " + std::to_string(row) +
                      ", column " + std::to_string(column));
}

// Looks the screen up by address among all the waits, not just this list's, so a screen found
// through one filter can bound another. A copy of a screen is not found and throws.
WaitList WaitList::after(const Screen& screen) const {
  const Wait* given = nullptr;
  for (const Wait& wait : *all_)
    if (&wait.screen == &screen) given = &wait;
  if (!given) throw NoSuchScreen("the screen asked to follow is not one of the waits for a key");
  std::vector<const Wait*> kept;
  for (const Wait* wait : waits_)
    if (wait->number > given->number) kept.push_back(wait);
  return WaitList(*all_, std::move(kept), what_ + " after the one given");
}

// One key per byte, so a character of several bytes would arrive as several keys.
void HeadlessBackend::pushText(const std::string& text) {
  for (char ch : text) push(KeyPress{static_cast<Byte>(ch), 0});
}

std::optional<KeyEvent> HeadlessBackend::readKey(int timeoutMs) {
  // Taken before onWait_ runs: a key queued from that callback would not rescue a wait that began
  // with the script used up.
  const bool scripted = next_ < script_.size();
  // A look at typed-ahead keys is no wait the user sees.
  if (timeoutMs == 0) {
    // A key not marked `ahead` stays queued for the next real wait.
    if (!scripted || !script_[next_].ahead) return std::nullopt;
    return script_[next_++].event;
  }
  // A wait: kept even when the script has run out, as the screen the run ended on.
  if (recordWaits_) waits_.push_back({shown_, reader_, waitCount_});
  // Counted even when nothing is recorded, so a wait's number is its place among all waits.
  ++waitCount_;
  if (onWait_) onWait_(shown_, reader_);
  // A wait with a time limit and no key left ends when its time is over.
  if (!scripted && timeoutMs > 0) {
    // No time really passes; the wait is only logged, 500 ms as "wait 500".
    sounds_.push_back("wait " + std::to_string(timeoutMs));
    return std::nullopt;
  }
  if (!scripted) throw ScriptEnded();
  return script_[next_++].event;
}

std::string rowText(int row, int fromColumn, int toColumn) {
  return rowText(currentScreen(), row, fromColumn, toColumn);
}

// Columns count from 1 and both ends are included: 5 to 8 gives four characters. A negative
// toColumn means the last column. The bytes are the cells' own, not UTF-8 as in screenDump.
std::string rowText(const Screen& screen, int row, int fromColumn, int toColumn) {
  if (toColumn < 0) toColumn = screen.columns();
  std::string out;
  for (int column = fromColumn; column <= toColumn; ++column)
    out += static_cast<char>(screen.at(row, column).ch);
  return out;
}

std::vector<Byte> rowColours(int row, int fromColumn, int toColumn) {
  return rowColours(currentScreen(), row, fromColumn, toColumn);
}

std::vector<Byte> rowColours(const Screen& screen, int row, int fromColumn, int toColumn) {
  if (toColumn < 0) toColumn = screen.columns();
  std::vector<Byte> out;
  for (int column = fromColumn; column <= toColumn; ++column)
    out.push_back(screen.at(row, column).attr);
  return out;
}

std::string screenDump(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column)
      out += cp437::toUtf8(screen.at(row, column).ch);
    out += '\n';
  }
  return out;
}

std::string screenDump() { return screenDump(currentScreen()); }

}  // namespace platform
