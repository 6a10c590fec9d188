/*
 * The opening action runs after InitScreen, so it already has a screen.
 */
#include "program.h"

int RunProgram(MenuAction listGames, MenuAction editGame, MenuAction opening) {
  InitScreen();
  if (opening) opening();
  Index(listGames, editGame);
  RestoreScreen();
  return 0;
}
