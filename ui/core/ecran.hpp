#pragma once
// What a screen sees: the event the page sent, and the context through which it
// reaches the records and the shell's services.
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/html.hpp"
#include "ui/core/json.hpp"

namespace kobel {

class Session;

// One gesture of the user, as the page runtime sends it.
struct Evenement {
  std::string action;  // "catalogue.enregistrer": module id, ".", the screen's own action
  std::string cible;   // data-cible of the element, if any
  std::string valeur;  // value of the element (select, input, prompt answer)
  Json valeurs = Json::object();  // every field of the enclosing form, by name
  int64_t seq = 0;

  // The part after the first "." ("enregistrer"); the whole action when there is none.
  std::string_view nom() const;
  // The part before the first "." ("catalogue").
  std::string_view portee() const;
  // Field of the form, as text (a missing field gives "").
  std::string champ(std::string_view nom) const;
  bool coche(std::string_view nom) const;  // checkbox
};

class Contexte {
 public:
  Contexte(Environnement& env, Session& session) : env(env), session(session) {}
  Environnement& env;
  Session& session;

  Stockage& stockage() { return env.stockage; }

  // ---- shell services ----
  // The short confirmation notice "✓ " + texte, 3.2 s; a new text restarts the delay.
  void notifier(std::string texte);
  void ouvrirModule(std::string_view id);
  std::string moduleOuvert() const;

  // ---- effects carried by the response ----
  void effet(Json e);
  // The interface's message box (one "OK" button).
  void alerte(std::string message);
  // The interface's confirmation dialog ("OK" / "Annuler"); when accepted,
  // sends `action` with `cible`. Cancelled: nothing is sent.
  void confirmer(std::string message, std::string action, std::string cible = "");
  // The interface's text prompt, filled with `defaut`; the answer comes back as
  // `valeur` of `action`. Cancelled: nothing is sent.
  void demander(std::string message, std::string defaut, std::string action, std::string cible = "");
  // Moves the focus after the delay, unless the user moved to another field
  // meanwhile (force: move it anyway).
  void focus(std::string selecteur, int delaiMs = 0, bool force = false);
  // Sets a field's value (overrides what the user typed there).
  void fixerValeur(std::string selecteur, std::string valeur);
  void recharger(int delaiMs);
  void differer(int delaiMs, std::string action, std::string cible = "");
  // Plain-browser forms of the host bridge.
  void telechargerTexte(std::string nom, std::string type, std::string contenu);
  void telechargerBase64(std::string nom, std::string type, std::string base64);
  void ouvrirOnglet(std::string html, std::string nomSecours);
  // The page needs no new HTML for this event.
  void sansRendu() { sansRendu_ = true; }
  void demanderRendu() { sansRendu_ = false; }

  bool rendreDemande() const { return !sansRendu_; }
  std::vector<Json>& effets() { return effets_; }

 private:
  std::vector<Json> effets_;
  bool sansRendu_ = false;
};

// The screen of one module. Its state (filters, open dialog, form drafts) lives
// in the object, for as long as the page lives; nothing of it is stored until
// an operation succeeds.
class EcranModule {
 public:
  virtual ~EcranModule() = default;
  virtual Noeud rendre(Contexte& ctx) = 0;
  // An event addressed to this module (ctx and e.nom() tell which).
  virtual void traiter(Contexte& ctx, const Evenement& e) { (void)ctx, (void)e; }
  // The right an action needs (peutFaire), or "" when any role that opens the
  // module may use it. Checked before traiter is called.
  virtual std::string_view droitRequis(std::string_view action) const {
    (void)action;
    return {};
  }
  // Escape was pressed while this module is shown.
  virtual void echap(Contexte& ctx) { (void)ctx; }
};

}  // namespace kobel
