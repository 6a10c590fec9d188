/*
 * Leads from the roster to a site number, the viewing screen and the editor, then back to the
 * roster until Esc. Numbers are typed from 1, but SiteNo holds the index from 0 that the view and
 * the editor use in GameData.Sites.
 */
#include "site_view.h"

#include "savegame/saved_game.h"
#include "shell/helpers.h"
#include "site_editor.h"
#include "site_roster.h"
#include "sites/game_selection.h"
#include "widgets/entry_field.h"

std::int16_t SiteNo = 0;
bool Escaped = false;
bool Changed = false;
bool Saved = false;

namespace {
const Text ValueLabels[5] = {
    "          Ore: ", "       Energy: ", " Life Support: ", "       Humans: ", "       Robots: "};
const Text OtherLabels[6] = {"    Habitants: ", " Power Plants: ", "    Factories: ",
                             "Research Labs: ", "     Aircraft: ", "      Missles: "};
}  // namespace

void ShowSite() {
  SiteRecord& site = GameData.Sites[SiteNo];
  ClearScreen();
  WriteCentred("Site " + Text(reinterpret_cast<const char*>(site.Name), sizeof site.Name), 2, 0x1E);
  for (int item = 1; item <= 5; ++item)
    WriteAt(ValueLabels[item - 1] + IntToText(SiteValue(site, item).get()), ItemRow[item], 27,
            0x1F);
  // These items have a label but no value. Items count from 1 and the labels from 0: item 6 takes
  // OtherLabels[0] and goes on row 9.
  for (int item = 6; item <= 11; ++item) WriteAt(OtherLabels[item - 6], ItemRow[item], 27, 0x1F);
}

namespace {

// The roster and the site number prompt for the loaded game, until Esc.
void EditLoadedGame() {
  Changed = false;
  for (;;) {
    ShowSiteRoster();
    SiteNo = 0;
    EnterNumber("Enter the number of the site to edit, or press Esc to exit. ", 24, 8, 2, 0x1E,
                0x1E, 1, UsedSites, Escaped, SiteNo);
    // Tested before the subtraction, which would turn 0 into -1, an index outside Sites.
    if (Escaped || SiteNo == 0) return;
    SiteNo = static_cast<std::int16_t>(SiteNo - 1);
    Saved = false;
    do {
      ShowSite();
      WriteCentred("VIEWING", 1, 0x1B);
      WriteCentred("F2 - Edit        F9 - Exit", 24, 0x1B);
      GetKey();
      // An edit ends this loop either way: a write sets Saved, and abandoned changes leave LastKey
      // at F9, which the read that follows keeps.
      if (LastKey == KeyF2) EditSite();
    } while (!Saved && LastKey != KeyF9);
    LastKey = 0;
  }
}

}  // namespace

void EditSavedGame() {
  SelectGame();
  if (!GameFileName.empty()) EditLoadedGame();
}

void EditGivenGame() {
  LoadGame();
  EditLoadedGame();
}
