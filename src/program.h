// The top of the program: the screens from their set-up to their shut-down,
// wired to the procedures that run the menu's items. Apart from main() so
// that the tests and the screen pictures run it too.
#pragma once

#include "shell/main_menu.h"

// InitScreen, Index, RestoreScreen; the exit code of a normal end. With an
// opening action (a save named on the command line), it runs once before
// the menu is first shown.
int RunProgram(MenuAction listGames, MenuAction editGame, MenuAction opening = nullptr);
