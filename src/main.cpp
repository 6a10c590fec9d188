// qvu: views and edits the sites of the saved games in the current directory.
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "platform/terminal/terminal_backend.h"
#include "savegame/game_selection.h"
#include "shell/main_menu.h"
#include "sites/site_view.h"

int main() {
  std::string error;
  auto terminal = platform::openTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "qvu: %s\n", error.c_str());
    return 1;
  }
  ListGamesAction = ChooseGameFile;
  EditGameAction = EditSavedGame;
  int code = 0;
  std::string message, detail;
  try {
    platform::start(*terminal);
    code = RunProgram();
    // RestoreScreen's blank screen is shown before the terminal is handed
    // back: on a terminal without an alternate screen it is what stays.
    platform::presentScreen();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
    message = exit.message;
    detail = exit.detail;
  }
  platform::closeTerminal();
  // Repeated once the terminal is back, so that it stays readable in the shell.
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
  return code;
}
