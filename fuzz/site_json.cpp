// Any bytes as the document of `qvu import`: refused, it leaves the record
// and the changes as they were and says why in words; taken, it is strict
// JSON, the record differs from the save in exactly the changes listed, each
// new value 0 to 9999, and the record's own export read back gives the same
// record.
#include "cli/site_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sample_save.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& problem = {}) {
  std::fprintf(stderr, "site json: %s %s\n", what, problem.c_str());
  std::abort();
}

bool SameRecord(const SavedGame& a, const SavedGame& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SavedGame& original = SampleSave();
  auto game = std::make_unique<SavedGame>(original);
  std::vector<ValueChange> changes;
  std::string fingerprint;
  const std::string problem = ReadSitesDocument(text, original, *game, changes, fingerprint);

  if (!problem.empty()) {
    if (!SameRecord(*game, original) || !changes.empty()) Fail("refused, yet changed:", problem);
    if (problem.starts_with("[json.exception")) Fail("the library's words:", problem);
    return 0;
  }
  if (!nlohmann::json::accept(text)) Fail("taken, though not JSON");

  auto expected = std::make_unique<SavedGame>(original);
  for (const ValueChange& change : changes) {
    if (change.site < 0 || change.site >= UsedSites || change.after > HighestNewValue ||
        change.before == change.after)
      Fail("a change out of bounds");
    SiteRecord& site = expected->Sites[change.site];
    if (SiteValue(site, change.field->item).get() != change.before)
      Fail("a change from another value");
    SiteValue(site, change.field->item).set(change.after);
  }
  if (!SameRecord(*game, *expected)) Fail("the record differs from the changes listed");

  // The record as exported, read against the save, is the record again.
  std::vector<int> all;
  for (int site = 0; site < UsedSites; ++site) all.push_back(site);
  auto again = std::make_unique<SavedGame>(original);
  std::vector<ValueChange> againChanges;
  std::string exported;
  const std::string exportProblem =
      ReadSitesDocument(SitesJson(*game, all).dump(), original, *again, againChanges, exported);
  if (!exportProblem.empty()) Fail("its own export refused:", exportProblem);
  // Its fingerprint holds for the record it was exported from, and only for it.
  if (!DocumentMatches(exported, *game)) Fail("its own export's fingerprint does not match");
  if (!SameRecord(*game, original) && DocumentMatches(exported, original))
    Fail("its own export's fingerprint matches another record");
  if (!SameRecord(*again, *game) || againChanges.size() != changes.size())
    Fail("its own export gives another record");
  return 0;
}
