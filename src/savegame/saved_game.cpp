#include "saved_game.h"

SavedGame GameData;
platform::RecordFile GameFile;

Word16& SiteValue(SiteRecord& site, int item) {
  switch (item) {
    case 1: return site.Ore;
    case 2: return site.Energy;
    case 3: return site.LifeSupport;
    case 4: return site.Humans;
    default: return site.Robots;
  }
}
