/*
 * Builds the HTML nodes the screens share, and formats the few values they show. Each function
 * assembles a fresh node from its arguments and returns it by value, keeping no state between
 * calls; the caller places it in its own tree. Larger pieces rest on smaller ones: a field in
 * error extends the plain field, and a number field is a text input with two more attributes.
 * Nodes and texts are moved into place, so anything derived from them has to be computed before
 * the move.
 */
#include "ui/core/composants.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "ui/core/formats.hpp"
#include "ui/core/json.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

Noeud fenetreDialogue(TexteFr entete, std::string titre, Noeud contenu, std::string testid,
                      std::string_view actionFermer, OptionsDialogue options) {
  // Built before `testid` is moved into the backdrop on the next line; afterwards the argument no
  // longer holds a usable value.
  const std::string idTitre = "titre-" + testid;
  Noeud fond = el("div", "fond-dialogue").testid(std::move(testid));
  // The backdrop sits under the dialog; pressing it closes when asked.
  if (options.fermerSurFond && !actionFermer.empty())
    fond << el("div", "voile-dialogue").action(actionFermer).aria("hidden", "true");
  // The box is added to the backdrop last, after the optional veil, so the veil comes first in the
  // document order.
  Noeud boite = el("section", "dialogue").classe(options.classe).role("dialog").attr("aria-modal", "true");
  boite.aria("labelledby", idTitre);
  Noeud titres("div");
  titres << (el("p", "surtitre-dialogue") << entete);
  titres << (el("h2").id(idTitre).attrSi(options.titreUtilisateur, "data-sans-traduction") << std::move(titre));
  Noeud tete = el("header", "entete-dialogue") << std::move(titres);
  if (!actionFermer.empty())
    tete << (el("button", "fermer-dialogue").attr("type", "button").action(actionFermer).aria("label", "Fermer"_fr)
             << std::string("×"));
  boite << std::move(tete) << std::move(contenu);
  return std::move(fond) << std::move(boite);
}

Noeud boutonSymbole(std::string symbole, TexteFr libelle, std::string_view action, std::string cible) {
  Noeud b("button");
  b.attr("type", "button").action(action, std::move(cible));
  b << (el("span", "symbole").aria("hidden", "true") << std::move(symbole)) << (el("span") << libelle);
  return b;
}

// The choice is made by comparing ids, so a `choisi` that matches no tab leaves them all
// unselected. Each button's id is "onglet-" followed by the tab's id, which must therefore be
// unique in the page.
Noeud barreOnglets(TexteFr libelle, std::string_view choisi, std::string_view action, std::string_view panneau,
                   const std::vector<Onglet>& onglets) {
  Noeud barre = el("div", "onglets").role("tablist").aria("label", libelle);
  for (const Onglet& o : onglets) {
    const bool actif = o.id == choisi;
    Noeud b = el("button", "onglet").attr("type", "button").role("tab").id("onglet-" + std::string(o.id));
    b.aria("selected", actif ? "true" : "false").aria("controls", std::string(panneau));
    b.classeSi(actif, "actif").action(action, std::string(o.id));
    b << o.libelle;
    barre << std::move(b);
  }
  return barre;
}

Noeud champ(TexteFr libelle, Noeud controle) {
  return el("label", "champ") << (el("span") << libelle) << std::move(controle);
}

// With an empty message this gives exactly the plain field. Otherwise the name is read from the
// control before it is moved, and the same id links both ends: a control named "quantite" is
// described by "erreur-quantite".
Noeud champ(TexteFr libelle, Noeud controle, const std::string& erreur) {
  if (erreur.empty()) return champ(libelle, std::move(controle));
  const std::string id = "erreur-" + controle.attribut("name");
  controle.attr("aria-invalid", "true").aria("describedby", id);
  return el("label", "champ").classe("champ-en-erreur") << (el("span") << libelle) << std::move(controle)
                                                       << (el("span", "erreur-champ").id(id) << erreur);
}

Noeud saisie(std::string_view type, std::string nom, std::string valeur) {
  Noeud n("input");
  n.attr("type", std::string(type)).attr("name", std::move(nom)).attr("value", std::move(valeur));
  return n;
}

Noeud saisieNombre(std::string nom, std::string valeur) {
  return saisie("text", std::move(nom), std::move(valeur)).attr("inputmode", "decimal").attr("autocomplete", "off");
}

// The small line is left out altogether when its text is empty, rather than drawn as an empty
// element.
Noeud chiffreCle(TexteFr libelle, std::string valeur, std::string petit, bool alerte) {
  Noeud c = el("div", "chiffre").classeSi(alerte, "alerte");
  c << (el("span", "libelle") << libelle) << (el("strong") << std::move(valeur));
  if (!petit.empty()) c << (el("small") << std::move(petit));
  return c;
}

Noeud badge(std::string texte, std::string_view couleur) {
  return el("span", "badge-etat").classe(couleur) << std::move(texte);
}

// Draws the line whatever the two counts are; deciding that a list is cut short belongs to the
// caller.
Noeud suiteDeLaListe(size_t affichees, size_t total, std::string_view action) {
  Noeud suite = el("div", "suite-liste").testid("suite-liste");
  suite << (el("span") << traduire("{1} lignes affichées sur {2}."_fr,
                                   {{"1", formatNombre(static_cast<double>(affichees))},
                                    {"2", formatNombre(static_cast<double>(total))}}));
  suite << bouton("Afficher plus"_fr, action).classe("bouton-secondaire");
  return suite;
}

// A text that cannot be read as an instant is returned unchanged, so the user sees what is stored.
// A readable one is shown in local time.
std::string formatJourHeure(const std::string& instant) {
  int64_t ms = 0;
  if (!lireInstant(instant, ms)) return instant;
  const std::tm tm = partiesLocales(ms);
  char b[32];
  // tm_mon counts from 0, so March is 2 and is written 03. Only the British locale puts a comma
  // after the date.
  std::snprintf(b, sizeof b, localeCourante() == "en-GB" ? "%02d/%02d, %02d:%02d" : "%02d/%02d %02d:%02d", tm.tm_mday,
                tm.tm_mon + 1, tm.tm_hour, tm.tm_min);
  return b;
}

// NaN and infinities never reach the field: they give "0", or an empty text when `videSiZero` is
// set. With that flag 0 is empty too, while 0.5 stays "0.5".
std::string valeurChamp(double x, bool videSiZero) {
  if (!std::isfinite(x) || (videSiZero && x == 0)) return videSiZero ? "" : "0";
  return nombreJs(x);
}

}  // namespace kobel
