// The tab "Devis et bons de commande": the documents, newest first, their
// state and buttons; the edit dialog of a new quote or order; the invoicing
// dialog; the printed quote or order.
#include "ui/sales/devis/devis_onglet.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "ui/core/codes.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/devis/devis.hpp"
#include "ui/sales/imprimables/document_a4.hpp"
#include "ui/sales/lignes/editeur_lignes.hpp"

namespace kobel {

namespace {

using Erreurs = std::map<std::string, std::string>;

// The edit dialog of a new quote or order, as typed: "client" (customer id;
// empty: cash customer), "validite", "remise", and its lines.
struct BrouillonDocument : Brouillon {
  std::string type;
  EditeurLignes lignes{PrixLignes::Vente};
  int formulaire = 0;  // which opening of the dialog (see memeFormulaire)
  BrouillonDocument() : Brouillon{{"validite", std::to_string(VALIDITE_PAR_DEFAUT)}, {"remise", "0"}} {}
};

// The invoicing dialog of a pending document: "paye" (empty: everything paid).
struct BrouillonFacturation : Brouillon {
  std::string documentId;
  int formulaire = 0;
};

struct EtatOnglet {
  std::optional<BrouillonDocument> edition;
  std::optional<BrouillonFacturation> facturation;
  size_t limite = LIGNES_PAR_PAGE;
  int ouvertures = 0;  // dialogs opened so far: each opening gets its own number
};

EtatOnglet& etat(Contexte& ctx) { return ctx.session.etat<EtatOnglet>("onglet-devis"); }

std::string action(std::string_view nom) { return std::string(PORTEE_DEVIS) + "." + std::string(nom); }

// The interface state is one for the whole window: a second browser tab that
// opens a dialog replaces the first tab's one. Each opening carries its number
// in the form, and an event from another opening (a stale dialog) is ignored,
// so it never records or invoices what the other dialog holds.
Noeud champFormulaire(int numero) { return saisie("hidden", "formulaire", std::to_string(numero)); }
bool memeFormulaire(const Evenement& e, int numero) {
  return !e.valeurs.contains("formulaire") || e.champ("formulaire") == std::to_string(numero);
}

std::string nomClient(const std::vector<Client>& clients, const std::string& id) {
  if (id.empty()) return tr("Client comptant"_fr);
  const Client* c = trouverClient(clients, id);
  return c ? c->nom : id;
}

// ---- figures of the edit dialog ------------------------------------------------------

// The lines of the dialog that have a label (an article chosen, or one chosen
// then set back to "— choisir —", which keeps its label and price: a free
// line), their numbers read; an unreadable number gets its message in
// `erreurs` at its field. The operation then keeps those with a quantity above 0.
std::vector<LigneVente> lignesSaisies(const BrouillonDocument& b, Erreurs& erreurs) {
  std::vector<LigneVente> r;
  const auto& lignes = b.lignes.lignes();
  for (size_t i = 0; i < lignes.size(); ++i) {
    const LigneSaisie& l = lignes[i];
    // A blank line is handed over too (the operation leaves it out), so that
    // each line keeps its index and a refusal comes back at its field.
    if (rogner(l.libelle).empty()) {
      r.push_back(LigneVente{});
      continue;
    }
    LectureNombre q = lireQuantite(l.quantite), p = lireMontant(l.prix);
    if (!q) erreurs["quantite-" + std::to_string(i)] = q.erreur;
    if (!p) erreurs["prix-" + std::to_string(i)] = p.erreur;
    r.push_back(LigneVente{l.articleId, l.libelle, q.valeur, p.valeur, 0, {}});
  }
  return r;
}

std::vector<LigneVente> lignesDuBrouillon(const BrouillonDocument& b) {
  Erreurs ignorees;
  return lignesSaisies(b, ignorees);
}

int64_t totalDuBrouillon(const BrouillonDocument& b) {
  LectureNombre remise = lireMontant(b["remise"]);
  return totalVente(lignesRetenues(lignesDuBrouillon(b)), remise ? remise.valeur : 0);
}

std::string texteTotal(const BrouillonDocument& b);

// ---- drawing --------------------------------------------------------------------------

Noeud barreOutils() {
  Noeud barre = el("div", "barre-outils");
  barre << (el("span", "espace"));
  barre << boutonSymbole("+", "Nouveau devis"_fr, action("nouveau"), std::string(TYPE_DEVIS)).classe("bouton-principal");
  barre << boutonSymbole("+", "Nouveau bon de commande"_fr, action("nouveau"), std::string(TYPE_COMMANDE))
               .classe("bouton-secondaire");
  return barre;
}

Noeud etatDocument(const DocumentCommercial& d) {
  if (d.statut == STATUT_CONVERTI) {
    // On a narrow window the invoice number goes whole to a second line.
    Noeud b = el("span", "badge-etat vert badge-facture");
    b << (tr("Facturé"_fr) + " ") << (el("span", "numero-facture") << ("(" + d.venteNumero + ")"));
    return b;
  }
  if (d.statut == STATUT_ANNULE) return badge(tr("Annulé"_fr), "rouge");
  return badge(tr("En attente"_fr), "orange");
}

Noeud tableau(Contexte& ctx, const EtatOnglet& s) {
  Noeud carte = el("section", "carte tableau-carte").testid("devis-documents");
  const size_t n = nombreDocuments(ctx.env);
  if (n == 0) {
    carte << (el("p", "liste-vide") << "Aucun devis ni bon de commande."_fr);
    return carte;
  }
  auto clients = lireClients(ctx.env);
  const bool peutAnnuler = peutFaire(ctx, DROIT_ANNULER);
  Noeud corps("tbody");
  for (const auto& d : pageDocuments(ctx.env, 0, s.limite)) {
    Noeud tr_ = el("tr").testid("document-" + d.numero).classeSi(d.statut == STATUT_ANNULE, "ligne-annulee");
    Noeud numero = el("td");
    numero << (el("strong").sansTraduction() << d.numero);
    numero << (el("small", "sous-ligne") << (d.estDevis() ? "Devis"_fr : "Bon de commande"_fr));
    tr_ << std::move(numero);
    tr_ << (el("td", "date-document") << formatDate(d.date));
    tr_ << (d.clientId.empty() ? (el("td") << "Client comptant"_fr)
                               : (el("td").sansTraduction() << nomClient(*clients, d.clientId)));
    tr_ << (el("td", "nombre") << formatMontant(d.total));
    tr_ << (el("td").sansTraduction() << etatDocument(d));
    Noeud boutons = el("td", "boutons-ligne");
    boutons << bouton("Imprimer"_fr, action("imprimer"), d.id).classe("bouton-secondaire");
    if (d.enAttente()) {
      boutons << bouton("Facturer"_fr, action("facturer"), d.id).classe("bouton-principal");
      if (peutAnnuler) boutons << bouton("Annuler"_fr, action("annuler"), d.id).classe("bouton-danger");
    }
    tr_ << std::move(boutons);
    corps << std::move(tr_);
  }
  Noeud tete("tr");
  tete << (el("th") << "Numéro"_fr) << (el("th") << "Date"_fr) << (el("th") << "Client"_fr)
       << (el("th", "nombre") << "Total"_fr) << (el("th") << "État"_fr) << el("th").aria("label", "Actions"_fr);
  carte << (el("table", "tableau tableau-documents") << (el("thead") << std::move(tete)) << std::move(corps));
  if (n > s.limite) carte << suiteDeLaListe(s.limite, n, action("page-suivante"));
  return carte;
}

Noeud dialogueEdition(Contexte& ctx, const BrouillonDocument& b) {
  const bool devis = b.type == TYPE_DEVIS;
  auto clients = lireClients(ctx.env);
  auto articles = lireArticles(ctx.env);
  Noeud form = el("form", "formulaire").surEnvoi(action("enregistrer"));
  form.surSaisie(action("brouillon")).attr("autocomplete", "off");
  form << champFormulaire(b.formulaire);

  Noeud grille = el("div", "grille-champs");
  Noeud choix("select");
  choix.attr("name", "client").attr("autofocus");
  choix << (Noeud("option").attr("value", "").attrSi(b["client"].empty(), "selected") << "Client comptant"_fr);
  for (const auto& c : *clients)
    choix << (Noeud("option").attr("value", c.id).attrSi(c.id == b["client"], "selected").sansTraduction() << c.nom);
  grille << champ("Client"_fr, std::move(choix), b.erreurDe("client"));
  if (devis)
    grille << champ("Valable (jours)"_fr, saisieNombre("validite", b["validite"]).attr("inputmode", "numeric"),
                    b.erreurDe("validite"));
  form << std::move(grille);

  form << b.lignes.rendre(*articles, {action("ajouter-ligne"), action("retirer-ligne")}, b.erreurs,
                          b.erreurDe("lignes"));

  Noeud bas = el("div", "grille-champs");
  bas << champ("Remise (FCFA)"_fr, saisieNombre("remise", b["remise"]), b.erreurDe("remise"));
  form << std::move(bas);
  form << (el("p", "resume-achat").testid("total-document").attr("aria-live", "polite")
           << (el("output").id("total-document") << texteTotal(b)));
  if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
  Noeud actions = el("div", "actions");
  actions << bouton("Annuler"_fr, action("fermer")).classe("bouton-secondaire");
  actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
  form << std::move(actions);
  return fenetreDialogue(devis ? "DEVIS"_fr : "BON DE COMMANDE"_fr,
                         devis ? tr("Nouveau devis"_fr) : tr("Nouveau bon de commande"_fr), std::move(form),
                         "dialogue-document", action("fermer"), {"dialogue-large", false, false});
}

// "2 × Riz (3 000 FCFA), 1 × Huile (1 500 FCFA)".
std::string resumeLignes(const std::vector<LigneVente>& lignes) {
  std::string r;
  for (const auto& l : lignes) {
    if (!r.empty()) r += ", ";
    r += formatNombre(l.quantite) + " × " + l.libelle + " (" + formatMontant(montantLigne(l)) + ")";
  }
  return r;
}

Noeud dialogueFacturation(const DocumentCommercial& d, const BrouillonFacturation& b) {
  Noeud form = el("form", "formulaire").surEnvoi(action("enregistrer-facture"));
  form.surSaisie(action("brouillon")).attr("autocomplete", "off");
  form << champFormulaire(b.formulaire);
  form << (el("p", "resume-lignes").sansTraduction().testid("lignes-facture") << resumeLignes(d.lignes));
  // What is owed, discount included: the field's placeholder alone goes as soon as one types.
  std::string aPayer = tr("Total"_fr) + std::string(deuxPoints()) + formatMontant(d.total);
  if (d.remise > 0) aPayer += " (" + tr("Remise"_fr) + " − " + formatMontant(d.remise) + ")";
  form << (el("p", "resume-achat").sansTraduction().testid("total-facture") << aPayer);
  Noeud grille = el("div", "grille-champs");
  grille << champ("Montant payé maintenant (FCFA)"_fr,
                  saisieNombre("paye", b["paye"])
                      .attr("placeholder", valeurChamp(static_cast<double>(d.total)))
                      .attr("autofocus"),
                  b.erreurDe("paye"));
  form << std::move(grille);
  form << (el("p", "indication")
           << "Le stock sort au moment de la facture. S'il reste à payer, la somme devient un crédit du client."_fr);
  if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
  Noeud actions = el("div", "actions");
  actions << (el("button", "bouton-principal").attr("type", "submit") << "Créer la facture"_fr);
  form << std::move(actions);
  return fenetreDialogue("FACTURATION"_fr, d.numero, std::move(form), "dialogue-facturation", action("fermer"));
}

// ---- actions ----------------------------------------------------------------------------

std::string selecteurImprimer(const std::string& id) {
  return selecteurAction(action("imprimer"), id);
}

void fermer(Contexte& ctx, const Evenement&) {
  EtatOnglet& s = etat(ctx);
  s.edition.reset();
  s.facturation.reset();
}

void plus(Contexte& ctx, const Evenement&) { etat(ctx).limite += LIGNES_PAR_PAGE; }

void nouveau(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  BrouillonDocument b;
  b.type = e.cible == TYPE_COMMANDE ? std::string(TYPE_COMMANDE) : std::string(TYPE_DEVIS);
  auto clients = lireClients(ctx.env);
  if (!clients->empty()) b.fixer("client", clients->front().id);
  b.formulaire = ++s.ouvertures;
  s.facturation.reset();
  s.edition = std::move(b);
}

// Reads the edit form; an article just chosen brings its selling price.
void lireEdition(Contexte& ctx, BrouillonDocument& b, const Evenement& e) {
  b.lire(e, {"client", "validite", "remise"});
  auto articles = lireArticles(ctx.env);
  for (size_t i : b.lignes.lire(e, *articles))
    ctx.fixerValeur("[name=\"prix-" + std::to_string(i) + "\"]", b.lignes.lignes()[i].prix);
}

std::string texteTotal(const BrouillonDocument& b) {
  return tr("Total"_fr) + std::string(deuxPoints()) + formatMontant(totalDuBrouillon(b));
}

bool estChiffre(const std::string& champ) {
  return champ == "remise" || champ == "validite" || champ.rfind("quantite-", 0) == 0 || champ.rfind("prix-", 0) == 0 ||
         champ.rfind("libelle-", 0) == 0;  // a free line's label: an emptied one leaves the total
}

// A field's own event brings that field only: the other fields of the event
// may be older than a value set meanwhile (an article chosen sets its price
// in the reply). A keystroke in a number sets the amounts and the total in
// the page; choosing a customer or an article draws the dialog again.
void brouillon(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  if (s.facturation) {
    if (memeFormulaire(e, s.facturation->formulaire)) s.facturation->lire(e, {"paye"});
    return ctx.sansRendu();
  }
  if (!s.edition || !memeFormulaire(e, s.edition->formulaire)) return ctx.sansRendu();
  Evenement champ = e;
  champ.valeurs = Json::object();
  if (e.valeurs.contains(e.cible)) champ.valeurs[e.cible] = e.valeurs[e.cible];
  lireEdition(ctx, *s.edition, champ);
  if (estChiffre(e.cible)) {
    ctx.sansRendu();
    s.edition->lignes.rafraichirMontants(ctx);
    ctx.fixerValeur("#total-document", texteTotal(*s.edition));
  }
}

void ajouterLigne(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  if (!s.edition || !memeFormulaire(e, s.edition->formulaire)) return;
  lireEdition(ctx, *s.edition, e);
  s.edition->lignes.ajouter();
  ctx.focus("[name=\"article-" + std::to_string(s.edition->lignes.lignes().size() - 1) + "\"]", 0, true);
}

void retirerLigne(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  if (!s.edition || !memeFormulaire(e, s.edition->formulaire)) return;
  lireEdition(ctx, *s.edition, e);
  size_t i = 0;
  try {
    i = static_cast<size_t>(std::stoul(e.cible));
  } catch (...) {
    return;
  }
  s.edition->lignes.retirer(i);
  s.edition->erreurs.clear();
}

void enregistrer(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  if (!s.edition || !memeFormulaire(e, s.edition->formulaire)) return;
  BrouillonDocument& b = *s.edition;
  lireEdition(ctx, b, e);
  b.effacerErreurs();

  SaisieDocument n;
  n.type = b.type;
  n.clientId = b["client"];
  n.lignes = lignesSaisies(b, b.erreurs);
  // Every negative price is shown at its line at once (the operation stops at the first).
  for (size_t i = 0; i < b.lignes.lignes().size(); ++i) {
    const auto& l = b.lignes.lignes()[i];
    LectureNombre p = lireMontant(l.prix);
    if (!rogner(l.libelle).empty() && p && p.valeur < 0)
      b.erreurs["prix-" + std::to_string(i)] = tr("Le prix unitaire ne peut pas être négatif."_fr);
  }
  // The discount is read as whole units: a fraction is a typing slip, shown
  // with the operation's own sentence rather than rounded away.
  LectureNombre remise = lireMontant(b["remise"]);
  if (!remise) b.erreurs["remise"] = remise.erreur;
  else if (remise.valeur != static_cast<double>(arrondiMontant(remise.valeur)))
    b.erreurs["remise"] = tr("La remise doit être un nombre entier, 0 ou plus."_fr);
  n.remise = arrondiMontant(remise.valeur);
  if (b.type == TYPE_DEVIS) {
    LectureNombre jours = lireNombre(b["validite"]);
    if (!jours) b.erreurs["validite"] = jours.erreur;
    else if (!jours.vide) n.validiteJours = jours.valeur;
  }
  if (!b.erreurs.empty()) return;

  DocumentCommercial d;
  try {
    d = enregistrerDocument(ctx.env, n);
  } catch (const ErreurChamp& err) {
    const std::string& champ = err.champ();
    if (champ == "remise" || champ == "validite" || champ.starts_with("prix-") || champ.starts_with("quantite-"))
      b.erreurs[champ] = err.what();
    else if (err.champ() == "clientId") b.erreurs["client"] = err.what();
    else if (err.champ() == "lignes") b.erreurs["lignes"] = err.what();
    else b.erreur = err.what();
    return;
  } catch (const ErreurMetier& err) {
    b.erreur = err.what();  // a refused write fails the whole event: nothing stays written
    return;
  }
  s.edition.reset();
  ctx.notifier(traduire("{1} enregistré"_fr, {{"1", d.numero}}));
}

void facturer(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  auto d = chercherDocument(ctx.env, e.cible);
  if (!d) return;
  if (!d->enAttente()) {  // a stale page: the table is drawn again with its state
    ctx.alerte(d->statut == STATUT_CONVERTI
                   ? traduire("Ce document est déjà facturé ({1})."_fr, {{"1", d->venteNumero}})
                   : tr("Ce document est annulé : il ne peut pas être facturé."_fr));
    return;
  }
  s.edition.reset();
  BrouillonFacturation b;
  b.documentId = d->id;
  b.formulaire = ++s.ouvertures;
  s.facturation = std::move(b);
}

void creerFacture(Contexte& ctx, const Evenement& e) {
  EtatOnglet& s = etat(ctx);
  // Already done (a second click after the first one closed the dialog), or
  // a dialog another tab has replaced since.
  if (!s.facturation || !memeFormulaire(e, s.facturation->formulaire)) return;
  BrouillonFacturation& b = *s.facturation;
  b.lire(e, {"paye"});
  b.effacerErreurs();
  LectureNombre paye = lireMontant(b["paye"]);
  if (!paye) {
    b.erreurs["paye"] = paye.erreur;
    return;
  }
  Facturation f;
  try {
    f = facturerDocument(ctx.env, {b.documentId, paye.vide ? std::nullopt
                                                           : std::optional<int64_t>(arrondiMontant(paye.valeur))});
  } catch (const ErreurChamp& err) {
    if (err.champ() == "paye") b.erreurs["paye"] = err.what();
    else b.erreur = err.what();
    return;
  } catch (const ErreurMetier& err) {
    b.erreur = err.what();
    return;
  }
  s.facturation.reset();
  ctx.focus(selecteurImprimer(f.document.id));  // "Facturer" is gone with the pending state
  ctx.notifier(traduire("Facture {1} créée à partir de {2}"_fr, {{"1", f.vente.numero}, {"2", f.document.numero}}));
}

void annuler(Contexte& ctx, const Evenement& e) {
  try {
    annulerDocument(ctx.env, {e.cible, ""});
    ctx.focus(selecteurImprimer(e.cible));  // the row keeps only "Imprimer"
  } catch (const ErreurMetier& err) {
    ctx.alerte(err.what());
  }
}

void imprimer(Contexte& ctx, const Evenement& e) {
  ctx.sansRendu();
  auto d = chercherDocument(ctx.env, e.cible);
  if (!d) return;
  DemandeDocument demande;
  demande.titre = d->estDevis() ? tr("DEVIS"_fr) : tr("BON DE COMMANDE"_fr);
  demande.numero = d->numero;
  demande.date = d->date;
  if (d->clientId.empty()) {
    demande.tiers = tr("Client comptant"_fr);
  } else {
    auto clients = lireClients(ctx.env);
    const Client* c = trouverClient(*clients, d->clientId);
    demande.tiers = c ? c->nom : tr("Client comptant"_fr);
    if (c) {
      std::string detail = c->telephone;
      if (!c->adresse.empty()) detail += (detail.empty() ? "" : " · ") + c->adresse;
      demande.tiersDetail = detail;
    }
  }
  demande.lignes = d->lignes;
  demande.remise = d->remise;
  demande.total = d->total;
  if (d->estDevis() && !d->validite.empty())
    demande.mentions.push_back(traduire("Devis valable jusqu'au {1}."_fr, {{"1", formatDate(d->validite)}}));
  if (d->statut == STATUT_ANNULE) demande.etat = tr("ANNULÉ"_fr);
  demande.kind = d->estDevis() ? "Devis" : "Bon de commande";
  imprimerDocument(ctx, demande, lireStructure(ctx.env.stockage));
}

const bool inscrit = [] {
  auto& ext = extensionsCoquille();
  ext.gestionnaires[std::string(PORTEE_DEVIS)] = {
      {
          {"nouveau", OUVRIR_LE_MODULE, nouveau},
          {"brouillon", OUVRIR_LE_MODULE, brouillon},
          {"ajouter-ligne", OUVRIR_LE_MODULE, ajouterLigne},
          {"retirer-ligne", OUVRIR_LE_MODULE, retirerLigne},
          {"enregistrer", OUVRIR_LE_MODULE, enregistrer},
          {"fermer", OUVRIR_LE_MODULE, fermer},
          {"page-suivante", OUVRIR_LE_MODULE, plus},
          {"imprimer", OUVRIR_LE_MODULE, imprimer},
          {"facturer", OUVRIR_LE_MODULE, facturer},
          {"enregistrer-facture", OUVRIR_LE_MODULE, creerFacture},
          {"annuler", DROIT_ANNULER, annuler},
      },
      false,
      std::string(MODULE_DEVIS)};
  // Escape closes the tab's dialog while the module is shown.
  ext.echap.push_back([](Contexte& ctx) {
    if (ctx.moduleOuvert() != MODULE_DEVIS || !dialogueDevisOuvert(ctx)) return false;
    fermer(ctx, Evenement{});
    return true;
  });
  return true;
}();

}  // namespace

bool dialogueDevisOuvert(Contexte& ctx) {
  const EtatOnglet& s = etat(ctx);
  return s.edition.has_value() || s.facturation.has_value();
}

void dessinerOngletDevis(Contexte& ctx, Noeud& page) {
  EtatOnglet& s = etat(ctx);
  page << barreOutils();
  page << tableau(ctx, s);
  if (s.edition) page << dialogueEdition(ctx, *s.edition);
  if (s.facturation) {
    auto d = chercherDocument(ctx.env, s.facturation->documentId);
    if (d) page << dialogueFacturation(*d, *s.facturation);
    else s.facturation.reset();
  }
}

}  // namespace kobel
