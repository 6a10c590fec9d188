// The sites of a save as a JSON document, for scripts, and such a document
// read back and checked before any of it counts.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/site_args.h"

// Changed whenever a document of this version would be read differently.
constexpr int SitesFormatVersion = 1;
// Larger documents are refused unread: an export is about 12 KiB.
constexpr std::size_t LargestSitesDocument = std::size_t{1} << 20;

// One site (index 0..48): number, name, name_bytes and the five values.
nlohmann::ordered_json SiteJson(const SavedGame& game, int site);
// {"format_version": 1, "fingerprint": ..., "sites": [...]} for the sites
// given.
nlohmann::ordered_json SitesJson(const SavedGame& game, const std::vector<int>& sites);

// The record's fingerprint as a document carries it: a hash of all its
// 43,778 bytes, so that an import can tell the save changed since.
std::string RecordFingerprint(const SavedGame& game);
// True when a document's fingerprint (empty: the document has none, as one
// written by hand) allows applying it to the record a save holds now.
bool DocumentMatches(const std::string& fingerprint, const SavedGame& onDisk);

// Reads a document as SitesJson writes it (its bytes, at most
// LargestSitesDocument, as DocumentText takes them): every site it gives,
// matched by number, takes the values the document gives it. Refused whole (the
// problem returned, `game` and `changes` as they came) for anything the
// format does not allow: a syntax error (with line and column), a NUL
// byte, an unknown key, a key twice in one object, a value of the wrong
// type, a number beyond what the machine holds, a new value outside
// 0..9999 (a value the save already holds is taken whatever it is; -0 is
// 0), a site given twice, a name that is not the save's, nesting deeper
// than the format's. `fingerprint` gets the document's own (empty when it
// gives none) as soon as it is read, even when a problem is found later.
// A document's bytes as the UTF-8 text the parser reads: UTF-8 as it is or
// after a BOM, UTF-16 after a BOM of either byte order; "" or the problem
// (a NUL anywhere, UTF-16 that is not whole).
std::string DocumentText(const std::string& bytes, std::string& text);

std::string ReadSitesDocument(const std::string& text, const SavedGame& original, SavedGame& game,
                              std::vector<ValueChange>& changes, std::string& fingerprint);
