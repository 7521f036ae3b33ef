// The customers screen (module "clients"): figures, search and filter, the
// customers with what they owe, and the dialogs of a customer, a payment and
// a customer's history; the write-off prompt and the statement of account.
#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/clients/pertes.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/clients/releve.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace {

// The two forms of the screen. The customer's draft also keeps the id of the
// customer edited ("id", empty for a new one), the payment's the customer
// paying ("clientId").
enum class Formulaire { Client, Paiement };
// The names read from the page into the draft. "id" is not among them, so the customer being
// edited is fixed by nouveau or modifier, and no typed field changes it. A new field needs its
// name here, in dialogueClient, in the SaisieClient built by enregistrer and in the list given to
// ecrireDepuisDialogue.
constexpr std::array<std::string_view, 5> CHAMPS_CLIENT = {"nom", "telephone", "adresse", "plafond", "note"};
// As with the customer form, "clientId" stays out of the list: it is set when encaisser opens the
// dialog.
constexpr std::array<std::string_view, 2> CHAMPS_PAIEMENT = {"montant", "mode"};

std::string montant(int64_t m) { return formatMontant(m); }

// Once a customer owes nothing, the buttons "Encaisser" and "Perte" leave his
// row: the focus goes to his "Détail" instead of being lost.
void focusSurDetail(Contexte& ctx, const std::string& clientId) {
  // The selector must carry the same action name and target as the button drawn by ligne, which
  // puts "Détail" on each row whatever the debt.
  ctx.focus(selecteurAction("clients.detail", clientId));
}

// The screen keeps just what the user chose or typed; customers, debts and history are read again
// at each drawing. Handlers change these fields and rendre turns them into the page. Both forms
// share one draft, and whatever opens a dialog closes the others first, so at most one is shown.
class EcranClients : public EcranModule {
 public:
  // The customers and positions are read once here, so the figures, the table and the payment
  // dialog of one drawing agree with each other. The two shared pointers also keep alive the
  // records that tableau points into.
  Noeud rendre(Contexte& ctx) override {
    auto clients = lireClients(ctx.env);
    auto positions = positionsClients(ctx.env);
    Noeud page = Noeud::fragment();
    page << chiffres(*clients, *positions);
    page << barreOutils();
    page << tableau(ctx, *clients, *positions);
    if (ouvert(Formulaire::Client)) page << dialogueClient();
    if (ouvert(Formulaire::Paiement)) page << dialoguePaiement(*clients, *positions);
    if (detail_) page << dialogueDetail(ctx, *clients);
    return page;
  }

  // Buttons and fields send these names with the prefix "clients.". Both write-off entries ask for
  // DROIT_ANNULER, because the answer to the prompt is an event of its own and can arrive without
  // the first one.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"chercher", OUVRIR_LE_MODULE, &EcranClients::chercher},
        {"filtre", OUVRIR_LE_MODULE, &EcranClients::choisirFiltre},
        {"page-suivante", OUVRIR_LE_MODULE, &EcranClients::plus},
        {"nouveau", OUVRIR_LE_MODULE, &EcranClients::nouveau},
        {"modifier", OUVRIR_LE_MODULE, &EcranClients::modifier},
        {"brouillon", OUVRIR_LE_MODULE, &EcranClients::brouillon},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranClients::enregistrer},
        {"encaisser", OUVRIR_LE_MODULE, &EcranClients::encaisser},
        {"enregistrer-paiement", OUVRIR_LE_MODULE, &EcranClients::payer},
        {"detail", OUVRIR_LE_MODULE, &EcranClients::ouvrirDetail},
        {"page-suivante-detail", OUVRIR_LE_MODULE, &EcranClients::plusDetail},
        {"releve", OUVRIR_LE_MODULE, &EcranClients::releve},
        {"perte", DROIT_ANNULER, &EcranClients::perte},
        {"confirmer-perte", DROIT_ANNULER, &EcranClients::perteMotif},
        {"fermer", OUVRIR_LE_MODULE, &EcranClients::fermer},
    };
    return &table;
  }

  void echap(Contexte&) override { fermerTout(); }

 private:
  // ---- list -------------------------------------------------------------------------

  void chercher(Contexte&, const Evenement& e) {
    recherche_ = e.valeur;
    // A new search starts again at one page; otherwise the rows added by plus for the former list
    // would still be counted.
    limite_ = LIGNES_PAR_PAGE;
  }
  void choisirFiltre(Contexte&, const Evenement& e) {
    // A value the list does not offer becomes "tous", so tableau and barreOutils can count on one
    // of three values.
    filtre_ = e.valeur == "credit" || e.valeur == "retard" ? e.valeur : "tous";
    limite_ = LIGNES_PAR_PAGE;
  }
  // No upper bound is needed: tableau stops at the last row when the limit goes past it.
  void plus(Contexte&, const Evenement&) { limite_ += LIGNES_PAR_PAGE; }
  void fermer(Contexte&, const Evenement&) { fermerTout(); }
  // Drops whatever was typed. formulaire_ keeps its last value, which has no effect because ouvert
  // looks at brouillon_ first.
  void fermerTout() {
    brouillon_.reset();
    detail_.reset();
  }

  // The figures cover every position, whatever the search or filter. A late customer counts with
  // his whole debt, including sales not yet due: with 1,000 overdue and 500 due tomorrow, 1,500
  // goes into "En retard" and he counts as one customer.
  Noeud chiffres(const std::vector<Client>& clients, const PositionsCredit& positions) const {
    int64_t total = 0, retard = 0;
    size_t enRetard = 0;
    for (const auto& p : positions.liste()) {
      total += p.du;
      if (p.du > 0 && p.joursRetard > 0) {
        retard += p.du;
        ++enRetard;
      }
    }
    Noeud c = el("div", "statistiques statistiques-clients").testid("clients-chiffres");
    c << chiffreCle("Total à recevoir"_fr, montant(total));
    c << chiffreCle("En retard"_fr, montant(retard),
                    traduire("{1} client(s)"_fr, {{"1", formatNombre(static_cast<double>(enRetard))}}), true);
    c << chiffreCle("Clients"_fr, formatNombre(static_cast<double>(clients.size())));
    return c;
  }

  // The search text and the filter are written back from the fields of the class, so a redraw
  // shows the same choice the table was built with.
  Noeud barreOutils() const {
    Noeud barre = el("div", "barre-outils barre-clients");
    Noeud recherche("input");
    recherche.attr("type", "search").attr("name", "recherche").attr("value", recherche_);
    recherche.attr("placeholder", "Chercher un client"_fr).aria("label", "Chercher un client"_fr);
    recherche.surSaisie("clients.chercher").classe("champ-recherche");
    barre << std::move(recherche);
    Noeud choix("select");
    choix.attr("name", "filtre").surChangement("clients.filtre").aria("label", "Filtre"_fr);
    choix << (Noeud("option").attr("value", "tous").attrSi(filtre_ == "tous", "selected") << "Tous les clients"_fr);
    choix << (Noeud("option").attr("value", "credit").attrSi(filtre_ == "credit", "selected") << "Avec crédit"_fr);
    choix << (Noeud("option").attr("value", "retard").attrSi(filtre_ == "retard", "selected") << "En retard"_fr);
    barre << std::move(choix) << el("span", "espace");
    barre << boutonSymbole("+", "Nouveau client"_fr, "clients.nouveau").classe("bouton-principal");
    return barre;
  }

  Noeud tableau(Contexte& ctx, const std::vector<Client>& clients, const PositionsCredit& positions) const {
    // Trimmed and put in lower case like the texts it is compared with: "  CLI-0003 " becomes
    // "cli-0003". A search of spaces alone becomes empty and keeps everybody.
    const std::string cherche = minuscules(rogner(recherche_));
    // Text i belongs to customer i, which the loop below relies on. Name, telephone and code form
    // one string, so a search may run from one into the next: "garba 96" finds Ali Garba, 96 00 00
    // 00.
    auto textes = textesDeRecherche(ctx.env, cle::clients, clients, [](const Client& c) {
      return minuscules(c.nom + " " + c.telephone + " " + c.code);
    });
    // Borrowed pointers, cheap to sort, valid while rendre holds both lists. position is null for
    // a customer without any position, which counts as no debt and no delay.
    struct Rang {
      const Client* client;
      const PositionCredit* position;
    };
    std::vector<Rang> rangs;
    for (size_t i = 0; i < clients.size(); ++i) {
      const Client& c = clients[i];
      if (!cherche.empty() && (*textes)[i].find(cherche) == std::string::npos) continue;
      const PositionCredit* p = positions.trouver(c.id);
      const int64_t du = p ? p->du : 0;
      // The same test of lateness stands in chiffres and ligne; the three must change together, or
      // the figure, the filter and the highlighted rows would disagree.
      const bool retard = p && du > 0 && p->joursRetard > 0;
      if (filtre_ == "credit" && du <= 0) continue;
      if (filtre_ == "retard" && !retard) continue;
      rangs.push_back({&c, p});
    }
    // The longest delay first, then the largest debt: 1,500 owed 11 days late comes before 6,000
    // not yet due. The sort is stable, so customers equal on both stay in stored order, newest
    // first.
    std::stable_sort(rangs.begin(), rangs.end(), [](const Rang& a, const Rang& b) {
      const int64_t ja = a.position ? a.position->joursRetard : 0, jb = b.position ? b.position->joursRetard : 0;
      if (ja != jb) return ja > jb;
      const int64_t da = a.position ? a.position->du : 0, db = b.position ? b.position->du : 0;
      return da > db;
    });

    Noeud carte = el("section", "carte tableau-carte").testid("clients-liste");
    // Reached with no customer at all and also when the search or the filter leaves none; the card
    // then has no table.
    if (rangs.empty()) {
      carte << (el("p", "liste-vide") << "Aucun client pour l'instant."_fr);
      return carte;
    }
    // Asked once for the whole table. It merely decides whether the button is drawn; the refusal
    // of the event itself rests on the right given in actions().
    const bool perte = peutFaire(ctx, DROIT_ANNULER);
    Noeud corps("tbody");
    // The limit applies after filtering and sorting, so the first page holds the most urgent
    // customers of the whole list.
    for (size_t k = 0; k < rangs.size() && k < limite_; ++k) corps << ligne(*rangs[k].client, rangs[k].position, perte);
    Noeud tete("tr");
    tete << (el("th") << "Client"_fr) << (el("th") << "Téléphone"_fr) << (el("th", "nombre") << "Reste dû"_fr)
         << (el("th") << "Échéance"_fr) << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-clients") << (el("thead") << std::move(tete)) << std::move(corps));
    if (rangs.size() > limite_) carte << suiteDeLaListe(limite_, rangs.size(), "clients.page-suivante");
    return carte;
  }

  // p may be null. The debt is then 0, so every branch that reads p is behind a test that du is
  // above 0.
  Noeud ligne(const Client& c, const PositionCredit* p, bool perte) const {
    const int64_t du = p ? p->du : 0;
    const bool retard = p && du > 0 && p->joursRetard > 0;
    Noeud tr_("tr");
    tr_.testid("client-" + c.code).classeSi(retard, "ligne-retard");
    tr_ << (el("td") << (el("strong").sansTraduction() << c.nom)
                     << (el("small", "sous-ligne") << (el("span").sansTraduction() << c.code)));
    tr_ << (el("td", "telephone").sansTraduction() << c.telephone);
    tr_ << (el("td", "nombre").testid("du") << (du > 0 ? montant(du) : std::string("—")));
    Noeud echeance("td");
    // Without a debt the due date cell stays empty, even if a position exists. A late debt shows
    // its days instead of the date.
    if (du > 0) {
      if (retard)
        echeance << (el("span", "en-retard")
                     << traduire("En retard de {1} jours"_fr, {{"1", formatNombre(static_cast<double>(p->joursRetard))}}));
      else
        echeance << formatDate(p->echeance);
    }
    tr_ << std::move(echeance);
    Noeud actions = el("td", "boutons-ligne");
    // "Encaisser" and "Perte" depend on a debt, "Détail" does not, which is why focusSurDetail can
    // aim at it after the debt is gone.
    if (du > 0) actions << bouton("Encaisser"_fr, "clients.encaisser", c.id).classe("bouton-principal");
    actions << bouton("Détail"_fr, "clients.detail", c.id).classe("bouton-secondaire");
    actions << bouton("Modifier"_fr, "clients.modifier", c.id).classe("bouton-secondaire");
    if (du > 0 && perte)
      actions << bouton("Perte"_fr, "clients.perte", c.id)
                     .classe("bouton-danger")
                     .attr("title", "Le client ne paiera jamais : la somme devient une perte"_fr);
    tr_ << std::move(actions);
    return tr_;
  }

  // ---- the customer dialog ----------------------------------------------------------

  void nouveau(Contexte&, const Evenement&) {
    // Closing first also shuts a history left open, since rendre draws detail_ independently of
    // the forms.
    fermerTout();
    // The draft has no "id", which enregistrer and the dialog's title take as a new customer. "0"
    // stands for no ceiling.
    ouvrir(Formulaire::Client, Brouillon{{"plafond", "0"}});
  }

  void modifier(Contexte& ctx, const Evenement& e) {
    auto clients = lireClients(ctx.env);
    const Client* c = trouverClient(*clients, e.cible);
    // Leaving before fermerTout means an unknown id changes nothing, and a dialog already open
    // keeps its draft.
    if (!c) return;
    fermerTout();
    // The ceiling passes through a double without loss: enregistrerClient refuses more than 10^12,
    // far below 2^53, up to which a double holds every whole number.
    ouvrir(Formulaire::Client, Brouillon{{"id", c->id},
                                         {"nom", c->nom},
                                         {"telephone", c->telephone},
                                         {"adresse", c->adresse},
                                         {"plafond", valeurChamp(static_cast<double>(c->plafond))},
                                         {"note", c->note}});
  }

  // Typing in either form.
  void brouillon(Contexte& ctx, const Evenement& e) {
    // ouvert returns null for the form that is not open, so one event fills at most one draft, and
    // an event arriving after the dialog closed changes nothing.
    if (Brouillon* b = ouvert(Formulaire::Client)) b->lire(e, CHAMPS_CLIENT);
    if (Brouillon* b = ouvert(Formulaire::Paiement)) b->lire(e, CHAMPS_PAIEMENT);
    // The page already shows what was typed; the draft just has to hold it for the next redraw.
    ctx.sansRendu();
  }

  // The form and its draft are set together, since ouvert needs both to tell which dialog is
  // shown.
  void ouvrir(Formulaire f, Brouillon b) {
    formulaire_ = f;
    brouillon_ = std::move(b);
  }
  // The pointer leads inside brouillon_: it is null when another form or none is open, and it dies
  // with the next reset or ouvrir.
  Brouillon* ouvert(Formulaire f) { return brouillon_ && formulaire_ == f ? &*brouillon_ : nullptr; }
  const Brouillon* ouvert(Formulaire f) const { return brouillon_ && formulaire_ == f ? &*brouillon_ : nullptr; }

  Noeud dialogueClient() const {
    // Precondition: the customer form is open. rendre checks it before the call; without that this
    // would follow a null pointer.
    const Brouillon& b = *ouvert(Formulaire::Client);
    Noeud form = el("form", "formulaire").surEnvoi("clients.enregistrer").surSaisie("clients.brouillon");
    form.attr("autocomplete", "off");
    Noeud grille = el("div", "grille-champs");
    grille << champ("Nom"_fr, saisie("text", "nom", b["nom"]).attr("required").attr("autofocus").classe("large"),
                    b.erreurDe("nom"))
                  .classe("pleine-largeur");
    grille << champ("Téléphone"_fr, saisie("tel", "telephone", b["telephone"]), b.erreurDe("telephone"));
    grille << champ("Adresse"_fr, saisie("text", "adresse", b["adresse"]), b.erreurDe("adresse"));
    grille << champ("Plafond de crédit (FCFA, 0 = sans plafond)"_fr,
                    saisieNombre("plafond", b["plafond"]).attr("data-min", "0"), b.erreurDe("plafond"))
                  .classe("pleine-largeur");
    grille
        << champ("Note"_fr, saisie("text", "note", b["note"]), b.erreurDe("note")).classe("pleine-largeur");
    form << std::move(grille);
    // b.erreur is the message for the whole form, while each erreurDe above stands beside its own
    // field.
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "clients.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << std::move(actions);
    // This title is a text of the program, so titreUtilisateur is turned off; the payment dialog,
    // titled with the customer's name, leaves the option alone.
    return fenetreDialogue("CLIENTS"_fr, tr(b["id"].empty() ? "Nouveau client"_fr : "Modifier le client"_fr),
                           std::move(form), "dialogue-client", "clients.fermer", {.titreUtilisateur = false});
  }

  void enregistrer(Contexte& ctx, const Evenement& e) {
    // A submission arriving when this form is not open, such as a second one after a successful
    // save, is ignored.
    if (!ouvert(Formulaire::Client)) return;
    Brouillon& b = *brouillon_;
    // The submitted fields go into the draft before any check, so a refusal shows them again as
    // typed. The errors of the previous attempt are then cleared, or a corrected field would keep
    // its old message.
    b.lire(e, CHAMPS_CLIENT);
    b.effacerErreurs();
    // A text that is no number, such as "douze", is refused here on its field. A blank ceiling
    // passes, because vide is tested in payer but not here.
    LectureNombre plafond = lireMontant(b["plafond"]);
    if (!plafond) {
      b.refuser("plafond", plafond.erreur);
      return;
    }
    // The ceiling is rounded to whole units: "12 500,4" gives 12500. A negative one goes through
    // as it is, and enregistrerClient stores it as 0.
    const SaisieClient champs{b["id"], b["nom"], b["telephone"], b["adresse"], arrondiMontant(plafond.valeur),
                              b["note"]};
    // Tested before the write because enregistrerClient would answer "Client introuvable." to a
    // user who has no field to correct; the dialog closes instead.
    if (!b["id"].empty()) {
      auto clients = lireClients(ctx.env);
      if (!trouverClient(*clients, b["id"])) {  // gone meanwhile (a restore): nothing to update
        brouillon_.reset();
        return;
      }
    }
    // On a refusal the draft and its messages stay and the dialog remains open. The names listed
    // are the fields of this form that can carry an error.
    if (!ecrireDepuisDialogue([&] { enregistrerClient(ctx.env, champs); },
                              {"nom", "telephone", "adresse", "plafond", "note"}, b))
      return;
    // From here on b refers to a destroyed draft and must not be used.
    brouillon_.reset();
    ctx.notifier(tr("Client enregistré"_fr));
  }

  // ---- the payment dialog -------------------------------------------------------------

  void encaisser(Contexte& ctx, const Evenement& e) {
    auto clients = lireClients(ctx.env);
    if (!trouverClient(*clients, e.cible)) return;
    // The whole debt is proposed as the amount. It is read again because the button may have been
    // drawn before another payment settled the account.
    const int64_t du = positionsClients(ctx.env)->du(e.cible);
    if (du <= 0) return;
    fermerTout();
    // The amount is written as plain digits, "1500", since it fills an input that lireMontant will
    // read back, not a text for display.
    ouvrir(Formulaire::Paiement,
           Brouillon{{"clientId", e.cible}, {"montant", std::to_string(du)}, {"mode", std::string(MODE_ESPECES)}});
  }

  Noeud dialoguePaiement(const std::vector<Client>& clients, const PositionsCredit& positions) const {
    const Brouillon& b = *ouvert(Formulaire::Paiement);
    // The customer may have disappeared since the dialog opened: c is then null and the title
    // empty. The debt shown is the one at this drawing, while the amount in the draft stays as
    // typed.
    const Client* c = trouverClient(clients, b["clientId"]);
    const int64_t du = positions.du(b["clientId"]);
    Noeud form = el("form", "formulaire").surEnvoi("clients.enregistrer-paiement").surSaisie("clients.brouillon");
    form.surChangement("clients.brouillon").attr("autocomplete", "off");
    form << (el("p", "texte-section").testid("paiement-reste")
             << "Reste dû"_fr << deuxPoints() << (el("strong") << montant(du)) << Noeud("br")
             << (el("small", "indication") << "Le paiement solde d'abord la dette la plus ancienne."_fr));
    Noeud grille = el("div", "grille-champs");
    // The bounds given to the page are an aid to typing. The limit that counts is checked by
    // enregistrerEncaissement against the debt at the moment of writing.
    grille << champ("Montant reçu (FCFA)"_fr,
                    saisieNombre("montant", b["montant"])
                        .attr("required")
                        .attr("autofocus")
                        .attr("data-min", "1")
                        .attr("data-max", std::to_string(du)),
                    b.erreurDe("montant"));
    Noeud mode("select");
    mode.attr("name", "mode");
    // A customer pays in money: nothing is "on credit" here.
    for (const auto& m : MODES_REGLEMENT)
      mode << (Noeud("option").attr("value", std::string(m.nom)).attrSi(b["mode"] == m.nom, "selected") << m.libelle);
    grille << champ("Mode"_fr, std::move(mode), b.erreurDe("mode"));
    form << std::move(grille);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "clients.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer le paiement"_fr);
    form << std::move(actions);
    return fenetreDialogue("ENCAISSEMENT"_fr, c ? c->nom : std::string(), std::move(form), "dialogue-paiement",
                           "clients.fermer");
  }

  void payer(Contexte& ctx, const Evenement& e) {
    if (!ouvert(Formulaire::Paiement)) return;
    Brouillon& b = *brouillon_;
    b.lire(e, CHAMPS_PAIEMENT);
    b.effacerErreurs();
    auto clients = lireClients(ctx.env);
    // As in enregistrer, a customer who is gone closes the dialog, before the amount is even
    // looked at.
    if (!trouverClient(*clients, b["clientId"])) {
      brouillon_.reset();
      return;
    }
    // Two refusals on the same field: an unreadable text such as "1e3" brings the reader's own
    // message, an empty one asks for the amount.
    LectureNombre lu = lireMontant(b["montant"]);
    if (!lu || lu.vide) {
      b.refuser("montant", lu ? tr("Indiquez le montant reçu."_fr) : lu.erreur);
      return;
    }
    // Rounded before the check of the minimum: "0,4" becomes 0 and enregistrerEncaissement refuses
    // it as below 1.
    const int64_t somme = arrondiMontant(lu.valeur);
    // Copied out of the draft, because the id is still needed after the reset below.
    const std::string clientId = b["clientId"];
    // Filled from inside the lambda, as ecrireDepuisDialogue just tells whether the write
    // succeeded; the payment's number is needed for the notice. The two empty texts passed below
    // are the note and the date, an empty date meaning now.
    Encaissement enregistre;
    if (!ecrireDepuisDialogue(
            [&] { enregistre = enregistrerEncaissement(ctx.env, {clientId, somme, b["mode"], "", ""}); },
            {"montant", "mode"}, b))
      return;
    brouillon_.reset();  // b is gone from here on
    ctx.notifier(traduire("Paiement {1} enregistré : {2}"_fr, {{"1", enregistre.numero}, {"2", montant(somme)}}));
    // Read again after the write. After a part payment the row keeps its buttons and the focus is
    // left alone.
    if (positionClient(ctx.env, clientId).du <= 0) focusSurDetail(ctx, clientId);
  }

  // ---- write-off ----------------------------------------------------------------------

  void perte(Contexte& ctx, const Evenement& e) {
    // Asking the question needs no redraw. When the debt turns out to be gone, demanderRendu asks
    // for one after all, so that the outdated buttons leave the row.
    ctx.sansRendu();
    auto clients = lireClients(ctx.env);
    const Client* c = trouverClient(*clients, e.cible);
    if (!c) return;
    const int64_t du = positionClient(ctx.env, c->id).du;
    if (du <= 0) {
      ctx.demanderRendu();
      return;
    }
    // The answer comes back as the event "clients.confirmer-perte", with the customer's id as
    // target and the reason as value. The amount quoted is not sent along, so it binds nothing.
    ctx.demander(traduire("{1} ne paiera jamais {2} ? Indiquez le motif (la somme devient une perte) :"_fr,
                          {{"1", c->nom}, {"2", montant(du)}}),
                 "", "clients.confirmer-perte", c->id);
  }

  void perteMotif(Contexte& ctx, const Evenement& e) {
    // An empty or blank reason counts as giving up: nothing is written and nothing redrawn.
    if (rogner(e.valeur).empty()) {
      ctx.sansRendu();
      return;
    }
    auto clients = lireClients(ctx.env);
    const Client* c = trouverClient(*clients, e.cible);
    if (!c) return;
    // There is no form here to hold an error, so a refusal, for instance when he owes nothing any
    // more, is shown as an alert. Errors of other types are not caught.
    try {
      enregistrerCreancePerdue(ctx.env, {c->id, e.valeur});
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    ctx.notifier(tr("Créance perdue enregistrée"_fr));
    // c still points into the list held by clients, read before the write. Unlike payer, no debt
    // is tested first: the write-off covers what he owes, so the row loses its buttons.
    focusSurDetail(ctx, c->id);
  }

  // ---- history and statement ------------------------------------------------------------

  void ouvrirDetail(Contexte& ctx, const Evenement& e) {
    auto clients = lireClients(ctx.env);
    if (!trouverClient(*clients, e.cible)) return;
    fermerTout();
    // Just the id is kept; dialogueDetail reads the operations again at each drawing, so a new
    // sale or payment appears in an open history.
    detail_ = e.cible;
    limiteDetail_ = LIGNES_PAR_PAGE;
  }
  void plusDetail(Contexte&, const Evenement&) { limiteDetail_ += LIGNES_PAR_PAGE; }

  Noeud dialogueDetail(Contexte& ctx, const std::vector<Client>& clients) const {
    const Client* c = trouverClient(clients, *detail_);
    // A customer gone while his history was open gives an empty fragment, so no dialog is drawn.
    if (!c) return Noeud::fragment();
    // One line of the history, for a sale or a payment. A sale fills montant with its total and
    // paye with what the sale itself records as paid; a payment has no montant, which leaves that
    // cell blank, and puts its amount in paye.
    struct Entree {
      std::string date;
      std::string libelle;
      std::optional<int64_t> montant;
      int64_t paye = 0;
      bool annulee = false;
    };
    std::vector<Entree> entrees;
    for (const Vente& v : ventesDuClient(ctx.env, c->id)) {
      std::string libelle = tr("Vente"_fr) + " " + v.numero;
      if (v.annulee) libelle += " (" + tr("annulée"_fr) + ")";
      entrees.push_back({v.date, libelle, v.total, v.paye, v.annulee});
    }
    // Every payment, a cancelled one marked as such (like a cancelled sale).
    for (const Encaissement& p : encaissementsDuClient(ctx.env, c->id)) {
      std::string libelle = tr("Paiement"_fr) + " " + p.numero;
      if (p.annule) libelle += " (" + tr("annulé"_fr) + ")";
      entrees.push_back({p.date, libelle, std::nullopt, p.montant, p.annule});
    }
    // The dates are ISO instants, largest unit first, so comparing them as text compares them in
    // time. At equal dates the stable sort leaves sales before payments, in the order they were
    // added.
    std::stable_sort(entrees.begin(), entrees.end(), [](const Entree& a, const Entree& b) { return a.date > b.date; });

    Noeud contenu = Noeud::fragment();
    Noeud carte = el("div", "defilement-table").testid("detail-historique");
    if (entrees.empty()) {
      carte << (el("p", "liste-vide") << "Aucune opération pour ce client."_fr);
    } else {
      Noeud tete("tr");
      tete << (el("th") << "Date"_fr) << (el("th") << "Opération"_fr) << (el("th", "nombre") << "Montant"_fr)
           << (el("th", "nombre") << "Payé"_fr);
      Noeud corps("tbody");
      // The cap comes after the merge and sort, so it keeps the most recent operations of both
      // kinds together.
      for (size_t i = 0; i < entrees.size() && i < limiteDetail_; ++i) {
        const Entree& x = entrees[i];
        Noeud r("tr");
        r.classeSi(x.annulee, "ligne-annulee");
        r << (el("td") << formatDate(x.date)) << (el("td").sansTraduction() << x.libelle)
          << (el("td", "nombre") << (x.montant ? montant(*x.montant) : std::string()))
          << (el("td", "nombre") << montant(x.paye));
        corps << std::move(r);
      }
      carte << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps));
      if (entrees.size() > limiteDetail_) carte << suiteDeLaListe(limiteDetail_, entrees.size(), "clients.page-suivante-detail");
    }
    contenu << std::move(carte);
    Noeud actions = el("div", "actions");
    actions << bouton("Fermer"_fr, "clients.fermer").classe("bouton-secondaire");
    actions << boutonSymbole("🖨️", "Imprimer le relevé de compte"_fr, "clients.releve", c->id).classe("bouton-principal");
    contenu << std::move(actions);
    OptionsDialogue options;
    options.classe = "dialogue-large";
    return fenetreDialogue(TexteFr{c->code}, c->nom, std::move(contenu), "dialogue-detail", "clients.fermer", options);
  }

  // Works from the event's target, not from detail_, so it does not depend on the history being
  // open.
  void releve(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    auto clients = lireClients(ctx.env);
    const Client* c = trouverClient(*clients, e.cible);
    if (!c) return;
    // The balance is passed in rather than left to be added up from the two lists: positionClient
    // also counts write-offs as payments.
    const int64_t du = positionClient(ctx.env, c->id).du;
    try {
      imprimerReleve(ctx, *c, ventesDuClient(ctx.env, c->id), encaissementsDuClient(ctx.env, c->id), du);
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }

  // Kept as typed, spaces included, so the input is redrawn unchanged; tableau trims its own copy.
  std::string recherche_;
  std::string filtre_ = "tous";
  size_t limite_ = LIGNES_PAR_PAGE;
  std::optional<Brouillon> brouillon_;  // the open form, as typed
  // Tells which form brouillon_ belongs to; without a draft its value means nothing.
  Formulaire formulaire_ = Formulaire::Client;
  // The id of the customer whose history is open, empty when it is closed.
  std::optional<std::string> detail_;
  size_t limiteDetail_ = LIGNES_PAR_PAGE;
};

// Runs during static initialisation; the value itself is not read here. The name is also the
// prefix of the actions sent by the buttons, so the two must stay the same. Each call of the
// factory gives a new screen with its own search and drafts.
const bool inscrit = inscrireEcran("clients", [] { return std::make_unique<EcranClients>(); });

}  // namespace

}  // namespace kobel
