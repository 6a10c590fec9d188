// Any bytes as a site argument (`qvu show F SITE`) and as a new value
// (`qvu set F SITE ore=VALUE`): a site argument chooses sites or says why
// not, never both; digits choose the site of their number whatever zeros
// lead them, by the same rule as a value; a name chooses only sites of that
// name. A value taken is 0 to 9,999 and is taken again with blanks around
// it, another leading zero or written plainly.
#include "cli/site_args.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample_save.h"
#include "text/number_text.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "site args: %s: \"%s\"\n", what, text.c_str());
  std::abort();
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Upper(x) == Upper(y); });
}

void CheckSite(const std::string& argument) {
  const SiteChoice choice = ChooseSites(SampleSave(), argument);
  if (choice.sites.empty() == choice.error.empty())
    Fail("sites and an error, or neither", argument);
  if (!std::is_sorted(choice.sites.begin(), choice.sites.end()) ||
      std::adjacent_find(choice.sites.begin(), choice.sites.end()) != choice.sites.end())
    Fail("sites out of order or twice", argument);
  for (const int site : choice.sites)
    if (site < 0 || site >= UsedSites) Fail("a site out of range", argument);
  if (argument == "all") {
    if (choice.sites.size() != UsedSites) Fail("\"all\" is not every site", argument);
    return;
  }
  const bool digits = !argument.empty() && std::all_of(argument.begin(), argument.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    // One rule for zeros: a site number reads as a value does.
    const auto value = ParseNewValue(argument);
    if (value && *value >= 1 && *value <= UsedSites) {
      if (choice.sites.size() != 1 || choice.sites[0] != *value - 1)
        Fail("a number chooses another site than its value", argument);
    } else if (!choice.error.starts_with("site number ")) {
      Fail("a number out of range not refused as one", argument);
    }
    if (ChooseSites(SampleSave(), "0" + argument).sites != choice.sites)
      Fail("a leading zero chooses another site", argument);
    return;
  }
  const std::string name = platform::trimBlanks(argument);
  for (const int site : choice.sites)
    if (!SameLetters(platform::trimBlanks(SiteNameText(SampleSave().Sites[site])), name))
      Fail("a site of another name", argument);
}

void CheckValue(const std::string& text) {
  const auto value = ParseNewValue(text);
  if (!value) return;
  if (*value > HighestNewValue) Fail("a value above 9999", text);
  if (ParseNewValue("  " + text + " ") != value) Fail("blanks change the value", text);
  if (ParseNewValue(std::to_string(*value)) != value) Fail("written plainly, another value", text);
  std::string zero = platform::trimBlanks(text);
  std::size_t at = 0;
  if (at < zero.size() && (zero[at] == '+' || zero[at] == '-')) ++at;
  if (at < zero.size() && zero[at] == '$') ++at;
  zero.insert(at, "0");
  if (ParseNewValue(zero) != value) Fail("a leading zero changes the value", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckSite(text);
  CheckValue(text);
  return 0;
}
