// qvu: views and edits the sites of the saved games in the current directory.
// With no arguments, or a save's path alone, the screens; with a verb or an
// option, the command line, which never touches the terminal.
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "cli/exit_codes.h"
#include "cli/verbs.h"
#include "platform/backend.h"
#include "platform/dos_errors.h"
#include "platform/process.h"
#include "platform/runtime.h"
#include "platform/shown_text.h"
#include "platform/terminal/terminal_backend.h"
#include "program.h"
#include "sites/game_selection.h"
#include "sites/site_view.h"

int main(int argc, char** argv) {
  const bool givenFile = argc == 2 && argv[1][0] != '-' && !IsCommandLineVerb(argv[1]);
  if (argc > 1 && !givenFile) {
    std::string error;
    platform::execHelper("qvu-cli", QVU_HELPER_FOLDER, argv, error);
    std::fprintf(stderr, "qvu: cannot run the command line (%s)\n", error.c_str());
    return ExitNoCommandLine;
  }

  // A mistyped verb, not a save: said before the terminal is needed.
  std::error_code missing;
  if (givenFile && std::filesystem::symlink_status(argv[1], missing).type() ==
                       std::filesystem::file_type::not_found) {
    if (const char* verb = NearestVerb(argv[1])) {
      std::fprintf(stderr, "qvu: unknown verb \"%s\"; did you mean '%s'?\nTry 'qvu --help'.\n",
                   platform::shownText(argv[1]).c_str(), verb);
      return 64;
    }
  }

  std::string error;
  auto terminal = platform::openTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "qvu: %s\n", platform::shownText(error).c_str());
    return ExitNoTerminal;
  }
  if (givenFile) {
    // A full path, as the picker hands back.
    std::error_code failure;
    const auto path = std::filesystem::absolute(argv[1], failure);
    GameFileName = failure ? std::string(argv[1]) : path.string();
  }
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
  platform::closeTerminal();
  // Repeated once the terminal is back, so that it stays readable in the shell.
  if (!message.empty()) std::fprintf(stderr, "%s\n", platform::shownText(message).c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s\n", platform::shownText(detail).c_str());
  return code;
}
