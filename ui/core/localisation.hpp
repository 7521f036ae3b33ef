#pragma once
// Language of the interface and the translator. French is the source: every
// interface text is written in French and is its own lookup key in the English
// and Hausa dictionaries (ui/i18n). The language and the country are chosen once
// when the page loads; changing either reloads the page.
//
// How a French text becomes the shown text (tr, trTexte, traduire):
//   1. a text that is empty once trimmed, or that already equals one of the
//      dictionary's translations, is left alone;
//   2. the trimmed text is looked up, surrounding white space kept;
//   3. else a leading run of symbols (emoji, signs, spaces) is kept and the rest,
//      from its first letter, is looked up;
//   4. else a text made of parts joined by " · " is translated part by part when
//      at least one part is a key;
//   5. else the text stays as it is (a missing entry shows the French text);
// then the text is adapted to the country (adapterTexte).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/html.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

class Stockage;

struct Langue {
  std::string_view code;  // "fr"
  std::string_view nom;   // its own name, never translated: "Français"
};
// In display order: Français, English, Hausa.
extern const std::vector<Langue> LANGUES;

// "fr", "en" or "ha".
const std::string& langueCourante();
// "fr-FR" or "en-GB" (Hausa uses the French formats).
const std::string& localeCourante();

// Reads the stored language (anything but "en" or "ha" means "fr") and picks its
// dictionary, and reads the stored country (pays.hpp); called at every page load.
void chargerLangue(const Stockage& stockage);
// Tests: sets the language and dictionary directly.
void definirLangue(const std::string& code, std::unordered_map<std::string, std::string> dictionnaire);

// The dictionary entry for an exact French text, or nullptr.
const std::string* chercherTraduction(std::string_view fr);
// True when the text is one of the current dictionary's translations.
bool estTraduction(std::string_view texte);

// The country's words: "FCFA" becomes the country's currency when it is another
// one; in French, for a tropical country, the Sahel season words (hivernage,
// contre-saison) become those of the coast (saison des pluies, saison sèche).
std::string adapterTexte(std::string_view texte, bool francais);

// A label that may be a French text or an element: the text is translated, the
// element is kept as it is.
Noeud traduireLibelle(TexteFr libelle);
Noeud traduireLibelle(Noeud libelle);

}  // namespace kobel
