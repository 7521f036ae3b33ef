#pragma once
// Interface texts. Every French text the interface shows is written in the code
// as a literal with the suffix _fr ("Enregistrer"_fr): that marks it for
// translation and lets the dictionary check find every one of them. Texts that
// come from the user or from a file are plain std::string and are never translated.
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kobel {

struct TexteFr {
  std::string_view fr;
};

constexpr TexteFr operator""_fr(const char* s, std::size_t n) { return TexteFr{std::string_view(s, n)}; }

// The text in the interface language (the page translator's rules: trimmed
// lookup, a leading run of symbols kept, " · " parts), adapted to the country.
std::string tr(TexteFr texte);
// Same for a French text known only at run time (a stored message, a label).
std::string trTexte(std::string_view texte);
// The colon between a label and its value, as the interface language writes it:
// " : " in French, ": " in English and Hausa ("Client : Awa", "Customer: Awa").
std::string_view deuxPoints();

// Translation with placeholders {1}, {2}, {nom}: replaced in one pass, so that a
// value holding "{2}" is never substituted again.
using Valeurs = std::initializer_list<std::pair<std::string_view, std::string>>;
std::string traduire(TexteFr texte, Valeurs valeurs);
std::string remplacerMarques(std::string_view modele, Valeurs valeurs);

// The one error of a domain operation: a French sentence, already in the
// interface language, shown where the screen shows its messages.
class ErreurMetier : public std::runtime_error {
 public:
  explicit ErreurMetier(TexteFr message) : std::runtime_error(tr(message)) {}
  explicit ErreurMetier(const std::string& messageTraduit) : std::runtime_error(messageTraduit) {}
};

}  // namespace kobel
