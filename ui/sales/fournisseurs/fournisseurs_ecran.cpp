// The suppliers screen (module "fournisseurs"): what is owed, the suppliers,
// the purchases with their vouchers and cancellation, and the supplier,
// purchase and payment dialogs.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/imprimables/document_a4.hpp"
#include "ui/sales/lignes/editeur_lignes.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

using Erreurs = std::map<std::string, std::string>;

// The supplier form: its draft also keeps the supplier's id ("id", empty for
// a new one) and the dialog's title ("titre").
constexpr std::array<std::string_view, 3> CHAMPS_FOURNISSEUR = {"nom", "telephone", "adresse"};

// The purchase form: "fournisseur", "magasin", "frais", "mode", "paye" and its lines.
struct BrouillonAchat : Brouillon {
  // Price editing works on purchase prices here. The lines live in the editor rather than among
  // the named fields of the draft, so code that compares or saves a draft has to read both.
  EditeurLignes lignes{PrixLignes::Achat};
  // The opening number of this dialog: 0 until nouvelAchat assigns one from ouvertures_, whose
  // first value is 1. It goes out in a hidden field, and memeFormulaire compares it when an event
  // comes back.
  int formulaire = 0;
  BrouillonAchat() : Brouillon{{"mode", std::string(MODE_ESPECES)}} {}
};

// The payment form: "montant", "mode"; also the supplier paid ("fournisseurId", "titre").
struct BrouillonPaiement : Brouillon {
  int formulaire = 0;
};
// The fields an event may change. The supplier's id and the title are left out, so what the page
// sends cannot redirect a payment to another supplier.
constexpr std::array<std::string_view, 2> CHAMPS_PAIEMENT = {"montant", "mode"};

// What the purchase dialog shows and saves, from the draft as typed: the
// rounded landing costs, the total and the amount paid, each read once.
struct Chiffres {
  // paye stays within 0..total, so total - paye is the debt and is not negative. frais keeps the
  // sign that was typed.
  int64_t frais = 0, total = 0, paye = 0;
  bool lisibles = true;
};
// Works the amounts out from the text of the draft. Drawing passes no error map, so half-typed
// numbers raise no message; a save passes the draft's own map, which then receives them. Example:
// 2 × 5000 with 1000 of landing costs gives a total of 11000; 4000 typed as paid leaves a debt of
// 7000, and 20000 typed is brought down to 11000.
Chiffres chiffresAchat(const BrouillonAchat& b, Erreurs* erreurs) {
  Chiffres c;
  Erreurs locales;
  // Messages go to a throwaway map when the caller wants none, so the code below can write them
  // without testing the pointer.
  Erreurs& err = erreurs ? *erreurs : locales;
  std::vector<LigneAchat> lignes;
  for (const auto& l : b.lignes.lignesChoisies(err))
    lignes.push_back({l.articleId, l.libelle, l.quantite, static_cast<double>(arrondiMontant(l.prix)), nullptr});
  LectureNombre frais = lireMontant(b["frais"]);
  if (!frais) err["frais"] = frais.erreur;
  // Unreadable landing costs count as 0 so that a total can still be shown.
  c.frais = frais ? arrondiMontant(frais.valeur) : 0;
  // Negative landing costs do not lower the total, but c.frais keeps them as typed: a save hands
  // them on to enregistrerAchat, which checks the landing costs and can refuse them.
  c.total = totalAchat(lignes, static_cast<double>(std::max<int64_t>(0, c.frais)));
  LectureNombre paye = lireMontant(b["paye"]);
  if (!paye) err["paye"] = paye.erreur;
  // An unreadable amount counts as nothing paid. An empty one means everything is paid, except in
  // credit mode, where it means nothing is. A typed one is rounded, then held between 0 and the
  // total.
  if (!paye) c.paye = 0;
  else if (paye.vide) c.paye = b["mode"] == MODE_CREDIT ? 0 : c.total;
  else c.paye = std::min(c.total, std::max<int64_t>(0, arrondiMontant(paye.valeur)));
  c.lisibles = err.empty();
  return c;
}

// The debt appears only when part of the total is left unpaid: 11000 with 4000 paid shows both the
// total and a debt of 7000, while a purchase paid in full shows the total alone.
std::string texteResume(const Chiffres& c) {
  std::string resume = tr("Total"_fr) + std::string(deuxPoints()) + formatMontant(c.total);
  if (c.paye < c.total)
    resume += " · " + tr("Dette fournisseur"_fr) + std::string(deuxPoints()) + formatMontant(c.total - c.paye);
  return resume;
}

// The draft as a text, to tell whether an event changed it.
std::string empreinte(const BrouillonAchat& b) {
  // The separators keep neighbouring fields apart: without them "1" then "23" would read the same
  // as "12" then "3". A field added to the form must be added here too, or lireChamp will report
  // that nothing changed when it is edited.
  std::string e = b["fournisseur"] + '\n' + b["magasin"] + '\n' + b["frais"] + '\n' + b["mode"] + '\n' + b["paye"] + '\n' +
                  b.lignes.recherche();
  for (const auto& l : b.lignes.lignes()) e += '\n' + l.articleId + '\t' + l.libelle + '\t' + l.quantite + '\t' + l.prix;
  return e;
}

// Typed numbers change only amounts: set in the page, without drawing it again.
bool estChiffreSaisi(const std::string& champ) {
  // rfind with position 0 tests for a prefix, so "prix-0" and "prix-12" both match whatever the
  // line. Other names, such as the article or the supplier, take the path that draws the dialog
  // again.
  return champ == "frais" || champ == "paye" || champ.rfind("quantite-", 0) == 0 || champ.rfind("prix-", 0) == 0;
}

// "ACH-2026-000001" in bold; on a narrow window it may go on two lines, after
// its year, never elsewhere (the break after the hyphen between the two parts).
Noeud numeroSecable(const std::string& numero) {
  // The number is an identifier, so it is kept out of translation.
  Noeud n = el("strong", "numero-secable").sansTraduction();
  // In "ACH-2026-000001" the last hyphen is at index 8, which gives "ACH-2026-" and "000001". A
  // number with no hyphen, or with nothing after the last one, stays in one piece.
  const size_t coupure = numero.rfind('-');
  if (coupure == std::string::npos || coupure + 1 >= numero.size()) {
    n << numero;
  } else {
    n << (el("span") << numero.substr(0, coupure + 1)) << (el("span") << numero.substr(coupure + 1));
  }
  return n;
}

// The options of a mode list, the one chosen selected.
void optionsModes(Noeud& liste, std::span<const ModePaiement> modes, std::string_view choisi) {
  // The value sent back is the mode's stored name, which the code compares with MODE_CREDIT and
  // the like; the label is only what the user reads. Keep the two apart when adding a mode.
  for (const auto& m : modes)
    liste << (Noeud("option").attr("value", std::string(m.nom)).attrSi(m.nom == choisi, "selected") << m.libelle);
}

Noeud selecteur(std::string nom, TexteFr libelle) {
  Noeud s("select");
  // The name is also the key under which the choice arrives in the event and is kept in the draft,
  // so it must match the name the reading methods look for.
  s.attr("name", std::move(nom)).aria("label", libelle);
  return s;
}

// The screen keeps little between events: the drafts of the dialogs, how many purchases to draw
// and whether a drawing is pending. Each action changes a draft or writes through the operations
// of the module, then the page is drawn from the collections and the drafts, unless the action
// calls sansRendu because nothing visible changed or because it set the values in the page itself.
class EcranFournisseurs : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // The suppliers and debts are read once and passed down, so the figures at the top and the
    // rows below come from the same data. These shared pointers also keep the lists alive while
    // the helpers hold references into them.
    auto fournisseurs = lireFournisseurs(ctx.env);
    auto dettes = dettesParFournisseur(ctx.env);
    Noeud page = Noeud::fragment();
    page << statistiques(ctx, *fournisseurs, *dettes);
    page << barreOutils(fournisseurs->empty());
    page << tableauFournisseurs(*fournisseurs, *dettes);
    page << panneauAchats(ctx, *fournisseurs);
    // A dialog is drawn for as long as its draft exists: setting the optional opens it and
    // resetting it closes it.
    if (fournisseur_) page << dialogueFournisseur();
    if (achat_) page << dialogueAchat(ctx, *fournisseurs);
    if (paiement_) page << dialoguePaiement();
    return page;
  }

  const TableActions* actions() const override {
    // The keys are the action names used by the buttons and forms, without their "fournisseurs."
    // prefix. Both steps of a cancellation ask for DROIT_ANNULER, so that confirming requires the
    // same right as asking. The table is static because the caller receives a pointer to it.
    static const TableActions table = {
        {"nouveau-fournisseur", OUVRIR_LE_MODULE, &EcranFournisseurs::nouveauFournisseur},
        {"modifier", OUVRIR_LE_MODULE, &EcranFournisseurs::modifierFournisseur},
        {"brouillon", OUVRIR_LE_MODULE, &EcranFournisseurs::brouillon},
        {"changement", OUVRIR_LE_MODULE, &EcranFournisseurs::changementAchat},
        {"enregistrer-fournisseur", OUVRIR_LE_MODULE, &EcranFournisseurs::enregistrerFournisseurSaisi},
        {"nouveau-achat", OUVRIR_LE_MODULE, &EcranFournisseurs::nouvelAchat},
        {"ajouter-ligne", OUVRIR_LE_MODULE, &EcranFournisseurs::ajouterLigne},
        {"retirer-ligne", OUVRIR_LE_MODULE, &EcranFournisseurs::retirerLigne},
        {"enregistrer-achat", OUVRIR_LE_MODULE, &EcranFournisseurs::enregistrerAchatSaisi},
        {"payer", OUVRIR_LE_MODULE, &EcranFournisseurs::payer},
        {"enregistrer-paiement", OUVRIR_LE_MODULE, &EcranFournisseurs::enregistrerPaiementSaisi},
        {"bon", OUVRIR_LE_MODULE, &EcranFournisseurs::bonAchat},
        {"annuler", DROIT_ANNULER, &EcranFournisseurs::demanderAnnulation},
        {"confirmer-annulation", DROIT_ANNULER, &EcranFournisseurs::annuler},
        {"page-suivante", OUVRIR_LE_MODULE, &EcranFournisseurs::plus},
        {"fermer", OUVRIR_LE_MODULE, &EcranFournisseurs::fermer},
    };
    return &table;
  }

  // Escape drops whatever was typed; nothing is written.
  void echap(Contexte&) override { fermerTout(); }

 private:
  // ---- statistics, toolbar, tables ----------------------------------------------

  Noeud statistiques(Contexte& ctx, const std::vector<Fournisseur>& fournisseurs,
                     const std::unordered_map<std::string, PositionFournisseur>& dettes) const {
    int64_t du = 0;
    for (const auto& [id, p] : dettes) du += p.du;
    Noeud chiffres = el("div", "statistiques").testid("fournisseurs-chiffres");
    chiffres << chiffreCle("Je dois aux fournisseurs"_fr, formatMontant(du), "", du > 0);
    chiffres << chiffreCle("Achats ce mois"_fr, formatMontant(achatsDuMois(ctx.env)));
    chiffres << chiffreCle("Fournisseurs"_fr, formatNombre(static_cast<double>(fournisseurs.size())));
    return chiffres;
  }

  Noeud barreOutils(bool aucunFournisseur) const {
    Noeud barre = el("div", "barre-outils");
    barre << el("span", "espace");
    barre << boutonSymbole("+", "Nouveau fournisseur"_fr, "fournisseurs.nouveau-fournisseur").classe("bouton-secondaire");
    // A purchase needs a supplier, so the button is disabled while there are none; nouvelAchat
    // makes the same test for an event that arrives anyway.
    barre << boutonSymbole("+", "Nouvel achat"_fr, "fournisseurs.nouveau-achat")
                 .classe("bouton-principal")
                 .attrSi(aucunFournisseur, "disabled");
    return barre;
  }

  Noeud tableauFournisseurs(const std::vector<Fournisseur>& fournisseurs,
                            const std::unordered_map<std::string, PositionFournisseur>& dettes) const {
    Noeud carte = el("section", "carte tableau-carte").testid("fournisseurs-liste");
    if (fournisseurs.empty()) {
      carte << (el("p", "liste-vide") << "Aucun fournisseur pour l'instant."_fr);
      return carte;
    }
    Noeud corps("tbody");
    for (const auto& f : fournisseurs) {
      // A supplier who is owed nothing may be missing from the debts, so an absent entry reads as
      // 0 and is not an error.
      auto it = dettes.find(f.id);
      const int64_t du = it == dettes.end() ? 0 : it->second.du;
      Noeud ligne = el("tr").testid("fournisseur-" + f.code);
      ligne << (el("td") << (el("strong").sansTraduction() << f.nom)
                         << (el("small", "sous-ligne").sansTraduction() << f.code));
      ligne << (el("td", "telephone").sansTraduction() << f.telephone);
      Noeud cellule = el("td", "nombre").testid("je-dois");
      cellule << (du > 0 ? formatMontant(du) : std::string("—"));
      // The due date can be empty even when something is owed, as when the open purchases have
      // none; the line under the amount is then left out.
      if (du > 0 && it != dettes.end() && !it->second.echeance.empty())
        cellule << (el("small", "sous-ligne") << traduire("avant le {1}"_fr, {{"1", formatDate(it->second.echeance)}}));
      ligne << std::move(cellule);
      Noeud boutons = el("td", "boutons-ligne");
      // "Payer" exists only on rows with a debt. enregistrerPaiementSaisi relies on this when it
      // moves the focus after a payment that settles everything.
      if (du > 0) boutons << bouton("Payer"_fr, "fournisseurs.payer", f.id).classe("bouton-principal");
      boutons << bouton("Modifier"_fr, "fournisseurs.modifier", f.id).classe("bouton-secondaire");
      ligne << std::move(boutons);
      corps << std::move(ligne);
    }
    Noeud tete("tr");
    tete << (el("th") << "Fournisseur"_fr) << (el("th") << "Téléphone"_fr) << (el("th", "nombre") << "Je dois"_fr)
         << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-fournisseurs") << (el("thead") << std::move(tete)) << std::move(corps));
    return carte;
  }

  Noeud panneauAchats(Contexte& ctx, const std::vector<Fournisseur>& fournisseurs) const {
    Noeud carte = el("section", "carte tableau-carte").testid("achats");
    carte << (el("h2") << "Achats"_fr);
    // The count covers every purchase, not just those drawn: it decides both the empty message and
    // whether more rows can be asked for.
    const size_t total = nombreAchats(ctx.env);
    if (total == 0) {
      carte << (el("p", "liste-vide") << "Aucun achat pour l'instant."_fr);
      return carte;
    }
    // The keys are views into the ids of the list given by the caller, not copies. The map must
    // not outlive that list, nor the list change while the map is in use.
    std::unordered_map<std::string_view, const Fournisseur*> parId;
    for (const auto& f : fournisseurs) parId.emplace(f.id, &f);
    const bool peutAnnuler = peutFaire(ctx, DROIT_ANNULER);
    Noeud corps("tbody");
    // Drawn from the newest purchase down to limite_ each time, so asking for more lengthens the
    // table instead of turning a page.
    for (const Achat& a : pageAchats(ctx.env, 0, limite_)) {
      Noeud ligne = el("tr").testid("achat-" + a.numero).classeSi(a.annule, "ligne-annulee");
      ligne << (el("td") << numeroSecable(a.numero));
      ligne << (el("td", "date-achat") << formatDate(a.date));
      auto f = parId.find(a.fournisseurId);
      // When the supplier is not in the list, the row shows the stored id rather than an empty
      // cell.
      ligne << (el("td").sansTraduction() << (f == parId.end() ? a.fournisseurId : f->second->nom));
      std::string articles;
      // Two lines give a text such as "5 × A, 2 × B": the comma goes in front of each entry but
      // the first.
      for (const auto& l : a.lignes) articles += (articles.empty() ? "" : ", ") + formatNombre(l.quantite) + " × " + l.libelle;
      ligne << (el("td", "articles-achat").sansTraduction() << articles);
      ligne << (el("td", "nombre") << formatMontant(a.total));
      ligne << (el("td", "nombre") << formatMontant(a.paye));
      Noeud boutons = el("td", "boutons-ligne");
      boutons << bouton("Bon d'achat"_fr, "fournisseurs.bon", a.id).classe("bouton-secondaire");
      // A cancelled purchase keeps its row and its voucher, but can no longer be cancelled.
      if (!a.annule && peutAnnuler) boutons << bouton("Annuler"_fr, "fournisseurs.annuler", a.id).classe("bouton-danger");
      ligne << std::move(boutons);
      corps << std::move(ligne);
    }
    Noeud tete("tr");
    tete << (el("th") << "Numéro"_fr) << (el("th") << "Date"_fr) << (el("th") << "Fournisseur"_fr)
         << (el("th") << "Articles"_fr) << (el("th", "nombre") << "Total"_fr) << (el("th", "nombre") << "Payé à l'achat"_fr)
         << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-achats") << (el("thead") << std::move(tete)) << std::move(corps));
    // With a limit of 50 and 50 purchases nothing more is offered; from 51 on, it is.
    if (total > limite_) carte << suiteDeLaListe(limite_, total, "fournisseurs.page-suivante");
    return carte;
  }

  // ---- dialogs ------------------------------------------------------------------------

  static Noeud actionsDialogue(TexteFr enregistrer, bool desactive = false) {
    // "Annuler" here closes the dialog and drops the draft; it has nothing to do with cancelling a
    // purchase. The other button submits the form, which sends the action given to surEnvoi.
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "fournisseurs.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit").attrSi(desactive, "disabled") << enregistrer);
    return actions;
  }

  // Sent back with the form's other values, so that a late event can be matched to the opening it
  // came from.
  static Noeud champFormulaire(int numero) {
    return saisie("hidden", "formulaire", std::to_string(numero));
  }

  // Values and messages come from the draft, so a refused save shows again exactly what was typed.
  // The supplier's note has no field here; it travels in the draft only.
  Noeud dialogueFournisseur() const {
    const Brouillon& b = *fournisseur_;
    Noeud form = el("form", "formulaire").surEnvoi("fournisseurs.enregistrer-fournisseur");
    form.surSaisie("fournisseurs.brouillon").attr("autocomplete", "off");
    Noeud grille = el("div", "grille-champs");
    grille << champ("Nom"_fr, saisie("text", "nom", b["nom"]).attr("required").attr("autofocus"),
                    b.erreurDe("nom"))
                  .classe("pleine-largeur");
    grille << champ("Téléphone"_fr, saisie("tel", "telephone", b["telephone"]), b.erreurDe("telephone"));
    grille << champ("Adresse"_fr, saisie("text", "adresse", b["adresse"]), b.erreurDe("adresse"));
    form << std::move(grille);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    form << actionsDialogue("Enregistrer"_fr);
    return fenetreDialogue("FOURNISSEURS"_fr, b["titre"], std::move(form), "dialogue-fournisseur", "fournisseurs.fermer");
  }

  Noeud dialogueAchat(Contexte& ctx, const std::vector<Fournisseur>& fournisseurs) const {
    const BrouillonAchat& b = *achat_;
    auto articles = lireArticles(ctx.env);
    auto magasins = lireMagasins(ctx.env);
    Noeud form = el("form", "formulaire formulaire-achat").surEnvoi("fournisseurs.enregistrer-achat");
    // Two events feed this form: each input goes to "brouillon", which tries to avoid a drawing,
    // and each committed value to "changement", which draws if something is pending.
    form.surSaisie("fournisseurs.brouillon").surChangement("fournisseurs.changement").attr("autocomplete", "off");
    form << champFormulaire(b.formulaire);
    Noeud grille = el("div", "grille-champs");
    Noeud choix = selecteur("fournisseur", "Fournisseur"_fr);
    for (const auto& f : fournisseurs)
      choix << (Noeud("option").attr("value", f.id).attrSi(f.id == b["fournisseur"], "selected").sansTraduction() << f.nom);
    grille << champ("Fournisseur"_fr, std::move(choix), b.erreurDe("fournisseur"));
    // With a single store there is nothing to choose: the select is left out and the draft keeps
    // the store that nouvelAchat put in it.
    if (magasins.size() > 1) {
      Noeud m = selecteur("magasin", "Magasin"_fr);
      for (const auto& x : magasins)
        m << (Noeud("option").attr("value", x.id).attrSi(x.id == b["magasin"], "selected").sansTraduction() << nomMagasin(x));
      grille << champ("Magasin"_fr, std::move(m), b.erreurDe("magasin"));
    }
    form << std::move(grille);
    form << b.lignes.rendre(*articles, {"fournisseurs.ajouter-ligne", "fournisseurs.retirer-ligne"}, b.erreurs,
                            b.erreurDe("lignes"));

    // Worked out without an error map: drawing the dialog must not bring up messages the user has
    // not met through a save.
    const Chiffres c = chiffresAchat(b, nullptr);
    Noeud reglement = el("div", "grille-champs");
    reglement << champ("Frais d'approche : transport, manutention (FCFA)"_fr, saisieNombre("frais", b["frais"]),
                       b.erreurDe("frais"))
                     .classe("pleine-largeur");
    Noeud mode = selecteur("mode", "Mode de paiement"_fr);
    optionsModes(mode, MODES_PAIEMENT, b["mode"]);
    reglement << champ("Mode de paiement"_fr, std::move(mode), b.erreurDe("mode"));
    // The total is shown in grey in the empty field, since leaving it empty outside credit means
    // paying everything.
    reglement << champ("Montant payé maintenant (FCFA)"_fr,
                       saisieNombre("paye", b["paye"]).attr("placeholder", valeurChamp(static_cast<double>(c.total))),
                       b.erreurDe("paye"));
    form << std::move(reglement);

    // saisieAchat writes into this output by its id, so the id must stay the same in both places.
    // aria-live lets a screen reader announce the new amounts.
    form << (el("p", "resume-achat").testid("resume-achat").attr("aria-live", "polite")
             << (el("output").id("resume-achat") << texteResume(c)));
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    // Saving stays disabled until at least one line has an article.
    form << actionsDialogue("Enregistrer l'achat"_fr, !b.lignes.aUnArticle());
    return fenetreDialogue("ACHAT"_fr, tr("Nouvel achat"_fr), std::move(form), "dialogue-achat", "fournisseurs.fermer",
                           {"dialogue-large", false, true});
  }

  Noeud dialoguePaiement() const {
    const BrouillonPaiement& b = *paiement_;
    Noeud form = el("form", "formulaire").surEnvoi("fournisseurs.enregistrer-paiement");
    // Input and change share one handler here, as this form has no computed amounts to bring up to
    // date.
    form.surSaisie("fournisseurs.brouillon").surChangement("fournisseurs.brouillon");
    form.attr("autocomplete", "off");
    form << champFormulaire(b.formulaire);
    Noeud grille = el("div", "grille-champs");
    grille << champ("Montant payé (FCFA)"_fr, saisieNombre("montant", b["montant"]).attr("required").attr("autofocus"),
                    b.erreurDe("montant"));
    Noeud mode = selecteur("mode", "Mode"_fr);
    optionsModes(mode, MODES_REGLEMENT, b["mode"]);
    grille << champ("Mode"_fr, std::move(mode), b.erreurDe("mode"));
    form << std::move(grille);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    form << actionsDialogue("Enregistrer le paiement"_fr);
    return fenetreDialogue("PAIEMENT"_fr, b["titre"], std::move(form), "dialogue-paiement", "fournisseurs.fermer");
  }

  // ---- actions --------------------------------------------------------------------------

  void fermerTout() {
    // Each method that opens a dialog calls this first, which is what keeps a single form open at
    // a time. brouillon depends on it to know which draft an event belongs to.
    fournisseur_.reset();
    achat_.reset();
    paiement_.reset();
  }
  void fermer(Contexte&, const Evenement&) { fermerTout(); }
  // The limit only grows, and stays as it is for the life of this screen object.
  void plus(Contexte&, const Evenement&) { limite_ += LIGNES_PAR_PAGE; }

  // A save sent from an earlier opening of a form (a double click that
  // arrives after the dialog was saved and opened again) is ignored.
  static bool memeFormulaire(const Evenement& e, int numero) {
    // Example: form 3 is saved and the dialog opened again as form 4; a second click still
    // carrying "3" no longer matches and is dropped. An event without the field is let through.
    return !e.valeurs.contains("formulaire") || e.champ("formulaire") == std::to_string(numero);
  }

  // The draft has no "id", which is how the save recognises a supplier to create.
  void nouveauFournisseur(Contexte&, const Evenement&) {
    fermerTout();
    fournisseur_ = Brouillon{{"titre", tr("Nouveau fournisseur"_fr)}};
  }

  void modifierFournisseur(Contexte& ctx, const Evenement& e) {
    // If the supplier is no longer in the list, nothing opens and the current form stays as it
    // was.
    auto liste = lireFournisseurs(ctx.env);
    for (const auto& f : *liste)
      if (f.id == e.cible) {
        fermerTout();
        // The note is copied although the dialog does not show it: the save sends it back with the
        // rest, and without this copy it would be replaced by an empty one.
        fournisseur_ = Brouillon{{"id", f.id},
                                 {"titre", f.nom},
                                 {"nom", f.nom},
                                 {"telephone", f.telephone},
                                 {"adresse", f.adresse},
                                 {"note", f.note}};
        return;
      }
  }

  // Typing in the open form.
  void brouillon(Contexte& ctx, const Evenement& e) {
    // Purchase and payment drafts decide for themselves whether to draw. A supplier draft has
    // nothing to compute, so typing in it is stored without a drawing.
    if (achat_) return saisieAchat(ctx, e);
    if (paiement_) return brouillonPaiement(ctx, e);
    if (fournisseur_) fournisseur_->lire(e, CHAMPS_FOURNISSEUR);
    ctx.sansRendu();
  }

  void enregistrerFournisseurSaisi(Contexte& ctx, const Evenement& e) {
    if (!fournisseur_) return;
    Brouillon& b = *fournisseur_;
    // The values sent with the submit are read again, so the save does not depend on an earlier
    // input event having arrived.
    b.lire(e, CHAMPS_FOURNISSEUR);
    b.effacerErreurs();
    const SaisieFournisseur f{b["id"], b["nom"], b["telephone"], b["adresse"], b["note"]};
    // A refusal leaves through the return with the draft still in place, so the dialog stays open
    // with what was typed.
    if (!ecrireDepuisDialogue([&] { enregistrerFournisseur(ctx.env, f); }, {"nom", "telephone", "adresse"}, b))
      return;
    fournisseur_.reset();
    ctx.notifier(tr("Fournisseur enregistré"_fr));
  }

  void nouvelAchat(Contexte& ctx, const Evenement&) {
    auto fournisseurs = lireFournisseurs(ctx.env);
    // front() below needs at least one supplier.
    if (fournisseurs->empty()) return;
    fermerTout();
    BrouillonAchat b;
    b.fixer("fournisseur", fournisseurs->front().id);
    b.fixer("magasin", lireMagasins(ctx.env).front().id);
    // Purchases and payments draw from the same counter, so a number given to one form is not
    // given again to the other.
    b.formulaire = ++ouvertures_;
    achat_ = std::move(b);
  }

  // Reads the purchase form; an article chosen brings its price, a mode
  // chosen sets the amount paid ("Crédit": 0, any other: empty = everything).
  void lireAchat(Contexte& ctx, const Evenement& e) {
    // Takes the whole event, as a button or a submit sends the form as it stands. Events from a
    // single field go through lireChamp instead.
    lireEntete(ctx, e);
    lireLignes(ctx, e);
  }

  void lireEntete(Contexte& ctx, const Evenement& e) {
    BrouillonAchat& b = *achat_;
    // Read before the mode, so that an amount set by a newly chosen mode replaces the one the
    // event carried.
    b.lire(e, {"fournisseur", "magasin", "frais", "paye"});
    if (e.valeurs.contains("mode")) {
      std::string mode = e.champ("mode");
      // An unknown mode, or the one already chosen, changes nothing, so an amount typed by hand
      // survives.
      if (mode != b["mode"] && estModePaiement(mode)) {
        b.fixer("mode", mode);
        // Only when the mode itself was just chosen: a save keeps what is typed.
        if (e.cible == "mode") {
          // Example: with 4000 typed, choosing credit sets "0"; going back to cash empties the
          // field, which then means the whole total.
          b.fixer("paye", mode == MODE_CREDIT ? "0" : "");
          ctx.fixerValeur("[name=\"paye\"]", b["paye"]);
        }
      }
    }
  }

  void lireLignes(Contexte& ctx, const Evenement& e) {
    BrouillonAchat& b = *achat_;
    auto articles = lireArticles(ctx.env);
    // The editor returns the positions of the lines whose price it has just set. The draft already
    // holds those prices; this brings the page in line, for example the field "prix-2" for the
    // third line.
    for (size_t i : b.lignes.lire(e, *articles))
      ctx.fixerValeur("[name=\"prix-" + std::to_string(i) + "\"]", b.lignes.lignes()[i].prix);
  }

  // A field's own event brings only that field for the fields of the dialog:
  // the others of the same event may be older than a value set meanwhile (a
  // select sends input, then change, before the first reply sets the amount
  // paid). The line editor takes the whole event: it keeps the prices it set
  // itself. Gives whether the draft changed.
  bool lireChamp(Contexte& ctx, const Evenement& e) {
    // The copy keeps the target and the other details of the event but carries one value at most:
    // the field that sent it.
    Evenement champ = e;
    champ.valeurs = Json::object();
    if (e.valeurs.contains(e.cible)) champ.valeurs[e.cible] = e.valeurs[e.cible];
    // Taken before anything is read; the comparison at the end would otherwise not see the change.
    const std::string avant = empreinte(*achat_);
    lireEntete(ctx, champ);
    lireLignes(ctx, e);
    return empreinte(*achat_) != avant;
  }

  // The message of a number refused by a save goes as soon as the number
  // reads again. True when one went.
  bool effacerErreursCorrigees() {
    BrouillonAchat& b = *achat_;
    bool efface = b.lignes.effacerErreursCorrigees(b.erreurs);
    if (b.erreurs.contains("frais")) {
      LectureNombre f = lireMontant(b["frais"]);
      // erase stands before || on purpose: written the other way round, a message already removed
      // from a line would skip the erase and leave this one in place. Landing costs must also be 0
      // or more, since a negative amount reads well but is still refused.
      if (f && arrondiMontant(f.valeur) >= 0) efface = b.erreurs.erase("frais") > 0 || efface;
    }
    // Being readable is enough here, because chiffresAchat brings an amount outside 0..total back
    // within it.
    if (b.erreurs.contains("paye") && lireMontant(b["paye"])) efface = b.erreurs.erase("paye") > 0 || efface;
    return efface;
  }

  // A keystroke in a number: the amounts and the summary are set in the page
  // (drawing the dialog again would send every line's article list each
  // time); the next change of a field draws it whole.
  void saisieAchat(Contexte& ctx, const Evenement& e) {
    if (!achat_ || !memeFormulaire(e, achat_->formulaire)) return;
    const bool change = lireChamp(ctx, e);
    if (estChiffreSaisi(e.cible)) {
      // No call to sansRendu on this path: removing a message needs a drawing, and that drawing
      // also brings the amounts up to date, so none is left pending.
      if (effacerErreursCorrigees()) {  // drawn at once: the message goes
        aRedessiner_ = false;
        return;
      }
      ctx.sansRendu();
      if (!change) return;
      achat_->lignes.rafraichirMontants(ctx);
      ctx.fixerValeur("#resume-achat", texteResume(chiffresAchat(*achat_, nullptr)));
      // The page now shows amounts that were set piecemeal. The flag makes changementAchat draw
      // the dialog when the field is left, even though the draft no longer changes at that moment.
      aRedessiner_ = true;
      return;
    }
    // For a field that is not a number, a real change lets the normal drawing happen, which also
    // settles any pending one.
    if (change) aRedessiner_ = false;
    else ctx.sansRendu();
  }

  // A value committed (a select chosen, a field left): drawn again when
  // something changed since the last drawing.
  void changementAchat(Contexte& ctx, const Evenement& e) {
    if (!achat_ || !memeFormulaire(e, achat_->formulaire)) return;
    // A single | so that both calls are made: with ||, a changed draft would skip the removal of
    // the corrected messages.
    const bool change = lireChamp(ctx, e) | effacerErreursCorrigees();
    // Example: typing 500 in the landing costs sets the amounts at each key. Leaving the field
    // brings the same 500, so change is false, but the pending flag still leads to one full
    // drawing.
    if (!change && !aRedessiner_) {
      ctx.sansRendu();
      return;
    }
    aRedessiner_ = false;
  }

  void ajouterLigne(Contexte& ctx, const Evenement& e) {
    if (!achat_) return;
    // Read first, otherwise values typed since the last event would be lost when the dialog is
    // drawn with its new line.
    lireAchat(ctx, e);
    achat_->lignes.ajouter();
    // Positions start at 0: when the addition makes three lines, the focus goes to "article-2".
    ctx.focus("[name=\"article-" + std::to_string(achat_->lignes.lignes().size() - 1) + "\"]", 0, true);
  }

  void retirerLigne(Contexte& ctx, const Evenement& e) {
    if (!achat_) return;
    lireAchat(ctx, e);
    size_t i = 0;
    try {
      // The target is the position of the line as text. stoul throws when it is not a number or is
      // too large; nothing is then removed, but what was read from the form is kept.
      i = static_cast<size_t>(std::stoul(e.cible));
    } catch (...) {
      return;
    }
    achat_->lignes.retirer(i);
    // Line fields are named by position, so once a line is gone a message kept for "prix-2" could
    // show up on a different line. All messages go, and the next save finds again those that still
    // apply.
    achat_->erreurs.clear();
  }

  // The order matters: read the form, clear the old messages, then compute. The test on the error
  // map would otherwise stop on messages left by the previous attempt.
  void enregistrerAchatSaisi(Contexte& ctx, const Evenement& e) {
    if (!achat_ || !memeFormulaire(e, achat_->formulaire)) return;
    lireAchat(ctx, e);
    BrouillonAchat& b = *achat_;
    b.effacerErreurs();
    const Chiffres c = chiffresAchat(b, &b.erreurs);
    if (!b.erreurs.empty()) return;
    SaisieAchat n;
    n.fournisseurId = b["fournisseur"];
    n.magasinId = b["magasin"];
    // The lines have just been read without an error, so the messages of this second reading are
    // not needed.
    Erreurs aucune;
    for (const auto& l : b.lignes.lignesChoisies(aucune))
      n.lignes.push_back({l.articleId, l.libelle, l.quantite, static_cast<double>(arrondiMontant(l.prix)), nullptr});
    // Prices are rounded above exactly as in chiffresAchat, so the total enregistrerAchat works
    // out rests on the same figures as the summary the user saw.
    n.frais = c.frais;
    n.paye = c.paye;
    n.mode = b["mode"];
    // Given for every purchase; the store keeps it only when something is left to pay. A purchase
    // made on 2026-01-10 falls due on 2026-02-09.
    n.echeance = ajouterJours(ctx.env.maintenantIso(), DELAI_DETTE_FOURNISSEUR);
    Achat a;
    // A refused write also fails the whole event: nothing stays written.
    if (!ecrireDepuisDialogue([&] { a = enregistrerAchat(ctx.env, n); },
                              {"fournisseur", "magasin", "frais", "mode", "paye", "lignes"}, b))
      return;
    // b refers to the draft inside achat_ and must not be used after this line. The notice takes
    // its number from the stored purchase instead.
    achat_.reset();
    ctx.notifier(traduire("Achat {1} enregistré : le stock est mis à jour"_fr, {{"1", a.numero}}));
  }

  void payer(Contexte& ctx, const Evenement& e) {
    auto liste = lireFournisseurs(ctx.env);
    auto dettes = dettesParFournisseur(ctx.env);
    for (const auto& f : *liste)
      if (f.id == e.cible) {
        fermerTout();
        BrouillonPaiement b;
        auto it = dettes->find(f.id);
        // The amount starts at the full debt and can be lowered for a part payment. It is left
        // empty when nothing is owed, for instance if the debt was settled after the row was
        // drawn.
        b.champs = {{"fournisseurId", f.id},
                    {"titre", f.nom},
                    {"montant", it == dettes->end() || it->second.du <= 0 ? "" : valeurChamp(static_cast<double>(it->second.du))},
                    {"mode", std::string(MODE_ESPECES)}};
        b.formulaire = ++ouvertures_;
        paiement_ = b;
        return;
      }
  }

  // The message of the amount goes as soon as the amount is right again.
  void brouillonPaiement(Contexte& ctx, const Evenement& e) {
    // An event from an earlier opening, or one arriving after the dialog was closed, changes
    // neither the draft nor the page.
    if (!paiement_ || !memeFormulaire(e, paiement_->formulaire)) return ctx.sansRendu();
    BrouillonPaiement& b = *paiement_;
    b.lire(e, CHAMPS_PAIEMENT);
    LectureNombre m = lireMontant(b["montant"]);
    // Drawing is needed only when a message disappears; otherwise the field already shows what was
    // typed. m is tested before its value is used.
    if (b.erreurs.contains("montant") && m && arrondiMontant(m.valeur) > 0) b.erreurs.erase("montant");
    else ctx.sansRendu();
  }

  void enregistrerPaiementSaisi(Contexte& ctx, const Evenement& e) {
    if (!paiement_ || !memeFormulaire(e, paiement_->formulaire)) return;
    BrouillonPaiement& b = *paiement_;
    b.lire(e, CHAMPS_PAIEMENT);
    b.effacerErreurs();
    LectureNombre montant = lireMontant(b["montant"]);
    // Only an unreadable amount is refused here. Zero or less goes on to
    // enregistrerPaiementFournisseur, which has its own message for it.
    if (!montant) {
      b.refuser("montant", montant.erreur);
      return;
    }
    if (!ecrireDepuisDialogue(
            [&] {
              enregistrerPaiementFournisseur(ctx.env,
                                             {b["fournisseurId"], arrondiMontant(montant.valeur), b["mode"], "", ""});
            },
            {"montant", "mode"}, b))
      return;
    // Copied before the reset, because b refers into paiement_ and the id is still needed to place
    // the focus.
    const std::string fournisseurId = b["fournisseurId"];
    paiement_.reset();
    ctx.notifier(tr("Paiement au fournisseur enregistré"_fr));
    // Once nothing is owed, "Payer" leaves the supplier's row: the focus goes
    // to his "Modifier" instead of being lost.
    auto dettes = dettesParFournisseur(ctx.env);
    auto it = dettes->find(fournisseurId);
    if (it == dettes->end() || it->second.du <= 0)
      ctx.focus(selecteurAction("fournisseurs.modifier", fournisseurId));
  }

  void bonAchat(Contexte& ctx, const Evenement& e) {
    // Printing changes nothing on the screen, so the page is not drawn again, even when the
    // purchase is not found.
    ctx.sansRendu();
    auto a = chercherAchat(ctx.env, e.cible);
    if (!a) return;
    DemandeDocument d;
    d.titre = tr("BON D'ACHAT"_fr);
    d.numero = a->numero;
    d.date = a->date;
    // The id stands in for the name when the supplier is no longer in the list.
    d.tiers = a->fournisseurId;
    for (const auto& f : *lireFournisseurs(ctx.env))
      if (f.id == a->fournisseurId) d.tiers = f.nom;
    // The document takes sale lines, so each purchase line is copied into one. The price is the
    // purchase price, without its share of the landing costs.
    for (const auto& l : a->lignes) {
      LigneVente v;
      v.articleId = l.articleId;
      v.libelle = l.libelle;
      v.quantite = l.quantite;
      v.prixUnitaire = l.prixUnitaire;
      d.lignes.push_back(std::move(v));
    }
    d.total = a->total;
    // The total includes the landing costs but the lines do not: 2 × 5000 with 1000 of costs
    // prints lines worth 10000 and a total of 11000. This mention explains the gap.
    if (a->frais > 0)
      d.mentions.push_back(traduire("Dont frais d'approche : {1}"_fr, {{"1", formatMontant(a->frais)}}));
    // A cancelled purchase can still be printed, but the voucher then says so and gives the
    // reason.
    if (a->annule) {
      d.etat = tr("ANNULÉ"_fr);
      d.mentions.push_back(traduire("Achat annulé : {1}"_fr, {{"1", a->motifAnnulation}}));
    }
    d.kind = "Bon d'achat";
    imprimerDocument(ctx, d, lireStructure(ctx.stockage()));
  }

  void demanderAnnulation(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    auto a = chercherAchat(ctx.env, e.cible);
    if (!a || a->annule) return;
    // The purchase id goes along with the question and comes back as the target of
    // "confirmer-annulation", with the reason typed as its value.
    ctx.demander(tr("Motif de l'annulation"_fr), "", "fournisseurs.confirmer-annulation", a->id);
  }

  void annuler(Contexte& ctx, const Evenement& e) {
    // Stopped before annulerAchat, which would answer an empty reason with an error; here a blank
    // answer counts as giving up.
    if (rogner(e.valeur).empty()) {  // a blank answer cancels nothing
      ctx.sansRendu();
      return;
    }
    try {
      // No value comes back when the purchase is gone or was cancelled in the meantime; the page
      // is then drawn again without a notice.
      if (auto a = annulerAchat(ctx.env, {e.cible, e.valeur}))
        ctx.notifier(traduire("Achat {1} annulé"_fr, {{"1", a->numero}}));
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }

  size_t limite_ = LIGNES_PAR_PAGE;  // purchases drawn; the rest comes with "Afficher plus"
  int ouvertures_ = 0;               // numbers each opening of the purchase and payment forms
  bool aRedessiner_ = false;         // amounts were set in the page since the last drawing
  std::optional<Brouillon> fournisseur_;  // the open form, as typed (one at a time)
  std::optional<BrouillonAchat> achat_;
  std::optional<BrouillonPaiement> paiement_;
};

// Initialising this constant registers the screen under its module name when the program starts;
// its value is not what matters. The function builds a new object at each call, so drafts and the
// number of rows drawn belong to one screen object.
const bool inscrit = inscrireEcran("fournisseurs", [] { return std::make_unique<EcranFournisseurs>(); });

}  // namespace

}  // namespace kobel
