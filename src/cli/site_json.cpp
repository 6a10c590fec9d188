#include "cli/site_json.h"

#include <cmath>
#include <set>

namespace {

using nlohmann::json;

// A problem found while the document is being parsed; ends the parse.
struct DocumentProblem {
  std::string message;
};

// Watches the parse: the nesting, and each object's keys, which the parsed
// value would keep only once (the last one given).
class DocumentWatch {
 public:
  bool operator()(int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        countElement();
        // Document object, "sites" array, site object: nothing deeper.
        if (frames_.size() == 3)
          throw DocumentProblem{place() + "a value nested deeper than the format has"};
        frames_.push_back({event == json::parse_event_t::object_start, {}, 0});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end: frames_.pop_back(); break;
      case json::parse_event_t::key: {
        const std::string key = parsed.get<std::string>();
        if (!frames_.back().keys.insert(key).second)
          throw DocumentProblem{place() + "the key \"" + key + "\" is given twice"};
        if (frames_.size() == 1) topKey_ = key;
        break;
      }
      case json::parse_event_t::value: countElement(); break;
    }
    return true;
  }

 private:
  struct Frame {
    bool object;
    std::set<std::string> keys;
    int elements;
  };

  void countElement() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().elements;
  }
  // Where the parse stands, for the message: inside which entry of "sites".
  std::string place() const {
    if (frames_.size() >= 2 && frames_[0].object && topKey_ == "sites" && !frames_[1].object)
      return "entry " + std::to_string(frames_[1].elements) + " of \"sites\": ";
    return {};
  }

  std::vector<Frame> frames_;
  std::string topKey_;  // the key of the document object being parsed
};

std::string TypeName(const json& value) {
  if (value.is_number_float()) return "a number with a fraction or an exponent";
  if (value.is_number()) return "a whole number";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  if (value.is_null()) return "null";
  return std::string("a ") + value.type_name();  // string, boolean
}

// The value a key gives a site, checked; empty or the problem.
std::string TakeValue(const std::string& where, const std::string& key, const json& value,
                      std::uint16_t current, std::uint16_t& taken) {
  // Digits beyond any 64-bit number reach here as a floating-point value.
  if (value.is_number_float() && std::isfinite(value.get<double>()) &&
      std::trunc(value.get<double>()) == value.get<double>() &&
      std::fabs(value.get<double>()) >= 0x1p63)
    return where + "\"" + key + "\" is out of range: not a value from 0 to 9999";
  if (!value.is_number_integer())
    return where + "\"" + key + "\" must be a whole number, not " + TypeName(value);
  // What the save holds already is taken whatever it is; only a change is
  // held to what the editor's value field allows.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() == current) {
    taken = current;
    return {};
  }
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= HighestNewValue) {
    taken = static_cast<std::uint16_t>(value.get<std::uint64_t>());
    return {};
  }
  return where + "\"" + key + "\" is " + value.dump() + ", not a value from 0 to 9999";
}

std::string LowerHex(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string ReadSite(const json& entry, int position, const SavedGame& original, SavedGame& game,
                     std::vector<ValueChange>& changes, std::set<int>& given) {
  std::string where = "entry " + std::to_string(position) + " of \"sites\": ";
  if (!entry.is_object()) return where + "a site must be an object, not " + TypeName(entry);
  const auto number = entry.find("number");
  if (number == entry.end()) return where + "no \"number\"";
  if (!number->is_number_unsigned() || number->get<std::uint64_t>() < 1 ||
      number->get<std::uint64_t>() > UsedSites)
    return where + "\"number\" must be a site number from 1 to 49, not " + number->dump();
  const int site = number->get<int>() - 1;
  where = "site " + std::to_string(site + 1) + ": ";
  if (!given.insert(site).second) return where + "given twice";

  const SiteRecord& record = original.Sites[site];
  for (const auto& [key, value] : entry.items()) {
    if (key == "number") continue;
    if (key == "name" || key == "name_bytes") {
      if (!value.is_string())
        return where + "\"" + key + "\" must be a string, not " + TypeName(value);
      const bool same = key == "name" ? value.get<std::string>() == SiteNameText(record)
                                      : LowerHex(value.get<std::string>()) == SiteNameHex(record);
      if (!same)
        return where + "\"" + key + "\" is " + value.dump() + " but the save's is \"" +
               (key == "name" ? SiteNameText(record) : SiteNameHex(record)) +
               "\": is this document from another game?";
      continue;
    }
    const SiteField* field = nullptr;
    for (const SiteField& candidate : SiteFields)
      if (key == candidate.jsonKey) field = &candidate;
    if (field == nullptr) return where + "unknown key \"" + key + "\"";
    SiteRecord current = record;
    std::uint16_t taken = 0;
    if (auto problem = TakeValue(where, key, value, SiteValue(current, field->item).get(), taken);
        !problem.empty())
      return problem;
    ApplyChange(game, changes, original, site, *field, taken);
  }
  return {};
}

}  // namespace

nlohmann::ordered_json SiteJson(const SavedGame& game, int site) {
  SiteRecord record = game.Sites[site];
  nlohmann::ordered_json object = {
      {"number", site + 1}, {"name", SiteNameText(record)}, {"name_bytes", SiteNameHex(record)}};
  for (const SiteField& field : SiteFields)
    object[field.jsonKey] = SiteValue(record, field.item).get();
  return object;
}

nlohmann::ordered_json SitesJson(const SavedGame& game, const std::vector<int>& sites) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const int site : sites) list.push_back(SiteJson(game, site));
  return {{"format_version", SitesFormatVersion},
          {"fingerprint", RecordFingerprint(game)},
          {"sites", std::move(list)}};
}

std::string RecordFingerprint(const SavedGame& game) {
  return HashText(std::string_view(reinterpret_cast<const char*>(&game), sizeof game));
}

bool DocumentMatches(const std::string& fingerprint, const SavedGame& onDisk) {
  return fingerprint.empty() || fingerprint == RecordFingerprint(onDisk);
}

std::string ReadSitesDocument(const std::string& text, const SavedGame& original, SavedGame& game,
                              std::vector<ValueChange>& changes, std::string& fingerprint) {
  fingerprint.clear();
  if (text.size() > LargestSitesDocument) return "larger than 1 MiB; no export is that large";
  json document;
  try {
    document = json::parse(text, DocumentWatch());
  } catch (const DocumentProblem& problem) {
    return problem.message;
  } catch (const json::parse_error& error) {
    // "[json.exception.parse_error.101] parse error at line 2, column 7: ..."
    const std::string what = error.what();
    const auto start = what.find("] ");
    return start == std::string::npos ? what : what.substr(start + 2);
  }
  if (!document.is_object()) return "the document must be an object, not " + TypeName(document);
  for (const auto& [key, value] : document.items()) {
    if (key == "format_version") {
      if (!value.is_number_integer() || value.get<std::int64_t>() != SitesFormatVersion)
        return "\"format_version\" is " + value.dump() + "; this qvu reads version " +
               std::to_string(SitesFormatVersion);
    } else if (key == "fingerprint") {
      if (!value.is_string() || value.get<std::string>().size() != 16 ||
          value.get<std::string>().find_first_not_of("0123456789abcdef") != std::string::npos)
        return "\"fingerprint\" must be 16 hex digits as export writes them, not " + value.dump();
      fingerprint = value.get<std::string>();
    } else if (key != "sites") {
      return "unknown key \"" + key + "\"";
    }
  }
  const auto sites = document.find("sites");
  if (sites == document.end()) return "no \"sites\"";
  if (!sites->is_array()) return "\"sites\" must be an array, not " + TypeName(*sites);

  SavedGame result = game;
  std::vector<ValueChange> found = changes;
  std::set<int> given;
  int position = 0;
  for (const json& entry : *sites) {
    if (auto problem = ReadSite(entry, ++position, original, result, found, given);
        !problem.empty())
      return problem;
  }
  game = result;
  changes = std::move(found);
  return {};
}
