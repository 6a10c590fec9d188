#include "game_selection.h"

#include <cstring>

#include "game_record.h"
#include "savegame/saved_game.h"
#include "screen/keyboard.h"
#include "screen/runtime.h"
#include "shell/helpers.h"
#include "shell/main_menu.h"
#include "system/dos_errors.h"
#include "widgets/file_picker.h"
#include "widgets/pick_window.h"

Text GameFileName;
Text PickedName;

namespace {
constexpr std::uint16_t LoadSegment = 0x0003;
constexpr int TooManyOpenFiles = 4;  // the DOS number

// The menu clears the screen as soon as the picker returns: without a
// wait, a message would be gone before it could be read.
constexpr int MessageMs = 1500;

void PickerMessage(const Text& message) {
  WriteLine(message);
  platform::waitForKey(MessageMs);
}
}  // namespace

void ChooseGameFile() {
  PickMoreHint = true;
  PickFramed = true;
  PickedName.clear();
  GameFileName.clear();
  do {
    const PickOutcome picked = PickFile("*.SAV", 1, 10, 7, 23, 4, MenuColors, PickedName);
    switch (picked.result) {
      case PickOk:
        if (!PickedName.empty()) GameFileName = PickedName;
        break;
      case PickNoFiles: AlertTone(); break;
      case PickNoMemory: PickerMessage("Insufficient memory"); break;
      case PickNoFit: PickerMessage("Dos critical error"); break;
      // DOS's search took no file handle: a search out of them is ours
      // alone, and says so.
      case PickSearchFailed:
        PickerMessage(picked.dosError == TooManyOpenFiles ? platform::dosErrorText(TooManyOpenFiles)
                                                          : "Dos critical error");
        break;
    }
  } while (GameFileName.empty() && !PickedName.empty());
}

void SelectGame() {
  ClearScreen();
  WriteCentred("Select the game to load, or press Esc to abort.", 2, 0x1B);
  ChooseGameFile();
  if (!GameFileName.empty()) LoadGame();
}

void LoadGame() {
  std::memset(&GameData, 0, sizeof GameData);
  // The whole path is kept: cutting it to 79 characters, as DOS did, would
  // open another file or none on Linux.
  assignFile(GameFile, GameFileName, SavedGameSize);
  // Open, read and close at 0101, 0102 and 0103.
  ReadGameRecordAt({LoadSegment, 0x0101, 0x0102, 0x0103});
}
