// Choosing a saved game in the file picker and loading its record.
#pragma once

#include "screen/types.h"

// Full path of the chosen saved game, or empty when none was chosen.
extern Text GameFileName;
// What the file picker hands back.
extern Text PickedName;

void ChooseGameFile();
void SelectGame();
void LoadGame();
