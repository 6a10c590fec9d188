// qvu: views and edits the sites of the saved games in the current directory.
// With no arguments, a save's path or a folder alone, the screens; with a
// verb or an option, the command line, which never touches the terminal.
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
#include "system/directory_search.h"
#include "system/dos_errors.h"
#include "system/file_ops.h"
#include "system/process.h"
#include "text/shown_text.h"

int main(int argc, char** argv) {
  const platform::TextOutput output;
  const std::vector<std::string> arguments = platform::programArguments(argc, argv);
  const bool windows = platform::hostSystem() == platform::HostSystem::Windows;
  const bool givenFile = arguments.size() == 2 && arguments[1][0] != '-' &&
                         !IsCommandLineVerb(arguments[1]) && !(windows && arguments[1] == "/?");
  if (arguments.size() > 1 && !givenFile) return RunVerbs(arguments, argv);

  // A mistyped verb, not a save: said before the terminal is needed.
  if (givenFile && !platform::pathExists(arguments[1])) {
    if (const char* verb = NearestVerb(arguments[1])) {
      platform::writeError("qvu: unknown verb \"" + platform::shownText(arguments[1]) +
                           "\"; did you mean '" + verb + "'?\nTry '" +
                           (windows ? "qvu.exe" : "qvu") + " --help'.\n");
      return 64;
    }
  }
  // A folder is where the screens start. A save's folder is too on
  // Windows, where a save dropped on qvu.exe starts it in qvu.exe's own.
  const bool givenFolder = givenFile && platform::isFolder(arguments[1]);
  const std::string givenSave = givenFile ? platform::absolutePath(arguments[1]) : "";
  if (givenFolder || (givenFile && windows)) {
    const std::string folder = givenFolder ? arguments[1] : platform::parentFolder(givenSave);
    if (const int error = platform::changeDirectory(folder); error != 0 && givenFolder) {
      platform::writeError(platform::shownText(platform::fileFaultLine(folder, error)) + "\n");
      return error;
    }
  }

  std::string error;
  auto terminal = platform::openScreenBackend(error);
  if (!terminal) {
    platform::writeError("qvu: " + platform::shownText(error) + "\n");
    return ExitNoTerminal;
  }
  // A full path, as the picker hands back; taken before the folder changed.
  if (givenFile && !givenFolder) GameFileName = givenSave;
  int code = 0;
  std::string message, detail;
  try {
    platform::start(*terminal);
    code = RunProgram(ChooseGameFile, EditSavedGame,
                      givenFile && !givenFolder ? EditGivenGame : nullptr);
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
  if (!message.empty()) platform::writeError(platform::shownText(message) + "\n");
  if (!detail.empty()) platform::writeError(platform::shownText(detail) + "\n");
  return code;
}
