// kobel-durim-dev: the interface over HTTP on 127.0.0.1, for a browser and the
// browser tests.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sstream>
#include <thread>

#include "host/commandes.hpp"
#include "host/donnees.hpp"
#include "host/options_dev.hpp"
#include "host/plateforme.hpp"
#include "host/serveur_dev.hpp"
#include "ui/core/application.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

using namespace kobel;
using namespace kobel::hote;

namespace {

// Writes or reads store keys for the tests, then ends.
int outilStockage(const OptionsDev& options, const fs::path& fichier) {
  Stockage stockage(fichier.string());
  for (const auto& [cle, valeur] : options.cles)
    if (!stockage.ecrireTexte(cle, valeur)) {
      std::cerr << "Écriture de la clé « " << cle << " » refusée.\n";
      return 1;
    }
  for (const auto& [cle, chemin] : options.clesDepuisFichier) {
    std::ifstream in(chemin, std::ios::binary);
    if (!in) {
      std::cerr << "Fichier illisible : " << chemin << "\n";
      return 1;
    }
    std::stringstream contenu;
    contenu << in.rdbuf();
    if (!stockage.ecrireTexte(cle, contenu.str())) {
      std::cerr << "Écriture de la clé « " << cle << " » refusée.\n";
      return 1;
    }
  }
  if (options.cleALire) {
    auto valeur = stockage.lireTexte(*options.cleALire);
    if (!valeur) return 1;
    std::cout << *valeur << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto lecture = lireOptionsDev(std::vector<std::string>(argv + 1, argv + argc));
  if (!lecture.erreur.empty()) {
    std::cerr << lecture.erreur << "\n" << usageDev();
    return 2;
  }
  const OptionsDev& options = lecture.options;
  if (options.aide) {
    std::cout << usageDev();
    return 0;
  }

  try {
    auto plateforme = plateformeSysteme();
    // Held until the program ends, the test tools included: a second process
    // on the same store would overwrite this one's records.
    auto dossier = ouvrirDossierDonnees(*plateforme, options.donnees);
    if (!dossier.ok()) {
      std::cerr << dossier.erreur << "\n";
      return 1;
    }
    fs::path fichier = dossier.fichierStockage();
    if (options.outil()) return outilStockage(options, fichier);

    // SIGINT and SIGTERM are taken by one thread that stops the server; every
    // other thread (the server's pool included) keeps them blocked.
    sigset_t arret;
    sigemptyset(&arret);
    sigaddset(&arret, SIGINT);
    sigaddset(&arret, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &arret, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<CommandesHote> commandes;
    if (options.hote) commandes = std::make_unique<CommandesHote>(*plateforme);
    ConfigurationApplication config;
    config.cheminStockage = fichier.string();
    config.hote = commandes.get();
    if (options.horlogeMs) config.horloge = std::make_shared<HorlogeDecalee>(*options.horlogeMs);
    config.surPremierRendu = [] {
      std::fputs("Interface affichée\n", stderr);
      std::fflush(stderr);
    };
    config.apresTravailDeFond = [p = plateforme.get()] { p->rendreMemoireLibre(); };
    Application application(std::move(config));

    ServeurDev serveur(application, nouveauJeton(), options.lectureCles, options.delaiLectureS);
    int port = serveur.lier(options.port);
    if (port < 0) {
      std::cerr << "Le port " << options.port << " de 127.0.0.1 n'est pas disponible.\n";
      return 1;
    }
    std::printf("http://127.0.0.1:%d/\n", port);
    std::fflush(stdout);

    std::thread signaux([&] {
      int recu = 0;
      sigwait(&arret, &recu);
      serveur.arreter();
    });
    bool ok = serveur.ecouter();
    // The server may also have stopped by itself: wake the signal thread.
    pthread_kill(signaux.native_handle(), SIGTERM);
    signaux.join();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "Erreur pendant le démarrage du serveur de développement : " << e.what() << "\n";
    return 1;
  }
}
