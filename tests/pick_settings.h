// The platform's pick settings kept across a test or a run of the program.
#pragma once

#include "widgets/file_picker.h"
#include "widgets/pick_window.h"

// The pick window's and file picker's settings, put back as the test found
// them: each test starts with the values the program starts with.
class PickSettingsKept {
 public:
  PickSettingsKept()
      : lastCommand_(LastPickCommand),
        flagged_(PickItemFlagged),
        columns_(PickColumns),
        moreHint_(PickMoreHint),
        framed_(PickFramed) {}
  ~PickSettingsKept() {
    LastPickCommand = lastCommand_;
    PickItemFlagged = flagged_;
    PickColumns = columns_;
    PickMoreHint = moreHint_;
    PickFramed = framed_;
  }
  PickSettingsKept(const PickSettingsKept&) = delete;
  PickSettingsKept& operator=(const PickSettingsKept&) = delete;

 private:
  Byte lastCommand_;
  bool flagged_;
  int columns_;
  bool moreHint_, framed_;
};
