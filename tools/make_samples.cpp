// qvu-samples: writes made-up saved games into a folder, for trying the
// program without risking real saves. Never overwrites a file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sample_games.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitIo = 2;
// Three digits in the names; enough to go past the picker's 500 names.
constexpr int MostGames = 999;

// The range 1 to 999 and the exit statuses are spelled out in this text, so a change to MostGames
// or the Exit constants must be made here as well.
constexpr std::string_view Usage =
    "Usage: qvu-samples DIR\n"
    "       qvu-samples --many N DIR\n"
    "       qvu-samples --help\n"
    "\n"
    "Writes made-up saved games into DIR (created if missing) for trying qvu.\n"
    "  DIR            ALPHA.SAV, BETA.SAV, GAMMA.SAV (50,000 bytes, longer than\n"
    "                 one record) and delta.sav (a name in small letters)\n"
    "  --many N DIR   GAME001.SAV to GAMEnnn.SAV, N from 1 to 999, for a long\n"
    "                 file list\n"
    "A file that already exists is left as it is and reported.\n"
    "Exit status: 0 done, 1 bad usage, 2 a folder or file could not be written.\n";

struct Sample {
  std::string name;
  std::uint64_t seed;
  int namedSites;
  std::size_t length;
};

std::vector<Sample> defaultSamples() {
  return {{"ALPHA.SAV", 1, UsedSites, SavedGameSize},
          {"BETA.SAV", 2, 12, SavedGameSize},
          {"GAMMA.SAV", 3, 30, 50000},
          {"delta.sav", 4, 5, SavedGameSize}};
}

// Needs count to be at most 999, which main checks: with four digits the unsigned 3 -
// digits.size() would wrap round and the padding string would throw.
std::vector<Sample> manySamples(int count) {
  std::vector<Sample> result;
  for (int number = 1; number <= count; ++number) {
    const std::string digits = std::to_string(number);
    const std::string name = "GAME" + std::string(3 - digits.size(), '0') + digits + ".SAV";
    // Seeds from 1001 up stay clear of the default samples' 1 to 4. The remainder runs from 0 to
    // UsedSites - 1, so adding 1 names at least one site and at most UsedSites.
    result.push_back({name, 1000 + static_cast<std::uint64_t>(number), 1 + (number * 7) % UsedSites,
                      SavedGameSize});
  }
  return result;
}

int usageError(const std::string& message) {
  // A string_view carries its own length, so the precision tells printf where to stop; it has to
  // be an int.
  std::fprintf(stderr, "qvu-samples: %s\n%.*s", message.c_str(), static_cast<int>(Usage.size()),
               Usage.data());
  return ExitUsage;
}

// Carries on past a file that fails, so one bad name doesn't cost the rest; a later success
// doesn't reset the status.
int writeAll(const std::filesystem::path& directory, const std::vector<Sample>& samples) {
  std::error_code error;
  // A folder that is already there is no error here.
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "qvu-samples: cannot create %s: %s\n", directory.c_str(),
                 error.message().c_str());
    return ExitIo;
  }
  int status = ExitOk;
  SavedGame game;
  for (const Sample& sample : samples) {
    const std::filesystem::path path = directory / sample.name;
    samples::fillSampleGame(game, sample.seed, sample.namedSites);
    error = samples::writeSampleGame(path, game, sample.length);
    // Tested ahead of the general error, because an existing file leaves the status alone: a
    // second run over the same folder still exits with 0.
    if (error == std::errc::file_exists) {
      std::fprintf(stderr, "qvu-samples: %s exists; left as it is\n", path.c_str());
    } else if (error) {
      std::fprintf(stderr, "qvu-samples: cannot write %s: %s\n", path.c_str(),
                   error.message().c_str());
      status = ExitIo;
    } else {
      std::printf("%s\n", path.c_str());
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    return ExitOk;
  }
  if (args.size() == 1 && !args[0].starts_with("-")) {
    return writeAll(std::string(args[0]), defaultSamples());
  }
  if (args.size() == 3 && args[0] == "--many") {
    char* end = nullptr;
    const std::string count(args[1]);
    const long number = std::strtol(count.c_str(), &end, 10);
    // "12x" stops at the x and is refused, and a number too big for long comes back as LONG_MAX,
    // above MostGames. What passes fits the cast to int below.
    if (count.empty() || *end != '\0' || number < 1 || number > MostGames) {
      return usageError("N must be a number from 1 to 999, not '" + count + "'");
    }
    return writeAll(std::string(args[2]), manySamples(static_cast<int>(number)));
  }
  return usageError("expected a folder");
}
