// The dependency rules of the sources, checked with the tests (verifier_dependances):
//
//   1. ui/core depends on no other folder of ui/ (ui/sales, ui/money, ui/steering,
//      ui/creation and any later one): code two folders need lives in ui/core.
//   2. Nothing under ui/ includes host/ (the host depends on the interface,
//      never the reverse).
//   3. Nothing under ui/ includes a desktop, web view or HTTP library: GTK, GDK,
//      Cairo, Pango, WebKit, JavaScriptCore, GIO, GLib, GObject, libsoup,
//      cpp-httplib, libcurl.
//   4. Code under ui/ includes no platform header (POSIX, Linux, Windows, X11,
//      Wayland); it reaches files and programs through the host command
//      interface. Tests under ui/ (*_test.cpp) may include the POSIX headers
//      they need to run independent tools and make temporary folders, and only
//      those: unistd.h, fcntl.h, spawn.h, sys/types.h, sys/stat.h, sys/wait.h,
//      sys/time.h, sys/resource.h.
//   5. Dependencies between domain folders point one way:
//        ui/creation, ui/steering -> ui/money -> ui/sales -> ui/core.
//      ui/sales includes nothing of ui/money, ui/steering or ui/creation;
//      ui/money nothing of ui/steering or ui/creation; ui/steering and
//      ui/creation may read ui/sales and ui/money, and no two domain folders
//      include each other (no cycle between domain folders).
//   6. No include cycle between module folders (ui/<domain>/<module>/): the
//      records and operations of a module (every file but its screens,
//      *_ecran.* and *_onglet.*, and its tests) never include a module that
//      includes them back, directly or through others. A screen draws what
//      several modules hold (the sales screen hosts the quotes tab and prints
//      documents): it stands above every module's records and is not part of
//      the module graph. Two mutual dependencies older than this rule are
//      listed in kCyclesConnus, include by include, until they are undone; any
//      other include that closes a cycle is refused.
//   7. No file outside ui/core calls the store's private memory (`memoire(`):
//      a module reads a collection through VueCollection (with its id index),
//      a derived figure through valeurDerivee, or an indexed store query;
//      only ui/core keeps things in the store object.
//   8. Only the store (ui/core/stockage*) knows the SQL names of the
//      collections' tables: no other file contains "donnees_kobel_durim" (in
//      any case). A module names its own collection's table with
//      tableCollection(key) and asks another module's functions for the rest.
//
// The standard C and C++ libraries, SQLite, nlohmann-json, OpenSSL, utf8proc,
// libqrencode and libsodium are allowed everywhere.
#pragma once

#include <algorithm>
#include <cctype>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kobel::outils {

struct Infraction {
  std::string fichier;    // relative to the source folder: "ui/core/x.cpp"
  int ligne = 0;          // 1-based
  std::string inclusion;  // as written: <gtk/gtk.h> or "host/commandes.hpp"
  std::string regle;      // why it is refused, in French
};

namespace detail {

inline bool commencePar(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Lexically normalises "a/./b/../c" to "a/c"; a path that climbs above the
// source folder keeps its leading "..".
inline std::string normaliser(std::string_view chemin) {
  std::vector<std::string> parts;
  size_t debut = 0;
  while (debut <= chemin.size()) {
    size_t fin = chemin.find('/', debut);
    if (fin == std::string_view::npos) fin = chemin.size();
    std::string part(chemin.substr(debut, fin - debut));
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    debut = fin + 1;
  }
  std::string r;
  for (const auto& p : parts) r += (r.empty() ? "" : "/") + p;
  return r;
}

inline std::string_view nomFichier(std::string_view fichier) {
  size_t i = fichier.rfind('/');
  return i == std::string_view::npos ? fichier : fichier.substr(i + 1);
}

inline std::string dossierDe(std::string_view fichier) {
  size_t i = fichier.rfind('/');
  return i == std::string_view::npos ? std::string() : std::string(fichier.substr(0, i));
}

// First folder under ui/ of a source path ("ui/sales/x.cpp" -> "sales"), or "".
inline std::string domaineUi(std::string_view chemin) {
  if (!commencePar(chemin, "ui/")) return {};
  std::string_view reste = chemin.substr(3);
  size_t i = reste.find('/');
  return i == std::string_view::npos ? std::string() : std::string(reste.substr(0, i));
}

// Place of a domain folder in the one-way order of rule 5; -1 for a folder
// the rule does not know (assets, dictionaries).
inline int rangDomaine(std::string_view domaine) {
  if (domaine == "core") return 0;
  if (domaine == "sales") return 1;
  if (domaine == "money") return 2;
  if (domaine == "steering" || domaine == "creation") return 3;
  return -1;
}

// The module folder of a source path ("ui/sales/caisse/caisse.cpp" ->
// "ui/sales/caisse"), or "" for a file that is in none (ui/core, a file
// directly in a domain folder).
inline std::string dossierModule(std::string_view chemin) {
  const std::string domaine = domaineUi(chemin);
  if (domaine.empty() || domaine == "core") return {};
  std::string_view reste = chemin.substr(4 + domaine.size());
  size_t i = reste.find('/');
  return i == std::string_view::npos ? std::string() : "ui/" + domaine + "/" + std::string(reste.substr(0, i));
}

// A header name ("glib.h"), a folder ("gtk/") or a prefix ("cairo*").
struct Famille {
  std::string_view motif;
  std::string_view nom;
};

// Desktop, web view and HTTP libraries (rule 3).
inline constexpr std::array<Famille, 20> kBibliothequesInterdites = {{
    {"gtk/", "GTK"},
    {"gtk.h", "GTK"},
    {"gdk/", "GTK (GDK)"},
    {"gdk-pixbuf/", "GTK (gdk-pixbuf)"},
    {"cairo*", "GTK (Cairo)"},
    {"pango/", "GTK (Pango)"},
    {"webkit2/", "WebKit"},
    {"webkit/", "WebKit"},
    {"webkitdom/", "WebKit"},
    {"JavaScriptCore/", "WebKit (JavaScriptCore)"},
    {"jsc/", "WebKit (JavaScriptCore)"},
    {"gio/", "GIO"},
    {"glib.h", "GLib"},
    {"glib/", "GLib"},
    {"glib-object.h", "GLib"},
    {"gmodule.h", "GLib"},
    {"gobject/", "GLib (GObject)"},
    {"libsoup*", "HTTP (libsoup)"},
    {"httplib.h", "HTTP (cpp-httplib)"},
    {"curl/", "HTTP (libcurl)"},
}};

// Platform headers (rule 4), written as above.
inline constexpr std::array<std::string_view, 39> kEntetesPlateforme = {
    "sys/",       "linux/",     "asm/",         "netinet/",    "arpa/",      "net/",
    "X11/",       "unistd.h",   "fcntl.h",      "spawn.h",   "dirent.h",    "pwd.h",      "grp.h",
    "dlfcn.h",    "poll.h",     "pthread.h",    "termios.h", "syslog.h",    "netdb.h",    "ifaddrs.h",
    "semaphore.h", "mqueue.h",  "sched.h",      "utmp.h",    "glob.h",      "ftw.h",      "libgen.h",
    "wayland-*",  "windows.h",  "winsock2.h",   "ws2tcpip.h", "io.h",       "direct.h",   "shlobj.h",
    "shellapi.h", "winbase.h",  "process.h",    "tchar.h",   "aclapi.h",
};

// What tests under ui/ may include of those.
inline constexpr std::array<std::string_view, 8> kPlateformePermiseAuxTests = {
    "unistd.h", "fcntl.h", "spawn.h", "sys/types.h", "sys/stat.h", "sys/wait.h", "sys/time.h", "sys/resource.h",
};

inline bool correspond(std::string_view entete, std::string_view motif) {
  if (motif.back() == '*') return commencePar(entete, motif.substr(0, motif.size() - 1));
  if (motif.back() == '/') return commencePar(entete, motif);
  return entete == motif;
}

// The file name without folder nor extension ("ui/sales/x/x_test.cpp" -> "x_test").
inline std::string_view baseDe(std::string_view fichier) {
  size_t i = fichier.rfind('/');
  std::string_view nom = i == std::string_view::npos ? fichier : fichier.substr(i + 1);
  size_t point = nom.rfind('.');
  return point == std::string_view::npos ? nom : nom.substr(0, point);
}
inline bool finitPar(std::string_view s, std::string_view f) {
  return s.size() > f.size() && s.substr(s.size() - f.size()) == f;
}
inline bool estTest(std::string_view fichier) { return finitPar(baseDe(fichier), "_test"); }
// A screen, or a part of one (a tab): above the module graph of rule 6.
inline bool estEcran(std::string_view fichier) {
  return finitPar(baseDe(fichier), "_ecran") || finitPar(baseDe(fichier), "_onglet");
}

// The include directives of a source text (line, delimiter, name), comments
// and string literals aside.
struct Directive {
  int ligne;
  char delimiteur;  // '<' or '"'
  std::string nom;
};

inline std::vector<Directive> directives(std::string_view src) {
  std::vector<Directive> r;
  bool dansCommentaire = false;
  int numero = 0;
  size_t debut = 0;
  while (debut < src.size()) {
    size_t fin = src.find('\n', debut);
    if (fin == std::string_view::npos) fin = src.size();
    std::string_view ligne = src.substr(debut, fin - debut);
    debut = fin + 1;
    ++numero;
    // Blank out block comments, which may span lines.
    std::string propre;
    for (size_t i = 0; i < ligne.size(); ++i) {
      if (dansCommentaire) {
        if (ligne.compare(i, 2, "*/") == 0) {
          dansCommentaire = false;
          ++i;
        }
        propre += ' ';
      } else if (ligne.compare(i, 2, "/*") == 0) {
        dansCommentaire = true;
        ++i;
        propre += ' ';
      } else if (ligne.compare(i, 2, "//") == 0) {
        break;
      } else {
        propre += ligne[i];
      }
    }
    size_t i = propre.find_first_not_of(" \t");
    if (i == std::string::npos || propre[i] != '#') continue;
    i = propre.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos) continue;
    size_t longueur = 0;
    for (std::string_view mot : {"include_next", "include", "import"})
      if (propre.compare(i, mot.size(), mot) == 0) {
        longueur = mot.size();
        break;
      }
    if (longueur == 0) continue;
    i = propre.find_first_not_of(" \t", i + longueur);
    if (i == std::string::npos || (propre[i] != '<' && propre[i] != '"')) continue;
    char fermant = propre[i] == '<' ? '>' : '"';
    size_t j = propre.find(fermant, i + 1);
    if (j == std::string::npos) continue;
    r.push_back({numero, propre[i], propre.substr(i + 1, j - i - 1)});
  }
  return r;
}

// Where a project include points, relative to the source folder (a quoted
// include is looked up beside the including file first, as the compiler does).
inline std::string cibleDe(std::string_view fichier, const Directive& d,
                           const std::function<bool(const std::string&)>& existe) {
  const std::string nom = normaliser(d.nom);
  if (d.delimiteur != '"') return nom;
  std::string voisin = normaliser(dossierDe(fichier) + "/" + d.nom);
  const bool relatif = commencePar(d.nom, "./") || commencePar(d.nom, "../");
  return relatif || existe(voisin) ? voisin : nom;
}

inline std::string ecritDe(const Directive& d) {
  return d.delimiteur == '<' ? "<" + d.nom + ">" : "\"" + d.nom + "\"";
}

}  // namespace detail

// The includes older than rule 6 that close a cycle between two module
// folders, tolerated one by one until the code they join is split:
//   - the accounts' operations keep the money journal's figures current
//     (tresorerieApresOperation) and the cash count reads its balances, while
//     the journal reads the accounts and their operations;
//   - creating an article writes its opening stock, while the stock reads
//     the articles.
struct InclusionConnue {
  std::string_view fichier;
  std::string_view cible;
};
inline constexpr std::array<InclusionConnue, 2> kCyclesConnus = {{
    {"ui/money/comptes/comptes.cpp", "ui/money/journal/tresorerie.hpp"},
    {"ui/sales/catalogue/catalogue.cpp", "ui/sales/stock/stock.hpp"},
}};

// Checks one source file. `fichier` is relative to the source folder; `existe`
// says whether a path relative to the source folder is a file (a quoted include
// is looked up beside the including file first, as the compiler does).
inline std::vector<Infraction> verifierInclusions(std::string_view fichier, std::string_view contenu,
                                                  const std::function<bool(const std::string&)>& existe) {
  using namespace detail;
  std::vector<Infraction> r;
  const std::string domaine = domaineUi(fichier);
  if (!commencePar(fichier, "ui/")) return r;
  const bool test = estTest(fichier);
  for (const auto& d : directives(contenu)) {
    const std::string ecrit = ecritDe(d);
    auto refuser = [&](std::string regle) { r.push_back({std::string(fichier), d.ligne, ecrit, std::move(regle)}); };
    const std::string nom = normaliser(d.nom);

    const std::string cible = cibleDe(fichier, d, existe);
    if (commencePar(cible, "host/") || cible == "host" || commencePar(cible, "../")) {
      refuser(commencePar(cible, "../") ? "inclusion hors du dossier des sources"
                                        : "ui/ ne dépend jamais de host/ (l'hôte dépend de l'interface, pas l'inverse)");
      continue;
    }
    const std::string autre = domaineUi(cible);
    if (domaine == "core") {
      if (!autre.empty() && autre != "core") {
        refuser("ui/core ne dépend d'aucun dossier métier (ui/" + autre +
                ") : ce dont deux dossiers ont besoin vit dans ui/core");
        continue;
      }
    }
    if (autre != domaine && rangDomaine(domaine) > 0 && rangDomaine(autre) > rangDomaine(domaine)) {
      refuser("ui/" + domaine + " n'inclut rien de ui/" + autre +
              " : les dépendances entre dossiers métier vont dans un seul sens "
              "(ui/creation, ui/steering -> ui/money -> ui/sales -> ui/core)");
      continue;
    }
    // Library and platform headers: only what is not a file of the project.
    if (d.delimiteur == '"' && existe(cible)) continue;
    bool refuse = false;
    for (const auto& f : kBibliothequesInterdites) {
      if (correspond(nom, f.motif)) {
        refuser("le code de ui/ n'inclut ni GTK, ni WebKit, ni GLib/GIO, ni HTTP (" + std::string(f.nom) + ")");
        refuse = true;
        break;
      }
    }
    if (refuse) continue;
    for (const auto& p : kEntetesPlateforme) {
      if (!correspond(nom, p)) continue;
      const bool permis = test && std::find(kPlateformePermiseAuxTests.begin(), kPlateformePermiseAuxTests.end(),
                                            std::string_view(nom)) != kPlateformePermiseAuxTests.end();
      if (!permis)
        refuser(test ? "en-tête de plateforme non permis dans un test de ui/ (permis : unistd.h, fcntl.h, spawn.h, "
                       "sys/types.h, sys/stat.h, sys/wait.h, sys/time.h, sys/resource.h)"
                     : "en-tête de plateforme dans ui/ : passer par l'interface des commandes de l'hôte");
      break;
    }
  }
  return r;
}

namespace detail {

// One include from a folder to another, the first one met (the witness).
struct Arete {
  std::string de, vers;
  Infraction temoin;
};

// The cycles of the graph, one per strongly connected part: the shortest
// cycle through its first folder (in name order), each include of it reported
// with the whole cycle as its reason.
inline std::vector<Infraction> cycles(const std::vector<Arete>& aretes, const std::string& quoi) {
  std::map<std::string, std::vector<const Arete*>> sortantes;
  std::set<std::string> noeuds;
  for (const auto& a : aretes) {
    sortantes[a.de].push_back(&a);
    noeuds.insert(a.de);
    noeuds.insert(a.vers);
  }
  // Which folders reach which (the graphs are a few dozen folders).
  auto atteints = [&](const std::string& depart) {
    std::set<std::string> vus;
    std::vector<std::string> pile{depart};
    while (!pile.empty()) {
      std::string n = pile.back();
      pile.pop_back();
      for (const Arete* a : sortantes[n])
        if (vus.insert(a->vers).second) pile.push_back(a->vers);
    }
    return vus;
  };
  std::map<std::string, std::set<std::string>> portee;
  for (const auto& n : noeuds) portee[n] = atteints(n);
  std::vector<Infraction> r;
  std::set<std::string> traites;
  for (const auto& n : noeuds) {
    if (traites.count(n) || !portee[n].count(n)) continue;
    // Its part: the folders it reaches that reach it back.
    for (const auto& m : portee[n])
      if (portee[m].count(n)) traites.insert(m);
    // Shortest way back to n (breadth first, in name order).
    std::map<std::string, const Arete*> par;
    std::vector<std::string> file{n};
    const Arete* fin = nullptr;
    for (size_t i = 0; i < file.size() && !fin; ++i) {
      auto suivantes = sortantes[file[i]];
      std::sort(suivantes.begin(), suivantes.end(), [](const Arete* a, const Arete* b) { return a->vers < b->vers; });
      for (const Arete* a : suivantes) {
        if (a->vers == n) {
          fin = a;
          break;
        }
        if (!par.count(a->vers) && a->vers != n) {
          par[a->vers] = a;
          file.push_back(a->vers);
        }
      }
    }
    if (!fin) continue;
    std::vector<const Arete*> chemin{fin};
    while (chemin.back()->de != n) chemin.push_back(par[chemin.back()->de]);
    std::reverse(chemin.begin(), chemin.end());
    std::string texte = n;
    for (const Arete* a : chemin) texte += " -> " + a->vers;
    for (const Arete* a : chemin) {
      Infraction i = a->temoin;
      i.regle = "cycle d'inclusions entre " + quoi + " (" + texte + ")";
      r.push_back(std::move(i));
    }
  }
  return r;
}

}  // namespace detail

// Checks the whole tree for cycles (rules 5 and 6): between domain folders
// over every file, between module folders over the records and operations.
// `sources` holds (path relative to the source folder, content), in any order.
inline std::vector<Infraction> verifierCycles(const std::vector<std::pair<std::string, std::string>>& sources,
                                              const std::function<bool(const std::string&)>& existe) {
  using namespace detail;
  std::map<std::pair<std::string, std::string>, Arete> domaines, modules;
  auto ajouter = [](auto& graphe, std::string de, std::string vers, Infraction temoin) {
    if (de.empty() || vers.empty() || de == vers) return;
    auto cle = std::make_pair(de, vers);
    if (!graphe.count(cle)) graphe.emplace(cle, Arete{std::move(de), std::move(vers), std::move(temoin)});
  };
  auto triees = sources;
  std::sort(triees.begin(), triees.end());
  for (const auto& [fichier, contenu] : triees) {
    if (!commencePar(fichier, "ui/")) continue;
    const bool dansLeGraphe = !estTest(fichier) && !estEcran(fichier);
    for (const auto& d : directives(contenu)) {
      const std::string cible = cibleDe(fichier, d, existe);
      Infraction temoin{fichier, d.ligne, ecritDe(d), ""};
      const std::string dd = domaineUi(fichier), dc = domaineUi(cible);
      ajouter(domaines, dd.empty() ? "" : "ui/" + dd, dc.empty() ? "" : "ui/" + dc, temoin);
      if (!dansLeGraphe) continue;
      const bool connue = std::any_of(kCyclesConnus.begin(), kCyclesConnus.end(), [&](const InclusionConnue& c) {
        return c.fichier == fichier && c.cible == cible;
      });
      if (!connue) ajouter(modules, dossierModule(fichier), dossierModule(cible), temoin);
    }
  }
  auto liste = [](const auto& graphe) {
    std::vector<Arete> r;
    for (const auto& [cle, a] : graphe) r.push_back(a);
    return r;
  };
  std::vector<Infraction> r = cycles(liste(domaines), "dossiers métier");
  for (auto& i : cycles(liste(modules), "dossiers de modules")) r.push_back(std::move(i));
  return r;
}

// Rule 7: the calls of `memoire(` in a file outside ui/core (comments, and
// texts between quotes, aside). Each is reported with "memoire(" as its
// `inclusion`.
inline std::vector<Infraction> verifierMemoire(std::string_view fichier, std::string_view contenu) {
  std::vector<Infraction> r;
  const std::string chemin = detail::normaliser(fichier);
  if (detail::commencePar(chemin, "ui/core/")) return r;
  constexpr std::string_view MOT = "memoire";
  auto identifiant = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  enum class Etat { Code, Ligne, Bloc, Texte, Caractere } etat = Etat::Code;
  int ligne = 1;
  for (size_t i = 0; i < contenu.size(); ++i) {
    const char c = contenu[i];
    if (c == '\n') {
      ++ligne;
      if (etat == Etat::Ligne) etat = Etat::Code;
      continue;
    }
    switch (etat) {
      case Etat::Ligne:
        continue;
      case Etat::Bloc:
        if (contenu.compare(i, 2, "*/") == 0) {
          etat = Etat::Code;
          ++i;
        }
        continue;
      case Etat::Texte:
      case Etat::Caractere:
        if (c == '\\') ++i;
        else if (c == (etat == Etat::Texte ? '"' : '\'')) etat = Etat::Code;
        continue;
      case Etat::Code:
        break;
    }
    if (contenu.compare(i, 2, "//") == 0) etat = Etat::Ligne;
    else if (contenu.compare(i, 2, "/*") == 0) etat = Etat::Bloc, ++i;
    else if (c == '"') etat = Etat::Texte;
    else if (c == '\'') etat = Etat::Caractere;
    else if (contenu.compare(i, MOT.size(), MOT) == 0 && (i == 0 || !identifiant(contenu[i - 1]))) {
      size_t j = i + MOT.size();
      while (j < contenu.size() && (contenu[j] == ' ' || contenu[j] == '\t')) ++j;
      if (j < contenu.size() && contenu[j] == '(')
        r.push_back({chemin, ligne, "memoire(",
                     "seul ui/core garde des données dans l'objet du stockage : lire par VueCollection, "
                     "valeurDerivee ou une requête indexée"});
      i += MOT.size() - 1;
    }
  }
  return r;
}

// Rule 8: each line of a file other than the store's own that names a
// collection's table; `inclusion` holds the name as written.
inline std::vector<Infraction> verifierNomsDeTables(std::string_view fichier, std::string_view contenu) {
  std::vector<Infraction> r;
  const std::string_view nom = detail::nomFichier(fichier);
  if (detail::dossierDe(fichier) == "ui/core" && detail::commencePar(nom, "stockage")) return r;
  static constexpr std::string_view kMarque = "donnees_kobel_durim";
  auto minuscule = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  int ligne = 1;
  for (size_t i = 0; i < contenu.size(); ++i) {
    if (contenu[i] == '\n') ++ligne;
    if (contenu.size() - i < kMarque.size()) continue;
    size_t k = 0;
    while (k < kMarque.size() && minuscule(contenu[i + k]) == kMarque[k]) ++k;
    if (k < kMarque.size()) continue;
    size_t fin = i + k;
    while (fin < contenu.size() && (std::isalnum(static_cast<unsigned char>(contenu[fin])) || contenu[fin] == '_')) ++fin;
    r.push_back({std::string(fichier), ligne, std::string(contenu.substr(i, fin - i)),
                 "seul le stockage (ui/core/stockage*) connaît les tables des collections : "
                 "tableCollection(clé) dans le module qui possède la collection, ses fonctions ailleurs"});
    i = fin - 1;
  }
  return r;
}

}  // namespace kobel::outils
