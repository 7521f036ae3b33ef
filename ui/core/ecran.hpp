#pragma once
// What a screen sees: the event the page sent, and the context through which it
// reaches the records and the shell's services.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/droits.hpp"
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
  // Sets a field's value (overrides what the user typed there). With `si`:
  // only while the field still holds that text (what the event carried), so
  // that what was typed after the event is not taken back.
  void fixerValeur(std::string selecteur, std::string valeur, std::optional<std::string> si = std::nullopt);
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

class EcranModule;

// One action of a screen: its name (the part after "module."), the right it
// needs and its handler. The right has no default: adding an action means
// deciding who may use it.
struct ActionEcran {
  using Gestionnaire = std::function<void(EcranModule&, Contexte&, const Evenement&)>;
  ActionEcran(std::string_view n, Droit d, Gestionnaire g) : nom(n), droit(d), faire(std::move(g)) {}
  template <class E>
  ActionEcran(std::string_view n, Droit d, void (E::*methode)(Contexte&, const Evenement&))
      : nom(n), droit(d), faire([methode](EcranModule& m, Contexte& c, const Evenement& e) {
          (static_cast<E&>(m).*methode)(c, e);
        }) {}
  std::string_view nom;
  Droit droit;
  Gestionnaire faire;
};
using TableActions = std::vector<ActionEcran>;

// The screen of one module. Its state (filters, open dialog, form drafts) lives
// in the object, for as long as the page lives; nothing of it is stored until
// an operation succeeds.
//
// A screen lists its actions once in actions(), which every screen must
// provide: the dispatcher checks the right of each event against the table and
// refuses any action not in it, then traiter reads the event's fields
// (lireChamps) and runs its handler. Neither step can be replaced by a screen.
//
// Lifecycle: the shell calls entrer when the module becomes the one shown
// (opened, or opened again after the lock screen) and quitter when it stops
// being shown (another module opened, the lock screen, a sign-out), each once
// per change, before the page is drawn. A page load starts every screen
// afresh without quitter.
class EcranModule {
 public:
  virtual ~EcranModule() = default;
  virtual Noeud rendre(Contexte& ctx) = 0;
  // Every action of the screen (see ActionEcran), usually a static table; a
  // screen without actions returns an empty table (nullptr reads as one).
  virtual const TableActions* actions() const = 0;
  // An event addressed to this module (ctx and e.nom() tell which): reads the
  // fields it carries, then runs the handler of its action.
  void traiter(Contexte& ctx, const Evenement& e) {
    const ActionEcran* a = action(e.nom());
    if (!a) return;
    lireChamps(ctx, e);
    a->faire(*this, ctx, e);
  }
  // The right an action needs (peutFaire), OUVRIR_LE_MODULE when any role that
  // opens the module may use it, ACTION_INCONNUE when the table has no such
  // action. Checked before traiter is called.
  Droit droitRequis(std::string_view nom) const {
    const ActionEcran* a = action(nom);
    return a ? a->droit : ACTION_INCONNUE;
  }
  // Escape was pressed while this module is shown.
  virtual void echap(Contexte& ctx) { (void)ctx; }
  // The module is now shown / no longer shown (see above).
  virtual void entrer(Contexte& ctx) { (void)ctx; }
  virtual void quitter(Contexte& ctx) { (void)ctx; }

 protected:
  // Runs before every handler of the screen's table: takes into the screen's
  // state the fields every event of the screen carries (the till's search,
  // discount and amount typed beside the button that was pressed), so that no
  // handler has to remember it.
  virtual void lireChamps(Contexte& ctx, const Evenement& e) {
    (void)ctx;
    (void)e;
  }

  const ActionEcran* action(std::string_view nom) const {
    if (const TableActions* t = actions())
      for (const auto& a : *t)
        if (a.nom == nom) return &a;
    return nullptr;
  }
};

}  // namespace kobel
