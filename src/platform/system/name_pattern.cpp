#include "system/name_pattern.h"

#include <cstring>
#include <string_view>

namespace platform {
namespace {

// "*" and "?" over the whole name, letters in either case: DOS knew no case,
// so GAME1.SAV and game1.sav both answer "*.SAV". After a mismatch the match
// goes back only to the last "*", which then takes one more character.
bool matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = ++pattern;
      resume = name;
    } else if (*pattern != '\0' && (*pattern == '?' || asciiUpper(*pattern) == asciiUpper(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The same for a pattern of one "*" followed by plain characters ("*.SAV"):
// only the end of the name is compared.
bool endsLike(const char* name, std::string_view tail) {
  const std::size_t length = std::strlen(name);
  if (length < tail.size()) return false;
  name += length - tail.size();
  for (const char c : tail)
    if (asciiUpper(c) != asciiUpper(*name++)) return false;
  return true;
}

}  // namespace

NamePattern::NamePattern(const std::string& pattern)
    : pattern_(pattern),
      tailOnly_(pattern.size() > 1 && pattern[0] == '*' &&
                pattern.find_first_of("*?", 1) == std::string::npos) {}

bool NamePattern::matches(const char* name) const {
  return tailOnly_ ? endsLike(name, std::string_view(pattern_).substr(1))
                   : platform::matches(pattern_.c_str(), name);
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace platform
