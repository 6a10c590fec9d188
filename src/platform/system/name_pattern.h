// A DOS file pattern, looked at once for a search of many names: "*" and
// "?" over the whole name, letters in either case. Every system's directory
// search matches with it.
#pragma once

#include <string>

namespace platform {

class NamePattern {
 public:
  explicit NamePattern(const std::string& pattern);
  bool matches(const char* name) const;

 private:
  std::string pattern_;
  bool tailOnly_;  // one "*" and plain characters ("*.SAV"): only the end is compared
};

// A letter as a capital, ASCII only (the C locale the program runs in).
char asciiUpper(char c);

}  // namespace platform
