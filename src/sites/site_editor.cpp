#include "site_editor.h"

#include "game_record.h"
#include "savegame/saved_game.h"
#include "screen/keyboard.h"
#include "shell/helpers.h"
#include "site_view.h"
#include "widgets/entry_field.h"

std::int16_t FirstItem = 1;
std::int16_t LastItem = 5;
std::int16_t CurItem = 1;
const std::int16_t ItemRow[12] = {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

void MarkItem(bool draw) {
  if (draw) {
    WriteAt("\x10", ItemRow[CurItem], 41, 0x4E);
  } else {
    WriteAt(" ", ItemRow[CurItem], 41, 0x11);
  }
}

namespace {

// GetKey where the key decides whether the record is written: a lone Esc
// counts only after the longer wait.
void GetDecidingKey() {
  platform::setDecisionKeys(true);
  GetKey();
  platform::setDecisionKeys(false);
}

// A question on row 24 that only F9 or F10 answers; keys typed before it
// appeared do not count. True for F10.
bool AskF9OrF10(const Text& question) {
  ClearLine(24);
  WriteCentred(question, 24, 0x1B);
  platform::flushKeys();
  do {
    GetDecidingKey();
  } while (LastKey != KeyF9 && LastKey != KeyF10);
  ClearLine(24);
  return LastKey == KeyF10;
}

// Asked before the record is written when no backup could be made or the
// file changed since it was loaded; the missing backup is told first.
bool MayWriteBack(const WriteBackCheck& check) {
  if (!check.backedUp && !AskF9OrF10("No backup possible (" + check.backupProblem +
                                     ").  F9 - Abort Changes  F10 - Save Anyway")) {
    return false;
  }
  return !check.changed || AskF9OrF10(std::string("Changed on disk since loaded, ") +
                                      (check.backedUp ? "backed up" : "no backup") +
                                      ".  F9 - Abort Changes  F10 - Overwrite");
}

}  // namespace

void EditSite() {
  ClearLine(1);
  ClearLine(24);
  WriteCentred("Cursor Keys - Move       Space - Change        Esc - When Done", 24, 0x1B);
  WriteCentred(" EDITING ", 1, 0x4E);
  FirstItem = 1;
  LastItem = 5;
  CurItem = 1;
  do {
    MarkItem(true);
    GetKey();
    MarkItem(false);
    switch (LastKey) {
      case KeyUp:
        CurItem = CurItem > FirstItem ? static_cast<std::int16_t>(CurItem - 1) : LastItem;
        break;
      case KeyDown:
        CurItem = CurItem < LastItem ? static_cast<std::int16_t>(CurItem + 1) : FirstItem;
        break;
      case 32: {
        Changed = true;
        Word16& field = SiteValue(GameData.Sites[SiteNo], CurItem);
        std::uint16_t value = field.get();
        EnterNumber("", ItemRow[CurItem], 42, 4, 0x70, 0x70, 0, 9999, Escaped, value);
        if (!Escaped) field.set(value);
        WriteAt(PadRight(IntToText(field.get()), 5), ItemRow[CurItem], 42, 0x1E);
        break;
      }
      default: break;
    }
  } while (LastKey != 27);
  ClearLine(24);
  if (Changed) WriteCentred("F9 - Abort Changes     F10 - Save Changes", 24, 0x1B);
  GetDecidingKey();
  // Abandoned at a question, the changes go as with F9 (LastKey is F9).
  if (LastKey != KeyF9 && WriteGameRecord(MayWriteBack)) {
    Saved = true;
  } else {
    ReadGameRecord();
  }
}
