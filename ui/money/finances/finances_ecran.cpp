// The finances screen (module "finances"): money available on each account,
// money in and out and the profit of a period, the money operations no other
// module records (expenses, personal withdrawals and contributions, transfers,
// other receipts), the cash count, the accounts, and the money journal with
// its CSV export. Figures come from Tresorerie, kept between changes.
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <variant>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/impots/impots.hpp"
#include "ui/money/journal/journal.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace kobel {

namespace {

// Limit of the list on the page. journal() asks for no more lines than this and says so when some
// are left out; the export does not use it.
constexpr size_t LIGNES_AFFICHEES = 300;
// The export is refused beyond this many lines (about 12 MB of text): the
// file travels through the page or the host command in one piece.
constexpr size_t LIGNES_CSV_MAX = 100000;

// The three forms, as typed, by field name. The operation's draft also keeps
// its "type" (depense, retrait, apport, transfert, autre-recette); the
// account's its "id" ("" for a new account) and "titre"; the count's the
// account counted ("compteId", "titre") and the balance shown when it opened.
constexpr std::array<std::string_view, 6> CHAMPS_OPERATION = {"montant",  "date",         "categorie",
                                                              "compteId", "versCompteId", "libelle"};
// The checkbox "actif" is left out because brouillon() has to read it in its own way.
constexpr std::array<std::string_view, 3> CHAMPS_COMPTE = {"nom", "type", "soldeOuverture"};
// solde is kept for display, as the balance expected when the dialog opened. The gap that is
// recorded comes from compterCaisse() at the time of saving.
struct BrouillonComptage : Brouillon {
  int64_t solde = 0;
};

// The types that can open the operation form. The buttons in journal() send one of them, and
// ouvrirOperation() drops anything else.
const char* const TYPES_SAISIS[] = {"depense", "retrait", "apport", "transfert", "autre-recette"};

bool estTypeSaisi(std::string_view t) {
  for (auto x : TYPES_SAISIS)
    if (t == x) return true;
  return false;
}

// The last return stands for "autre-recette" without testing it. That holds because
// ouvrirOperation() lets in no type outside TYPES_SAISIS, so a sixth type needs its own branch
// here and in the functions below.
TexteFr titreOperation(std::string_view t) {
  if (t == "depense") return "Nouvelle dépense"_fr;
  if (t == "retrait") return "Retrait personnel"_fr;
  if (t == "apport") return "Apport personnel"_fr;
  if (t == "transfert") return "Transfert entre comptes"_fr;
  return "Autre recette"_fr;
}

TexteFr aideOperation(std::string_view t) {
  if (t == "depense") return "Loyer, transport, électricité… Ce qui coûte à l'entreprise : diminue le bénéfice."_fr;
  if (t == "retrait")
    return "Argent pris pour la famille : diminue la caisse mais n'est pas une dépense de l'entreprise."_fr;
  if (t == "apport") return "Argent personnel mis dans l'entreprise : augmente la caisse mais n'est pas une vente."_fr;
  if (t == "transfert")
    return "Dépôt à la banque, recharge mobile money… L'argent change de compte, le total ne change pas."_fr;
  return "Argent reçu qui n'est pas une vente : subvention, remboursement, intérêts…"_fr;
}

// A transfer has two accounts to name, so its first one is worded as the origin. For the other
// types the wording follows the direction of the money.
TexteFr libelleCompteSource(std::string_view t) {
  if (t == "transfert") return "Depuis le compte"_fr;
  if (t == "depense" || t == "retrait") return "Payé avec"_fr;
  return "Sur le compte"_fr;
}

// The sign is written apart and the amount passed without it: -7000 gives "−" followed by the
// format of 7000. Zero gets a "+".
std::string montantSigne(int64_t m) {
  return (m < 0 ? "−" : "+") + formatMontant(m < 0 ? -m : m);
}

// A label this program wrote itself (a category's name for an expense typed
// without text, the cash count's two labels) is shown in the interface
// language; anything the user typed is shown as it stands.
std::string libelleAffiche(const FluxArgent& l) {
  // Recognition works by comparing with the French name, which is what
  // enregistrerOperationSaisie() stores when the label is left blank. Storing a translated name
  // there would break this match.
  if (l.nature == "depense")
    for (const auto& c : CATEGORIES_DEPENSE)
      if (c.nom.fr == l.libelle) return tr(c.nom);
  if (l.nature == "ecart-caisse") {
    if (l.libelle == "Excédent de caisse") return tr("Excédent de caisse"_fr);
    if (l.libelle == "Manquant de caisse") return tr("Manquant de caisse"_fr);
  }
  return l.libelle;
}

// Salary and advance lines tell who earns what: for a role that may not see
// salaries they keep their date, nature and account, without name or amount.
bool ligneMasquee(const FluxArgent& l, bool voitSalaires) {
  // The page and the export both decide through this test, so they hide the same lines.
  return !voitSalaires && (l.nature == "salaire" || l.nature == "avance");
}
// Works on its own copy of the lines and leaves the journal's data alone. In the CSV a hidden
// amount becomes 0, where the page shows a dash.
std::vector<FluxArgent> sansSalaires(std::vector<FluxArgent> lignes, bool voitSalaires) {
  for (auto& l : lignes)
    if (ligneMasquee(l, voitSalaires)) {
      l.libelle = std::string(libelleNatureFr(l.nature));
      l.montant = 0;
    }
  return lignes;
}

// The result points into the vector received, or is null when no account has this id. The vector
// must outlive the pointer, which is why callers keep the accounts in a local variable.
const Compte* trouverCompte(const std::vector<Compte>& comptes, std::string_view id) {
  for (const auto& c : comptes)
    if (c.id == id) return &c;
  return nullptr;
}

// Holds the display choices (period, account filter, profit detail) and the form being typed.
// Opening a form goes through fermerTout(), so no two are open together, and formulaire_ numbers
// each opening to tell late events from current ones. Recorded data is read again from the
// environment at each drawing.
class EcranFinances : public EcranModule {
 public:
  // Reads the accounts and the money records once, then passes them to the drawing methods, so
  // that tiles, cards and journal show one state of the data.
  Noeud rendre(Contexte& ctx) override {
    LectureComptes lus = lireComptesDetail(ctx.env);
    const std::vector<Compte>& comptes = lus.comptes;
    // An account can vanish while it is the filter. Without this reset the journal would be
    // limited to an id that the list no longer offers.
    if (!compteFiltre_.empty() && !trouverCompte(comptes, compteFiltre_)) compteFiltre_.clear();
    const Tresorerie t = Tresorerie::lire(ctx.env);
    const BornesPeriode p = bornesPeriode(periode_, ctx.env.maintenantMs());
    const auto soldes = t.soldes(comptes);

    Noeud page = Noeud::fragment();
    if (lus.illisible)
      page << (el("p", "message-erreur").role("alert")
               << "La liste des comptes enregistrée est illisible : elle est gardée telle quelle et les comptes par défaut sont montrés à la place. Restaurez une sauvegarde pour la retrouver."_fr);
    page << barrePeriode();
    // The profit is computed once and feeds both the tile and its detail, so the two cannot
    // disagree.
    const BeneficePeriode benefice = t.benefice(p.debut, p.fin, obligationsSurBenefice(ctx.env));
    page << chiffres(t, comptes, soldes, p, benefice);
    if (detail_) page << detailBenefice(benefice);
    page << cartesComptes(comptes, soldes);
    page << journal(ctx, t, comptes, p);
    // The drawing methods of the dialogs read their draft without checking it; these tests are
    // what guarantees that it exists.
    if (operation_) page << dialogueOperation(comptes);
    if (compte_) page << dialogueCompte();
    if (comptage_) page << dialogueComptage();
    return page;
  }

  // The names are what follows "finances." in the actions. Creating and editing an account share
  // ouvrirCompte(), which tells them apart by the target. The two steps of a cancellation both
  // need DROIT_ANNULER, so the confirmation cannot be sent on its own without that right.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"periode", OUVRIR_LE_MODULE, &EcranFinances::choisirPeriode},
        {"detail", OUVRIR_LE_MODULE, &EcranFinances::basculerDetail},
        {"filtre", OUVRIR_LE_MODULE, &EcranFinances::choisirCompte},
        {"nouveau-operation", OUVRIR_LE_MODULE, &EcranFinances::ouvrirOperation},
        {"nouveau-compte", OUVRIR_LE_MODULE, &EcranFinances::ouvrirCompte},
        {"modifier-compte", OUVRIR_LE_MODULE, &EcranFinances::ouvrirCompte},
        {"nouveau-comptage", OUVRIR_LE_MODULE, &EcranFinances::ouvrirComptage},
        {"brouillon", OUVRIR_LE_MODULE, &EcranFinances::brouillon},
        {"enregistrer-operation", OUVRIR_LE_MODULE, &EcranFinances::enregistrerOperationSaisie},
        {"enregistrer-compte", OUVRIR_LE_MODULE, &EcranFinances::enregistrerCompteSaisi},
        {"enregistrer-comptage", OUVRIR_LE_MODULE, &EcranFinances::validerComptage},
        {"fermer", OUVRIR_LE_MODULE, &EcranFinances::fermer},
        {"exporter", OUVRIR_LE_MODULE, &EcranFinances::exporter},
        {"annuler", DROIT_ANNULER, &EcranFinances::demanderAnnulation},
        {"confirmer-annulation", DROIT_ANNULER, &EcranFinances::annuler},
    };
    return &table;
  }

  // The Escape key drops the open form and what was typed in it, just as the action "fermer" does.
  void echap(Contexte&) override { fermerTout(); }

 private:
  // ---- actions ----
  void choisirPeriode(Contexte&, const Evenement& e) {
    // Keys other than these four leave the period as it was.
    if (e.cible == "jour" || e.cible == "semaine" || e.cible == "mois" || e.cible == "tout") periode_ = e.cible;
  }
  void basculerDetail(Contexte&, const Evenement&) { detail_ = !detail_; }
  // The value is taken as received, "" meaning no filter; the next rendre() clears it if no
  // account has this id.
  void choisirCompte(Contexte&, const Evenement& e) { compteFiltre_ = e.valeur; }
  void fermer(Contexte&, const Evenement&) { fermerTout(); }
  // Called before a form is opened, which keeps the rule of one draft at a time.
  void fermerTout() {
    operation_.reset();
    compte_.reset();
    comptage_.reset();
  }
  // Tells whether an event belongs to the form now open. If form 3 was closed and form 4 opened, a
  // late event carrying "3" is refused instead of writing old text into the new draft. An event
  // without the hidden field is let through.
  bool formulaireCourant(const Evenement& e) const {
    return !e.valeurs.contains("formulaire") || e.champ("formulaire") == std::to_string(formulaire_);
  }

  void ouvrirOperation(Contexte& ctx, const Evenement& e) {
    // Checked before anything is closed, so an unknown type leaves an open form untouched.
    if (!estTypeSaisi(e.cible)) return;
    fermerTout();
    ++formulaire_;
    const std::vector<Compte> comptes = lireComptes(ctx.env);
    // The category is filled in for every type, but it is drawn and saved for an expense alone.
    Brouillon b{{"categorie", "transport"}};
    b.fixer("type", e.cible);
    b.fixer("date", ctx.env.aujourdhui());
    // The paying account offered is the first active cash account, else the first active account
    // of another type. With a bank listed before a cash box, the cash box is chosen.
    const Compte* source = nullptr;
    for (const auto& c : comptes)
      if (c.actif && c.type == "caisse") {
        source = &c;
        break;
      }
    if (!source)
      for (const auto& c : comptes)
        if (c.actif) {
          source = &c;
          break;
        }
    if (source) b.fixer("compteId", source->id);
    // Offers as destination the first active account other than the source. With a single active
    // account none is found and the field stays unset.
    for (const auto& c : comptes)
      if (c.actif && c.id != b["compteId"]) {
        b.fixer("versCompteId", c.id);
        break;
      }
    operation_ = std::move(b);
  }

  void ouvrirCompte(Contexte& ctx, const Evenement& e) {
    fermerTout();
    ++formulaire_;
    // Starting values of a new account. The absence of "id" is what marks it as new when it is
    // drawn and saved.
    Brouillon b{{"type", "banque"}, {"soldeOuverture", "0"}, {"actif", "1"}};
    if (!e.cible.empty()) {
      const std::vector<Compte> comptes = lireComptes(ctx.env);
      const Compte* c = trouverCompte(comptes, e.cible);
      // The account may be gone since the page was drawn; no dialog opens in that case.
      if (!c) return;
      // Replaces the starting values as a whole. "titre" keeps the name as it was on opening, for
      // the heading, while "nom" follows what is typed. A type that is not recognised falls back
      // to "banque" so that the list has a choice selected.
      b.champs = {{"id", c->id},
                  {"titre", nomCompte(*c)},
                  {"nom", c->nom},
                  {"type", estTypeCompte(c->type) ? c->type : "banque"},
                  {"soldeOuverture", valeurChamp(static_cast<double>(c->soldeOuverture))},
                  {"actif", c->actif ? "1" : ""}};
    }
    compte_ = std::move(b);
  }

  void ouvrirComptage(Contexte& ctx, const Evenement& e) {
    const std::vector<Compte> comptes = lireComptes(ctx.env);
    const Compte* c = trouverCompte(comptes, e.cible);
    // The same conditions as the "Compter" button of the card, tested again because the account
    // may have changed since. They come before fermerTout(), so a refusal does not lose an open
    // form.
    if (!c || !c->actif || c->type != "caisse") return;
    fermerTout();
    ++formulaire_;
    BrouillonComptage b;
    b.champs = {{"compteId", c->id}, {"titre", nomCompte(*c)}};
    auto soldes = Tresorerie::lire(ctx.env).soldes(comptes);
    // The index operator yields 0 for an account without a computed balance.
    b.solde = soldes[c->id];
    comptage_ = std::move(b);
  }

  // Copies the form's fields into the open draft. It runs while the user types, and the three save
  // actions call it first so that they work on the last values sent. It switches drawing off for
  // the operation and account forms, which is why those actions call demanderRendu() just after
  // it.
  void brouillon(Contexte& ctx, const Evenement& e) {
    if (!formulaireCourant(e)) {
      ctx.sansRendu();
      return;
    }
    if (operation_) {
      operation_->lire(e, CHAMPS_OPERATION);
      ctx.sansRendu();
    } else if (compte_) {
      compte_->lire(e, CHAMPS_COMPTE);
      // A browser sends nothing for an unticked box. The presence of "nom" shows that the form's
      // fields came with the event, so a missing "actif" can then be read as unticked.
      if (e.valeurs.contains("nom")) compte_->fixer("actif", e.coche("actif") ? "1" : "");
      ctx.sansRendu();
    } else if (comptage_) {
      comptage_->lire(e, {"compte"});  // the live line follows what is typed
    } else {
      ctx.sansRendu();
    }
  }

  void enregistrerOperationSaisie(Contexte& ctx, const Evenement& e) {
    if (!operation_ || !formulaireCourant(e)) return;  // a second click after the first saved
    brouillon(ctx, e);
    // Undoes the sansRendu() of brouillon(); otherwise neither an error nor the closing of the
    // dialog would appear.
    ctx.demanderRendu();
    Brouillon& b = *operation_;
    b.effacerErreurs();
    // The amount and the date are both checked before stopping, so the user sees the two errors at
    // once.
    LectureNombre montant = lireMontant(b["montant"]);
    if (!montant) b.refuser("montant", montant.erreur);
    int64_t midi = 0;
    if (!midiLocal(b["date"], midi)) b.refuser("date", tr("Choisissez une date valide."_fr));
    if (!b.erreurs.empty()) return;
    SaisieOperation s;
    // The day typed is stored as its local noon. Far from both midnights, the instant falls on the
    // same day in UTC too: 10 March at noon in a zone one hour ahead is 11:00 UTC on 10 March.
    s.date = instantIso(midi);
    s.type = b["type"];
    s.compteId = b["compteId"];
    // The draft has a destination filled in for other types as well, so it is copied for a
    // transfer alone.
    if (b["type"] == "transfert") s.versCompteId = b["versCompteId"];
    // A blank amount goes on as 0 and is left to the recording function to judge.
    s.montant = montant.vide ? 0 : arrondiMontant(montant.valeur);
    s.libelle = rogner(b["libelle"]);
    if (b["type"] == "depense") {
      // An unknown category becomes "autre". Its entry must remain in the list, since the pointer
      // is used without a further test.
      const CategorieDepense* c = categorieDepense(b["categorie"]);
      if (!c) c = categorieDepense("autre");
      s.categorie = std::string(c->id);
      // The French name is stored whatever the interface language; libelleAffiche() relies on it
      // to translate the label when shown.
      if (s.libelle.empty()) s.libelle = std::string(c->nom.fr);
    }
    // Other types take the French name of their nature. journal() recognises it and does not print
    // the same words twice.
    if (s.libelle.empty()) s.libelle = std::string(libelleNatureFr(b["type"]));
    // The names listed are the fields beside which this dialog can show an error. When the write
    // is refused the draft stays open with what was typed.
    if (!ecrireDepuisDialogue([&] { kobel::enregistrerOperation(ctx.env, s); },
                              {"montant", "compteId", "versCompteId", "libelle", "date"}, b))
      return;
    // Copied before the reset: b refers to the draft inside operation_, which the next line
    // destroys.
    const std::string type = b["type"];
    operation_.reset();
    ctx.notifier(traduire("{1} enregistré(e)"_fr, {{"1", libelleNature(type)}}));
  }

  // Follows the same path as the operation: check the form number, take the last values, validate,
  // write, then close.
  void enregistrerCompteSaisi(Contexte& ctx, const Evenement& e) {
    if (!compte_ || !formulaireCourant(e)) return;
    brouillon(ctx, e);
    ctx.demanderRendu();
    Brouillon& b = *compte_;
    b.effacerErreurs();
    LectureNombre solde = lireMontant(b["soldeOuverture"]);
    if (!solde) {
      b.refuser("soldeOuverture", solde.erreur);
      return;
    }
    // The values follow the order of the fields of SaisieCompte. An empty id asks for a new
    // account, another id for a change to that one.
    SaisieCompte d{b["id"], b["nom"], b["type"], arrondiMontant(solde.valeur), b.coche("actif")};
    if (!ecrireDepuisDialogue([&] { kobel::enregistrerCompte(ctx.env, d); }, {"nom", "type", "soldeOuverture"},
                              b))
      return;
    compte_.reset();
    ctx.notifier(tr("Compte enregistré"_fr));
  }

  void validerComptage(Contexte& ctx, const Evenement& e) {
    if (!comptage_ || !formulaireCourant(e)) return;
    brouillon(ctx, e);
    ctx.demanderRendu();
    BrouillonComptage& b = *comptage_;
    b.effacerErreurs();
    LectureNombre lu = lireMontant(b["compte"]);
    if (!lu) {
      b.refuser("compte", lu.erreur);
      return;
    }
    if (lu.vide) {  // the amount counted is asked for, 0 included
      b.refuser("compte", tr("Indiquez un montant."_fr));
      return;
    }
    int64_t ecart = 0;
    // compterCaisse() records the count and returns the gap. An error tied to a field is shown
    // beside the amount, another business error at the foot of the form; in both cases the dialog
    // stays open.
    try {
      ecart = compterCaisse(ctx.env, {b["compteId"], arrondiMontant(lu.valeur)});
    } catch (const ErreurChamp& err) {
      b.refuser("compte", err.what());
      return;
    } catch (const ErreurMetier& err) {
      b.erreur = err.what();
      return;
    }
    comptage_.reset();
    // The sign of the gap is written by hand and the amount given without it: -500 is announced as
    // "−" and 500. A gap of 0 gets its own message.
    if (ecart == 0) ctx.notifier(tr("Caisse juste : aucun écart"_fr));
    else
      ctx.notifier(traduire("Écart de {1} enregistré"_fr,
                            {{"1", (ecart > 0 ? "+" : "−") + formatMontant(std::llabs(ecart))}}));
  }

  void exporter(Contexte& ctx, const Evenement&) {
    const std::vector<Compte> comptes = lireComptes(ctx.env);
    const Tresorerie t = Tresorerie::lire(ctx.env);
    const BornesPeriode p = bornesPeriode(periode_, ctx.env.maintenantMs());
    // The lines are counted before they are built, so a period that is too long is refused without
    // preparing its text. Exactly LIGNES_CSV_MAX lines still pass.
    const size_t n = t.compter(comptes, p.debut, p.fin, compteFiltre_);
    if (n > LIGNES_CSV_MAX) {
      ctx.alerte(traduire(
          "La période est trop longue pour un seul fichier : {1} mouvements, {2} au plus. Choisissez une période plus courte ou un seul compte."_fr,
          {{"1", formatNombre(static_cast<double>(n))},
           {"2", formatNombre(static_cast<double>(LIGNES_CSV_MAX))}}));
      ctx.sansRendu();
      return;
    }
    // Salaries are hidden before the text is made, so the file holds no more than the page shows
    // this role. Period and account filter are those of the page, without its limit on the number
    // of lines.
    const std::string texte = csvJournal(
        sansSalaires(t.lignes(comptes, p.debut, p.fin, compteFiltre_), peutFaire(ctx, DROIT_VOIR_SALAIRES)), comptes);
    // The reply carries the page: the notice saying where the file went is drawn with it.
    enregistrerCsv(ctx, "tresorerie-" + periode_ + ".csv", texte);
  }

  // The line's operation, when the finances list may cancel it; otherwise
  // the message to show.
  std::optional<Operation> annulable(Contexte& ctx, const std::string& idLigne, std::string& refus) const {
    // Set first as the general refusal, so that the early returns below have a message; the case
    // of a missing operation replaces it.
    refus = tr("Cette ligne ne peut pas être annulée ici."_fr);
    if (idLigne.rfind("op:", 0) != 0) return std::nullopt;
    // A transfer makes two lines, told apart by a suffix. "op:12:de" and "op:12:vers" both lead to
    // operation 12.
    std::string id = idLigne.substr(3);
    if (id.size() > 3 && id.substr(id.size() - 3) == ":de") id.resize(id.size() - 3);
    else if (id.size() > 5 && id.substr(id.size() - 5) == ":vers") id.resize(id.size() - 5);
    auto o = chercherOperation(ctx.env, id);
    if (!o || o->annulee) {
      refus = tr("Opération introuvable ou déjà annulée."_fr);
      return std::nullopt;
    }
    if (!annulationPermise(*o, idLigne)) return std::nullopt;
    // A transfer is cancelled from its outgoing line alone, since cancelling the operation affects
    // both of its lines.
    if (o->type == "transfert" && idLigne.size() >= 3 && idLigne.substr(idLigne.size() - 3) != ":de") return std::nullopt;
    // For other types the line id must be exactly "op:" and the operation's id. This refuses an id
    // that carries a transfer suffix without being one.
    if (o->type != "transfert" && idLigne != "op:" + o->id) return std::nullopt;
    return o;
  }

  // First step: checks that the line can be cancelled before asking for a reason. The line id
  // travels with the question and comes back as the target of the confirmation.
  void demanderAnnulation(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    std::string refus;
    if (!annulable(ctx, e.cible, refus)) {
      ctx.alerte(refus);
      return;
    }
    ctx.demander(tr("Motif de l'annulation"_fr), "", "finances.confirmer-annulation", e.cible);
  }

  void annuler(Contexte& ctx, const Evenement& e) {
    // A blank reason is taken as giving up: nothing is written and nothing redrawn.
    if (rogner(e.valeur).empty()) {
      ctx.sansRendu();
      return;
    }
    std::string refus;
    // Checked a second time, because the operation may have been cancelled while the question was
    // on the screen.
    auto o = annulable(ctx, e.cible, refus);
    if (!o) {
      ctx.alerte(refus);
      return;
    }
    try {
      annulerOperation(ctx.env, {o->id, e.valeur});
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    ctx.notifier(tr("Opération annulée"_fr));
  }

  // ---- drawing ----
  Noeud barrePeriode() const {
    Noeud barre = el("div", "groupe-periodes periodes-finances").role("group").aria("label", "Période"_fr);
    // The keys must match those accepted by choisirPeriode(); periode_ also goes into the name of
    // the exported file.
    const std::pair<const char*, TexteFr> choix[] = {{"jour", "Aujourd'hui"_fr},
                                                     {"semaine", "Cette semaine"_fr},
                                                     {"mois", "Ce mois"_fr},
                                                     {"tout", "Tout"_fr}};
    for (const auto& [cle, libelle] : choix) {
      Noeud b = el("button", "bouton-periode").attr("type", "button").action("finances.periode", cle);
      b.classeSi(periode_ == cle, "actif").aria("pressed", periode_ == cle ? "true" : "false");
      b << libelle;
      barre << std::move(b);
    }
    return barre;
  }

  Noeud chiffres(const Tresorerie& t, const std::vector<Compte>& comptes, const std::map<std::string, int64_t>& soldes,
                 const BornesPeriode& p, const BeneficePeriode& b) const {
    // Accounts no longer in use are left out of this sum, although their cards still show a
    // balance. With 50000 in an active cash box and 10000 in an unused account, the tile says
    // 50000.
    int64_t disponible = 0;
    for (const auto& c : comptes)
      if (c.actif) {
        auto it = soldes.find(c.id);
        if (it != soldes.end()) disponible += it->second;
      }
    const EntreesSorties es = t.entreesSorties(p.debut, p.fin);
    Noeud ligne = el("div", "statistiques").testid("finances-chiffres");
    ligne << chiffreCle("Argent disponible (tous les comptes)"_fr, formatMontant(disponible), "",
                        disponible < 0)
                 .testid("argent-disponible");
    ligne << chiffreCle("Argent entré"_fr, "+" + formatMontant(es.entrees)).testid("argent-entre");
    ligne << chiffreCle("Argent sorti"_fr, "−" + formatMontant(es.sorties)).testid("argent-sorti");
    // The tile is a button that opens and closes the breakdown; aria-expanded tells screen readers
    // which state it is in.
    Noeud tuile = el("button", "chiffre tuile-benefice").attr("type", "button").action("finances.detail");
    tuile.classeSi(b.benefice < 0, "alerte").attr("aria-expanded", detail_ ? "true" : "false").testid("benefice");
    tuile << (el("span", "libelle") << "Bénéfice"_fr) << (el("strong") << formatMontant(b.benefice))
          << (el("small") << (detail_ ? "masquer le détail"_fr : "voir le détail"_fr));
    ligne << std::move(tuile);
    return ligne;
  }

  Noeud detailBenefice(const BeneficePeriode& b) const {
    Noeud corps("tbody");
    // Adds one line of the calculation. Those marked toujours appear even at 0, the others
    // disappear at 0. The sign is for the reader alone: nothing is added up here, and the last
    // line shows the profit received.
    auto rang = [&](const char* signe, TexteFr libelle, int64_t valeur, bool toujours, bool total = false) {
      if (!toujours && valeur == 0) return;
      Noeud tr_("tr");
      if (total) tr_.classe("total");
      Noeud l("td");
      if (*signe) l << (el("span", "signe").aria("hidden", "true") << (std::string(signe) + " "));
      l << (el("span") << libelle);
      tr_ << std::move(l) << (el("td", "nombre") << formatMontant(valeur));
      corps << std::move(tr_);
    };
    rang("", "Ventes"_fr, b.ventes, true);
    rang("−", "Coût des articles vendus (prix d'achat moyen)"_fr, b.coutVentes, true);
    rang("−", "Dépenses"_fr, b.depenses, true);
    rang("−", "Pertes et écarts de stock"_fr, b.pertesStock, false);
    rang("−", "Créances perdues"_fr, b.creancesPerdues, false);
    rang("−", "Salaires et charges sociales"_fr, b.salaires, false);
    rang("−", "Intérêts des prêts"_fr, b.interets, false);
    rang("±", "Écarts de caisse"_fr, b.ecartsCaisse, false);
    rang("+", "Autres recettes"_fr, b.autresRecettes, false);
    rang("−", "Impôt sur le bénéfice"_fr, b.impotsBenefice, false);
    rang("=", "Bénéfice"_fr, b.benefice, true, true);
    Noeud carte = el("section", "carte detail-benefice").testid("detail-benefice");
    carte << (el("h2") << "Comment est calculé le bénéfice"_fr);
    carte << (el("table", "tableau tableau-benefice") << std::move(corps));
    carte << (el("p", "indication")
              << "Les retraits et apports personnels, les achats de marchandises et les remboursements de crédit ne changent pas le bénéfice : seul l'argent qui coûte ou rapporte vraiment à l'entreprise compte."_fr);
    return carte;
  }

  Noeud cartesComptes(const std::vector<Compte>& comptes, const std::map<std::string, int64_t>& soldes) const {
    Noeud liste = el("div", "cartes-comptes").testid("comptes");
    for (const auto& c : comptes) {
      auto it = soldes.find(c.id);
      // An account without an entry among the balances shows its opening balance.
      const int64_t solde = it == soldes.end() ? c.soldeOuverture : it->second;
      Noeud carte = el("article", "carte-compte").classeSi(!c.actif, "inactif").classeSi(solde < 0, "negatif");
      carte.testid("compte-" + c.code).aria("label", nomCompte(c));
      carte << (el("span", "type-compte") << libelleTypeCompte(c.type));
      // Account names belong to the user, so they are kept out of the translation.
      carte << (el("strong", "nom-compte").sansTraduction() << nomCompte(c));
      carte << (el("span", "solde-compte").testid("solde") << formatMontant(solde));
      if (!c.actif) carte << (el("small", "indication") << "Compte non utilisé"_fr);
      if (solde < 0) carte << (el("small", "alerte-solde") << "Solde négatif : vérifiez votre caisse."_fr);
      Noeud boutons = el("div", "boutons-compte");
      if (c.actif && c.type == "caisse") boutons << bouton("Compter"_fr, "finances.nouveau-comptage", c.id).classe("bouton-secondaire");
      boutons << bouton("Modifier"_fr, "finances.modifier-compte", c.id).classe("bouton-secondaire");
      carte << std::move(boutons);
      liste << std::move(carte);
    }
    // The empty target is what makes ouvrirCompte() start a new account instead of looking one up.
    Noeud nouveau = el("button", "carte-compte nouveau-compte").attr("type", "button").action("finances.nouveau-compte", "");
    nouveau.testid("nouveau-compte");
    nouveau << (el("span", "symbole").aria("hidden", "true") << std::string("+")) << (el("span") << "Compte"_fr);
    liste << std::move(nouveau);
    return liste;
  }

  // Draws the entry buttons, the account filter and the lines of the period. The toolbar is added
  // before the lines are read, so it remains available when the period is empty.
  Noeud journal(Contexte& ctx, const Tresorerie& t, const std::vector<Compte>& comptes, const BornesPeriode& p) const {
    Noeud section = el("section", "carte tableau-carte journal-argent").testid("journal-argent");
    Noeud barre = el("div", "barre-outils barre-journal");
    // The last argument is the operation type and has to be one of TYPES_SAISIS, otherwise the
    // click does nothing.
    barre << boutonSymbole("−", "Dépense"_fr, "finances.nouveau-operation", "depense").classe("bouton-secondaire");
    barre << bouton("Retrait personnel"_fr, "finances.nouveau-operation", "retrait").classe("bouton-secondaire");
    barre << bouton("Apport personnel"_fr, "finances.nouveau-operation", "apport").classe("bouton-secondaire");
    barre << boutonSymbole("⇄", "Transfert"_fr, "finances.nouveau-operation", "transfert").classe("bouton-secondaire");
    barre << boutonSymbole("+", "Autre recette"_fr, "finances.nouveau-operation", "autre-recette").classe("bouton-secondaire");
    barre << el("span", "espace");
    Noeud choix("select");
    choix.attr("name", "filtre-compte").surChangement("finances.filtre").aria("label", "Compte"_fr);
    choix << (Noeud("option").attr("value", "").attrSi(compteFiltre_.empty(), "selected") << "Tous les comptes"_fr);
    for (const auto& c : comptes)
      choix << (Noeud("option").attr("value", c.id).attrSi(c.id == compteFiltre_, "selected").sansTraduction()
                << nomCompte(c));
    Noeud droite = el("div", "filtre-journal");
    droite << std::move(choix) << bouton("Exporter (CSV)"_fr, "finances.exporter").classe("bouton-secondaire");
    barre << std::move(droite);
    section << std::move(barre);

    const std::vector<FluxArgent> lignes = t.lignes(comptes, p.debut, p.fin, compteFiltre_, LIGNES_AFFICHEES);
    if (lignes.empty()) {
      section << (el("p", "liste-vide") << "Aucun mouvement d'argent sur cette période."_fr);
      return section;
    }
    // The keys are views on the ids inside comptes, so this map must not outlive that vector.
    std::map<std::string_view, std::string> noms;
    for (const auto& c : comptes) noms.emplace(c.id, nomCompte(c));
    // Rights are the same for the whole list and are read once, ahead of the loop.
    const bool droitAnnuler = peutFaire(ctx, DROIT_ANNULER);
    const bool voitSalaires = peutFaire(ctx, DROIT_VOIR_SALAIRES);
    Noeud corps("tbody");
    for (const auto& l : lignes) {
      const bool masquee = ligneMasquee(l, voitSalaires);
      Noeud tr_("tr");
      tr_.testid("ligne-" + l.id);
      tr_ << (el("td") << formatDate(l.date));
      tr_ << (el("td") << libelleNature(l.nature));
      Noeud lib("td");
      // The label is left out when it only repeats the nature shown in the column before, and on a
      // hidden line, where it could name the person paid.
      if (!masquee && l.libelle != libelleNatureFr(l.nature)) lib << (el("span").sansTraduction() << libelleAffiche(l));
      lib << (el("small", "sous-ligne").sansTraduction() << l.reference);
      tr_ << std::move(lib);
      auto n = noms.find(l.compteId);
      // A line whose account is no longer in the list shows the bare id instead.
      tr_ << (el("td").sansTraduction() << (n == noms.end() ? l.compteId : n->second));
      if (masquee) tr_ << (el("td", "nombre").aria("label", "Montant masqué"_fr) << std::string("—"));
      else tr_ << (el("td", "nombre").classe(l.montant < 0 ? "negatif" : "positif") << montantSigne(l.montant));
      Noeud act = el("td", "boutons-ligne");
      // Shows the button where annulable() would accept the line. Only ":de" is removed here: the
      // incoming line of a transfer keeps its ":vers", matches no operation and gets no button.
      if (droitAnnuler && l.id.rfind("op:", 0) == 0) {
        std::string id = l.id.substr(3);
        if (id.size() > 3 && id.substr(id.size() - 3) == ":de") id.resize(id.size() - 3);
        const Operation* o = t.operation(id);
        if (o && annulationPermise(*o, l.id) && (o->type == "transfert" ? l.id.ends_with(":de") : l.id == "op:" + o->id))
          act << bouton("Annuler"_fr, "finances.annuler", l.id).classe("bouton-secondaire");
      }
      tr_ << std::move(act);
      corps << std::move(tr_);
    }
    Noeud tete("tr");
    tete << (el("th") << "Date"_fr) << (el("th") << "Nature"_fr) << (el("th") << "Libellé"_fr) << (el("th") << "Compte"_fr)
         << (el("th", "nombre") << "Montant"_fr) << el("th").aria("label", "Actions"_fr);
    section << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps));
    // Fewer lines than the limit means that the list is complete, so the full count is made only
    // when the limit is reached. With exactly 300 lines in the period the count says 300 and no
    // note appears.
    if (lignes.size() >= LIGNES_AFFICHEES) {
      const size_t total = t.compter(comptes, p.debut, p.fin, compteFiltre_);
      if (total > LIGNES_AFFICHEES)
        section << (el("p", "indication note-liste")
                    << traduire("Les {1} mouvements les plus récents sont affichés sur {2} ; l'export les contient tous."_fr,
                                {{"1", formatNombre(static_cast<double>(LIGNES_AFFICHEES))},
                                 {"2", formatNombre(static_cast<double>(total))}}));
    }
    return section;
  }

  // Carries the number of this opening back with each event of the form, for formulaireCourant()
  // to compare.
  static Noeud champCache(unsigned numero) {
    return saisie("hidden", "formulaire", std::to_string(numero));
  }

  // Offers active accounts alone. If the chosen one is no longer active, no option is marked as
  // selected.
  Noeud selectComptes(const std::vector<Compte>& comptes, std::string nom, const std::string& choisi) const {
    Noeud s("select");
    s.attr("name", std::move(nom));
    for (const auto& c : comptes)
      if (c.actif)
        s << (Noeud("option").attr("value", c.id).attrSi(c.id == choisi, "selected").sansTraduction() << nomCompte(c));
    return s;
  }

  // Draws the draft as it stands, typed text and errors included, so a refused entry comes back as
  // the user left it. The type decides the help, the labels and the extra fields.
  Noeud dialogueOperation(const std::vector<Compte>& comptes) const {
    const Brouillon& b = *operation_;
    Noeud form = el("form", "formulaire").surEnvoi("finances.enregistrer-operation").surSaisie("finances.brouillon");
    // With "novalidate" the browser does not block the sending; the checks are those of
    // enregistrerOperationSaisie(), whose messages appear beside the fields.
    form.surChangement("finances.brouillon").attr("autocomplete", "off").attr("novalidate");
    form << champCache(formulaire_);
    form << (el("p", "indication") << aideOperation(b["type"]));
    Noeud grille = el("div", "grille-champs");
    grille << champ("Montant (FCFA)"_fr,
                    saisieNombre("montant", b["montant"]).attr("required").attr("autofocus").attr("data-min", "1"),
                    b.erreurDe("montant"));
    grille << champ("Date"_fr, saisie("date", "date", b["date"]).attr("required"), b.erreurDe("date"));
    if (b["type"] == "depense") {
      Noeud cat("select");
      cat.attr("name", "categorie");
      for (const auto& c : CATEGORIES_DEPENSE)
        cat << (Noeud("option").attr("value", std::string(c.id)).attrSi(c.id == b["categorie"], "selected") << c.nom);
      grille << champ("Catégorie"_fr, std::move(cat));
    }
    grille << champ(libelleCompteSource(b["type"]), selectComptes(comptes, "compteId", b["compteId"]), b.erreurDe("compteId"));
    // The second account exists for a transfer alone, as in the saving step.
    if (b["type"] == "transfert")
      grille << champ("Vers le compte"_fr, selectComptes(comptes, "versCompteId", b["versCompteId"]), b.erreurDe("versCompteId"));
    grille << champ("Libellé (facultatif)"_fr, saisie("text", "libelle", b["libelle"]), b.erreurDe("libelle"))
                  .classe("pleine-largeur");
    form << std::move(grille);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "finances.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << std::move(actions);
    return fenetreDialogue("FINANCES"_fr, tr(titreOperation(b["type"])), std::move(form), "dialogue-operation",
                           "finances.fermer", {.fermerSurFond = true});
  }

  Noeud dialogueCompte() const {
    // Serves a new account and an existing one; the id in the draft makes the difference.
    const Brouillon& b = *compte_;
    Noeud form = el("form", "formulaire").surEnvoi("finances.enregistrer-compte").surSaisie("finances.brouillon");
    form.surChangement("finances.brouillon").attr("autocomplete", "off").attr("novalidate");
    form << champCache(formulaire_);
    Noeud grille = el("div", "grille-champs");
    grille << champ("Nom du compte"_fr,
                    saisie("text", "nom", b["nom"])
                        .attr("required")
                        .attr("autofocus")
                        .attr("placeholder", "Ex. Ecobank, Orange Money, tontine du marché"_fr),
                    b.erreurDe("nom"))
                  .classe("pleine-largeur");
    Noeud type("select");
    type.attr("name", "type");
    for (const auto& t : TYPES_COMPTE)
      type << (Noeud("option").attr("value", std::string(t.type)).attrSi(t.type == b["type"], "selected") << t.libelle);
    grille << champ("Type"_fr, std::move(type), b.erreurDe("type"));
    grille << champ("Solde de départ (FCFA)"_fr, saisieNombre("soldeOuverture", b["soldeOuverture"]), b.erreurDe("soldeOuverture"));
    form << std::move(grille);
    Noeud coche = el("label", "case-a-cocher");
    coche << saisie("checkbox", "actif", "oui").attrSi(b.coche("actif"), "checked") << (el("span") << "Compte utilisé"_fr);
    form << std::move(coche);
    form << (el("p", "indication")
             << "Solde de départ : l'argent présent sur ce compte le jour où vous commencez à utiliser ZAMBU KOLI."_fr);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << std::move(actions);
    // The heading of an existing account uses the name kept on opening, so it does not change
    // while the name is being edited.
    return fenetreDialogue("COMPTE"_fr, b["id"].empty() ? tr("Nouveau compte"_fr) : b["titre"], std::move(form),
                           "dialogue-compte", "finances.fermer", {.fermerSurFond = true});
  }

  // Unlike the other two dialogs, this one is drawn again as the user types, since brouillon()
  // leaves drawing on for the count. That is how the line about the gap stays up to date.
  Noeud dialogueComptage() const {
    const BrouillonComptage& b = *comptage_;
    Noeud form = el("form", "formulaire").surEnvoi("finances.enregistrer-comptage").surSaisie("finances.brouillon");
    form.attr("autocomplete", "off").attr("novalidate");
    form << champCache(formulaire_);
    Noeud phrase = el("p", "phrase-comptage");
    phrase << "Selon le logiciel, il devrait y avoir"_fr << std::string(" ")
           << (el("strong").testid("solde-attendu") << formatMontant(b.solde)) << std::string(".");
    form << std::move(phrase);
    form << champ("Argent compté dans la caisse (FCFA)"_fr,
                  saisieNombre("compte", b["compte"]).attr("required").attr("autofocus").attr("data-min", "0"),
                  b.erreurDe("compte"));
    Noeud direct = el("p", "ligne-comptage").testid("ecart-comptage").attr("aria-live", "polite");
    // Nothing is said for a blank, unreadable or negative amount; the error is left to the
    // validation.
    if (!rogner(b["compte"]).empty()) {
      LectureNombre lu = lireMontant(b["compte"]);
      if (lu && lu.valeur >= 0) {
        // Counted less expected: 48000 in the drawer against 50000 gives -2000, shown as 2000
        // missing. This preview uses the balance from the opening of the dialog and records
        // nothing.
        const int64_t ecart = arrondiMontant(lu.valeur) - b.solde;
        if (ecart == 0) direct.classe("juste") << "La caisse est juste."_fr;
        else if (ecart < 0)
          direct.classe("manque") << traduire("Il manque {1}."_fr, {{"1", formatMontant(-ecart)}});
        else
          direct.classe("surplus") << traduire("Il y a {1} de trop."_fr, {{"1", formatMontant(ecart)}});
      }
    }
    form << std::move(direct);
    form << (el("p", "indication")
             << "L'écart est enregistré pour que le solde redevienne juste. Il compte dans le bénéfice (perte ou gain)."_fr);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Valider le comptage"_fr);
    form << std::move(actions);
    return fenetreDialogue("COMPTER LA CAISSE"_fr, b["titre"], std::move(form), "dialogue-comptage", "finances.fermer",
                           {.fermerSurFond = true});
  }

  // Goes straight into the name of the exported file, so "mois" gives tresorerie-mois.csv.
  std::string periode_ = "mois";
  std::string compteFiltre_;  // "" = every account
  bool detail_ = false;
  unsigned formulaire_ = 0;  // each opening of a dialog gets its own number
  std::optional<Brouillon> operation_;  // the open form, as typed (one at a time)
  std::optional<Brouillon> compte_;
  std::optional<BrouillonComptage> comptage_;
};

// Registers the screen while static objects are set up. The name must stay equal to the prefix
// "finances." used by the actions.
const bool inscrit = inscrireEcran("finances", [] { return std::make_unique<EcranFinances>(); });

}  // namespace

}  // namespace kobel
