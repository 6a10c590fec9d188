// The roster: the 49 site names of the loaded game, by number, in three columns.
#pragma once

void ShowSiteRoster();
