// Choosing a site by number and viewing its values.
#pragma once

#include <cstdint>

extern std::int16_t SiteNo;  // index 0..48 of the site in Sites once chosen
extern bool Escaped;
extern bool Changed;
extern bool Saved;

void EditSavedGame();
// The same for the save at GameFileName, as if it had just been picked:
// for a save named on the command line.
void EditGivenGame();
void ShowSite();
