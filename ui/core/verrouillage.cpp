// The PIN lock: the lock screen and its sign-in events, "Verrouiller" in the
// side-bar footer, and the inactivity lock decided from the page's activity
// reports. Failed attempts and the pause are kept per user for the whole run,
// so reloading the page does not reset them. Typed PINs and codes are checked
// and forgotten: only the number of typed digits stays in the screen state.
#include <algorithm>
#include <map>

#include "ui/core/droits.hpp"
#include "ui/core/sauvegarde.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"
#include "ui/core/utilisateurs.hpp"

namespace kobel {

namespace {

constexpr int ESSAIS_AVANT_PAUSE = 5;
constexpr int64_t DUREE_PAUSE_MS = 30'000;
constexpr const char* SELECTEUR_PIN = "[data-testid=\"pin\"]";
constexpr const char* SELECTEUR_CODE = "[data-testid=\"saisie-code-secours\"]";

struct EtatVerrou {
  bool initialise = false;
  bool verrouille = false;
  std::string choisi;          // id of the chosen user
  bool modeSecours = false;
  TexteFr message{};           // last message ("" when none)
  size_t chiffres = 0;         // digits typed in the PIN field (never the PIN)
  // Each PIN or recovery form shown for another user or mode is a new field
  // (its id carries this number): it takes the focus by itself the moment it
  // appears, so no delayed focus comes later to select what is being typed.
  uint64_t formulaire = 0;
};

struct Essais {
  int echecs = 0;
  int64_t pauseJusqua = 0;
};
using EssaisParUtilisateur = std::map<std::string, Essais>;

EtatVerrou& etat(Contexte& ctx) { return ctx.session.etat<EtatVerrou>("verrou"); }

Essais& essais(Contexte& ctx, const std::string& id) {
  auto& a = ctx.env.memoire["verrou.essais"];
  if (!a.has_value()) a = EssaisParUtilisateur{};
  return std::any_cast<EssaisParUtilisateur&>(a)[id];
}

bool enPause(Contexte& ctx, const std::string& id) {
  return !id.empty() && essais(ctx, id).pauseJusqua > ctx.env.maintenantMs();
}

void initialiser(Contexte& ctx, EtatVerrou& v) {
  v.initialise = true;
  v.verrouille = connexionActivee(ctx.env) && !lireSession(ctx.env);
}

std::vector<Utilisateur> candidats(Contexte& ctx) {
  std::vector<Utilisateur> r;
  auto liste = vueUtilisateurs(ctx.env);
  for (const auto& u : *liste)
    if (peutSeConnecter(u)) r.push_back(u);
  return r;
}

// The chosen user: the one picked, or the only one who may sign in.
const Utilisateur* choisi(const std::vector<Utilisateur>& liste, const EtatVerrou& v) {
  for (const auto& u : liste)
    if (u.id == v.choisi) return &u;
  return liste.size() == 1 ? &liste.front() : nullptr;
}

void reinitialiserEcran(EtatVerrou& v) {
  v.choisi.clear();
  v.modeSecours = false;
  v.message = {};
  v.chiffres = 0;
}

// Asks for a render when the chosen user's pause ends.
void planifierFinPause(Contexte& ctx, const std::string& id) {
  int64_t reste = essais(ctx, id).pauseJusqua - ctx.env.maintenantMs();
  if (reste > 0) ctx.differer(static_cast<int>(std::min<int64_t>(reste, DUREE_PAUSE_MS)) + 50, "verrou.fin-pause");
}

void connecter(Contexte& ctx, const Utilisateur& u) {
  ouvrirSession(ctx.env, &u);
  essais(ctx, u.id) = Essais{};
  EtatVerrou& v = etat(ctx);
  v.verrouille = false;
  reinitialiserEcran(v);
  ctx.ouvrirModule("dashboard");
}

std::string chiffresSeuls(std::string_view t) {
  std::string r;
  for (char c : t)
    if (c >= '0' && c <= '9' && r.size() < 8) r += c;
  return r;
}

// ---- lock screen ---------------------------------------------------------------

Noeud ecranVerrouillage(Contexte& ctx) {
  EtatVerrou& v = etat(ctx);
  auto liste = candidats(ctx);
  const Utilisateur* u = choisi(liste, v);
  std::string nom = nomEntrepriseAffiche(ctx);

  Noeud page = el("div", "ecran-verrou").testid("ecran-verrou");
  Noeud carte = el("main", "carte-verrou");
  carte << Noeud("img").attr("src", "/logo-kobel.png").attr("alt", "ZAMBU KOLI"_fr).classe("logo-verrou");
  if (nom.empty()) carte << (el("h1") << "ZAMBU KOLI"_fr);
  else carte << (el("h1").sansTraduction() << nom);
  carte << (el("p", "question-verrou").id("question-verrou") << "Qui êtes-vous ?"_fr);

  Noeud choix = el("div", "choix-utilisateurs").role("group").aria("labelledby", std::string("question-verrou"));
  for (const auto& c : liste) {
    bool actif = u && u->id == c.id;
    Noeud b = el("button", "choix-utilisateur").classeSi(actif, "choisi");
    b.attr("type", "button").action("verrou.choisir", c.id).testid("connexion-" + c.identifiant);
    b.aria("pressed", actif ? "true" : "false");
    b << (el("strong").sansTraduction() << c.nomComplet()) << (el("small") << trTexte(c.role));
    choix << b;
  }
  carte << choix;

  bool pause = u && enPause(ctx, u->id);
  // A refusal is shown under the field, which is marked and tied to it.
  const bool refus = (pause && !v.modeSecours) || !v.message.fr.empty();
  auto marquer = [refus](Noeud& champ) {
    if (refus) champ.attr("aria-invalid", "true").aria("describedby", "message-verrou");
  };
  if (!v.modeSecours && u) {
    Noeud f = el("form", "formulaire-verrou").attr("data-envoi", "verrou.entrer");
    f.attr("autocomplete", "off");
    const std::string idChamp = "pin-verrou-" + std::to_string(v.formulaire);
    f << (el("label").attr("for", idChamp) << traduire("Code PIN de {1}"_fr, {{"1", u->prenom}}));
    Noeud ligne = el("div", "ligne-pin");
    Noeud champ("input");
    champ.id(idChamp).attr("type", "password").attr("name", "pin").attr("inputmode", "numeric");
    champ.attr("autocomplete", "off").attr("maxlength", "8").attr("data-saisie", "verrou.pin").testid("pin");
    champ.attr("data-secret", u->id);  // a PIN typed for one user never stays for another
    champ.attr("autofocus").sansTraduction();
    marquer(champ);
    ligne << champ;
    Noeud entrer = el("button", "bouton-principal");
    entrer.attr("type", "submit") << "Entrer"_fr;
    // Shown disabled, but never blocking: digits typed faster than the count
    // comes back are followed by an Enter that must still be sent ("entrer"
    // ignores 1 to 3 digits and the pause by itself, and asks for the PIN when
    // the field is empty).
    if (pause || v.chiffres < 4) entrer.aria("disabled", "true");
    ligne << entrer;
    f << ligne;
    carte << f;
  } else if (v.modeSecours) {
    Noeud f = el("form", "formulaire-verrou").attr("data-envoi", "verrou.code");
    f.attr("autocomplete", "off");
    const std::string idChamp = "code-verrou-" + std::to_string(v.formulaire);
    f << (el("label").attr("for", idChamp) << "Code de secours du propriétaire"_fr);
    Noeud ligne = el("div", "ligne-pin");
    Noeud champ("input");
    champ.id(idChamp).attr("type", "text").attr("name", "code").attr("placeholder", "XXXX-XXXX-XXXX");
    champ.attr("autocomplete", "off").attr("spellcheck", "false").attr("autocapitalize", "characters");
    champ.testid("saisie-code-secours").attr("data-secret", "secours").attr("autofocus").sansTraduction();
    marquer(champ);
    ligne << champ << (el("button", "bouton-principal").attr("type", "submit") << "Entrer"_fr);
    f << ligne;
    carte << f;
  }

  Noeud zone = el("div", "messages-verrou");
  if (pause && !v.modeSecours)
    zone << (el("p", "message-erreur").role("alert").id("message-verrou") << "Trop d'essais : attendez 30 secondes."_fr);
  else if (!v.message.fr.empty()) zone << (el("p", "message-erreur").role("alert").id("message-verrou") << v.message);
  carte << zone;

  Noeud lien = el("button", "lien-verrou").attr("type", "button").action("verrou.secours");
  lien << (v.modeSecours ? "Revenir au code PIN"_fr : "Code PIN oublié ? (propriétaire)"_fr);
  carte << lien;
  page << carte;
  return page;
}

// What every sign-in action starts from.
struct Verrou {
  EtatVerrou& v;
  std::vector<Utilisateur> liste;  // who may sign in
  const Utilisateur* u;            // the chosen one, in liste
};
using ActionVerrou = void (*)(Contexte&, const Evenement&, Verrou&);

// The sign-in actions, each once (accepted under the lock, by anybody).
const std::pair<std::string_view, ActionVerrou> ACTIONS_VERROU[] = {
    {"choisir",
     [](Contexte& ctx, const Evenement& e, Verrou& x) {
       auto it = std::find_if(x.liste.begin(), x.liste.end(), [&](const Utilisateur& c) { return c.id == e.cible; });
       if (it == x.liste.end()) return;
       // The same user's PIN form again: its field stays and is emptied, and the
       // focus goes back to it from the button. Another user, or the PIN form
       // after the recovery one: a new field, focused as it appears.
       const bool memeChamp = x.u && x.u->id == it->id && !x.v.modeSecours;
       x.v.choisi = it->id;
       x.v.message = {};
       x.v.chiffres = 0;
       x.v.modeSecours = false;
       if (memeChamp) {
         ctx.fixerValeur(SELECTEUR_PIN, "");
         ctx.focus(SELECTEUR_PIN);
       } else {
         ++x.v.formulaire;
       }
       planifierFinPause(ctx, it->id);
     }},
    {"pin",
     [](Contexte& ctx, const Evenement& e, Verrou& x) {
       std::string chiffres = chiffresSeuls(e.valeur);
       // Only while the field still holds what this event carried: digits typed
       // since then are not taken back (a later event brings them).
       if (chiffres != e.valeur) ctx.fixerValeur(SELECTEUR_PIN, chiffres, e.valeur);
       size_t avant = x.v.chiffres;
       x.v.chiffres = chiffres.size();
       // Only the button's state depends on the count.
       if ((avant < 4) == (x.v.chiffres < 4)) ctx.sansRendu();
     }},
    {"entrer",
     [](Contexte& ctx, const Evenement& e, Verrou& x) {
       EtatVerrou& v = x.v;
       const Utilisateur* u = x.u;
       if (!u || v.modeSecours || enPause(ctx, u->id)) return;
       // What the field shows once its non-digits are dropped.
       std::string pin = chiffresSeuls(e.champ("pin"));
       if (pin.empty()) {
         v.message = "Saisissez votre code PIN."_fr;
         ctx.focus(SELECTEUR_PIN);
         return;
       }
       // Fewer digits than a PIN: an Enter sent before the last digits' events.
       if (!pinValide(pin)) return;
       if (verifierPin(*u, pin)) {
         connecter(ctx, *u);
         return;
       }
       Essais& es = essais(ctx, u->id);
       v.chiffres = 0;
       ctx.fixerValeur(SELECTEUR_PIN, "");
       if (++es.echecs >= ESSAIS_AVANT_PAUSE) {
         es.echecs = 0;
         es.pauseJusqua = ctx.env.maintenantMs() + DUREE_PAUSE_MS;
         v.message = {};
         planifierFinPause(ctx, u->id);
       } else {
         v.message = "Code PIN incorrect."_fr;
         ctx.focus(SELECTEUR_PIN);
       }
     }},
    {"secours",
     [](Contexte&, const Evenement&, Verrou& x) {
       x.v.modeSecours = !x.v.modeSecours;
       x.v.message = {};
       x.v.chiffres = 0;
       ++x.v.formulaire;  // the other form's field takes the focus as it appears
     }},
    {"code",
     [](Contexte& ctx, const Evenement& e, Verrou& x) {
       if (!x.v.modeSecours) return;
       const Utilisateur* proprietaire = nullptr;
       auto liste = vueUtilisateurs(ctx.env);  // keeps *proprietaire alive
       for (const auto& c : *liste)
         if (c.proprietaire() && c.actif()) {
           proprietaire = &c;
           break;
         }
       if (proprietaire && verifierCodeSecours(ctx.stockage(), e.champ("code"))) {
         Utilisateur p = *proprietaire;
         connecter(ctx, p);
         return;
       }
       x.v.message = "Code de secours incorrect."_fr;
       ctx.fixerValeur(SELECTEUR_CODE, "");
       ctx.focus(SELECTEUR_CODE);
     }},
    // The render shows the end of the pause.
    {"fin-pause", [](Contexte&, const Evenement&, Verrou&) {}},
};

std::vector<ExtensionsCoquille::ActionCoquille> actionsVerrou() {
  std::vector<ExtensionsCoquille::ActionCoquille> r;
  for (const auto& [nom, faire] : ACTIONS_VERROU)
    r.push_back({nom, OUVRIR_LE_MODULE, [faire = faire](Contexte& ctx, const Evenement& e) {
                   // Sign-in events mean something only while the lock screen is shown.
                   if (!verrouillageAffiche(ctx)) {
                     ctx.sansRendu();
                     return;
                   }
                   Verrou x{etat(ctx), candidats(ctx), nullptr};
                   x.u = choisi(x.liste, x.v);
                   faire(ctx, e, x);
                 }});
  return r;
}

// ---- side-bar footer -------------------------------------------------------------

Noeud piedUtilisateur(Contexte& ctx) {
  if (!connexionActivee(ctx.env)) return Noeud::fragment();
  Noeud bouton = el("button", "bouton-verrou").attr("type", "button").action("session.verrouiller");
  bouton << "🔒 " << "Verrouiller"_fr;
  auto u = lireSession(ctx.env);
  if (!u) return bouton;
  Noeud bloc = el("div", "utilisateur-courant").testid("utilisateur-courant");
  bloc << (el("div", "identite") << (el("strong").sansTraduction() << u->nomComplet())
                                 << (el("small") << trTexte(u->role)));
  bloc << bouton;
  return bloc;
}

const bool inscrit = [] {
  auto& ext = extensionsCoquille();
  ext.ecranVerrouillage = ecranVerrouillage;
  ext.gestionnaires["verrou"] = {actionsVerrou(), true, ""};
  ext.gestionnaires["session"] = {{{"verrouiller", OUVRIR_LE_MODULE, [](Contexte& ctx, const Evenement&) { verrouiller(ctx); }}},
                                  false, ""};
  ext.piedBarre.push_back(piedUtilisateur);
  // Every page start decides whether the lock screen comes first.
  ext.demarrage.push_back([](Contexte& ctx) {
    initialiser(ctx, etat(ctx));
    if (verrouillageAffiche(ctx)) {
      auto liste = candidats(ctx);
      if (const Utilisateur* u = choisi(liste, etat(ctx))) planifierFinPause(ctx, u->id);
    }
  });
  ext.activite.push_back([](Contexte& ctx, int64_t inactifMs) {
    if (verrouillageAffiche(ctx) || !connexionActivee(ctx.env)) return;
    if (inactifMs > int64_t{minutesVerrouillage(ctx.stockage())} * 60'000) verrouiller(ctx);
  });
  return true;
}();

}  // namespace

bool verrouillageDemande(Contexte& ctx) {
  EtatVerrou& v = etat(ctx);
  if (!v.initialise) initialiser(ctx, v);
  return v.verrouille;
}

void verrouiller(Contexte& ctx) {
  ouvrirSession(ctx.env, nullptr);
  EtatVerrou& v = etat(ctx);
  v.initialise = true;
  v.verrouille = connexionActivee(ctx.env);
  reinitialiserEcran(v);
  oublierSaisiesUtilisateurs(ctx);
  oublierMotDePasseSauvegarde(ctx);
  ctx.ouvrirModule("dashboard");
}

}  // namespace kobel
