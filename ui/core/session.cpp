/*
 * Turns each event sent by the page into a JSON reply holding effects and, when needed, new HTML.
 * traiter builds a Contexte, runs dispatcher inside a store transaction, lets suivreModuleMontre
 * tell the screens which one was left or entered, then draws through rendre. Handlers act through
 * the Contexte, whose effects reach the page in the order they were queued. The open module,
 * notice, screens and extension state carry over between events in the Session, and "demarrer"
 * starts them afresh.
 */
#include "ui/core/session.hpp"

#include "ui/core/droits.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/modules.hpp"

namespace kobel {

// A function-local static is built at the first call, so registrations made during static
// initialisation find it ready, whatever the order of the files.
ExtensionsCoquille& extensionsCoquille() {
  static ExtensionsCoquille e;
  return e;
}

// ---- Evenement ---------------------------------------------------------------

std::string_view Evenement::portee() const {
  // Splits at the first dot: "ventes.annuler" gives "ventes" here and "annuler" in nom(). Without
  // a dot the scope is empty and the name is the whole action. Both views point into action, so
  // they must not outlive the event.
  auto p = action.find('.');
  return p == std::string::npos ? std::string_view() : std::string_view(action).substr(0, p);
}

std::string_view Evenement::nom() const {
  auto p = action.find('.');
  return p == std::string::npos ? std::string_view(action) : std::string_view(action).substr(p + 1);
}

// Booleans become "oui" or "", so a test for empty text works on them too. A missing field, null,
// an array or an object also gives "".
std::string Evenement::champ(std::string_view nom) const {
  auto it = valeurs.find(nom);
  if (it == valeurs.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_boolean()) return it->get<bool>() ? "oui" : "";
  if (it->is_number()) return versJson(*it);
  return {};
}

// Text counts as checked whenever it is not empty, so even "non" gives true, while a number gives
// false.
bool Evenement::coche(std::string_view nom) const {
  auto it = valeurs.find(nom);
  if (it == valeurs.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  return it->is_string() && !it->get<std::string>().empty();
}

std::optional<Evenement> lireEvenement(const Json& j) {
  if (!j.is_object() || !estTexte(j, "action")) return std::nullopt;
  Evenement e;
  e.action = j["action"].get<std::string>();
  e.cible = texteDe(j, "cible");
  e.valeur = texteDe(j, "valeur");
  if (j.contains("valeurs") && j["valeurs"].is_object()) e.valeurs = j["valeurs"];
  e.seq = static_cast<int64_t>(nombreDe(j, "seq"));
  return e;
}

// ---- Contexte ------------------------------------------------------------------

void Contexte::notifier(std::string texte) {
  session.toast = "✓ " + texte;
  ++session.generationToast;
  // The timer carries its notice's number: after notices 1 and 2, the end of the first comes back
  // as "1" while generationToast is 2, so the second stays up.
  differer(3200, "coquille.toast-fin", std::to_string(session.generationToast));
}

// An unknown id opens the first module of MODULES. Neither the role nor the screens are touched
// here: suivreModuleMontre deals with both once the handler has returned.
void Contexte::ouvrirModule(std::string_view id) {
  session.moduleOuvert = moduleExiste(id) ? std::string(id) : std::string(MODULES.front().id);
}

std::string Contexte::moduleOuvert() const { return session.moduleOuvert; }

void Contexte::effet(Json e) { effets_.push_back(std::move(e)); }
// The page shows these in its own message box, confirmation dialog and text
// prompt; the button texts travel with the effect, already translated.
void Contexte::alerte(std::string message) {
  effet({{"type", "alerte"}, {"message", std::move(message)}, {"libelles", {{"ok", tr("OK"_fr)}}}});
}
void Contexte::confirmer(std::string message, std::string action, std::string cible) {
  effet({{"type", "confirmer"},
         {"message", std::move(message)},
         {"action", std::move(action)},
         {"cible", std::move(cible)},
         {"libelles", {{"ok", tr("OK"_fr)}, {"annuler", tr("Annuler"_fr)}}}});
}
void Contexte::demander(std::string message, std::string defaut, std::string action, std::string cible) {
  effet({{"type", "demander"},
         {"message", std::move(message)},
         {"defaut", std::move(defaut)},
         {"action", std::move(action)},
         {"cible", std::move(cible)},
         {"libelles", {{"ok", tr("OK"_fr)}, {"annuler", tr("Annuler"_fr)}}}});
}
void Contexte::focus(std::string selecteur, int delaiMs, bool force) {
  Json e = {{"type", "focus"}, {"selecteur", std::move(selecteur)}, {"delai", delaiMs}};
  if (force) e["force"] = true;
  effet(std::move(e));
}
void Contexte::fixerValeur(std::string selecteur, std::string valeur, std::optional<std::string> si) {
  Json e = {{"type", "valeur"}, {"selecteur", std::move(selecteur)}, {"valeur", std::move(valeur)}};
  // The key is present only when the caller gave a condition, so an empty string stays distinct
  // from none.
  if (si) e["si"] = std::move(*si);
  effet(std::move(e));
}
void Contexte::recharger(int delaiMs) { effet({{"type", "recharger"}, {"delai", delaiMs}}); }
void Contexte::differer(int delaiMs, std::string action, std::string cible) {
  effet({{"type", "differe"}, {"delai", delaiMs}, {"action", std::move(action)}, {"cible", std::move(cible)}});
}
void Contexte::telechargerTexte(std::string nom, std::string type, std::string contenu) {
  effet({{"type", "telecharger"}, {"nom", std::move(nom)}, {"mime", std::move(type)}, {"texte", std::move(contenu)}});
}
// Same effect type as telechargerTexte; the content key, "base64" or "texte", tells the two apart.
void Contexte::telechargerBase64(std::string nom, std::string type, std::string base64) {
  effet({{"type", "telecharger"}, {"nom", std::move(nom)}, {"mime", std::move(type)}, {"base64", std::move(base64)}});
}
void Contexte::ouvrirOnglet(std::string html, std::string nomSecours) {
  effet({{"type", "ouvrirOnglet"}, {"html", std::move(html)}, {"nomSecours", std::move(nomSecours)}});
}

// ---- Session ---------------------------------------------------------------------

Session::Session(Environnement& env) : env_(env) {}
Session::~Session() = default;

// Screens are destroyed without a call to quitter, and references obtained from etat() become
// invalid. generationToast keeps counting, so a late timer from before the reload cannot match a
// new notice.
void Session::reinitialiser() {
  moduleOuvert = "dashboard";
  toast.clear();
  ecrans_.clear();
  etats_.clear();
  moduleMontre_.clear();
}

void Session::suivreModuleMontre(Contexte& ctx) {
  // What the page shows: nothing of a module under the lock screen, nor a
  // module the role may not open.
  std::string montre = verrouillageAffiche(ctx) || !moduleAutorise(ctx, moduleOuvert) ? "" : moduleOuvert;
  if (montre == moduleMontre_) return;
  // Looked up directly rather than through ecran(), which would create a screen just to leave it.
  if (auto it = ecrans_.find(moduleMontre_); it != ecrans_.end()) it->second->quitter(ctx);
  // Set between the two calls: if entrer throws, the second pass in traiter finds no change and
  // does not enter again.
  moduleMontre_ = montre;
  if (EcranModule* m = montre.empty() ? nullptr : ecran(montre)) m->entrer(ctx);
}

// The pointer stays valid until reinitialiser empties the map.
EcranModule* Session::ecran(std::string_view module) {
  auto it = ecrans_.find(module);
  if (it != ecrans_.end()) return it->second.get();
  const FabriqueEcran* f = fabriqueEcran(module);
  if (!f) return nullptr;
  return ecrans_.emplace(std::string(module), (*f)()).first->second.get();
}

Json Session::traiter(const Evenement& e) {
  Contexte ctx(env_, *this);
  std::string toastAvant = toast;
  uint64_t generationAvant = generationToast;
  // The store's transaction does not cover the session, so the notice is put back by hand. Effects
  // queued so far go too, including the timer of a dropped notice, whose number the next notice
  // will reuse. The alert must be added after the clearing.
  auto echec = [&](std::string message) {
    toast = toastAvant;
    generationToast = generationAvant;
    ctx.effets().clear();
    ctx.alerte(std::move(message));
  };
  auto proteger = [&](auto&& faire) {
    try {
      env_.stockage.evenement(faire);
    } catch (const ErreurMetier& err) {
      echec(err.what());
    } catch (const std::exception& err) {
      echec(traduire("Une erreur inattendue est survenue : {1}"_fr, {{"1", err.what()}}));
    }
  };
  bool fait = false;
  proteger([&] {
    dispatcher(ctx, e);
    suivreModuleMontre(ctx);
    fait = true;
  });
  // A refused event may have changed the module shown before it failed.
  if (!fait) proteger([&] { suivreModuleMontre(ctx); });
  Json r = Json::object();
  r["seq"] = e.seq;
  // A notice set during the event is always drawn, even by an action that needs no new page.
  if (ctx.rendreDemande() || generationToast != generationAvant) {
    // Drawing happens outside proteger: a failure here keeps the effects already queued and adds
    // an alert after them.
    try {
      r["html"] = rendre(ctx).html();
    } catch (const std::exception& err) {
      ctx.alerte(traduire("Une erreur inattendue est survenue : {1}"_fr, {{"1", err.what()}}));
    }
  }
  r["effets"] = ctx.effets();
  return r;
}

void Session::dispatcher(Contexte& ctx, const Evenement& e) {
  auto& ext = extensionsCoquille();
  if (e.action == "demarrer") {
    // A page load: the language may have changed, the screens start afresh.
    chargerLangue(env_.stockage);
    reinitialiser();
    // These run last, since reinitialiser would wipe any notice or state they set.
    for (auto& t : ext.demarrage) t(ctx);
    return;
  }
  if (e.action == "coquille.premier-rendu") {
    ctx.sansRendu();
    if (surPremierRendu) surPremierRendu();
    return;
  }
  if (e.action == "coquille.activite") {
    ctx.sansRendu();
    int64_t inactif = static_cast<int64_t>(nombreDe(e.valeurs, "inactifMs"));
    // The report causes a redraw only if a handler changed the lock state.
    bool verrouAvant = verrouillageAffiche(ctx);
    for (auto& a : ext.activite) a(ctx, inactif);
    if (verrouillageAffiche(ctx) != verrouAvant) ctx.demanderRendu();
    return;
  }
  if (e.action == "coquille.toast-fin") {
    if (e.cible == std::to_string(generationToast)) toast.clear();
    return;
  }

  std::string portee(e.portee());
  auto g = ext.gestionnaires.find(portee);
  // The shell events above work under the lock too; from here on, whatever is not accepted is
  // dropped without an alert.
  if (verrouillageAffiche(ctx)) {
    // Only sign-in events reach anything while the lock screen is shown.
    if (g != ext.gestionnaires.end() && g->second.sousVerrou)
      if (const auto* a = g->second.action(e.nom()); a && peutFaire(ctx, a->droit))
        a->faire(ctx, e);
    return;
  }
  if (e.action == "touche.echap") {
    for (auto& h : ext.echap)
      if (h(ctx)) return;
    if (EcranModule* m = ecran(moduleOuvert); m && moduleAutorise(ctx, moduleOuvert)) m->echap(ctx);
    return;
  }
  if (portee == "coquille") {
    // The id is checked first because ouvrirModule would otherwise send an unknown one to the
    // first module.
    if (e.nom() == "ouvrir" && moduleExiste(e.cible)) ctx.ouvrirModule(e.cible);
    return;
  }
  if (g != ext.gestionnaires.end()) {
    const std::string& m = g->second.module;
    if (!m.empty() && (m != moduleOuvert || !moduleAutorise(ctx, m))) {
      ctx.alerte(tr("Action refusée : votre rôle ne donne pas accès à ce module."_fr));
      return;
    }
    const auto* a = g->second.action(e.nom());
    // A name absent from the table and a missing right give the same refusal.
    if (!a || !peutFaire(ctx, a->droit)) {
      ctx.alerte(tr("Action refusée : votre rôle ne permet pas cette opération."_fr));
      return;
    }
    a->faire(ctx, e);
    return;
  }
  // Registered scopes were tried first, so they win over a module of the same id. An unknown scope
  // is ignored silently.
  if (moduleExiste(portee)) {
    // A module's event is accepted only while that module is open and allowed,
    // and only when the role holds the right its action needs.
    if (portee != moduleOuvert || !moduleAutorise(ctx, portee)) {
      ctx.alerte(tr("Action refusée : votre rôle ne donne pas accès à ce module."_fr));
      return;
    }
    EcranModule* m = ecran(portee);
    if (!m) return;
    if (!peutFaire(ctx, m->droitRequis(e.nom()))) {
      ctx.alerte(tr("Action refusée : votre rôle ne permet pas cette opération."_fr));
      return;
    }
    m->traiter(ctx, e);
  }
}

// traiter calls this after suivreModuleMontre, so a screen's entrer has run before it is first
// drawn.
Noeud Session::rendre(Contexte& ctx) {
  auto& ext = extensionsCoquille();
  if (verrouillageAffiche(ctx) && ext.ecranVerrouillage) return ext.ecranVerrouillage(ctx);
  return rendreCoquille(ctx);
}

}  // namespace kobel
