#pragma once
// Small text helpers of the sales screens: Unicode case mapping (utf8proc),
// trimming, and reading a number as a user typed it.
#include <optional>
#include <string>
#include <string_view>

namespace kobel {

// Unicode lower / upper case of a UTF-8 text (invalid bytes are kept as they are).
std::string minuscules(std::string_view texte);
std::string majuscules(std::string_view texte);
// Without the white space at both ends.
std::string rogner(std::string_view texte);
// A number typed in a field: "12.5", "12,5", " 1 500 " (spaces and no-break
// spaces between digits are ignored). Empty or unreadable text gives nullopt.
std::optional<double> lireNombreSaisi(std::string_view texte);
// The first UTF-8 character of a text, whole (one to four bytes).
std::string premierCaractere(std::string_view texte);

}  // namespace kobel
