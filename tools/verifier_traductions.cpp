// Dictionary check, run with the tests: every interface text ("..."_fr in ui/
// and host/, test files aside) must have a real English and Hausa translation
// that keeps its placeholders. Fails listing each fault.
//
//   verifier_traductions SOURCE_FOLDER
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/extraction_fr.hpp"

namespace fs = std::filesystem;
using kobel::outils::extraireLitterauxFr;
using kobel::outils::marques;

namespace {

// A file that can't be opened gives an empty string, the same as an empty file. Binary mode leaves
// the bytes as they are, including any carriage return.
std::string lireFichier(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// JSON quoting escapes line breaks and quotes, so a message stays on one line. The text must be
// valid UTF-8, otherwise dump throws.
std::string cite(const std::string& t) { return nlohmann::json(t).dump(); }

std::string joindre(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& x : v) r += (r.empty() ? "" : " ") + x;
  return r.empty() ? "(aucune)" : r;
}

// entrees keeps the first translation read for a key. parTraduction is the reverse index, a
// multimap because several keys may share one translation.
struct Dictionnaire {
  std::string nom;  // "en.json"
  std::unordered_map<std::string, std::string> entrees;
  std::unordered_multimap<std::string, std::string> parTraduction;  // translation -> key
};

// Reads a dictionary: the whole file must be JSON; each entry line is read on
// its own, so that an entry written twice (two merged additions) is seen.
bool lireDictionnaire(const fs::path& chemin, Dictionnaire& d, std::vector<std::string>& erreurs,
                      std::vector<std::string>& avertissements) {
  d.nom = chemin.filename().string();
  std::string texte = lireFichier(chemin);
  // lireFichier can't tell a missing file from an empty one, hence the single message for both.
  if (texte.empty()) {
    erreurs.push_back(d.nom + " : fichier absent ou vide.");
    return false;
  }
  if (!nlohmann::json::accept(texte)) {
    erreurs.push_back(d.nom + " : le fichier n'est pas du JSON valide.");
    return false;
  }
  // A JSON object holds a key once, so parsing the file whole would hide repeated entries.
  std::istringstream lignes(texte);
  std::string ligne, precedente;
  int numero = 0;
  bool trie = true;
  while (std::getline(lignes, ligne)) {
    ++numero;
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    if (ligne == "{" || ligne == "}" || ligne.empty()) continue;
    std::string corps = ligne;
    // corps can't be empty here, since blank lines were skipped above. The line "Oui": "Yes",
    // loses its comma and is parsed as {"Oui": "Yes"}.
    if (corps.back() == ',') corps.pop_back();
    // The false argument turns exceptions off: a bad line gives a discarded value, and the loop
    // can report it and go on.
    auto j = nlohmann::json::parse("{" + corps + "}", nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 1 || !j.begin()->is_string()) {
      erreurs.push_back(d.nom + ":" + std::to_string(numero) + " : une entrée par ligne, \"Français\": \"Traduction\",");
      continue;
    }
    std::string cle = j.begin().key(), valeur = j.begin()->get<std::string>();
    if (cle.empty()) continue;
    // The order is by bytes, not by French collation: in UTF-8 "École" comes after "Zone". Equal
    // neighbours don't break it.
    if (!precedente.empty() && cle < precedente) trie = false;
    precedente = cle;
    // emplace leaves an existing entry untouched, so it->second is the first translation when the
    // key comes back.
    auto [it, nouvelle] = d.entrees.emplace(cle, valeur);
    if (!nouvelle) {
      if (it->second != valeur)
        erreurs.push_back(d.nom + ":" + std::to_string(numero) + " : " + cite(cle) + " a deux traductions : " +
                          cite(it->second) + " et " + cite(valeur));
      else
        avertissements.push_back(d.nom + ":" + std::to_string(numero) + " : " + cite(cle) + " est écrit deux fois.");
      continue;
    }
    // The entry stays in entrees even so, and main won't also report it as absent.
    if (valeur.empty()) erreurs.push_back(d.nom + ":" + std::to_string(numero) + " : " + cite(cle) + " a une traduction vide.");
    if (marques(cle) != marques(valeur))
      erreurs.push_back(d.nom + ":" + std::to_string(numero) + " : " + cite(cle) + " → " + cite(valeur) +
                        " : marques différentes (" + joindre(marques(cle)) + " / " + joindre(marques(valeur)) + ").");
  }
  if (!trie) avertissements.push_back(d.nom + " : les entrées ne sont pas toutes dans l'ordre des clés.");
  // Filled after the loop so that only the translations kept in entrees are indexed.
  for (const auto& [cle, valeur] : d.entrees) d.parTraduction.emplace(valeur, cle);
  // Faulty entries still return true, since the rest of the dictionary can be compared.
  return true;
}

// The size test keeps nom.size() - 9 from wrapping around on short names. For "texte_test.cpp", 14
// characters, the comparison starts at 5 and the file is left out.
bool estSource(const fs::path& p) {
  std::string nom = p.filename().string();
  if (nom.size() > 9 && nom.compare(nom.size() - 9, 9, "_test.cpp") == 0) return false;
  return p.extension() == ".cpp" || p.extension() == ".hpp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage : verifier_traductions DOSSIER_SOURCES\n";
    return 2;
  }
  fs::path racine = argv[1];

  // Every _fr literal, with where it first appears.
  std::map<std::string, std::string> textes;  // text -> "file:line"
  std::vector<fs::path> fichiers;
  for (const char* dossier : {"ui", "host"}) {
    if (!fs::is_directory(racine / dossier)) continue;
    for (const auto& e : fs::recursive_directory_iterator(racine / dossier))
      if (e.is_regular_file() && estSource(e.path())) fichiers.push_back(e.path());
  }
  // Directory iteration has no fixed order. Sorting first makes the place kept by emplace below,
  // the first one met, the same on every run.
  std::sort(fichiers.begin(), fichiers.end());
  for (const auto& f : fichiers)
    for (const auto& l : extraireLitterauxFr(lireFichier(f)))
      textes.emplace(l.texte, fs::relative(f, racine).string() + ":" + std::to_string(l.ligne));

  std::vector<std::string> erreurs, avertissements;
  // Index 0 is English and index 1 Hausa; the summary at the end relies on it.
  std::vector<Dictionnaire> dictionnaires(2);
  bool lus = lireDictionnaire(racine / "ui/i18n/en.json", dictionnaires[0], erreurs, avertissements);
  // The call stands left of && so that the second dictionary is read, and its faults listed, even
  // when the first one failed.
  lus = lireDictionnaire(racine / "ui/i18n/ha.json", dictionnaires[1], erreurs, avertissements) && lus;

  // With a dictionary unread, each text would be reported as absent from it and bury the real
  // cause.
  if (lus) {
    for (const auto& [texte, ou] : textes) {
      if (texte.empty()) continue;
      for (const auto& d : dictionnaires) {
        auto it = d.entrees.find(texte);
        if (it == d.entrees.end()) {
          erreurs.push_back(ou + " : " + cite(texte) + " absent de " + d.nom);
          continue;
        }
        // A French text that is also another entry's translation is taken for an
        // already translated text and would stay in French.
        auto autre = d.parTraduction.find(texte);
        // A text translated by itself, such as "Total" to "Total", is accepted. With "A" to "B"
        // and "B" to "C", the text "B" is reported.
        if (autre != d.parTraduction.end() && it->second != texte)
          erreurs.push_back(ou + " : " + cite(texte) + " est aussi la traduction de " + cite(autre->second) + " dans " +
                            d.nom + " : il resterait en français.");
      }
    }
  }

  for (const auto& a : avertissements) std::cout << "attention : " << a << "\n";
  for (const auto& e : erreurs) std::cout << e << "\n";
  std::cout << textes.size() << " textes d'interface, " << dictionnaires[0].entrees.size() << " entrées en anglais, "
            << dictionnaires[1].entrees.size() << " en haoussa : "
            << (erreurs.empty() ? "tout est traduit." : std::to_string(erreurs.size()) + " problème(s).") << "\n";
  // Warnings are printed but don't change the exit code.
  return erreurs.empty() ? 0 : 1;
}
