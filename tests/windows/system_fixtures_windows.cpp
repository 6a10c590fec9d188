// The shared file suites' fixtures on Windows, which has none of what they
// name: the cases that need one skip before calling these.
#include "system_fixtures.h"

namespace fixtures {

bool Has(Need) { return false; }

unsigned ModeOf(const std::filesystem::path&) { return ~0u; }
unsigned CreationMask() { return ~0u; }
bool RunsAsRoot() { return false; }
bool RootWithoutOtherUsers() { return true; }
const char* const NoOtherUser = "Windows files have no POSIX owners";
bool HandToNobody(const std::filesystem::path&) { return false; }
bool LimitFileSize(std::uint64_t) { return false; }
void LiftFileSizeLimit() {}
void SetStateEnvironment(const char*, const char*) {}

}  // namespace fixtures
