// qvu_record_probe load|save PATH: runs the program's own load (and for
// save, one changed value written back) on PATH, headless, and exits with
// the program's exit code, for the fault tests that tamper with its calls.
#include <cstdio>
#include <string>

#include "platform/headless_backend.h"
#include "platform/runtime.h"
#include "savegame/game_selection.h"
#include "savegame/saved_game.h"
#include "savegame/write_back.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "load" && mode != "save") {
    std::fprintf(stderr, "usage: qvu_record_probe load|save PATH\n");
    return 64;
  }
  platform::HeadlessBackend backend;
  platform::start(backend);
  GameFileName = argv[2];
  try {
    LoadGame();
    if (mode == "save") {
      GameData.Sites[0].Ore.set(9999);  // bytes 0F 27 at file offset 9,112
      // Every question answered yes, as F10 would.
      WriteGameRecord([](const WriteBackCheck&) { return true; });
    }
  } catch (const platform::ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.code;
  }
  std::printf("%s\n", mode == "save" ? "saved" : "loaded");
  return 0;
}
