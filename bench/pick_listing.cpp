// qvu_pick_listing DIR [RUNS]: the file picker's directory search and sort
// on DIR, through the headless backend (the window it opens is closed with
// Esc). Prints the fastest and the median time of one call in milliseconds,
// so that /usr/bin/time around it gives the peak memory of the same work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "screen/backend.h"
#include "screen/screen.h"
#include "widgets/file_picker.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qvu_pick_listing DIR [RUNS]\n");
    return 1;
  }
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
  std::error_code error;
  std::filesystem::current_path(argv[1], error);
  if (error) {
    std::fprintf(stderr, "qvu_pick_listing: %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  platform::HeadlessBackend backend;
  backend.setRecordWaits(false);
  platform::start(backend);
  // The window's first cell while it is open: the first name in sorted order.
  std::string first;
  backend.setOnWait([&first](const platform::Screen& screen, platform::KeyReader) {
    first = platform::rowText(screen, 8, 12, 23);
  });
  constexpr ColourSet MenuColours = {0x1F, 0x1E, 0x70, 0x70, 0x70, 0x0F};
  std::vector<double> times;
  Text chosen;
  for (int run = 0; run < runs; ++run) {
    backend.push(pckeys::Esc);
    const auto start = std::chrono::steady_clock::now();
    const auto result = PickFile("*.SAV", 1, 10, 7, 23, 4, MenuColours, chosen).result;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (result != PickOk) {
      std::fprintf(stderr, "qvu_pick_listing: the picker gave %u\n", static_cast<unsigned>(result));
      return 1;
    }
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  std::printf("min_ms=%.3f median_ms=%.3f first=%s\n", times.front(), times[times.size() / 2],
              first.c_str());
  return 0;
}
