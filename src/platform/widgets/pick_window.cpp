/*
 * Runs a pick window from opening to closing: it checks that the window can be made, saves what
 * lies beneath, draws the list, and then turns keys into grid moves until Enter or Esc. PickGrid
 * holds the highlight and the visible band, while OpenWindow reads them through a reference and
 * draws, so a move must be applied before the redraw. The item callback gives its text as the
 * result and its flag through the global PickItemFlagged.
 */
#include "widgets/pick_window.h"

#include <algorithm>

#include "screen/failure_hook.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "widgets/pick_grid.h"

// Stays as it was when PickWindow gives false, so it tells about a window only after a true
// result.
Byte LastPickCommand = 0;
bool PickItemFlagged = false;
int PickColumns = 1;
bool PickMoreHint = true;

namespace {

using platform::PickCommand;
using platform::PickGrid;

// Keeps references to the callback, the grid and the colours, so it must not outlive the
// PickWindow call that made it.
class OpenWindow {
 public:
  OpenWindow(const PickItemText& itemText, const PickGrid& grid, int left, int right, int bottom,
             int insideLeft, int insideTop, int columns, int cellWidth, bool framed,
             const ColourSet& colours)
      : itemText_(itemText),
        grid_(grid),
        left_(left),
        right_(right),
        bottom_(bottom),
        insideLeft_(insideLeft),
        insideTop_(insideTop),
        columns_(columns),
        cellWidth_(cellWidth),
        framed_(framed),
        colours_(colours) {}

  void drawAll() const {
    for (int row = 1; row <= grid_.visibleRows(); ++row)
      for (int column = 1; column <= columns_; ++column) drawCell(row, column);
    drawHint();
  }

  // The item must lie in the visible band: list row 7 with the band starting at 4 is window row 4,
  // but a row outside the band would be drawn outside the list.
  void drawItem(int item) const {
    drawCell(grid_.rowOf(item) - grid_.top() + 1, grid_.columnOf(item));
  }

 private:
  void drawCell(int windowRow, int column) const {
    const int item = grid_.itemAt(windowRow, column);
    Text text;
    Byte colour = colours_[0];
    if (item != 0) {
      // Reset before the call and read straight after it, so that one item's flag does not colour
      // the next.
      PickItemFlagged = false;
      text = itemText_(static_cast<std::uint16_t>(item));
      const bool flagged = PickItemFlagged;
      const bool highlighted = item == grid_.selected();
      colour = flagged ? colours_[highlighted ? 5 : 4] : colours_[highlighted ? 3 : 0];
    }
    // Cuts a long text and pads a short one, so a cell covers all of what it showed before and
    // does not run into its neighbour.
    text.resize(static_cast<std::size_t>(cellWidth_), ' ');
    WriteAt(text, insideTop_ + windowRow - 1, insideLeft_ + (column - 1) * cellWidth_, colour);
  }

  // Thirteen cells on the bottom frame line, ending two before its corner.
  void drawHint() const {
    constexpr int hintLength = 13;
    const int start = right_ - 1 - hintLength;
    // A start at or left of the frame's left edge would overwrite the corner, so a narrow window
    // goes without the hint.
    if (!PickMoreHint || !framed_ || grid_.rows() == grid_.visibleRows() || start <= left_) return;
    Text hint = "    for more ";
    // Characters 18h and 19h are the up and down arrows of code page 437.
    hint[1] = grid_.hiddenAbove() ? '\x18' : ' ';
    hint[2] = grid_.hiddenBelow() ? '\x19' : ' ';
    WriteAt(hint, bottom_, start, colours_[1]);
  }

  const PickItemText& itemText_;
  const PickGrid& grid_;
  int left_, right_, bottom_;
  int insideLeft_, insideTop_, columns_, cellWidth_;
  bool framed_;
  const ColourSet& colours_;
};

// The next key that is not a Ctrl-Break: a pick window ignores Ctrl-Break.
KeyPress nextKey() {
  for (;;) {
    const auto event = platform::readComponentKey(platform::KeyReader::PickWindow);
    if (!event.ctrlBreak) return event.key;
  }
}

PickCommand nextCommand() {
  for (;;) {
    const KeyPress key = nextKey();
    auto command = platform::pickKeyCommand(key);
    // A key after Ctrl-Q that has no command is dropped together with the prefix, and the wait
    // begins again.
    if (!command && key.charCode == platform::PickCtrlQ)
      command = platform::pickCtrlQCommand(nextKey());
    if (command) return *command;
  }
}

}  // namespace

bool PickWindow(const PickItemText& itemText, std::uint16_t itemCount, Byte left, Byte top,
                Byte right, Byte bottom, bool framed, const ColourSet& colours, const Text& title,
                std::uint16_t& selectedItem) {
  const int edge = framed ? 1 : 0;
  const int insideLeft = left + edge;
  const int insideTop = top + edge;
  const int insideWidth = right - edge - insideLeft + 1;
  const int insideHeight = bottom - edge - insideTop + 1;
  const int columns = std::max(PickColumns, 1);
  // Checked before anything is saved or drawn. No items would make the grid divide by zero, and
  // fewer inside cells than columns would give cells of width 0.
  if (itemCount == 0 || insideHeight < 1 || insideWidth < columns || platform::windowMemoryShort())
    return false;

  PickGrid grid(itemCount, columns, insideHeight, selectedItem);
  const int windowBottom = insideTop + grid.visibleRows() - 1 + edge;
  const auto saved = platform::saveArea(left, top, right, windowBottom);
  const auto cursor = platform::getCursor();
  const Byte colour = platform::currentScreen().colour();
  platform::setCursorShape(platform::CursorShape::Hidden);

  if (framed) DrawFrame(left, top, right, windowBottom, colours[1], colours[2], title);
  // Cells need not fill the row: 3 columns in 20 cells are 6 wide each, and the last 2 cells get
  // their colour just from this blank row.
  const Text blankRow(static_cast<std::size_t>(insideWidth), ' ');
  for (int row = insideTop; row < insideTop + grid.visibleRows(); ++row)
    WriteAt(blankRow, row, insideLeft, colours[0]);
  const OpenWindow window(itemText, grid, left, right, windowBottom, insideLeft, insideTop, columns,
                          insideWidth / columns, framed, colours);
  window.drawAll();

  PickCommand command;
  while ((command = nextCommand()) != PickCommand::Quit && command != PickCommand::Select) {
    const int before = grid.selected();
    const int shownFrom = grid.top();
    grid.apply(command);
    if (grid.top() != shownFrom) {
      window.drawAll();
    } else if (grid.selected() != before) {
      // With the band unmoved, two cells change. The grid already holds the new selection, so the
      // old item is drawn without the highlight.
      window.drawItem(before);
      window.drawItem(grid.selected());
    }
  }

  // Set after Esc too; LastPickCommand tells the caller whether the item was chosen.
  selectedItem = static_cast<std::uint16_t>(grid.selected());
  LastPickCommand = static_cast<Byte>(command);
  platform::restoreArea(saved);
  platform::setCursor(cursor);
  platform::currentScreen().setColour(colour);
  return true;
}
