#include "ui/core/localisation.hpp"

#include <cctype>
#include <memory>

#include "ui/core/json.hpp"
#include "ui/core/ressources.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

namespace {
struct EtatLangue {
  std::string langue = "fr";
  std::string locale = "fr-FR";
  std::unordered_map<std::string, std::string> dictionnaire;
};
EtatLangue& etat() {
  static EtatLangue e;
  return e;
}
std::unordered_map<std::string, std::string> lireDictionnaire(const std::string& langue) {
  std::unordered_map<std::string, std::string> d;
  const Ressource* r = trouverRessource("/i18n/" + langue + ".json");
  if (!r) return d;
  auto j = lireJson(r->contenu());
  if (!j || !j->is_object()) return d;
  for (auto it = j->begin(); it != j->end(); ++it)
    if (!it.key().empty() && it->is_string()) d.emplace(it.key(), it->get<std::string>());
  return d;
}
}  // namespace

const std::string& langueCourante() { return etat().langue; }
const std::string& localeCourante() { return etat().locale; }

void chargerLangue(const Stockage& stockage) {
  std::string code = stockage.lireTexte("kobel-durim-langue").value_or("fr");
  if (code != "en" && code != "ha") code = "fr";
  if (code == etat().langue && (code == "fr" || !etat().dictionnaire.empty())) return;
  definirLangue(code, code == "fr" ? std::unordered_map<std::string, std::string>{} : lireDictionnaire(code));
}

void definirLangue(const std::string& code, std::unordered_map<std::string, std::string> dictionnaire) {
  auto& e = etat();
  e.langue = code;
  e.locale = code == "en" ? "en-GB" : "fr-FR";
  e.dictionnaire = std::move(dictionnaire);
}

const std::string* chercherTraduction(std::string_view fr) {
  auto& d = etat().dictionnaire;
  if (d.empty()) return nullptr;
  auto it = d.find(std::string(fr));
  return it == d.end() ? nullptr : &it->second;
}

std::string trTexte(std::string_view texte) {
  if (etat().langue == "fr") return std::string(texte);
  // Trimmed lookup, surrounding white space kept.
  size_t debut = texte.find_first_not_of(" \t\n\r");
  if (debut == std::string_view::npos) return std::string(texte);
  size_t fin = texte.find_last_not_of(" \t\n\r") + 1;
  std::string_view coeur = texte.substr(debut, fin - debut);
  if (auto t = chercherTraduction(coeur))
    return std::string(texte.substr(0, debut)) + *t + std::string(texte.substr(fin));
  return std::string(texte);
}

std::string tr(TexteFr texte) { return trTexte(texte.fr); }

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
    r += modele[i++];
  }
  return r;
}

std::string traduire(TexteFr texte, Valeurs valeurs) { return remplacerMarques(tr(texte), valeurs); }

}  // namespace kobel
