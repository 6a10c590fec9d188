/*
 * Sets the screen up and down around the menu, and runs the menu as a loop: draw, pick, run the
 * chosen action, draw again. Each round clears and redraws everything, because the actions use the
 * same screen.
 */
#include "main_menu.h"

#include "fatal_error.h"
#include "helpers.h"
#include "widgets/pick_grid.h"
#include "widgets/pick_window.h"

std::uint16_t MenuChoice = 3;
const ColourSet MenuColors = {0x1F, 0x1E, 0x70, 0x70, 0x70, 0x0F};
const Text MenuHelp = "\x18\x19 move cursor \x04 <Enter> Accept \x04 <Esc> Cancel ";

void InitScreen() {
  HideCursor();
  SetBackground(1);
  ClearScreen();
  SetBorderColour(0x11);
}

void RestoreScreen() {
  UnderlineCursor();
  SetBackground(0);
  ClearScreen();
  SetBorderColour(0x00);
}

void DrawScreenFrame() { DrawFrame(1, 1, ScreenColumns(), ScreenRows(), 0x1E, 0x1E, ""); }

Text MenuItemText(std::uint16_t item) {
  switch (item) {
    case 1: return "  List All Saved Game Files";
    case 2: return "     Edit A Saved Game";
    default: return "           Quit";
  }
}

void Index(MenuAction listGames, MenuAction editGame) {
  do {
    SetBackground(1);
    ClearScreen();
    DrawScreenFrame();
    WriteCentred(MenuHelp, 24, 0x1B);
    // Put back to 3 before each pick, so the last round's choice does not carry over; if it is
    // still 3 afterwards, the loop ends.
    MenuChoice = 3;
    WriteCentred("QUORVANTELIS VIEWING UTILITIES", 3, 0x1F);
    WriteCentred(" BE SURE YOU HAVE BACKED UP YOUR FILES FIRST! ", 5, 0x4E);
    WriteCentred("Version 9/07/94", 23, 0x1A);
    if (!PickWindow(MenuItemText, 3, 26, 7, 56, 20, true, MenuColors, "", MenuChoice))
      FatalError("TOVEK", "Index", "PickWindow", 0);
    // Unless the pick ended in Select, neither action runs, whatever number MenuChoice holds.
    if (LastPickCommand == static_cast<Byte>(platform::PickCommand::Select)) {
      if (MenuChoice == 1) listGames();
      if (MenuChoice == 2) editGame();
    }
  } while (MenuChoice != 3);
}
