// The main menu, and the screen set-up and shut-down around it.
#pragma once

#include <cstdint>

#include "screen/types.h"

extern std::uint16_t MenuChoice;
extern const ColourSet MenuColors;
extern const Text MenuHelp;

// What the first two menu items run. The sites layer sits above this one,
// so the top of the program (src/program.cpp) hands them in.
using MenuAction = void (*)();

void InitScreen();
void RestoreScreen();
void DrawScreenFrame();
Text MenuItemText(std::uint16_t item);
void Index(MenuAction listGames, MenuAction editGame);
