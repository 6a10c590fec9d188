// qvu: views and edits the sites of the saved games in the current directory.
// With no arguments, or a save's path alone, the screens; with a verb or an
// option, the command line, which never touches the terminal.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/verbs.h"
#include "program.h"
#include "run_verbs.h"
#include "screen/backend.h"
#include "screen/runtime.h"
#include "screen/screen_backend.h"
#include "sites/game_selection.h"
#include "sites/site_view.h"
#include "system/dos_errors.h"
#include "system/file_ops.h"
#include "system/process.h"
#include "text/shown_text.h"

int main(int argc, char** argv) {
  const platform::TextOutput output;
  const std::vector<std::string> arguments = platform::programArguments(argc, argv);
  const bool givenFile =
      arguments.size() == 2 && arguments[1][0] != '-' && !IsCommandLineVerb(arguments[1]);
  if (arguments.size() > 1 && !givenFile) return RunVerbs(arguments, argv);

  // A mistyped verb, not a save: said before the terminal is needed.
  if (givenFile && !platform::pathExists(arguments[1])) {
    if (const char* verb = NearestVerb(arguments[1])) {
      std::fprintf(stderr, "qvu: unknown verb \"%s\"; did you mean '%s'?\nTry 'qvu --help'.\n",
                   platform::shownText(arguments[1]).c_str(), verb);
      return 64;
    }
  }

  std::string error;
  auto terminal = platform::openScreenBackend(error);
  if (!terminal) {
    std::fprintf(stderr, "qvu: %s\n", platform::shownText(error).c_str());
    return ExitNoTerminal;
  }
  // A full path, as the picker hands back.
  if (givenFile) GameFileName = platform::absolutePath(arguments[1]);
  int code = 0;
  std::string message, detail;
  try {
    platform::start(*terminal);
    code = RunProgram(ChooseGameFile, EditSavedGame, givenFile ? EditGivenGame : nullptr);
    // RestoreScreen's blank screen is shown before the terminal is handed
    // back: on a terminal without an alternate screen it is what stays.
    platform::presentScreen();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
    message = exit.message;
    detail = exit.detail;
  } catch (const std::bad_alloc&) {
    code = 8;
    detail = std::string("qvu: ") + platform::dosErrorText(8) + " (error 8)";
  }
  platform::closeScreenBackend();
  // Repeated once the terminal is back, so that it stays readable in the shell.
  if (!message.empty()) std::fprintf(stderr, "%s\n", platform::shownText(message).c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s\n", platform::shownText(detail).c_str());
  return code;
}
