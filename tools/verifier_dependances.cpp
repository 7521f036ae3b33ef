// Dependency check, run with the tests: scans every source under ui/ and fails
// listing each include that breaks the rules written in regles_dependances.hpp
// (ui/core depends on no domain folder, domain folders depend one way and
// module folders make no cycle, ui/ never on host/, no GTK, WebKit, GLib,
// HTTP or platform header in ui/), each call of the store's private memory
// outside ui/core, and each name of a collection's table written outside the
// store (in ui/, host/ and bench/).
//
//   verifier_dependances SOURCE_FOLDER
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/regles_dependances.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage : verifier_dependances DOSSIER_DES_SOURCES\n";
    return 2;
  }
  const fs::path racine = argv[1];
  if (!fs::is_directory(racine / "ui")) {
    std::cerr << "verifier_dependances : pas de dossier ui/ dans " << racine << "\n";
    return 2;
  }
  // The sources of a folder, relative to the source folder, sorted.
  auto fichiersDe = [&](const char* dossier) {
    std::vector<std::string> r;
    if (!fs::is_directory(racine / dossier)) return r;
    for (const auto& e : fs::recursive_directory_iterator(racine / dossier)) {
      if (!e.is_regular_file()) continue;
      const std::string ext = e.path().extension().string();
      if (ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc" || ext == ".hh" || ext == ".ipp" ||
          ext == ".inl")
        r.push_back(fs::relative(e.path(), racine).generic_string());
    }
    std::sort(r.begin(), r.end());
    return r;
  };
  auto lire = [&](const std::string& f) {
    std::ifstream in(racine / f, std::ios::binary);
    std::ostringstream contenu;
    contenu << in.rdbuf();
    return contenu.str();
  };
  const std::vector<std::string> fichiers = fichiersDe("ui");
  if (fichiers.empty()) {
    std::cerr << "verifier_dependances : aucun fichier source sous " << (racine / "ui") << "\n";
    return 2;
  }
  auto existe = [&](const std::string& chemin) { return fs::is_regular_file(racine / chemin); };
  int infractions = 0;
  auto signaler = [&](const kobel::outils::Infraction& i) {
    std::cout << i.fichier << ":" << i.ligne << ": #include " << i.inclusion << " : " << i.regle << "\n";
    ++infractions;
  };
  std::vector<std::pair<std::string, std::string>> sources;
  for (const auto& f : fichiers) {
    const std::string contenu = lire(f);
    for (const auto& i : kobel::outils::verifierInclusions(f, contenu, existe)) signaler(i);
    sources.emplace_back(f, contenu);
  }
  for (const auto& i : kobel::outils::verifierCycles(sources, existe)) signaler(i);
  int appels = 0;
  for (const auto& [f, contenu] : sources)
    for (const auto& i : kobel::outils::verifierMemoire(f, contenu)) {
      std::cout << i.fichier << ":" << i.ligne << ": " << i.inclusion << " : " << i.regle << "\n";
      ++appels;
    }
  // The tables' names: the interface, the host and the benchmarks.
  int tables = 0;
  for (const char* dossier : {"ui", "host", "bench"})
    for (const auto& f : fichiersDe(dossier))
      for (const auto& i : kobel::outils::verifierNomsDeTables(f, lire(f))) {
        std::cout << i.fichier << ":" << i.ligne << ": table " << i.inclusion << " : " << i.regle << "\n";
        ++tables;
      }
  if (infractions)
    std::cout << infractions << " inclusion(s) contraire(s) aux règles de dépendance (voir tools/regles_dependances.hpp)\n";
  if (appels) std::cout << appels << " appel(s) de memoire( hors de ui/core (voir tools/regles_dependances.hpp)\n";
  if (tables) std::cout << tables << " nom(s) de table hors du stockage (voir tools/regles_dependances.hpp)\n";
  if (infractions || appels || tables) return 1;
  std::cout << fichiers.size() << " fichiers de ui/ vérifiés : dépendances conformes\n";
  return 0;
}
