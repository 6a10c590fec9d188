// The save the fuzz targets read against: BETA.SAV of `qvu samples`, with
// named sites, empty ones and one named after a gap.
#pragma once

#include <memory>

#include "cli/sample_games.h"

inline const SavedGame& SampleSave() {
  static const auto game = [] {
    auto made = std::make_unique<SavedGame>();
    samples::FillSampleGame(*made, 2, 12);
    return made;
  }();
  return *game;
}
