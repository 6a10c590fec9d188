/*
 * Lists the loaded game's sites in columns of twenty, numbered from 1 where the array counts from
 * 0.
 */
#include "site_roster.h"

#include "savegame/saved_game.h"
#include "shell/helpers.h"

void ShowSiteRoster() {
  ClearScreen();
  WriteCentred("ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED", 1, 0x1F);
  int row = 3;
  int column = 10;
  for (int n = 1; n <= UsedSites; ++n) {
    const auto& name = GameData.Sites[n - 1].Name;
    const Text line = (n <= 9 ? " " : "") + IntToText(n) + "  " +
                      Text(reinterpret_cast<const char*>(name), sizeof name);
    WriteAt(line, row, column, 0x1F);
    ++row;
    // Site 21 goes to row 3, column 30, and site 41 to column 50.
    if (n == 20 || n == 40) {
      row = 3;
      column += 20;
    }
  }
}
