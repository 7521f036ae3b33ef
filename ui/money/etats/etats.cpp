/*
 * Computes the income statement, balance sheet and cash-flow statement for a period from debut,
 * included, to fin, excluded. donneesComptables turns the money records into entries, opening
 * balances and stock data; ecrituresEtats then adds the opening and inventory pairs.
 * compteDeResultat and bilanFinancier both read that one completed list, sorting balances by
 * account-number prefix. fluxTresorerie instead works from the money journal's lines. Days are
 * YYYY-MM-DD text in local time, so comparing the strings compares the dates.
 */
#include "ui/money/etats/etats.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "ui/core/codes.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// Sorts before real days as text, so opening entries fall before fin and count in the balance
// sheet, while compteDeResultat leaves them out by this exact value.
constexpr std::string_view DATE_OUVERTURE = "0000-01-01";

// One balanced pair: `compte` gets the amount (a debit when above 0), `contrepartie` its opposite.
void paire(std::vector<EcritureComptable>& r, std::string date, std::string piece, std::string libelle,
           std::string compte, std::string contrepartie, int64_t montant) {
  if (montant == 0) return;
  // A negative amount swaps the sides instead of writing a negative figure: -300 credits compte
  // with 300 and debits contrepartie with 300.
  const int64_t d = montant > 0 ? montant : 0, c = montant < 0 ? -montant : 0;
  // The first entry copies date, piece and libelle because the second one still needs them; the
  // second may then move them.
  r.push_back({date, "OD", piece, std::move(compte), libelle, d, c});
  r.push_back({std::move(date), "OD", std::move(piece), std::move(contrepartie), std::move(libelle), c, d});
}

bool commencePar(std::string_view compte, std::initializer_list<std::string_view> prefixes) {
  for (auto p : prefixes)
    if (compte.starts_with(p)) return true;
  return false;
}

}  // namespace

int64_t DonneesComptables::valeurStockAu(std::string_view date) const {
  // The stored days are used only when there is one per movement, since both lists are read with
  // the same index. Otherwise each day is computed from the movement's date.
  const bool jours = joursMouvements.size() == mouvements.size();
  auto avant = std::make_shared<std::vector<Mouvement>>();
  avant->reserve(mouvements.size());
  // The views point into this object's own mouvements, not into the copies in avant, so they stay
  // valid when avant is moved away below.
  std::unordered_set<std::string_view> vus;
  for (size_t i = 0; i < mouvements.size(); ++i)
    if ((jours ? joursMouvements[i] : jourLocal(mouvements[i].date)) < date) {
      avant->push_back(mouvements[i]);
      vus.insert(mouvements[i].articleId);
    }
  // Summed in text order of the articles, always the same.
  std::vector<std::string> articles(vus.begin(), vus.end());
  // The set has no fixed iteration order, and a sum of fractional values can change slightly with
  // the order of its terms.
  std::sort(articles.begin(), articles.end());
  const SyntheseStock s = SyntheseStock::calculer(JournalMouvements::depuisChronologique(std::move(avant)));
  return s.valeur(articles);
}

DonneesComptables donneesComptables(const DonneesArgent& d, const std::set<std::string>& services) {
  DonneesComptables r;
  r.ecritures = ecrituresComptables(d, services);
  const auto numeros = numerosComptesTresorerie(d.comptes);
  for (const auto& c : d.comptes) r.ouvertures.push_back({numeroTresorerie(numeros, c.id), c.soldeOuverture});
  // Reversed to get oldest first, the order valeurStockAu passes on. It must be done before the
  // loop below, which fills joursMouvements index for index with this list.
  r.mouvements.assign(d.mouvements.rbegin(), d.mouvements.rend());
  r.joursMouvements.reserve(r.mouvements.size());
  for (const auto& m : r.mouvements) {
    r.joursMouvements.push_back(jourLocal(m.date));
    // The value stays unrounded here; rounding is left to ecrituresEtats, so that the differences
    // it takes work on full values.
    if (m.type == "initial") r.apportsStock.push_back({r.joursMouvements.back(), m.quantite * m.coutUnitaire});
  }
  return r;
}

std::vector<EcritureComptable> ecrituresEtats(const DonneesComptables& d, const std::string& debut,
                                              const std::string& fin) {
  std::vector<EcritureComptable> r;
  // Each opening and each initial stock adds a pair, and the two inventory pairs make the last 4.
  r.reserve(d.ecritures.size() + 2 * (d.ouvertures.size() + d.apportsStock.size()) + 4);
  for (const auto& e : d.ecritures)
    if (e.date < fin) r.push_back(e);
  for (const auto& o : d.ouvertures)
    paire(r, std::string(DATE_OUVERTURE), "OUVERTURE", "Solde de départ", o.numero, "101", o.solde);
  // Total value of the initial stock brought in before a given day. These amounts are booked
  // against 101, so they must be taken out of the inventory pairs or the goods would count twice.
  auto apports = [&](std::string_view jour) {
    double c = 0;
    for (const auto& a : d.apportsStock)
      if (a.date < jour) c += a.valeur;
    return c;
  };
  for (const auto& a : d.apportsStock)
    if (a.date < fin) paire(r, a.date, "STOCK-DEPART", "Stock de départ", "31", "101", arrondiMontant(a.valeur));
  const double vDebut = static_cast<double>(d.valeurStockAu(debut)), vFin = static_cast<double>(d.valeurStockAu(fin));
  const double cDebut = apports(debut), cFin = apports(fin);
  // Dated the day before debut, so it weighs on earlier results and not on this period. With an
  // initial stock of 1000 before debut, vDebut 1500 and vFin 1200, this pair debits 31 with 500
  // and the next one credits it with 300, leaving 1000 + 500 - 300 = 1200, the value at fin.
  paire(r, jourPrecedent(debut), "INVENTAIRE", "Stock au début de la période", "31", "6031", arrondiMontant(vDebut - cDebut));
  // Initial stock that arrives during the period is subtracted too: it raises the stock but is
  // capital, not a gain. The date is the last day inside the period, since entries dated fin are
  // left out.
  paire(r, jourPrecedent(fin), "INVENTAIRE", "Variation du stock de la période", "31", "6031",
        arrondiMontant(vFin - vDebut - (cFin - cDebut)));
  return r;
}

const std::vector<LigneCompteResultat>& lignesCompteResultat() {
  using C = CompteResultat;
  using G = GenreLigne;
  // The rows follow the order of the statement, each pointing at a field of CompteResultat, so one
  // table serves any result. A field added to that struct is missing from the list until it gets a
  // row here. The table is built once, so the returned reference stays valid.
  static const std::vector<LigneCompteResultat> l = {
      {&C::ventesMarchandises, "Ventes de marchandises"_fr, G::Produit},
      {&C::achatsMarchandises, "Achats de marchandises"_fr, G::Charge},
      {&C::variationStock, "Variation de stocks de marchandises"_fr, G::Charge},
      {&C::margeCommerciale, "MARGE COMMERCIALE"_fr, G::Solde},
      {&C::services, "Travaux, services vendus"_fr, G::Produit},
      {&C::chiffreAffaires, "CHIFFRE D'AFFAIRES"_fr, G::Solde},
      {&C::produitsDivers, "Autres produits"_fr, G::Produit},
      {&C::autresAchats, "Autres achats (matières, fournitures, emballages)"_fr, G::Charge},
      {&C::servicesExterieurs, "Transports, loyers et services extérieurs"_fr, G::Charge},
      {&C::impotsTaxes, "Impôts et taxes"_fr, G::Charge},
      {&C::autresCharges, "Autres charges"_fr, G::Charge},
      {&C::valeurAjoutee, "VALEUR AJOUTÉE"_fr, G::Solde},
      {&C::chargesPersonnel, "Charges de personnel"_fr, G::Charge},
      {&C::excedentBrut, "EXCÉDENT BRUT D'EXPLOITATION"_fr, G::Solde},
      {&C::resultatExploitation, "RÉSULTAT D'EXPLOITATION"_fr, G::Solde},
      {&C::fraisFinanciers, "Frais financiers (intérêts)"_fr, G::Charge},
      {&C::resultatFinancier, "RÉSULTAT FINANCIER"_fr, G::Solde},
      {&C::resultatActivitesOrdinaires, "RÉSULTAT DES ACTIVITÉS ORDINAIRES"_fr, G::Solde},
      {&C::impotResultat, "Impôt sur le résultat"_fr, G::Charge},
      {&C::resultatNet, "RÉSULTAT NET"_fr, G::Solde},
  };
  return l;
}

CompteResultat compteDeResultat(const std::vector<EcritureComptable>& e, std::string_view debut,
                                std::string_view fin) {
  std::unordered_map<std::string, int64_t> soldes;  // debit − credit per account (whole sums: any order)
  for (const auto& x : e)
    if (x.date != DATE_OUVERTURE && x.date >= debut && x.date < fin) soldes[x.compte] += x.debit - x.credit;
  // Sums the debit balances of accounts starting with one of the prefixes, except those matched by
  // sauf. An account counts once even if several prefixes match.
  auto debitDe = [&](std::initializer_list<std::string_view> prefixes, std::initializer_list<std::string_view> sauf = {}) {
    int64_t s = 0;
    for (const auto& [c, v] : soldes)
      if (commencePar(c, prefixes) && !commencePar(c, sauf)) s += v;
    return s;
  };
  CompteResultat r;
  // Income accounts carry credit balances, so the sign is turned: a sale of 500 credited to 701
  // sums to -500 and is reported as 500.
  r.ventesMarchandises = -debitDe({"701"});
  r.services = -debitDe({"706"});
  r.produitsDivers = -debitDe({"75"});
  r.achatsMarchandises = debitDe({"601"});
  // Positive when the stock went down, which is a cost; negative when it went up, which lowers the
  // cost of the goods sold.
  r.variationStock = debitDe({"6031"});
  // Takes the rest of 60: 601 has its own line above, and 603 holds the stock variation, which
  // would otherwise be charged twice.
  r.autresAchats = debitDe({"60"}, {"601", "603"});
  r.servicesExterieurs = debitDe({"61", "62", "63"});
  r.impotsTaxes = debitDe({"64"});
  r.autresCharges = debitDe({"65"});
  r.chargesPersonnel = debitDe({"66"});
  r.fraisFinanciers = debitDe({"67"});
  r.impotResultat = debitDe({"89"});
  r.chiffreAffaires = r.ventesMarchandises + r.services;
  // With sales of 1000, purchases of 600 and a stock grown by 100 (variation -100), the margin is
  // 1000 - 600 + 100 = 500.
  r.margeCommerciale = r.ventesMarchandises - r.achatsMarchandises - r.variationStock;
  r.valeurAjoutee = r.chiffreAffaires + r.produitsDivers - r.achatsMarchandises - r.variationStock - r.autresAchats -
                    r.servicesExterieurs - r.impotsTaxes - r.autresCharges;
  r.excedentBrut = r.valeurAjoutee - r.chargesPersonnel;
  // Equal to the line before it because no income or charge is placed between the two in this
  // layout.
  r.resultatExploitation = r.excedentBrut;
  r.resultatFinancier = -r.fraisFinanciers;
  r.resultatActivitesOrdinaires = r.resultatExploitation + r.resultatFinancier;
  r.resultatNet = r.resultatActivitesOrdinaires - r.impotResultat;
  return r;
}

Bilan bilanFinancier(const std::vector<EcritureComptable>& e, std::string_view debut, std::string_view fin) {
  std::unordered_map<std::string, int64_t> soldes;  // whole sums: any order
  int64_t resultatFin = 0, resultatDebut = 0;  // credit balances of classes 6, 7, 8
  for (const auto& x : e) {
    // There is no lower bound: a balance sheet accumulates everything since the opening entries,
    // and debut serves only to split the result.
    if (x.date >= fin) continue;
    soldes[x.compte] += x.debit - x.credit;
    if (commencePar(x.compte, {"6", "7", "8"})) {
      resultatFin += x.credit - x.debit;
      if (x.date < debut) resultatDebut += x.credit - x.debit;
    }
  }
  Bilan b;
  auto& a = b.actif;
  auto& p = b.passif;
  for (const auto& [c, s] : soldes) {
    // Class 5 is split account by account without netting: balances of 500 and -200 give 500 in
    // assets and 200 in liabilities. Capital, owner and loan accounts normally hold credits, hence
    // the sign change. Accounts of classes 6 to 8 match no branch, as their sum is already in
    // resultatFin.
    if (c.starts_with("3")) a.stocks += s;
    else if (c.starts_with("5")) (s >= 0 ? a.tresorerie : p.tresorerie) += s >= 0 ? s : -s;
    else if (c.starts_with("101")) p.capital -= s;
    else if (c.starts_with("104")) p.compteExploitant -= s;
    else if (c.starts_with("16")) p.dettesFinancieres -= s;
    else if (c.starts_with("4")) {
      // The sign picks the side before the number picks the line. A customer account (411) at -50
      // therefore becomes 50 of other debts, and a supplier account (401) at 80 becomes 80 of
      // other receivables.
      if (s >= 0) (c.starts_with("411") ? a.creancesClients : a.autresCreances) += s;
      else if (c.starts_with("401")) p.fournisseurs -= s;
      else if (c.starts_with("43") || c.starts_with("44")) p.dettesFiscalesSociales -= s;
      else p.autresDettes -= s;
    }
  }
  // Results earned before debut are carried forward; the rest of the accumulated result belongs to
  // the period.
  p.reportANouveau = resultatDebut;
  p.resultat = resultatFin - resultatDebut;
  p.capitauxPropres = p.capital + p.compteExploitant + p.reportANouveau + p.resultat;
  // The two totals agree as long as entries are balanced and use only accounts handled above. A
  // new account class needs a branch in the loop, or its balance is missing from one side.
  a.total = a.stocks + a.creancesClients + a.autresCreances + a.tresorerie;
  p.total = p.capitauxPropres + p.dettesFinancieres + p.fournisseurs + p.dettesFiscalesSociales + p.autresDettes +
            p.tresorerie;
  b.fondsRoulement = p.capitauxPropres + p.dettesFinancieres;
  b.besoinFondsRoulement =
      a.stocks + a.creancesClients + a.autresCreances - (p.fournisseurs + p.dettesFiscalesSociales + p.autresDettes);
  // When the two totals agree, this equals fondsRoulement minus besoinFondsRoulement.
  b.tresorerieNette = a.tresorerie - p.tresorerie;
  return b;
}

FluxTresorerie fluxTresorerie(const std::vector<FluxArgent>& lignes, const std::vector<Operation>& operations,
                              int64_t soldesOuverture, std::string_view debut, std::string_view fin) {
  // Finds the operation behind a journal line, whose id is "op:" plus the operation's id. The
  // pointers refer to the caller's vector, which must stay unchanged during the call.
  std::unordered_map<std::string, const Operation*> parId;
  for (const auto& o : operations) parId.emplace("op:" + o.id, &o);
  FluxTresorerie f;
  auto& d = f.detail;
  f.tresorerieDebut = soldesOuverture;
  for (const auto& l : lignes) {
    const std::string jour = jourLocal(l.date);
    if (jour < debut) {
      // Money moved before the period goes into the starting balance, whatever its nature.
      f.tresorerieDebut += l.montant;
      continue;
    }
    // Transfers only move money between the business's own accounts, so they are neither income
    // nor spending.
    if (jour >= fin || l.nature == "transfert") continue;
    const std::string& n = l.nature;
    if (n == "echeance-pret") {
      auto it = parId.find(l.id);
      // Splits a repayment into interest and principal without changing its total: a line of -1100
      // with 100 of interest gives -100 to operations and -1000 to repayments. When the operation
      // is not found, the whole amount counts as principal.
      const int64_t interets = it == parId.end() ? 0 : it->second->interets;
      d.autresExploitation -= interets;
      d.remboursements += l.montant + interets;
    } else if (n == "apport" || n == "retrait") {
      d.apportsRetraits += l.montant;
    } else if (n == "pret-recu") {
      d.emprunts += l.montant;
    } else if (n == "vente" || n == "encaissement") {
      d.encaissementsClients += l.montant;
    } else if (n == "achat" || n == "paiement-fournisseur") {
      d.paiementsFournisseurs += l.montant;
    } else if (n == "salaire" || n == "avance") {
      d.salaires += l.montant;
    } else {
      // Natures not named above end up here, so a new one still counts in the variation and the
      // final balance.
      d.autresExploitation += l.montant;
    }
  }
  f.exploitation = d.encaissementsClients + d.paiementsFournisseurs + d.salaires + d.autresExploitation;
  f.financement = d.apportsRetraits + d.emprunts + d.remboursements;
  // No nature is sorted as an investment, which is why the variation below adds just two terms.
  f.investissement = 0;
  f.variation = f.exploitation + f.financement;
  f.tresorerieFin = f.tresorerieDebut + f.variation;
  return f;
}

std::string jourPrecedent(const std::string& jour) {
  std::string r = ajouterJours(jour, -1);
  // When ajouterJours gives an empty text, the day is returned unchanged, so the entries built
  // from it still carry a date.
  return r.empty() ? jour : r;
}

PeriodeEtats bornesPeriodeEtats(std::string_view cle, int64_t maintenantMs) {
  auto jour = [](int64_t ms) { return dateLocale(ms); };
  if (cle == "mois") return {jour(debutMoisLocal(maintenantMs)), jour(debutMoisLocal(maintenantMs, 1))};
  if (cle == "trimestre") {
    // tm_mon counts from 0: May is 4 and 4 % 3 = 1, so the quarter starts one month back, on 1
    // April, and ends two months ahead, on 1 July, excluded.
    const int dansTrimestre = partiesLocales(maintenantMs).tm_mon % 3;
    return {jour(debutMoisLocal(maintenantMs, -dansTrimestre)), jour(debutMoisLocal(maintenantMs, 3 - dansTrimestre))};
  }
  if (cle == "annee-prec") return {jour(debutAnneeLocale(maintenantMs, -1)), jour(debutAnneeLocale(maintenantMs))};
  // Also the answer for an unknown key: the current year.
  return {jour(debutAnneeLocale(maintenantMs)), jour(debutAnneeLocale(maintenantMs, 1))};
}

EtatsFinanciers etatsFinanciers(const DonneesArgent& donnees, const std::set<std::string>& services,
                                const std::string& debut, const std::string& fin) {
  const DonneesComptables dc = donneesComptables(donnees, services);
  // Built once and given to both statements, so the result shown in the balance sheet comes from
  // the same entries as the income statement.
  const auto e = ecrituresEtats(dc, debut, fin);
  int64_t ouvertures = 0;
  // Inactive accounts are included, since their opening money is still part of the starting cash.
  for (const auto& c : donnees.comptes) ouvertures += c.soldeOuverture;
  return {compteDeResultat(e, debut, fin), bilanFinancier(e, debut, fin),
          fluxTresorerie(journalArgent(donnees), donnees.operations, ouvertures, debut, fin)};
}

EtatsFinanciers etatsFinanciers(Environnement& env, const std::string& debut, const std::string& fin) {
  return etatsFinanciers(lireArgentComptable(env), articlesServices(env), debut, fin);
}

}  // namespace kobel
