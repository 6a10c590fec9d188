// The pick window: a framed list of items in one or more columns, moved
// through with the cursor keys and closed with Enter or Esc.
#pragma once

#include <cstdint>
#include <functional>

#include "screen/types.h"

// Gives the text of item n (1-based). It may set PickItemFlagged to have the
// item drawn in the second colour pair (positions 5 and 6).
using PickItemText = std::function<Text(std::uint16_t item)>;

// Command code of the key that closed the last pick window: 8 Esc, 9 Enter.
extern Byte LastPickCommand;
// Reset to false before each call of the item callback.
extern bool PickItemFlagged;
// Columns of items side by side (1 unless set).
extern int PickColumns;
// The more-names hint on the bottom frame line of a list longer than its window.
extern bool PickMoreHint;

// Shows the window until Enter or Esc and hands back the highlighted item;
// Ctrl-Break is ignored meanwhile. Gives false, showing nothing and leaving
// selectedItem alone, when the window cannot be made: no memory for it, no
// items, or a rectangle with no room inside for a row of PickColumns cells.
bool PickWindow(const PickItemText& itemText, std::uint16_t itemCount, Byte left, Byte top,
                Byte right, Byte bottom, bool framed, const ColourSet& colours, const Text& title,
                std::uint16_t& selectedItem);
