#pragma once
// One page's interface state and the dispatch of its events. Every event runs
// inside one store transaction; rights are checked here, before any screen sees it.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/ecran.hpp"

namespace kobel {

// Points where later parts plug into the shell, registered at start-up from
// their own files (static registration).
struct ExtensionsCoquille {
  // Drawn instead of the shell while the lock screen is shown.
  std::function<Noeud(Contexte&)> ecranVerrouillage;
  // Dialogs drawn above the shell (company dialog...).
  std::vector<std::function<Noeud(Contexte&)>> superpositions;
  // Blocks of the side bar footer, above the version.
  std::vector<std::function<Noeud(Contexte&)>> piedBarre;
  // Banners at the top of the main area (updates...).
  std::vector<std::function<Noeud(Contexte&)>> bannieres;
  // A small mark after a module's name in the menu (the alert count), by
  // module id; drawn at every redraw of the menu, so it must be cheap.
  std::map<std::string, std::function<std::optional<Noeud>(Contexte&)>, std::less<>> marquesMenu;
  // Panels at the top of the home page (welcome...).
  std::vector<std::function<Noeud(Contexte&)>> accueil;
  // Run at every page start, after the shell is ready (automatic backup...).
  std::vector<std::function<void(Contexte&)>> demarrage;
  // Escape: the first handler that returns true consumes it.
  std::vector<std::function<bool(Contexte&)>> echap;
  // Periodic activity report of the page (idle milliseconds).
  std::vector<std::function<void(Contexte&, int64_t inactifMs)>> activite;
  // Handlers of event scopes that are not modules ("entreprise.", "verrou."...):
  // like a screen's table, each event name of the scope is listed once with
  // the right it needs and its handler; the dispatcher refuses any other name
  // and checks the right before the handler runs.
  struct ActionCoquille {
    using Faire = std::function<void(Contexte&, const Evenement&)>;
    ActionCoquille(std::string_view n, Droit d, Faire f) : nom(n), droit(d), faire(std::move(f)) {}
    std::string_view nom;
    Droit droit;
    Faire faire;
  };
  struct Gestionnaire {
    std::vector<ActionCoquille> actions;
    bool sousVerrou = false;  // accepted while the lock screen is shown
    // When set, the handler is reached only while this module is open and the
    // role may open it (a settings section's events need "parametres").
    std::string module;
    const ActionCoquille* action(std::string_view nom) const {
      for (const auto& a : actions)
        if (a.nom == nom) return &a;
      return nullptr;
    }
  };
  std::map<std::string, Gestionnaire, std::less<>> gestionnaires;
};
ExtensionsCoquille& extensionsCoquille();

class Session {
 public:
  explicit Session(Environnement& env);
  ~Session();

  // Handles one event and gives the response: {seq, html?, effets}.
  Json traiter(const Evenement& e);
  // The page's HTML for #root as it stands.
  Noeud rendre(Contexte& ctx);

  // ---- shell state ----
  std::string moduleOuvert = "dashboard";
  std::string toast;
  uint64_t generationToast = 0;
  std::function<void()> surPremierRendu;

  // The screen object of a module (created on first use); nullptr when the
  // module has no screen yet.
  EcranModule* ecran(std::string_view module);
  // Per-page state of an extension, created empty on first use.
  template <class T>
  T& etat(const std::string& cle) {
    auto& a = etats_[cle];
    if (!a.has_value()) a = std::make_shared<T>();
    return *std::any_cast<std::shared_ptr<T>&>(a);
  }

  Environnement& env() { return env_; }

 private:
  void dispatcher(Contexte& ctx, const Evenement& e);
  // Calls quitter / entrer when the module shown changed (another module, the
  // lock screen, a sign-out).
  void suivreModuleMontre(Contexte& ctx);
  void reinitialiser();
  Environnement& env_;
  std::map<std::string, std::unique_ptr<EcranModule>, std::less<>> ecrans_;
  std::string moduleMontre_;  // the module whose screen was entered, "" when none
  std::map<std::string, std::any> etats_;
};

// Reads the event JSON sent by the page; nullopt when it is not an event.
std::optional<Evenement> lireEvenement(const Json& j);

// Shell drawing (coquille.cpp).
Noeud rendreCoquille(Contexte& ctx);

}  // namespace kobel
