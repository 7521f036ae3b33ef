#pragma once
// Test fixture for the host: a temporary user (HOME, XDG folders, TMPDIR) seen
// through a Linux platform whose environment is a map and whose programs are
// only noted, never started.
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/commandes.hpp"
#include "host/plateforme_linux.hpp"

namespace kobel::hote::essai {

struct BacASable {
  fs::path racine;
  fs::path home;
  std::map<std::string, std::string> env;
  std::vector<std::vector<std::string>> lancements;  // every program asked for
  std::vector<Attente> attentes;
  std::vector<std::string> montres;                  // URIs given to the file manager
  ResultatLancement reponse{true, {}, 0};            // what a started program does
  bool gestionnaireFichiers = true;                  // the file manager answers
  int64_t temps = 1774944000123456789;               // nanoseconds, see horloge
  PlateformeLinux plateforme;
  CommandesHote commandes;

  BacASable()
      : racine(creerRacine()),
        home(racine / "home"),
        plateforme(options()),
        commandes(plateforme, {[this] { return temps++; }, [] { return int64_t{4242}; }}) {
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    env["XDG_DATA_HOME"] = (home / ".local" / "share").string();
    env["TMPDIR"] = (racine / "tmp").string();
    fs::create_directories(home / ".config");
    fs::create_directories(racine / "tmp");
  }
  ~BacASable() {
    std::error_code ec;
    fs::permissions(racine, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(racine, ec);
  }
  BacASable(const BacASable&) = delete;

  static fs::path creerRacine() {
    std::string modele = (fs::temp_directory_path() / "kobel-hote-XXXXXX").string();
    if (!mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
    return modele;
  }

  OptionsLinux options() {
    OptionsLinux o;
    o.variable = [this](const std::string& nom) -> std::optional<std::string> {
      auto it = env.find(nom);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    o.lanceur = [this](const std::vector<std::string>& args, Attente a) {
      lancements.push_back(args);
      attentes.push_back(a);
      return reponse;
    };
    o.montrerElements = [this](const std::vector<std::string>& uris) {
      if (!gestionnaireFichiers) return false;
      montres.insert(montres.end(), uris.begin(), uris.end());
      return true;
    };
    return o;
  }

  void userDirs(const std::string& texte) {
    std::ofstream(home / ".config" / "user-dirs.dirs") << texte;
  }

  ResultatHote appeler(const std::string& commande, const Json& args) { return commandes.appeler(commande, args); }

  static std::string lire(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Every file under a folder, as paths relative to it.
  static std::vector<std::string> fichiers(const fs::path& dossier) {
    std::vector<std::string> r;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec))
      if (it->is_regular_file()) r.push_back(fs::relative(it->path(), dossier).string());
    std::sort(r.begin(), r.end());
    return r;
  }
};

}  // namespace kobel::hote::essai
