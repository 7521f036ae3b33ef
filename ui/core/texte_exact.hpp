#pragma once
// A collection's stored text split into its records in one pass, without
// building any JSON tree: the text must be exactly what writing the records
// gives back (versJson of each record, joined by commas, in brackets), so that
// it can be kept row by row and read back byte for byte. Every record must be
// an object whose "id" is a text.
//
// The scanner only answers when it is sure. Anything it does not prove exact
// (spacing, an escape versJson would write otherwise, a number in another
// form, a repeated field, invalid UTF-8, nesting deeper than
// PROFONDEUR_MAX_JSON, an id with escapes...) gives nullopt, and the caller
// takes the general path (parse, write again, compare), which decides.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/json.hpp"

namespace kobel {

// Length of the UTF-8 sequence at t[i] as the JSON reader accepts it (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when invalid.
size_t sequenceUtf8(std::string_view t, size_t i);

struct RecordExact {
  std::string_view texte;  // the record's text, inside the collection's text
  std::string id;
};

// `champs`, when given, names top-level fields to read for each record:
// `objets` (when not null) gets, per record, an object holding those of them
// the record has (with their values as JSON would read them).
std::optional<std::vector<RecordExact>> decouperCollectionExacte(std::string_view texte,
                                                                 const std::vector<std::string>* champs = nullptr,
                                                                 std::vector<Json>* objets = nullptr);

}  // namespace kobel
