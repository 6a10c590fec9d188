#include "file_picker.h"

bool PickShowSizes = true;
Byte PickSizeMode = 0;
bool PickLowerCase = false;
bool PickShowExtensions = true;
bool PickFramed = true;

std::uint16_t PickFile(const Text&, Byte, Byte, Byte, Byte, Byte, const ColourSet&,
                       Text& chosenPath) {
  chosenPath.clear();
  return PickNoFiles;  // placeholder until the file picker lands
}
