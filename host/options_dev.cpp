/*
 * Turns the development server's arguments into an OptionsDev, reading them once from left to
 * right and stopping at the first mistake. The outcome is a plain value: the caller must look at
 * `erreur` before using the options, because those read before the mistake stay filled in. No
 * file, folder or port is tried here, only the text is judged. When an option is repeated the last
 * value wins, except for the two writing options, whose pairs add up in order.
 */
#include "host/options_dev.hpp"

#include "ui/core/temps.hpp"

namespace kobel::hote {

std::string usageDev() {
  return "Utilisation : kobel-durim-dev [--port PORT] [--donnees DOSSIER] [--hote]\n"
         "  --port PORT         port d'écoute sur 127.0.0.1 (1420 par défaut, 0 : un port libre)\n"
         "  --donnees DOSSIER   dossier du fichier de données (par défaut : celui de l'application)\n"
         "  --hote              exécute les commandes de l'hôte (fichiers réels dans le dossier de l'utilisateur)\n"
         "Outils pour les tests (le programme s'arrête ensuite) :\n"
         "  --ecrire-cle CLE VALEUR           écrit une clé du stockage\n"
         "  --ecrire-cle-fichier CLE FICHIER  écrit une clé avec le contenu d'un fichier\n"
         "  --lire-cle CLE                    affiche la valeur d'une clé\n"
         "  --lecture-cles                    le serveur lancé répond aussi à POST /cle (jeton exigé) :\n"
         "                                    la valeur de la clé nommée par le corps\n"
         "  --delai-lecture SECONDES          délai accordé à une connexion pour envoyer sa requête (1 par défaut)\n"
         "  --horloge INSTANT                 l'horloge du programme part de cet instant (2026-06-15T10:00:00Z)\n"
         "                                    puis avance avec le temps réel\n"
         "Un seul programme à la fois sur un dossier de données : les autres sont refusés.\n";
}

LectureOptions lireOptionsDev(const std::vector<std::string>& arguments) {
  LectureOptions r;
  // Takes the word after the option and leaves `i` on it, so the loop's own step goes on to the
  // next option. The word is taken whatever it looks like: `--donnees --hote` names a folder
  // "--hote".
  auto valeur = [&](size_t& i, const std::string& option) -> const std::string* {
    if (i + 1 >= arguments.size()) {
      r.erreur = "L'option " + option + " attend une valeur.";
      return nullptr;
    }
    return &arguments[++i];
  };
  for (size_t i = 0; i < arguments.size() && r.erreur.empty(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--port") {
      const std::string* v = valeur(i, a);
      if (!v) break;
      // The length limit protects std::stoi, which throws on a number too large for int: five
      // digits give at most 99999, left to the range test below. A sign is not a digit, so "-1" is
      // refused as text.
      bool chiffres = !v->empty() && v->size() <= 5 && v->find_first_not_of("0123456789") == std::string::npos;
      int port = chiffres ? std::stoi(*v) : -1;
      if (port < 0 || port > 65535) {
        r.erreur = "Port invalide : « " + *v + " » (un nombre de 0 à 65535 est attendu).";
        break;
      }
      r.options.port = port;
    } else if (a == "--donnees") {
      const std::string* v = valeur(i, a);
      if (!v) break;
      if (v->empty()) {
        r.erreur = "L'option --donnees attend un dossier.";
        break;
      }
      r.options.donnees = *v;
    } else if (a == "--hote") {
      r.options.hote = true;
    } else if (a == "--lecture-cles") {
      r.options.lectureCles = true;
    } else if (a == "--delai-lecture") {
      const std::string* v = valeur(i, a);
      if (!v) break;
      bool chiffres = !v->empty() && v->size() <= 3 && v->find_first_not_of("0123456789") == std::string::npos;
      // 0 stands for unreadable text and lies outside 1 to 600, so one test refuses both.
      int s = chiffres ? std::stoi(*v) : 0;
      if (s < 1 || s > 600) {
        r.erreur = "Délai invalide : « " + *v + " » (un nombre de secondes de 1 à 600 est attendu).";
        break;
      }
      r.options.delaiLectureS = s;
    } else if (a == "--horloge") {
      const std::string* v = valeur(i, a);
      if (!v) break;
      int64_t ms = 0;
      // A whole instant with its zone: a bare date or a local time would
      // depend on the machine.
      const bool zone = v->size() > 19 && (v->back() == 'Z' || v->find_first_of("+-", 19) != std::string::npos);
      // The size is tested before index 10 is read. "2026-06-15T10:00:00" fills indexes 0 to 18,
      // so the zone is sought from 19, past the date's own hyphens.
      if (v->size() < 20 || (*v)[10] != 'T' || !zone || !lireInstant(*v, ms)) {
        r.erreur = "Instant invalide : « " + *v + " » (par exemple 2026-06-15T10:00:00Z).";
        break;
      }
      r.options.horlogeMs = ms;
    } else if (a == "--aide" || a == "--help" || a == "-h") {
      r.options.aide = true;
    } else if (a == "--ecrire-cle" || a == "--ecrire-cle-fichier") {
      // This option needs two words where `valeur` takes one.
      if (i + 2 >= arguments.size()) {
        r.erreur = "L'option " + a + " attend deux valeurs.";
        break;
      }
      auto paire = std::make_pair(arguments[i + 1], arguments[i + 2]);
      i += 2;
      (a == "--ecrire-cle" ? r.options.cles : r.options.clesDepuisFichier).push_back(std::move(paire));
    } else if (a == "--lire-cle") {
      const std::string* v = valeur(i, a);
      if (!v) break;
      r.options.cleALire = *v;
    } else {
      // A bare word such as "1420" ends here too. The loop condition sees `erreur` and stops.
      r.erreur = "Option inconnue : « " + a + " ».";
    }
  }
  return r;
}

}  // namespace kobel::hote
