#include "cli/site_json.h"

#include <optional>
#include <set>
#include <string_view>

#include "text/utf8.h"

namespace {

using nlohmann::json;

// A problem found while the document is being parsed; ends the parse.
struct DocumentProblem {
  std::string message;
};

// The library's message without its prefix: "[json.exception.parse_error.101]
// parse error at line 2, column 7: ..."
std::string Problem(const json::exception& error) {
  const std::string what = error.what();
  const auto start = what.find("] ");
  return start == std::string::npos ? what : what.substr(start + 2);
}

// Builds the document as the parser reads it, refusing at once what the
// format cannot hold: nesting deeper than its own, a key twice in one object
// (the parsed value would keep only the last one given), and a number
// outside the machine's range (the parser makes a whole number too large
// for 64 bits a fraction, and refuses one too large for a double).
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  json document;

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    if (wholeNumber(text)) refuse(text);
    return add(value);
  }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& key) override {
    if (!frames_.back().keys.insert(key).second)
      throw DocumentProblem{place() + "the key \"" + key + "\" is given twice"};
    if (frames_.size() == 1) topKey_ = key;
    key_ = key;
    return true;
  }
  bool parse_error(std::size_t, const std::string& token, const json::exception& error) override {
    // 406: a number too large for a double (1e999, 400 digits).
    if (error.id == 406) refuse(token);
    throw DocumentProblem{Problem(error)};
  }

 private:
  struct Frame {
    json* value;
    std::set<std::string> keys;
    int elements;
  };

  static bool wholeNumber(const std::string& text) {
    return text.find_first_of(".eE") == std::string::npos;
  }

  // Where the parse stands, for the message: inside which entry of "sites".
  std::string place() const {
    if (frames_.size() >= 2 && frames_[0].value->is_object() && topKey_ == "sites" &&
        frames_[1].value->is_array())
      return "entry " + std::to_string(frames_[1].elements) + " of \"sites\": ";
    return {};
  }

  // A number given as `text` that no value can hold.
  [[noreturn]] void refuse(const std::string& text) {
    const std::string what = wholeNumber(text) ? "a whole number" : "a number";
    const bool inObject = !frames_.empty() && frames_.back().value->is_object();
    put(nullptr);  // in its place, so that the entry it is in is counted
    if (inObject)
      throw DocumentProblem{place() + "\"" + key_ + "\" is " + text + ", " + what +
                            " out of range"};
    throw DocumentProblem{place() + text + " is " + what + " out of range"};
  }

  // The value put in its place; the one being built, for a container.
  json* put(json value) {
    if (frames_.empty()) {
      document = std::move(value);
      return &document;
    }
    Frame& frame = frames_.back();
    if (frame.value->is_object()) return &((*frame.value)[key_] = std::move(value));
    ++frame.elements;
    frame.value->push_back(std::move(value));
    return &frame.value->back();
  }
  bool add(json value) {
    put(std::move(value));
    return true;
  }
  bool open(json container) {
    // Document object, "sites" array, site object: nothing deeper.
    if (frames_.size() == 3) {
      put(nullptr);  // counted, as in refuse
      throw DocumentProblem{place() + "a value nested deeper than the format has"};
    }
    frames_.push_back({put(std::move(container)), {}, 0});
    return true;
  }
  bool close() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
  std::string topKey_;  // the key of the document object being read
  std::string key_;     // the key of the value being read
};

// A whole number from 0 up, as the document gives it: -0 is 0.
std::optional<std::uint64_t> Natural(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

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
  if (!value.is_number_integer())
    return where + "\"" + key + "\" must be a whole number, not " + TypeName(value);
  // What the save holds already is taken whatever it is; only a change is
  // held to what the editor's value field allows.
  const auto number = Natural(value);
  if (number && (*number == current || *number <= HighestNewValue)) {
    taken = static_cast<std::uint16_t>(*number);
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
  const auto siteNumber = Natural(*number);
  if (!siteNumber || *siteNumber < 1 || *siteNumber > UsedSites)
    return where + "\"number\" must be a site number from 1 to 49, not " + number->dump();
  const int site = static_cast<int>(*siteNumber) - 1;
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

std::string ParseAndApply(const std::string& text, const SavedGame& original, SavedGame& game,
                          std::vector<ValueChange>& changes, std::string& fingerprint) {
  DocumentBuilder builder;
  json::sax_parse(text, &builder);
  const json& document = builder.document;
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

std::string DocumentText(const std::string& bytes, std::string& text) {
  const std::string_view all(bytes);
  const bool little = all.starts_with("\xFF\xFE"), big = all.starts_with("\xFE\xFF");
  if (!little && !big) {
    // UTF-8, with Notepad's BOM or without. The parser would take a NUL for
    // the end of the text and ignore the rest.
    const std::size_t start = all.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (const auto nul = all.find('\0', start); nul != std::string::npos)
      return "byte " + std::to_string(nul + 1) + " is a NUL; a document is text";
    text = bytes.substr(start);
    return "";
  }
  // UTF-16, as PowerShell's > writes it.
  if (bytes.size() % 2 != 0) return "UTF-16 with an odd number of bytes";
  const auto unitAt = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(little ? first | second << 8 : first << 8 | second);
  };
  text.clear();
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    const std::string where = "bytes " + std::to_string(i + 1) + " and " + std::to_string(i + 2);
    char32_t code = unitAt(i);
    if (code >= 0xD800 && code <= 0xDFFF) {
      const char32_t low = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
      if (code >= 0xDC00 || low < 0xDC00 || low > 0xDFFF)
        return where + " are half of a UTF-16 character";
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (code == 0) return where + " are a NUL; a document is text";
    platform::appendUtf8(text, code);
  }
  return "";
}

std::string ReadSitesDocument(const std::string& text, const SavedGame& original, SavedGame& game,
                              std::vector<ValueChange>& changes, std::string& fingerprint) {
  fingerprint.clear();
  if (text.size() > LargestSitesDocument) return "larger than 1 MiB; no export is that large";
  std::string utf8;
  if (std::string problem = DocumentText(text, utf8); !problem.empty()) return problem;
  try {
    return ParseAndApply(utf8, original, game, changes, fingerprint);
  } catch (const DocumentProblem& problem) {
    return problem.message;
  } catch (const json::exception& error) {
    // Whatever else the library finds wrong is the document's fault too.
    return Problem(error);
  }
}
