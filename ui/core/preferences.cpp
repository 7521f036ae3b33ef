/*
 * Draws the two pickers and answers their events. A picker names its action "preferences.langue"
 * or "preferences.pays"; the handler compares the code received with the current one, then the
 * change function checks it, stores it and asks for a reload. The current language and country in
 * memory are not touched here, so the old ones stay in force until the next load reads the store.
 */
#include "ui/core/preferences.hpp"

#include "ui/core/cles.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/session.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {

namespace {
bool langueConnue(std::string_view code) {
  for (const auto& l : LANGUES)
    if (l.code == code) return true;
  return false;
}

// The constant exists for its initializer, which registers the handlers during static
// initialization, with no call from elsewhere.
const bool inscrit = [] {
  // Both answer without a new page: the language and the country reload it.
  extensionsCoquille().gestionnaires["preferences"] = {
      {{"langue", OUVRIR_LE_MODULE,
        [](Contexte& ctx, const Evenement& e) {
          // Comes before the comparison, so that pressing the current language does not redraw the
          // page either.
          ctx.sansRendu();
          if (e.cible != langueCourante()) changerLangue(ctx, e.cible);
        }},
       {"pays", OUVRIR_LE_MODULE,
        [](Contexte& ctx, const Evenement& e) {
          ctx.sansRendu();
          // A list sends its choice in valeur, where a button sends its code in cible.
          if (e.valeur != paysCourant().code) changerPays(ctx, e.valeur);
        }}},
      false,
      "parametres"};
  return true;
}();
}  // namespace

Noeud choixLangue(Contexte&) {
  Noeud groupe = el("div", "choix-langue").role("group").aria("label", "Langue de l'interface"_fr);
  groupe.testid("choix-langue");
  for (const auto& l : LANGUES) {
    bool courante = l.code == langueCourante();
    Noeud b = el("button", "bouton-langue");
    // The lang attribute lets a screen reader pronounce each name in its own language.
    b.attr("type", "button").attr("lang", std::string(l.code)).action("preferences.langue", std::string(l.code));
    b.classeSi(courante, "actif").aria("pressed", courante ? "true" : "false");
    b << std::string(l.nom);
    groupe << b;
  }
  return groupe;
}

Noeud choixPays(Contexte&) {
  Noeud bloc = el("div", "choix-pays").testid("choix-pays");
  bloc << (el("label").attr("for", "preferences-pays") << "Pays d'activité"_fr);
  Noeud liste = el("select").id("preferences-pays").attr("name", "pays").attr("data-changement", "preferences.pays");
  for (const auto& p : PAYS) {
    Noeud option = el("option").attr("value", std::string(p.code));
    option.attrSi(p.code == paysCourant().code, "selected");
    option << (std::string(p.drapeau) + " " + tr(p.nom) + " · " + std::string(p.monnaie));
    liste << option;
  }
  bloc << liste;
  bloc << (el("p", "note-pays") << "Change la monnaie affichée, la météo par défaut et les régions. Les montants déjà saisis ne sont pas convertis."_fr);
  return bloc;
}

// A refused write fails the whole event: the user sees the storage message and
// the page is not reloaded, so nothing seems to change without a word.
void changerLangue(Contexte& ctx, std::string_view code) {
  if (!langueConnue(code)) return;
  ctx.stockage().ecrireTexte(cle::langue, code);
  ctx.sansRendu();
  ctx.recharger(0);
}

void changerPays(Contexte& ctx, std::string_view code) {
  // Tested with trouverPays because it gives nullptr for an unknown code, where paysCourant would
  // fall back to Niger.
  if (!trouverPays(code)) return;
  ctx.stockage().ecrireTexte(cle::pays, code);
  ctx.sansRendu();
  ctx.recharger(0);
}

}  // namespace kobel
