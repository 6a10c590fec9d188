// The editor for the five values of one site, and the write-back.
#pragma once

#include <cstdint>

extern std::int16_t FirstItem;
extern std::int16_t LastItem;
extern std::int16_t CurItem;
// Screen row of each item of the site view, indexed 1..11 (index 0 unused).
extern const std::int16_t ItemRow[12];

void MarkItem(bool draw);
void EditSite();
