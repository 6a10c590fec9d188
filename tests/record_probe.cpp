// qvu_record_probe load|save|keep PATH: runs the program's own load (and
// for save and keep, one changed value written back) on PATH, headless, and
// exits with the program's exit code, for the fault tests that tamper with
// its calls. Every question before the write-back is printed as "asked:
// ..."; save answers it with yes (F10), keep with no (F9).
#include <cstdio>
#include <string>

#include "platform/headless/headless_backend.h"
#include "savegame/saved_game.h"
#include "screen/runtime.h"
#include "sites/game_record.h"
#include "sites/game_selection.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "load" && mode != "save" && mode != "keep") {
    std::fprintf(stderr, "usage: qvu_record_probe load|save|keep PATH\n");
    return 64;
  }
  platform::HeadlessBackend backend;
  platform::start(backend);
  // The key that takes away a line the load may show ("Finished an
  // interrupted save."); no other screen here waits for one.
  backend.push({pckeys::Space});
  GameFileName = argv[2];
  bool written = false;
  try {
    LoadGame();
    if (mode != "load") {
      GameData.Sites[0].Ore.set(9999);  // bytes 0F 27 at file offset 9,112
      written = WriteGameRecord([&](const WriteBackCheck& check) {
        if (!check.backedUp) std::printf("asked: no backup (%s)\n", check.backupProblem.c_str());
        if (check.changed) std::printf("asked: changed on disk\n");
        return mode == "save";
      });
    }
  } catch (const platform::ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.code;
  }
  std::printf("%s\n", mode == "load" ? "loaded" : written ? "saved" : "kept");
  return 0;
}
