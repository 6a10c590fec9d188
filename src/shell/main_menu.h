// The top of the program: screen set-up, the main menu and shut-down.
#pragma once

#include <cstdint>

#include "platform/types.h"

extern std::uint16_t MenuChoice;
extern const ColourSet MenuColors;
extern const Text MenuHelp;

// What the first two menu items run. The saved-games and sites layers sit
// above this one, so the program's main() hands them in.
using MenuAction = void (*)();

void InitScreen();
void RestoreScreen();
void DrawScreenFrame();
Text MenuItemText(std::uint16_t item);
void Index(MenuAction listGames, MenuAction editGame);
// InitScreen, Index, RestoreScreen; the exit code of a normal end. With an
// opening action (a save named on the command line), it runs once before
// the menu is first shown.
int RunProgram(MenuAction listGames, MenuAction editGame, MenuAction opening = nullptr);
