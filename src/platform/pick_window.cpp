#include "pick_window.h"

Byte LastPickCommand = 0;
bool PickItemFlagged = false;
int PickColumns = 1;
bool PickMoreHint = true;

bool PickWindow(const PickItemText&, std::uint16_t, Byte, Byte, Byte, Byte, bool,
                const ColourSet&, const Text&, std::uint16_t&) {
  return false;  // placeholder until the pick window lands
}
