/*
 * Keeps one shared language state and turns French texts into shown texts with it. chargerLangue
 * and definirLangue fill the state through installer. trTexte then sends a text through
 * traduireBrut for the lookup and through adapterTexte for the country's words. tr and traduire
 * sit on top of that path, traduire filling the placeholders last. References, pointers and views
 * into the state follow or lose their target when installer runs again.
 */
#include "ui/core/localisation.hpp"

#include <utf8proc.h>

#include <functional>
#include <memory>
#include <unordered_set>

#include "ui/core/cles.hpp"
#include "ui/core/json.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/ressources.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {

const std::vector<Langue> LANGUES = {{"fr", "Français"}, {"en", "English"}, {"ha", "Hausa"}};

namespace {

// Lookups by std::string_view without building a std::string.
struct HachageTexte {
  using is_transparent = void;
  // A std::string and a view of the same characters hash alike here, which a mixed lookup needs to
  // land in the right bucket.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Dictionnaire = std::unordered_map<std::string, std::string, HachageTexte, std::equal_to<>>;

// The defaults describe French with no entries, so texts pass through untranslated before a first
// load.
struct EtatLangue {
  std::string langue = "fr";
  std::string locale = "fr-FR";
  Dictionnaire dictionnaire;
  // Every translation of the dictionary (views into its values, which never
  // move: the map's nodes are stable).
  std::unordered_set<std::string_view, HachageTexte, std::equal_to<>> traductions;
  bool embarque = true;  // the dictionary is the built-in one of `langue`
};
EtatLangue& etat() {
  static EtatLangue e;
  return e;
}

void installer(const std::string& code, Dictionnaire dictionnaire, bool embarque) {
  auto& e = etat();
  e.langue = code;
  e.locale = code == "en" ? "en-GB" : "fr-FR";
  // The views point into the values of the old dictionary, so they are dropped before the
  // assignment below destroys those values.
  e.traductions.clear();
  e.dictionnaire = std::move(dictionnaire);
  e.traductions.reserve(e.dictionnaire.size());
  // Two French keys with the same translation leave one view, which is enough for a membership
  // test.
  for (const auto& [fr, t] : e.dictionnaire) e.traductions.insert(t);
  e.embarque = embarque;
}

// A missing resource, unreadable JSON or a root that is not an object gives an empty dictionary,
// and traduireBrut then returns the French text.
Dictionnaire lireDictionnaire(const std::string& langue) {
  Dictionnaire d;
  const Ressource* r = trouverRessource("/i18n/" + langue + ".json");
  if (!r) return d;
  auto j = lireJson(r->contenu());
  if (!j || !j->is_object()) return d;
  d.reserve(j->size());
  // Entries with an empty key or a value that is not a string are skipped one by one; the others
  // still load.
  for (auto it = j->begin(); it != j->end(); ++it)
    if (!it.key().empty() && it->is_string()) d.insert_or_assign(it.key(), it->get<std::string>());
  return d;
}

// ---- Unicode classes, as a browser's String.prototype.trim and \p{L} \p{N} see them.


bool estLettre(utf8proc_int32_t c) {
  // Marks, joiners and skin-tone modifiers are not letters, so traduireBrut skips a whole emoji
  // sequence as symbols.
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool estChiffre(utf8proc_int32_t c) {
  auto k = utf8proc_category(c);
  return k == UTF8PROC_CATEGORY_ND || k == UTF8PROC_CATEGORY_NL || k == UTF8PROC_CATEGORY_NO;
}

void remplacerTout(std::string& s, std::string_view motif, std::string_view par) {
  // An empty pattern matches at every position and the loop would not end.
  if (motif.empty()) return;
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // replaced again.
  for (size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + par.size())) s.replace(p, motif.size(), par);
}

// The translator's rules on one text (no country adaptation).
std::string traduireBrut(std::string_view texte) {
  const auto& e = etat();
  if (e.dictionnaire.empty()) return std::string(texte);
  std::string_view coeur = rognerVue(texte);
  if (coeur.empty()) return std::string(texte);
  // The subtraction relies on coeur being a slice of texte. For "  Nouveau client \n" debut is 2
  // and fin is 16, so avec puts back two spaces before and " \n" after.
  const size_t debut = static_cast<size_t>(coeur.data() - texte.data());
  const size_t fin = debut + coeur.size();
  // Tested before the key lookup because a translation can also be a key: with Ventes -> Sales and
  // Sales -> Soldes, a shown "Sales" must not turn into "Soldes".
  if (e.traductions.count(coeur)) return std::string(texte);

  auto avec = [&](std::string_view avant, const std::string& traduction) {
    std::string r;
    r.reserve(texte.size() + traduction.size());
    r += texte.substr(0, debut);
    r += avant;
    r += traduction;
    r += texte.substr(fin);
    return r;
  };
  if (auto it = e.dictionnaire.find(coeur); it != e.dictionnaire.end()) return avec({}, it->second);

  // A leading run of characters that are neither letters nor digits, then a letter.
  size_t i = 0;
  // i advances by the byte length of each character. In "➕ Nouveau client" the sign takes 3 bytes
  // and the space 1, so i stops at 4.
  while (i < coeur.size()) {
    size_t n;
    utf8proc_int32_t c = lireCaractere(coeur, i, n);
    if (estLettre(c) || estChiffre(c)) break;
    i += n;
  }
  // With i at 0 the whole text has already been looked up; with i at the end there are only
  // symbols. A run that stops on a digit is not looked up either.
  if (i > 0 && i < coeur.size()) {
    size_t n;
    if (estLettre(lireCaractere(coeur, i, n))) {
      if (auto it = e.dictionnaire.find(coeur.substr(i)); it != e.dictionnaire.end())
        return avec(coeur.substr(0, i), it->second);
    }
  }

  // Parts joined by " · ".
  static constexpr std::string_view SEPARATEUR = " · ";
  if (coeur.find(SEPARATEUR) != std::string_view::npos) {
    std::vector<std::string_view> parties;
    // Views are cut between separators of 4 bytes: in "Clients · Ventes" q is 7 and the next part
    // starts at 11.
    for (size_t p = 0;;) {
      size_t q = coeur.find(SEPARATEUR, p);
      parties.push_back(coeur.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
      if (q == std::string_view::npos) break;
      p = q + SEPARATEUR.size();
    }
    bool uneCle = false;
    // Parts are looked up exactly, without the symbol rule: "➕ Clients · Ventes" becomes "➕
    // Clients · Sales".
    for (auto p : parties) uneCle = uneCle || e.dictionnaire.find(p) != e.dictionnaire.end();
    if (uneCle) {
      std::string r;
      for (size_t k = 0; k < parties.size(); ++k) {
        if (k) r += SEPARATEUR;
        auto it = e.dictionnaire.find(parties[k]);
        r += it != e.dictionnaire.end() ? std::string_view(it->second) : parties[k];
      }
      return avec({}, r);
    }
  }
  return std::string(texte);
}

}  // namespace

const std::string& langueCourante() { return etat().langue; }
const std::string& localeCourante() { return etat().locale; }

void chargerLangue(const Stockage& stockage) {
  // Comes before the early return, so a change of country alone still takes effect.
  chargerPays(stockage);
  std::string code = stockage.lireTexte(cle::langue).value_or("fr");
  // The comparison is case-sensitive: "EN" gives French.
  if (code != "en" && code != "ha") code = "fr";
  const auto& e = etat();
  // Keeps a built-in dictionary already in place. French is complete without entries, while an
  // empty dictionary in another language is read again. One set by definirLangue has embarque
  // false and is replaced even for the same code.
  if (code == e.langue && e.embarque && (code == "fr" || !e.dictionnaire.empty())) return;
  installer(code, code == "fr" ? Dictionnaire{} : lireDictionnaire(code), true);
}

void definirLangue(const std::string& code, std::unordered_map<std::string, std::string> dictionnaire) {
  Dictionnaire d;
  d.reserve(dictionnaire.size());
  for (auto& [fr, t] : dictionnaire)
    if (!fr.empty()) d.emplace(fr, std::move(t));
  installer(code == "en" || code == "ha" ? code : "fr", code == "en" || code == "ha" ? std::move(d) : Dictionnaire{},
            false);
}

// No trimming and no symbol rule here. The pointer holds until the next installer call.
const std::string* chercherTraduction(std::string_view fr) {
  const auto& d = etat().dictionnaire;
  auto it = d.find(fr);
  return it == d.end() ? nullptr : &it->second;
}

bool estTraduction(std::string_view texte) { return etat().traductions.count(texte) > 0; }

std::string adapterTexte(std::string_view texte, bool francais) {
  const Pays& p = paysCourant();
  std::string r(texte);
  if (p.monnaie != "FCFA" && r.find("FCFA") != std::string::npos) remplacerTout(r, "FCFA", p.monnaie);
  // The first letters are left out so that one search covers both the capitalised and the
  // lower-case form.
  if (francais && p.zone == "tropical" &&
      (r.find("ivernage") != std::string::npos || r.find("ontre-saison") != std::string::npos)) {
    remplacerTout(r, "Contre-saison", "Saison sèche");
    remplacerTout(r, "contre-saison", "saison sèche");
    remplacerTout(r, "Hivernage", "Saison des pluies");
    remplacerTout(r, "hivernage", "saison des pluies");
  }
  return r;
}

// The lookup must come first, since the keys contain "FCFA" and the Sahel words: "Apport personnel
// (GH₵)" would match no key.
std::string trTexte(std::string_view texte) { return adapterTexte(traduireBrut(texte), etat().langue == "fr"); }

std::string tr(TexteFr texte) { return trTexte(texte.fr); }

std::string_view deuxPoints() { return etat().langue == "fr" ? " : " : ": "; }

std::string remplacerMarques(std::string_view modele, Valeurs valeurs) {
  std::string r;
  r.reserve(modele.size());
  size_t i = 0;
  while (i < modele.size()) {
    if (modele[i] == '{') {
      size_t f = modele.find('}', i + 1);
      if (f != std::string_view::npos) {
        std::string_view nom = modele.substr(i + 1, f - i - 1);
        bool remplace = false;
        // When a name is given twice, the first value wins.
        for (const auto& [n, v] : valeurs)
          if (n == nom) {
            r += v;
            remplace = true;
            break;
          }
        if (remplace) {
          i = f + 1;
          continue;
        }
      }
    }
    // An unmatched brace is copied alone and the scan resumes right after it, so "{{1}" with 1 =
    // Awa gives "{Awa".
    r += modele[i++];
  }
  return r;
}

// The values are written as given: they are user data or texts already shown in
// the interface language, so the country's words are applied to the model only.
std::string traduire(TexteFr texte, Valeurs valeurs) { return remplacerMarques(tr(texte), valeurs); }

Noeud traduireLibelle(TexteFr libelle) { return Noeud::texte(tr(libelle)); }
Noeud traduireLibelle(Noeud libelle) { return libelle; }

}  // namespace kobel
