// The accounting screen (module "comptabilite"): the journal and the trial
// balance of a year or a month with their CSV files for the accountant, and
// the reconciliation of a bank or mobile-money account with a statement file.
#include <algorithm>
#include <optional>
#include <set>

#include "ui/core/cles.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/comptabilite/comptabilite.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace kobel {

namespace {

// Turns stored money records into a page, and page events into a few changes of state. Each draw
// works out the entries of the chosen period through cached derived values, hides salary detail
// when the role requires it, then builds either the entry table, the balance or the reconciliation
// panel. Handlers check the event, change the selection or the imported statement, and leave the
// drawing to `rendre`. On the reconciliation side an import fills the statement, `proposer` pairs
// its lines with journal lines, ticks choose among the pairs and `valider` stores them. Statement
// lines, proposals and ticks share one index, so they must be replaced or cleared together.
constexpr size_t ECRITURES_AFFICHEES = 500;
// Limits the rows drawn, not the data: the summary above the links still gives their full number.
constexpr size_t LIENS_AFFICHES = 200;
// A CSV file travels through the page or the host command in one piece.
constexpr size_t TAILLE_CSV_MAX = 8 * 1024 * 1024;

// Indexed from 0 while `mois_` counts from 1, so month m is read at m - 1: month 3 is entry 2,
// "mars".
const TexteFr MOIS[] = {"janvier"_fr, "février"_fr, "mars"_fr,     "avril"_fr,   "mai"_fr,      "juin"_fr,
                        "juillet"_fr, "août"_fr,    "septembre"_fr, "octobre"_fr, "novembre"_fr, "décembre"_fr};

// The collections the entries come from.
const std::initializer_list<std::string_view> CLES_ECRITURES = {
    cle::ventes, cle::encaissements, cle::achats, cle::paiementsFournisseurs,
    cle::creancesPerdues, cle::operations, cle::comptes, cle::articles};

std::string montant(int64_t m) { return formatMontant(m); }
// Zero becomes an empty cell, so a journal row shows a figure just on the side it was booked.
std::string montantOuVide(int64_t m) { return m ? montant(m) : std::string(); }

// 3 gives "03" and 12 gives "12". Period bounds are compared as text with YYYY-MM-DD dates, so a
// month without its zero would sort wrongly.
std::string deuxChiffres(int n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

// The label of an entry this program wrote, in the interface language; a
// user's own operation label as it stands.
std::string libelleEcriture(const EcritureComptable& e) {
  // Matched letter for letter against the French text stored in the entry: a label changed where
  // entries are produced must change here too, or it stays in French. "Salaires" is the label of
  // the summed rows from `masquerSalaires`.
  static const TexteFr connus[] = {"Vente"_fr,   "Paiement de la vente"_fr, "Paiement d'un client"_fr,
                                   "Créance perdue"_fr, "Achat"_fr, "Frais sur achat"_fr,
                                   "Paiement de l'achat"_fr, "Paiement à un fournisseur"_fr, "Salaires"_fr,
                                   "Excédent de caisse"_fr, "Manquant de caisse"_fr};
  for (const auto& t : connus)
    if (t.fr == e.libelle) return tr(t);
  // An operation without a label carries its type; an expense typed without
  // one, its category's name.
  for (const auto& t : TYPES_OPERATION)
    if (t.type == e.libelle || t.libelle.fr == e.libelle) return tr(t.libelle);
  // Tried after the operation types, so a text that is both a type and a category name is
  // translated as the type.
  for (const auto& c : CATEGORIES_DEPENSE)
    if (c.nom.fr == e.libelle) return tr(c.nom);
  return e.libelle;
}

// The text of a journal line in the reconciliation: local date · nature reference.
std::string descriptionFlux(const FluxArgent& f) {
  return formatDate(f.date) + " · " + libelleNature(f.nature) + " " + f.reference;
}

// Keeps the user's choices between events: tab, period, account, imported statement, proposals and
// ticks. None of these is stored; just the links from `valider` and the operations from
// `enregistrerLigne` are written to the records. Several handlers compare the sizes of
// `propositions_` and `releve_` before indexing, because an event can arrive after the statement
// was emptied.
class EcranComptabilite : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // Zero means no year chosen yet. The year is taken here because the current day comes from the
    // context, which the constructor does not have: "2025-03-14" gives 2025.
    if (annee_ == 0) annee_ = std::stoi(ctx.env.aujourdhui().substr(0, 4));
    Noeud page = Noeud::fragment();
    page << onglets();
    // This id is the one `onglets` passes to the tab bar as the controlled panel; the two must
    // stay equal for assistive technology to link tab and panel.
    Noeud panneau = el("div", "panneau-onglet").role("tabpanel").id("panneau-comptabilite");
    panneau.aria("labelledby", "onglet-" + onglet_);
    if (onglet_ == "rapprochement") panneau << rapprochement(ctx);
    else panneau << journalOuBalance(ctx);
    page << std::move(panneau);
    return page;
  }

  const TableActions* actions() const override {
    // Static because the caller receives a pointer to it, which must outlive this call. Page
    // elements name these actions with the module in front, as in "comptabilite.onglet". The
    // salaries right is not tested here: `ecrituresVisibles` applies it to what is shown and
    // exported.
    static const TableActions table = {
        {"onglet", OUVRIR_LE_MODULE, &EcranComptabilite::changerOnglet},
        {"periode", OUVRIR_LE_MODULE, &EcranComptabilite::choisirPeriode},
        {"exporter", OUVRIR_LE_MODULE, &EcranComptabilite::exporter},
        {"filtre", OUVRIR_LE_MODULE, &EcranComptabilite::choisirCompte},
        {"importer", OUVRIR_LE_MODULE, &EcranComptabilite::importerReleve},
        {"cocher", OUVRIR_LE_MODULE, &EcranComptabilite::cocher},
        {"enregistrer-ligne", OUVRIR_LE_MODULE, &EcranComptabilite::enregistrerLigne},
        {"valider", OUVRIR_LE_MODULE, &EcranComptabilite::valider},
        {"defaire", OUVRIR_LE_MODULE, &EcranComptabilite::defaire},
    };
    return &table;
  }

 private:
  // ---- period and entries ----
  std::string debut() const { return std::to_string(annee_) + "-" + (mois_ ? deuxChiffres(mois_) : "01") + "-01"; }
  // The end is excluded, which avoids working out the length of a month: February 2025 ends at
  // 2025-03-01. December and the whole year both end on 1 January of the next year.
  std::string fin() const {
    if (!mois_ || mois_ == 12) return std::to_string(annee_ + 1) + "-01-01";
    return std::to_string(annee_) + "-" + deuxChiffres(mois_ + 1) + "-01";
  }

  // The period's entries, the same without salary names, and the years that
  // have one: computed again only when a record they come from changed.
  const std::vector<int>& annees(Contexte& ctx) {
    // The current year is also the last argument of the cached value, since the list contains that
    // year even without entries and so depends on the calendar as well as on the records.
    const int courante = std::stoi(ctx.env.aujourdhui().substr(0, 4));
    // The member keeps a share of the list, so the reference returned below stays valid after this
    // call, until the next one replaces it.
    annees_ = valeurDerivee<std::vector<int>>(
        ctx.env, "comptabilite:annees", CLES_ECRITURES, [&] { return anneesAvecEcritures(ctx.env, courante); },
        std::to_string(courante));
    return *annees_;
  }

  // Reads the records of the period, derives their entries, then keeps those dated inside it. The
  // bounds are passed along with the cache name because the result depends on them: March 2025
  // gives "2025-03-012025-04-01", distinct from the whole year.
  const std::vector<EcritureComptable>& ecritures(Contexte& ctx) {
    const std::string d = debut(), f = fin();
    ecritures_ = valeurDerivee<std::vector<EcritureComptable>>(
        ctx.env, "comptabilite:ecritures", CLES_ECRITURES,
        [&] {
          auto e = ecrituresComptables(lireArgentPeriode(ctx.env, d, f), articlesServices(ctx.env));
          // The binary search relies on the date order that `ecrituresComptables` gives. With 12
          // entries of which the first and the last fall outside the period, the tranche is {1,
          // 11} and 10 entries remain.
          const Tranche t = trancheEcritures(e, d, f);
          // Moves the strings instead of copying them, which is possible because `e` is a local,
          // non-const vector dropped right after.
          return std::vector<EcritureComptable>(std::make_move_iterator(e.begin() + static_cast<long>(t.debut)),
                                                std::make_move_iterator(e.begin() + static_cast<long>(t.fin)));
        },
        d + f);
    return *ecritures_;
  }

  // What this role may see: without the salaries right, salary and advance
  // entries are summed per date and account, without names.
  const std::vector<EcritureComptable>& ecrituresVisibles(Contexte& ctx) {
    // Both tables and both CSV exports take their entries from this method; a new output that
    // called `ecritures` directly would show salary names to roles without the right.
    const auto& e = ecritures(ctx);
    if (peutFaire(ctx, DROIT_VOIR_SALAIRES)) return e;
    // Kept under its own cache name, so the summed list cannot be served in place of the full one.
    // `e` is captured by reference and stays alive through `ecritures_`.
    masquees_ = valeurDerivee<std::vector<EcritureComptable>>(
        ctx.env, "comptabilite:ecritures-sans-salaires", CLES_ECRITURES,
        [&] { return masquerSalaires(e, Tranche{0, e.size()}); }, debut() + fin());
    return *masquees_;
  }

  // An unknown target changes nothing, so `onglet_` keeps one of three values; it is reused to
  // build element ids and to choose the panel.
  void changerOnglet(Contexte&, const Evenement& e) {
    if (e.cible == "journal" || e.cible == "balance" || e.cible == "rapprochement") onglet_ = e.cible;
  }
  // The year or the month selector (`cible`: its name, `valeur`: the choice).
  void choisirPeriode(Contexte&, const Evenement& e) {
    const std::string v = rogner(e.valeur);
    // At most four digits and nothing else gets through, so `std::stoi` can neither throw nor
    // overflow.
    if (v.empty() || v.size() > 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return;
    const int n = std::stoi(v);
    // A year needs all four digits, so "25" is ignored. For the month, 0 stands for the whole year
    // and 13 is ignored.
    if (e.cible == "annee" && v.size() == 4) annee_ = n;
    else if (e.cible == "mois" && n >= 0 && n <= 12) mois_ = n;
  }

  void exporter(Contexte& ctx, const Evenement&) {
    // Turns the redraw off first; it is asked for again after a file has been handed over, so the
    // refusal for size leaves the page as it is.
    ctx.sansRendu();
    const auto& e = ecrituresVisibles(ctx);
    // The balance has one row per account, however many entries there are, so it skips the size
    // test made for the journal.
    if (onglet_ == "balance") {
      enregistrerCsv(ctx, "balance-" + std::to_string(annee_) + ".csv", csvBalance(balanceComptable(e)));
      ctx.demanderRendu();
      return;
    }
    // The size first: a large year is more than one file can carry.
    size_t taille = 0;
    // An estimate made without building the file: a flat 60 bytes per entry plus the texts whose
    // length varies. With a piece of 6 bytes, an account of 3, a title of 20 and a label of 30, an
    // entry counts 119 bytes, and the 8 MiB limit is passed at about 70,000 entries.
    for (const auto& x : e)
      taille += 60 + x.piece.size() + x.compte.size() + intituleCompteFr(x.compte).size() + x.libelle.size();
    if (taille > TAILLE_CSV_MAX) {
      ctx.alerte(traduire(
          "Le fichier serait trop gros ({1} écritures) : choisissez une période plus courte, un mois par exemple."_fr,
          {{"1", formatNombre(static_cast<double>(e.size()))}}));
      return;
    }
    // The month is part of the name when one is chosen: "journal-2025-03.csv", against
    // "journal-2025.csv" for the year.
    enregistrerCsv(ctx, "journal-" + std::to_string(annee_) + (mois_ ? "-" + deuxChiffres(mois_) : "") + ".csv",
                   csvJournalComptable(e));
    ctx.demanderRendu();
  }

  // ---- reconciliation ----
  std::vector<Compte> comptesRapprochables(Contexte& ctx) const {
    std::vector<Compte> r;
    // Cash accounts have no statement to compare with, and inactive accounts are not offered.
    for (const auto& c : lireComptes(ctx.env))
      if (c.actif && c.type != "caisse") r.push_back(c);
    return r;
  }
  // Tries the user's choice, then the first bank account, then the first account of the list, and
  // gives "" when the list is empty. It is worked out at each use, so a chosen account that has
  // since become inactive falls back without `compte_` being touched.
  std::string compteChoisi(const std::vector<Compte>& comptes) const {
    for (const auto& c : comptes)
      if (c.id == compte_) return c.id;
    for (const auto& c : comptes)
      if (c.type == "banque") return c.id;
    return comptes.empty() ? std::string() : comptes.front().id;
  }

  // The account's journal lines in date order.
  static std::vector<FluxArgent> lignesDuCompte(Contexte& ctx, const std::string& compteId) {
    const std::vector<Compte> comptes = lireComptes(ctx.env);
    // The bounds "0000" and "9999" are compared as text and enclose every four-digit year, so the
    // whole history of the account is taken.
    auto l = Tresorerie::lire(ctx.env).lignes(comptes, "0000", "9999", compteId);
    // The lines come newest first; reversing them gives the date order.
    std::reverse(l.begin(), l.end());
    return l;
  }
  // Keeps the stored order, newest batch first, which `liensValides` relies on when it cuts the
  // list.
  static std::vector<Rapprochement> liensDuCompte(Contexte& ctx, const std::string& compteId) {
    std::vector<Rapprochement> r;
    for (auto& l : lireRapprochements(ctx.env))
      if (l.compteId == compteId) r.push_back(std::move(l));
    return r;
  }

  // Proposals against the lines not linked yet; `cocher` ticks every line
  // that got one and is not already reconciled.
  void proposer(Contexte& ctx, bool cocherTout) {
    const std::string compteId = compteChoisi(comptesRapprochables(ctx));
    std::set<std::string> lies;
    // Links of all accounts are collected, not just the chosen one's: a journal line linked
    // anywhere must not be proposed again.
    for (const auto& l : lireRapprochements(ctx.env)) lies.insert(l.fluxId);
    // Gives one proposal per statement line, empty ones included, which restores the shared index
    // with `releve_`.
    propositions_ = proposerRapprochements(releve_, lignesDuCompte(ctx, compteId), lies);
    const auto deja = lignesDejaRapprochees(releve_, liensDuCompte(ctx, compteId));
    // Without `cocherTout` the user's ticks are left alone, even on a line whose proposal has
    // since gone. `valider` and `tableReleve` therefore test the proposal again instead of relying
    // on the tick.
    if (cocherTout) {
      coches_.clear();
      for (size_t i = 0; i < releve_.size(); ++i)
        if (!propositions_[i].fluxId.empty() && !deja[i]) coches_.insert(i);
    }
  }

  void choisirCompte(Contexte& ctx, const Evenement& e) {
    const auto comptes = comptesRapprochables(ctx);
    // Accepts just the accounts the selector offers, so an id of a cash account or an unknown one
    // is ignored.
    if (std::none_of(comptes.begin(), comptes.end(), [&](const Compte& c) { return c.id == e.valeur; })) return;
    compte_ = e.valeur;
    // The statement was paired with the previous account's journal lines, so its proposals would
    // mean nothing for the new one.
    viderReleve();
  }
  // Empties the four together: a tick or a proposal left behind would point at a line of another
  // statement.
  void viderReleve() {
    releve_.clear();
    propositions_.clear();
    coches_.clear();
    erreurReleve_.clear();
  }

  void importerReleve(Contexte& ctx, const Evenement& e) {
    // Done before any test, so a failed import leaves an error message and nothing of the previous
    // statement.
    viderReleve();
    if (e.valeurs.contains("illisible") || e.valeurs.contains("tropGros") || !e.valeurs.contains("contenu")) {
      erreurReleve_ = tr("Le fichier ne contient aucune opération."_fr);
      return;
    }
    try {
      releve_ = lireReleveCsv(e.champ("contenu"));
    } catch (const ErreurMetier& err) {
      // Shown inside the panel and kept until the next import or change of account. `releve_` is
      // still empty here, since the exception came before the assignment.
      erreurReleve_ = err.what();
      return;
    }
    proposer(ctx, true);
  }

  // Turns the target of an event into a statement index, with SIZE_MAX for "no such line". Six
  // digits at most keep `std::stoul` in range, and the final test rejects an index from a longer
  // statement drawn earlier.
  size_t indiceLigne(const Evenement& e) const {
    const std::string& c = e.cible;
    if (c.empty() || c.size() > 6 || !std::all_of(c.begin(), c.end(), [](char x) { return x >= '0' && x <= '9'; }))
      return SIZE_MAX;
    const size_t i = std::stoul(c);
    return i < releve_.size() ? i : SIZE_MAX;
  }

  void cocher(Contexte& ctx, const Evenement& e) {
    const size_t i = indiceLigne(e);
    // The size test comes before the access to `propositions_[i]`, which would otherwise read past
    // the end if the vectors differed.
    if (i == SIZE_MAX || propositions_.size() != releve_.size() || propositions_[i].fluxId.empty()) return;
    // The table draws no checkbox for a reconciled line, but the link may have been stored since
    // that drawing, so it is tested again.
    if (lignesDejaRapprochees(releve_, liensDuCompte(ctx, compteChoisi(comptesRapprochables(ctx))))[i]) return;
    if (coches_.count(i)) coches_.erase(i);
    else coches_.insert(i);
  }

  // Records an operation for a statement line that matched nothing, then looks for proposals again
  // so that the line can be linked to it. A line that already has a proposal is refused, as it
  // would be entered twice.
  void enregistrerLigne(Contexte& ctx, const Evenement& e) {
    const size_t i = indiceLigne(e);
    if (i == SIZE_MAX || propositions_.size() != releve_.size() || !propositions_[i].fluxId.empty()) return;
    // Stays valid to the end of the method: `proposer` replaces the proposals but does not touch
    // `releve_`.
    const LigneReleve& l = releve_[i];
    const std::string compteId = compteChoisi(comptesRapprochables(ctx));
    int64_t midi = 0;
    // Noon of the statement's day, far from both midnights, keeps the operation on that local day.
    // A date that is not a day stops here, before anything is stored.
    if (!midiLocal(l.date, midi)) {
      ctx.alerte(tr("La date de cette ligne n'est pas valide."_fr));
      return;
    }
    SaisieOperation d;
    d.date = instantIso(midi);
    d.compteId = compteId;
    // The amount is stored positive and the type carries the direction: -1500 becomes a "depense"
    // of 1500, and 1500 an "autre-recette" of 1500.
    d.montant = l.montant < 0 ? -l.montant : l.montant;
    if (l.montant < 0) {
      d.type = "depense";
      d.categorie = "frais-bancaires";
      d.libelle = l.libelle.empty() ? std::string("Frais bancaires") : l.libelle;
    } else {
      d.type = "autre-recette";
      d.libelle = l.libelle.empty() ? std::string("Autre recette") : l.libelle;
    }
    try {
      enregistrerOperation(ctx.env, d);
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    // The new operation is now in the journal, so proposals are computed afresh, without
    // disturbing the ticks already set.
    proposer(ctx, false);
    // Tested because the new journal line may have gone to another statement line with the same
    // amount.
    if (!propositions_[i].fluxId.empty()) coches_.insert(i);
    ctx.notifier(l.montant < 0 ? tr("Frais bancaires enregistrés"_fr) : tr("Recette enregistrée"_fr));
  }

  // Stores the ticked pairs as one batch. A refusal shows the message and leaves ticks and
  // proposals in place, so the user can correct the choice and try again.
  void valider(Contexte& ctx, const Evenement&) {
    if (propositions_.size() != releve_.size() || coches_.empty()) return;
    const std::string compteId = compteChoisi(comptesRapprochables(ctx));
    // Read again from storage at this moment, so a ticked line that has been reconciled since is
    // left out of the batch.
    const auto deja = lignesDejaRapprochees(releve_, liensDuCompte(ctx, compteId));
    std::vector<SaisieRapprochement> liens;
    // The set is walked in ascending order, so the links are sent in the order of the statement.
    for (size_t i : coches_)
      if (!propositions_[i].fluxId.empty() && !deja[i])
        liens.push_back({compteId, propositions_[i].fluxId, releve_[i].date, releve_[i].libelle, releve_[i].montant});
    try {
      validerRapprochements(ctx.env, liens);
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    // Cleared before the new proposals: the ticks concerned lines that are now linked.
    coches_.clear();
    proposer(ctx, false);
    ctx.notifier(traduire("{1} ligne(s) rapprochée(s)"_fr, {{"1", std::to_string(liens.size())}}));
  }

  void defaire(Contexte& ctx, const Evenement& e) {
    try {
      defaireRapprochement(ctx.env, e.cible);
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    // Undoing a link frees its journal line, which can then be proposed again. This needs a
    // statement in memory; without one there is nothing to pair.
    if (!releve_.empty()) proposer(ctx, false);
    ctx.notifier(tr("Lien défait"_fr));
  }

  // ---- drawing ----
  Noeud onglets() const {
    // These tab names are the values `changerOnglet` accepts; a tab added here must be added there
    // and in `rendre`.
    return barreOnglets("Comptabilité simplifiée"_fr, onglet_, "comptabilite.onglet", "panneau-comptabilite",
                        {{"journal", "Journal"_fr}, {"balance", "Balance"_fr}, {"rapprochement", "Rapprochement bancaire"_fr}});
  }

  Noeud journalOuBalance(Contexte& ctx) {
    const auto& e = ecrituresVisibles(ctx);
    // Summed over all the visible entries, not just the rows drawn; it feeds both the badge and
    // the total row of the journal.
    const TotauxEcritures t = totaux(e, Tranche{0, e.size()});
    Noeud section = el("section", "carte tableau-carte comptabilite").testid("comptabilite-" + onglet_);

    Noeud barre = el("div", "barre-outils barre-comptabilite");
    Noeud annee("select");
    // The name comes back as the event's target, which is how `choisirPeriode` tells the year from
    // the month.
    annee.attr("name", "annee").surChangement("comptabilite.periode");
    for (int a : annees(ctx))
      annee << (Noeud("option").attr("value", std::to_string(a)).attrSi(a == annee_, "selected").sansTraduction()
                << std::to_string(a));
    barre << champ("Année"_fr, std::move(annee));
    Noeud mois("select");
    mois.attr("name", "mois").surChangement("comptabilite.periode");
    mois << (Noeud("option").attr("value", "0").attrSi(mois_ == 0, "selected") << "Toute l'année"_fr);
    for (int m = 1; m <= 12; ++m)
      mois << (Noeud("option").attr("value", std::to_string(m)).attrSi(m == mois_, "selected") << MOIS[m - 1]);
    barre << champ("Mois"_fr, std::move(mois));
    barre << (t.debit == t.credit ? badge(tr("Équilibré : débit = crédit"_fr), "vert")
                                  : badge(tr("Déséquilibre"_fr), "rouge"))
                 .testid("etat-equilibre");
    barre << el("span", "espace");
    barre << bouton("Exporter pour le comptable (CSV)"_fr, "comptabilite.exporter").classe("bouton-secondaire");
    section << std::move(barre);
    section << (el("p", "indication note-comptable")
                << "Document de gestion préparatoire, à faire valider par un comptable. Les écritures sont créées toutes seules à partir de vos ventes, achats et mouvements d'argent."_fr);
    if (onglet_ == "balance") section << tableBalance(balanceComptable(e));
    else section << tableJournal(e, t);
    return section;
  }

  // Draws the title cell, then `vides` empty cells, then the values, and the sum must equal the
  // number of columns: 1 + 4 + 2 = 7 for the journal, 1 + 1 + 3 = 5 for the balance.
  static Noeud ligneTotal(std::initializer_list<std::string> valeurs, size_t vides) {
    Noeud tr_("tr");
    tr_.classe("total");
    tr_ << (el("td") << "Total"_fr);
    for (size_t i = 0; i < vides; ++i) tr_ << el("td");
    for (const auto& v : valeurs) tr_ << (el("td", "nombre") << v);
    return tr_;
  }

  Noeud tableJournal(const std::vector<EcritureComptable>& e, const TotauxEcritures& t) const {
    if (e.empty()) return el("p", "liste-vide") << "Aucune écriture sur cette période."_fr;
    Noeud corps("tbody");
    for (size_t i = 0; i < e.size() && i < ECRITURES_AFFICHEES; ++i) {
      const auto& x = e[i];
      Noeud tr_("tr");
      // Marks the first row of each record's group. It relies on the sort by date then piece,
      // which puts the entries of one piece side by side; the date is compared too, as the same
      // number may occur on two days. The very first row gets no mark.
      tr_.classeSi(i > 0 && (x.piece != e[i - 1].piece || x.date != e[i - 1].date), "debut-piece");
      tr_ << (el("td") << formatDate(x.date)) << (el("td").sansTraduction() << x.journal)
          << (el("td").sansTraduction() << x.piece);
      Noeud compte = el("td", "compte-ecriture");
      compte << (el("strong").sansTraduction() << x.compte);
      const std::string titre = intituleCompteTraduit(x.compte);
      if (!titre.empty()) compte << (el("span", "intitule").sansTraduction() << (" " + titre));
      tr_ << std::move(compte) << (el("td", "libelle-ecriture").sansTraduction() << libelleEcriture(x))
          << (el("td", "nombre") << montantOuVide(x.debit)) << (el("td", "nombre") << montantOuVide(x.credit));
      corps << std::move(tr_);
    }
    // Covers the whole period even when the rows stop at the limit, so it can exceed the sum of
    // the rows shown.
    corps << ligneTotal({montant(t.debit), montant(t.credit)}, 4);
    Noeud tete("tr");
    tete << (el("th") << "Date"_fr) << (el("th") << "Journal"_fr) << (el("th") << "Pièce"_fr) << (el("th") << "Compte"_fr)
         << (el("th") << "Libellé"_fr) << (el("th", "nombre") << "Débit"_fr) << (el("th", "nombre") << "Crédit"_fr);
    Noeud r = Noeud::fragment();
    r << (el("div", "defilement-table") << (el("table", "tableau tableau-ecritures").testid("table-journal")
                                       << (el("thead") << std::move(tete)) << std::move(corps)));
    if (e.size() > ECRITURES_AFFICHEES)
      r << (el("p", "indication note-liste")
            << traduire("Les {1} premières écritures sont affichées sur {2} ; l'export les contient toutes."_fr,
                        {{"1", formatNombre(static_cast<double>(ECRITURES_AFFICHEES))},
                         {"2", formatNombre(static_cast<double>(e.size()))}}));
    return r;
  }

  Noeud tableBalance(const std::vector<LigneBalance>& b) const {
    if (b.empty()) return el("p", "liste-vide") << "Aucune écriture sur cette période."_fr;
    Noeud corps("tbody");
    int64_t debit = 0, credit = 0;
    for (const auto& l : b) {
      debit += l.debit;
      credit += l.credit;
      Noeud tr_("tr");
      tr_ << (el("td") << (el("strong").sansTraduction() << l.compte))
          << (el("td").sansTraduction() << intituleCompteTraduit(l.compte)) << (el("td", "nombre") << montant(l.debit))
          << (el("td", "nombre") << montant(l.credit))
          << (el("td", "nombre") << montant(l.solde));
      corps << std::move(tr_);
    }
    // The balance column totals debit minus credit, which is 0 when the entries balance.
    corps << ligneTotal({montant(debit), montant(credit), montant(debit - credit)}, 1);
    Noeud tete("tr");
    tete << (el("th") << "Compte"_fr) << (el("th") << "Intitulé"_fr) << (el("th", "nombre") << "Débit"_fr)
         << (el("th", "nombre") << "Crédit"_fr) << (el("th", "nombre") << "Solde"_fr);
    return el("div", "defilement-table") << (el("table", "tableau tableau-balance").testid("table-balance")
                                        << (el("thead") << std::move(tete)) << std::move(corps));
  }

  Noeud rapprochement(Contexte& ctx) {
    const auto comptes = comptesRapprochables(ctx);
    const std::string compteId = compteChoisi(comptes);
    Noeud section = el("section", "carte rapprochement").testid("comptabilite-rapprochement");
    section << (el("p", "indication")
                << "Comparez le relevé de la banque (ou du mobile money) avec ce qui est enregistré dans le logiciel. Le logiciel propose les liens ; vous validez chacun."_fr);
    // Without an account `compteId` is "", so the method returns before reading a journal for it.
    if (comptes.empty()) {
      section << (el("p", "liste-vide")
                  << "Aucun compte de banque ou de mobile money : créez-en un dans Finances pour rapprocher un relevé."_fr);
      return section;
    }
    const std::vector<FluxArgent> lignes = lignesDuCompte(ctx, compteId);
    const std::vector<Rapprochement> liens = liensDuCompte(ctx, compteId);
    std::set<std::string> lies;
    for (const auto& l : lireRapprochements(ctx.env)) lies.insert(l.fluxId);
    size_t ouvertes = 0;
    // A bool adds 0 or 1, so this counts the journal lines without a link: 10 lines of which 7 are
    // linked give 3.
    for (const auto& l : lignes) ouvertes += !lies.count(l.id);
    const std::vector<Compte> tous = lireComptes(ctx.env);
    const auto soldes = Tresorerie::lire(ctx.env).soldes(tous);

    Noeud barre = el("div", "barre-outils barre-rapprochement");
    Noeud choix("select");
    choix.attr("name", "compte").surChangement("comptabilite.filtre");
    for (const auto& c : comptes)
      choix << (Noeud("option").attr("value", c.id).attrSi(c.id == compteId, "selected").sansTraduction() << nomCompte(c));
    barre << champ("Compte"_fr, std::move(choix));
    Noeud fichier("input");
    fichier.attr("type", "file").attr("accept", ".csv,text/csv,text/plain").attr("data-fichier", "comptabilite.importer");
    // Gives the page the same size limit as the export. The input itself is hidden, and the label
    // around it serves as the button.
    fichier.attr("data-taille-max", std::to_string(TAILLE_CSV_MAX)).classe("fichier-cache").testid("fichier-releve");
    barre << (el("label", "bouton-principal bouton-fichier") << "Importer le relevé (CSV)"_fr << std::move(fichier));
    auto s = soldes.find(compteId);
    Noeud etat = el("p", "etat-rapprochement").testid("etat-rapprochement");
    etat << (el("span") << "Solde dans le logiciel"_fr) << std::string(deuxPoints())
         << (el("strong") << montant(s == soldes.end() ? 0 : s->second)) << std::string(" · ")
         << (el("span") << traduire("{1} opération(s) pas encore rapprochée(s)"_fr, {{"1", std::to_string(ouvertes)}}));
    barre << std::move(etat);
    section << std::move(barre);
    section << (el("p", "indication")
                << "Le fichier doit avoir une colonne « Date » et une colonne « Montant » (ou « Débit » et « Crédit ») ; la plupart des banques le proposent en téléchargement."_fr);
    if (!erreurReleve_.empty())
      section << (el("p", "message-erreur").role("alert").testid("erreur-releve") << erreurReleve_);
    if (!releve_.empty() && propositions_.size() == releve_.size()) section << tableReleve(lignes, liens);
    if (!liens.empty()) section << liensValides(lignes, liens);
    return section;
  }

  Noeud tableReleve(const std::vector<FluxArgent>& lignes, const std::vector<Rapprochement>& liens) const {
    // The keys are views into the ids held by `lignes`, so the map is valid as long as that vector
    // is neither changed nor destroyed.
    std::map<std::string_view, const FluxArgent*> parId;
    for (const auto& l : lignes) parId.emplace(l.id, &l);
    const auto deja = lignesDejaRapprochees(releve_, liens);
    Noeud corps("tbody");
    // Despite its name, counts the rows drawn with a ticked box, not those with a proposal. It
    // gives the number on the validation button and disables it at 0.
    size_t avecProposition = 0;
    for (size_t i = 0; i < releve_.size(); ++i) {
      const LigneReleve& l = releve_[i];
      const PropositionRapprochement& p = propositions_[i];
      Noeud tr_("tr");
      tr_.testid("releve-" + std::to_string(i));
      Noeud caseCoche("td");
      // A line gets a checkbox if it has a proposal and is not yet reconciled, the same two
      // conditions `cocher` and `valider` apply.
      if (!deja[i] && !p.fluxId.empty()) {
        const bool coche = coches_.count(i) > 0;
        avecProposition += coche;
        Noeud c = saisie("checkbox", "coche-" + std::to_string(i), "oui").attrSi(coche, "checked");
        c.attr("data-cible", std::to_string(i)).surChangement("comptabilite.cocher");
        c.aria("label", traduire("Rapprocher la ligne du {1}"_fr, {{"1", formatDate(l.date)}}));
        caseCoche << std::move(c);
      }
      tr_ << std::move(caseCoche) << (el("td") << formatDate(l.date)) << (el("td").sansTraduction() << l.libelle);
      // The sign is written apart and the amount made positive, so -1500 shows a minus sign
      // followed by the formatted 1500.
      tr_ << (el("td", "nombre").classe(l.montant < 0 ? "negatif" : "positif")
              << ((l.montant < 0 ? "−" : "+") + montant(l.montant < 0 ? -l.montant : l.montant)));
      Noeud prop = el("td", "proposition");
      // Tested first: a reconciled line usually has no proposal left, since its journal line is
      // taken, and would otherwise be offered for recording a second time.
      if (deja[i]) {
        prop << badge(tr("Déjà rapproché"_fr), "vert");
      } else if (!p.fluxId.empty()) {
        auto f = parId.find(p.fluxId);
        std::string texte = f == parId.end() ? std::string() : descriptionFlux(*f->second);
        // Shown when the days differ; a proposal on the same day has a gap of 0 and no remark.
        if (p.ecart) texte += " (" + traduire("{1} jour(s) d'écart"_fr, {{"1", std::to_string(p.ecart)}}) + ")";
        prop << (el("span").sansTraduction() << texte);
      } else {
        prop << badge(tr("Rien de pareil dans le logiciel"_fr), "orange") << std::string(" ");
        prop << bouton(l.montant < 0 ? "Enregistrer comme frais bancaires"_fr : "Enregistrer comme recette"_fr,
                       "comptabilite.enregistrer-ligne", std::to_string(i))
                    .classe("bouton-secondaire");
      }
      tr_ << std::move(prop);
      corps << std::move(tr_);
    }
    Noeud tete("tr");
    tete << el("th").aria("label", "Cocher"_fr) << (el("th") << "Date"_fr) << (el("th") << "Libellé du relevé"_fr)
         << (el("th", "nombre") << "Montant"_fr) << (el("th") << "Opération du logiciel proposée"_fr);
    Noeud r = Noeud::fragment();
    r << (el("div", "defilement-table") << (el("table", "tableau tableau-releve").testid("table-releve")
                                       << (el("thead") << std::move(tete)) << std::move(corps)));
    Noeud valider = el("button", "bouton-principal").attr("type", "button").action("comptabilite.valider");
    valider.attrSi(avecProposition == 0, "disabled").testid("valider-liens");
    valider << traduire("Valider les {1} lien(s) cochés"_fr, {{"1", std::to_string(avecProposition)}});
    r << (el("div", "actions") << std::move(valider));
    return r;
  }

  Noeud liensValides(const std::vector<FluxArgent>& lignes, const std::vector<Rapprochement>& liens) const {
    std::map<std::string_view, const FluxArgent*> parId;
    for (const auto& l : lignes) parId.emplace(l.id, &l);
    Noeud details = el("details", "liens-valides").testid("liens-valides");
    details << (el("summary") << traduire("Liens déjà validés ({1})"_fr, {{"1", std::to_string(liens.size())}}));
    Noeud corps("tbody");
    // Newest links first, so the ones left out beyond the limit are the oldest.
    for (size_t i = 0; i < liens.size() && i < LIENS_AFFICHES; ++i) {
      const auto& l = liens[i];
      auto f = parId.find(l.fluxId);
      Noeud tr_("tr");
      tr_ << (el("td") << formatDate(l.date)) << (el("td").sansTraduction() << l.libelle)
          << (el("td", "nombre").classe(l.montant < 0 ? "negatif" : "positif") << montant(l.montant))
          << (el("td").sansTraduction() << (f == parId.end() ? std::string() : descriptionFlux(*f->second)))
          << (el("td") << bouton("Défaire"_fr, "comptabilite.defaire", l.id).classe("bouton-secondaire"));
      corps << std::move(tr_);
    }
    details << (el("table", "tableau") << std::move(corps));
    return details;
  }

  std::string onglet_ = "journal";
  int annee_ = 0;
  int mois_ = 0;  // 0: the whole year
  // Held while the page is drawn.
  std::shared_ptr<const std::vector<EcritureComptable>> ecritures_, masquees_;
  std::shared_ptr<const std::vector<int>> annees_;
  // The user's explicit choice, empty until one is made; `compteChoisi` decides which account is
  // really used.
  std::string compte_;
  std::vector<LigneReleve> releve_;
  std::vector<PropositionRapprochement> propositions_;
  // Indices into `releve_` and `propositions_`, not ids, so they mean something for the current
  // import alone.
  std::set<size_t> coches_;
  std::string erreurReleve_;
};

// The value is not read: initialising this constant at program start is what registers the screen
// under its module name. The function passed makes a new screen, with its own state, at each call.
const bool inscrit = inscrireEcran("comptabilite", [] { return std::make_unique<EcranComptabilite>(); });

}  // namespace

}  // namespace kobel
