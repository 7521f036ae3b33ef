// The company dialog and the home page's welcome panel. The dialog edits the
// profile held by the shell as it is typed, so the side bar and the headers
// follow at once; "Enregistrer" writes it, "Annuler" writes nothing.
#include <algorithm>

#include "ui/core/champs.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"

namespace kobel {

namespace {

// The dialog's texts are the shell's profile itself (the side bar shows them
// as typed); its draft holds the refusal of a save, at its field or as the
// dialog's message.
struct EtatDialogue {
  bool ouvert = false;
  Brouillon brouillon;
};

EtatDialogue& etat(Contexte& ctx) { return ctx.session.etat<EtatDialogue>("entreprise.dialogue"); }

bool formeConnue(std::string_view type) {
  return std::any_of(FORMES_JURIDIQUES.begin(), FORMES_JURIDIQUES.end(), [&](TexteFr f) { return f.fr == type; });
}

// Lays the typed fields over the shell's profile.
void appliquerSaisie(Contexte& ctx, const Evenement& e) {
  Structure& s = structureCourante(ctx);
  auto lire = [&](const char* champ, std::string& cible) {
    auto it = e.valeurs.find(champ);
    if (it != e.valeurs.end() && it->is_string()) cible = it->get<std::string>();
  };
  lire("nom", s.nom);
  lire("region", s.region);
  lire("commune", s.commune);
  lire("responsable", s.responsable);
  std::string type = s.type;
  lire("type", type);
  // Only a listed form, or the one already stored by another version.
  if (formeConnue(type) || type == lireStructure(ctx.stockage()).type) s.type = type;
}

void fermer(Contexte& ctx) {
  EtatDialogue& d = etat(ctx);
  d.ouvert = false;
  d.brouillon.effacerErreurs();
}

// A field of the dialog, with its message under it when the save was refused there.
Noeud champTexte(Contexte& ctx, TexteFr libelle, const char* nom, const std::string& valeur, bool requis = false) {
  const EtatDialogue& d = etat(ctx);
  const std::string& erreur = d.brouillon.erreurDe(nom);
  const bool enErreur = !erreur.empty();
  const std::string idErreur = std::string("erreur-entreprise-") + nom;
  Noeud l = el("label");
  l << (el("span") << libelle);
  Noeud i("input");
  i.attr("type", "text").attr("name", nom).attr("value", valeur).attr("autocomplete", "off").sansTraduction();
  if (requis) i.attr("required").attr("autofocus").aria("required", "true");
  if (enErreur) i.attr("aria-invalid", "true").aria("describedby", idErreur);
  l << std::move(i);
  if (enErreur) l << (el("span", "erreur-champ").id(idErreur) << erreur);
  return l;
}

bool champDuDialogue(std::string_view nom) {
  return nom == "nom" || nom == "region" || nom == "commune" || nom == "responsable";
}

Noeud dialogue(Contexte& ctx) {
  if (!etat(ctx).ouvert || !peutModifierEntreprise(ctx)) return Noeud::fragment();
  const Structure& s = structureCourante(ctx);
  Noeud f = el("form", "grille-formulaire").surEnvoi("entreprise.enregistrer").surSaisie("entreprise.brouillon");
  f << champTexte(ctx, "Nom de l'entreprise"_fr, "nom", s.nom, true);
  Noeud l = el("label");
  l << (el("span") << "Forme / statut"_fr);
  Noeud choix("select");
  choix.attr("name", "type");
  bool trouve = false;
  for (TexteFr forme : FORMES_JURIDIQUES) {
    Noeud o("option");
    o.attr("value", std::string(forme.fr)) << forme;
    if (forme.fr == s.type) {
      o.attr("selected");
      trouve = true;
    }
    choix << o;
  }
  if (!trouve) choix << (Noeud("option").attr("value", s.type).attr("selected").sansTraduction() << s.type);
  l << std::move(choix);
  f << std::move(l);
  f << champTexte(ctx, "Région"_fr, "region", s.region);
  f << champTexte(ctx, "Commune"_fr, "commune", s.commune);
  f << champTexte(ctx, "Responsable"_fr, "responsable", s.responsable).classe("pleine-largeur");
  if (const std::string& erreur = etat(ctx).brouillon.erreur; !erreur.empty())
    f << (el("p", "message-erreur pleine-largeur").role("alert") << erreur);
  Noeud actions = el("div", "actions pleine-largeur");
  actions << bouton("Annuler"_fr, "entreprise.fermer").classe("bouton-secondaire");
  actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
  f << std::move(actions);
  return fenetreDialogue("CONFIGURATION"_fr, tr("Votre entreprise"_fr), std::move(f), "dialogue-entreprise",
                         "entreprise.fermer", {"dialogue-entreprise", true, false});
}

void enregistrer(Contexte& ctx, const Evenement& e) {
  EtatDialogue& d = etat(ctx);
  appliquerSaisie(ctx, e);
  Structure& s = structureCourante(ctx);
  // A refusal shows under its field, which takes the focus (in the dialog,
  // not a field of the same name on the page behind).
  d.brouillon.effacerErreurs();
  Structure propre;
  try {
    propre = enregistrerStructure(ctx.stockage(), s);  // a refused write keeps the dialog open
  } catch (const ErreurChamp& err) {
    if (champDuDialogue(err.champ())) d.brouillon.refuser(err.champ(), err.what());
    else d.brouillon.erreur = err.what();
    ctx.focus("[data-testid=\"dialogue-entreprise\"] [name=\"" + err.champ() + "\"]");
    return;
  }
  s = propre;
  fermer(ctx);
  ctx.notifier(tr("Entreprise enregistrée"_fr));
}

// An action of the open dialog: nothing when it is closed; refused (and the
// dialog closed) for a role that may not change the profile, whatever page
// the event came from.
ExtensionsCoquille::ActionCoquille::Faire dansLeDialogue(void (*faire)(Contexte&, const Evenement&)) {
  return [faire](Contexte& ctx, const Evenement& e) {
    if (!etat(ctx).ouvert) return;
    if (!peutModifierEntreprise(ctx)) {
      fermer(ctx);
      ctx.alerte(tr("Action refusée : votre rôle ne permet pas cette opération."_fr));
      return;
    }
    faire(ctx, e);
  };
}

std::vector<ExtensionsCoquille::ActionCoquille> actionsEntreprise() {
  // The dialog is reached from the home page too: its right is the settings'
  // role rule (peutModifierEntreprise), checked by each action.
  return {
      {"ouvrir", OUVRIR_LE_MODULE, [](Contexte& ctx, const Evenement&) { ouvrirDialogueEntreprise(ctx); }},
      {"brouillon", OUVRIR_LE_MODULE, dansLeDialogue(appliquerSaisie)},
      {"enregistrer", OUVRIR_LE_MODULE, dansLeDialogue(enregistrer)},
      {"fermer", OUVRIR_LE_MODULE, dansLeDialogue([](Contexte& ctx, const Evenement&) { fermer(ctx); })},
  };
}

Noeud panneauBienvenue(Contexte& ctx) {
  if (!nomEntrepriseAffiche(ctx).empty()) return Noeud::fragment();
  Noeud p = el("section", "carte accueil-bienvenue").testid("bienvenue");
  p << (el("h2") << "Bienvenue dans ZAMBU KOLI"_fr);
  p << (el("p") << "Commencez par renseigner votre entreprise : son nom apparaîtra sur vos reçus, factures et rapports."_fr);
  if (peutModifierEntreprise(ctx)) p << bouton("Configurer mon entreprise"_fr, "entreprise.ouvrir").classe("bouton-principal");
  return p;
}

const bool inscrit = [] {
  auto& ext = extensionsCoquille();
  ext.superpositions.push_back(dialogue);
  ext.accueil.push_back(panneauBienvenue);
  ext.gestionnaires["entreprise"] = {actionsEntreprise(), false, ""};
  ext.echap.push_back([](Contexte& ctx) {
    if (!etat(ctx).ouvert) return false;
    fermer(ctx);
    return true;
  });
  return true;
}();

}  // namespace

bool peutModifierEntreprise(Contexte& ctx) { return moduleAutorise(ctx, "parametres"); }

void ouvrirDialogueEntreprise(Contexte& ctx) {
  // The profile is the settings' business: a role that may not open them may
  // not change it either, whatever the page sends.
  if (!peutModifierEntreprise(ctx)) {
    ctx.alerte(tr("Action refusée : votre rôle ne permet pas cette opération."_fr));
    return;
  }
  EtatDialogue& d = etat(ctx);
  d.ouvert = true;
  d.brouillon.effacerErreurs();
  ctx.focus("[data-testid=\"dialogue-entreprise\"] [name=\"nom\"]", 30);
}

}  // namespace kobel
