// The file picker's settings, which the shared test helpers save and put
// back. They live in file_picker.cpp beside the POSIX folder listing; until
// the picker lists folders on Windows too, the Windows tests define them
// here, with the program's values.
#include "platform/file_picker.h"

bool PickShowSizes = true;
Byte PickSizeMode = 0;
bool PickLowerCase = false;
bool PickShowExtensions = true;
bool PickFramed = true;
