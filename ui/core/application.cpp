/*
 * Wires a store, a clock, a random source and a session together, then runs page events and posted
 * background tasks against them one at a time under verrou_. Page events enter through traiter and
 * end in the session. Background tasks come through the environment's posting callback, which
 * takes the gate's lock first and verrou_ second, and run inside the store's evenement.
 * Construction order matters: the environment is built from the store, and the session from the
 * environment.
 */
#include "ui/core/application.hpp"

#include "ui/core/environnement.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/session.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

// What background work posts through: it reaches the application only while
// the application lives (the destructor closes it under the same lock).
struct PorteInterface {
  std::mutex verrou;
  std::function<void(std::function<void(Environnement&)>)> executer;
};

struct Application::Etat {
  // Shared because the posting callback holds its own copy, so the gate and its lock can outlast
  // the application.
  std::shared_ptr<PorteInterface> porte = std::make_shared<PorteInterface>();
  std::shared_ptr<Horloge> horloge;
  std::shared_ptr<SourceAleatoire> aleatoire;
  std::map<std::string, std::string> session;  // the per-run session store
  std::map<std::string, std::any> memoire;
  std::unique_ptr<Environnement> env;
};

Application::Application(ConfigurationApplication config) : config_(std::move(config)), etat_(std::make_unique<Etat>()) {
  stockage_ = std::make_unique<Stockage>(config_.cheminStockage);
  etat_->horloge = config_.horloge ? config_.horloge : std::make_shared<HorlogeSysteme>();
  etat_->aleatoire = config_.aleatoire ? config_.aleatoire : std::make_shared<SourceCryptographique>();
  etat_->env = std::make_unique<Environnement>(
      Environnement{*stockage_, *etat_->horloge, *etat_->aleatoire, config_.hote, etat_->session, etat_->memoire,
                    [porte = etat_->porte](std::function<void(Environnement&)> tache) {
                      // Held for the whole task, so the destructor waits for one already running.
                      // Neither this lock nor verrou_ is recursive: a task must not post another
                      // directly, nor call traiter or lireCle.
                      std::lock_guard<std::mutex> garde(porte->verrou);
                      if (porte->executer) porte->executer(std::move(tache));
                    }});
  etat_->porte->executer = [this](std::function<void(Environnement&)> tache) {
    std::lock_guard<std::mutex> garde(verrou_);
    try {
      stockage_->evenement([&] { tache(*etat_->env); });
    } catch (const std::exception&) {
      // Background results that cannot be stored are dropped.
    }
    // Runs even when the task's result was dropped, with both locks still held, so it must not
    // call traiter either.
    if (config_.apresTravailDeFond) config_.apresTravailDeFond();
  };
  chargerLangue(*stockage_);
  session_ = std::make_unique<Session>(*etat_->env);
  session_->surPremierRendu = [this] {
    if (config_.surPremierRendu && !premierRenduSignale_) {
      premierRenduSignale_ = true;
      config_.surPremierRendu();
    }
  };
}

Application::~Application() {
  // Background work still running (an automatic backup) posts into nothing.
  std::lock_guard<std::mutex> garde(etat_->porte->verrou);
  etat_->porte->executer = nullptr;
}

Stockage& Application::stockage() { return *stockage_; }

std::optional<std::string> Application::lireCle(const std::string& cle) {
  std::lock_guard<std::mutex> garde(verrou_);
  return stockage_->lireTexte(cle);
}

std::string Application::traiter(const std::string& evenementJson) {
  std::lock_guard<std::mutex> garde(verrou_);
  ErreurJson erreur = ErreurJson::aucune;
  auto j = lireJson(evenementJson, &erreur);
  std::optional<Evenement> e;
  if (j) e = lireEvenement(*j);
  if (!e) {
    std::string message = erreur == ErreurJson::tropProfond
                              ? tr("Événement refusé : ses données sont imbriquées trop profondément."_fr)
                              : tr("Événement illisible."_fr);
    // Text that does not parse answers with seq 0; parsed JSON that is not an event keeps its own
    // seq. Neither answer has an html key.
    Json r = {{"seq", j ? nombreDe(*j, "seq") : 0},
              {"effets", Json::array({{{"type", "alerte"}, {"message", message}}})}};
    return versJson(r);
  }
  return versJson(session_->traiter(*e));
}

}  // namespace kobel
