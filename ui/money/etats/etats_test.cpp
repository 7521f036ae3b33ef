/*
 * Checks the computation of the financial statements on records built in memory, without a screen
 * or storage. Small builders make accounts, stock movements and operations; etats() runs the
 * computation and verifierEquilibre() tests the equalities that must hold whatever the records.
 * The cases go from an empty business to a full month worked by hand, with the period bounds
 * tested apart. Periods include their first day and exclude their end day.
 */
#include "ui/money/etats/etats.hpp"

#include <gtest/gtest.h>

#include "ui/core/temps.hpp"

namespace kobel {

namespace {

// The id also serves as the name. An opening balance may be negative, which stands for an
// overdraft.
Compte compte(std::string id, std::string type, int64_t solde = 0) {
  Compte c;
  c.id = c.nom = id;
  c.type = type;
  c.soldeOuverture = solde;
  return c;
}

// The quantity is signed: goods coming in are positive, goods going out negative. The id is the
// type followed by the date, so two movements of one type need different dates to have different
// ids.
Mouvement mouvement(std::string type, double quantite, double cout, std::string date, std::string article = "A") {
  Mouvement m;
  m.id = type + date;
  m.articleId = article;
  m.magasinId = "principal";
  m.type = type;
  m.quantite = quantite;
  m.coutUnitaire = cout;
  m.date = date;
  return m;
}

// Fills the fields shared by the operation types. Interest, capital, gross pay, category and the
// like are set by the caller afterwards.
Operation op(std::string id, std::string type, int64_t montant, std::string compteId, std::string date) {
  Operation o;
  o.id = id;
  o.numero = "OPE-" + id;
  o.type = type;
  o.montant = montant;
  o.compteId = compteId;
  o.date = date;
  o.libelle = type;
  return o;
}

// Movements are stored newest first.
void ajouterMouvement(DonneesArgent& d, Mouvement m) { d.mouvements.insert(d.mouvements.begin(), std::move(m)); }

// "S" is the article treated as a service: its sales count under services, not under goods. The
// default period is the year 2026, its end bound being the first day of 2027.
EtatsFinanciers etats(const DonneesArgent& d, std::string debut = "2026-01-01", std::string fin = "2027-01-01") {
  return etatsFinanciers(d, {"S"}, debut, fin);
}

// Four equalities tie the statements together: debits equal credits over the trial balance, assets
// equal liabilities, the result in the balance sheet is the one of the income statement, and the
// closing cash of the cash-flow statement is the net cash.
void verifierEquilibre(const DonneesArgent& d, const std::string& debut, const std::string& fin) {
  const auto e = ecrituresEtats(donneesComptables(d, {"S"}), debut, fin);
  int64_t debit = 0, credit = 0;
  for (const auto& l : balanceComptable(e)) {
    debit += l.debit;
    credit += l.credit;
  }
  EXPECT_EQ(debit, credit);
  const EtatsFinanciers x = etats(d, debut, fin);
  EXPECT_EQ(x.bilan.actif.total, x.bilan.passif.total);
  EXPECT_EQ(x.bilan.passif.resultat, x.resultat.resultatNet);
  EXPECT_EQ(x.flux.tresorerieFin, x.bilan.tresorerieNette);
}

}  // namespace

TEST(Etats, CasDeBord) {
  {
    DonneesArgent vide;
    const auto x = etats(vide);
    EXPECT_EQ(x.resultat.resultatNet, 0);
    EXPECT_EQ(x.bilan.actif.total, 0);
    EXPECT_EQ(x.bilan.passif.total, 0);
    EXPECT_EQ(x.flux.tresorerieFin, 0);
  }
  {
    DonneesArgent d;
    d.comptes = {compte("caisse", "caisse", 50000), compte("banque", "banque", 200000)};
    const auto x = etats(d);
    // The opening balances add up to 50000 + 200000 = 250000. They are capital, not income, and
    // with no stock, customers or suppliers the working-capital need is 0, so the fund and the net
    // cash are both 250000.
    EXPECT_EQ(x.bilan.actif.tresorerie, 250000);
    EXPECT_EQ(x.bilan.passif.capital, 250000);
    EXPECT_EQ(x.bilan.fondsRoulement, 250000);
    EXPECT_EQ(x.bilan.besoinFondsRoulement, 0);
    EXPECT_EQ(x.bilan.tresorerieNette, 250000);
    EXPECT_EQ(x.flux.tresorerieDebut, 250000);
    EXPECT_EQ(x.flux.tresorerieFin, 250000);
  }
  {
    DonneesArgent d;
    d.comptes = {compte("caisse", "caisse", 50000), compte("banque", "banque", -30000)};
    const auto x = etats(d);
    // The overdrawn bank moves to the liabilities as 30000 instead of reducing the assets; the net
    // cash is 50000 - 30000 = 20000.
    EXPECT_EQ(x.bilan.passif.tresorerie, 30000);
    EXPECT_EQ(x.bilan.tresorerieNette, 20000);
    EXPECT_EQ(x.bilan.actif.total, x.bilan.passif.total);
  }
  {
    // Bought 100 000 of goods this year, 40 000 of them still on hand.
    DonneesArgent d;
    d.comptes = {compte("caisse", "caisse", 100000)};
    Achat a;
    a.id = "a";
    a.numero = "ACH-1";
    a.date = "2026-02-01T10:00:00.000Z";
    a.total = a.paye = 100000;
    a.mode = "Espèces";
    d.achats = {a};
    ajouterMouvement(d, mouvement("achat", 100, 1000, "2026-02-01T10:00:00.000Z"));
    ajouterMouvement(d, mouvement("vente", -60, 1000, "2026-02-03T10:00:00.000Z"));
    Vente v;
    v.id = "v";
    v.numero = "REC-1";
    v.date = "2026-02-03T10:00:00.000Z";
    v.total = v.paye = 90000;
    v.mode = "Espèces";
    d.ventes = {v};
    const auto x = etats(d);
    EXPECT_EQ(x.resultat.achatsMarchandises, 100000);
    // The variation is opening stock less closing stock: 0 - 40 x 1000 = -40000. Added to the
    // purchases it leaves the cost of what was sold, 100000 - 40000 = 60000, hence the margin of
    // 30000.
    EXPECT_EQ(x.resultat.variationStock, -40000);
    EXPECT_EQ(x.resultat.margeCommerciale, 90000 - 60000);
    EXPECT_EQ(x.bilan.actif.stocks, 40000);
    verifierEquilibre(d, "2026-01-01", "2027-01-01");
  }
  {
    // Initial stock of 80 000: capital, no effect on the result.
    DonneesArgent d;
    ajouterMouvement(d, mouvement("initial", 80, 1000, "2026-01-02T10:00:00.000Z"));
    const auto x = etats(d);
    EXPECT_EQ(x.bilan.actif.stocks, 80000);
    EXPECT_EQ(x.bilan.passif.capital, 80000);
    EXPECT_EQ(x.resultat.resultatNet, 0);
    // And the year after: still capital, still no result.
    const auto y = etats(d, "2027-01-01", "2028-01-01");
    // The stock is now there at both ends of the year, so the variation is 80000 - 80000 = 0 and
    // nothing passes through the profit brought forward.
    EXPECT_EQ(y.bilan.actif.stocks, 80000);
    EXPECT_EQ(y.bilan.passif.capital, 80000);
    EXPECT_EQ(y.bilan.passif.reportANouveau, 0);
    EXPECT_EQ(y.resultat.variationStock, 0);
  }
  {
    // A loan of 1 200 000 and its first instalment.
    DonneesArgent d;
    d.comptes = {compte("banque", "banque")};
    d.operations = {op("2", "echeance-pret", 106619, "banque", "2026-02-10T10:00:00.000Z"),
                    op("1", "pret-recu", 1200000, "banque", "2026-01-10T10:00:00.000Z")};
    // Index 0 is the instalment, listed before the loan because it is more recent. The 106619 paid
    // splits into 12000 of interest and 94619 of capital.
    d.operations[0].interets = 12000;
    d.operations[0].capital = 94619;
    const auto x = etats(d);
    // The capital alone reduces the debt, 1200000 - 94619 = 1105381. The interest is a charge and
    // belongs to the operating flow, so it is absent from the financing flow below.
    EXPECT_EQ(x.bilan.passif.dettesFinancieres, 1105381);
    EXPECT_EQ(x.flux.detail.emprunts, 1200000);
    EXPECT_EQ(x.flux.detail.remboursements, -94619);
    EXPECT_EQ(x.flux.financement, 1200000 - 94619);
    EXPECT_EQ(x.flux.exploitation, -12000);
    EXPECT_EQ(x.resultat.fraisFinanciers, 12000);
    verifierEquilibre(d, "2026-01-01", "2027-01-01");
  }
  {
    // Deductions not yet remitted; an advance not yet deducted.
    DonneesArgent d;
    d.comptes = {compte("caisse", "caisse", 500000)};
    // The amount is what left the cash: 100000 gross less 9000 withheld. The 9000 remains owed to
    // the social bodies.
    Operation s = op("1", "salaire", 91000, "caisse", "2026-03-28T10:00:00.000Z");
    s.brut = 100000;
    s.retenuesSociales = 9000;
    d.operations = {s, op("2", "avance", 15000, "caisse", "2026-03-29T10:00:00.000Z")};
    const auto x = etats(d);
    EXPECT_EQ(x.bilan.passif.dettesFiscalesSociales, 9000);
    EXPECT_EQ(x.bilan.actif.autresCreances, 15000);
    verifierEquilibre(d, "2026-01-01", "2027-01-01");
  }
}

TEST(Etats, Periodes) {
  int64_t midi = 0;
  ASSERT_TRUE(midiLocal("2026-03-10", midi));
  struct Cas {
    const char* cle;
    const char* debut;
    const char* fin;
  };
  // The end is the day after the period. March closes the first quarter, so the month and the
  // quarter end on the same bound.
  for (const Cas& c : {Cas{"annee-prec", "2025-01-01", "2026-01-01"}, Cas{"annee", "2026-01-01", "2027-01-01"},
                       Cas{"mois", "2026-03-01", "2026-04-01"}, Cas{"trimestre", "2026-01-01", "2026-04-01"}}) {
    const PeriodeEtats p = bornesPeriodeEtats(c.cle, midi);
    EXPECT_EQ(p.debut, c.debut) << c.cle;
    EXPECT_EQ(p.fin, c.fin) << c.cle;
  }
  ASSERT_TRUE(midiLocal("2026-11-30", midi));
  // November lies in the fourth quarter, whose end bound falls in the next year.
  EXPECT_EQ(bornesPeriodeEtats("trimestre", midi).debut, "2026-10-01");
  EXPECT_EQ(bornesPeriodeEtats("trimestre", midi).fin, "2027-01-01");
  // The first local hour of the year, 23:30 UTC the day before in Niamey, is already this year.
  int64_t instant = 0;
  ASSERT_TRUE(lireInstant("2026-12-31T23:30:00.000Z", instant));
  EXPECT_EQ(bornesPeriodeEtats("annee", instant).debut, "2027-01-01");
  EXPECT_EQ(bornesPeriodeEtats("mois", instant).debut, "2027-01-01");
}

// One month with every kind of record, worked by hand: the trial balance
// balances, the result is the finances profit, assets equal liabilities and
// the closing cash is the net cash.
TEST(Etats, MoisCompletTravailleALaMain) {
  DonneesArgent d;
  d.comptes = {compte("caisse", "caisse", 50000), compte("mobile", "mobile"), compte("banque", "banque", 200000)};
  // Dated before the month studied, so these 10 x 1000 are its opening stock.
  ajouterMouvement(d, mouvement("initial", 10, 1000, "2026-01-05T10:00:00.000Z"));
  Achat a;
  a.id = "a";
  a.numero = "ACH-1";
  a.date = "2026-03-02T10:00:00.000Z";
  // 15000 stays owed to the supplier; the bank payment of 6000 further down brings this to 9000.
  a.total = 20000;
  a.paye = 5000;
  a.mode = "Espèces";
  d.achats = {a};
  ajouterMouvement(d, mouvement("achat", 20, 1000, a.date));
  Vente v;
  v.id = "v";
  v.numero = "REC-1";
  v.date = "2026-03-05T10:00:00.000Z";
  // Goods 8 x 2000 = 16000 and a service of 3000 make the total of 19000.
  v.lignes = {LigneVente{"A", "riz", 8, 2000, 0, {}}, LigneVente{"S", "livraison", 1, 3000, 0, {}}};
  v.total = 19000;
  v.paye = 10000;
  v.mode = "Espèces";
  // A cancelled copy of the sale, with no stock movement of its own. Counting it would double the
  // sales.
  Vente annulee = v;
  annulee.id = "w";
  annulee.numero = "REC-2";
  annulee.annulee = true;
  d.ventes = {v, annulee};
  ajouterMouvement(d, mouvement("vente", -8, 1000, v.date));
  ajouterMouvement(d, mouvement("casse", -1, 1000, "2026-03-15T10:00:00.000Z"));
  Encaissement e;
  e.id = "e";
  e.numero = "ENC-1";
  e.date = "2026-03-06T10:00:00.000Z";
  e.montant = 4000;
  e.mode = "Mobile money";
  d.encaissements = {e};
  CreancePerdue c;
  c.id = "c";
  c.numero = "CPE-1";
  c.date = "2026-03-07T10:00:00.000Z";
  c.montant = 1000;
  d.creancesPerdues = {c};
  PaiementFournisseur p;
  p.id = "p";
  p.numero = "PAF-1";
  p.date = "2026-03-08T10:00:00.000Z";
  p.montant = 6000;
  p.mode = "Banque";
  d.paiementsFournisseurs = {p};
  const std::string jour = "2026-03-09T10:00:00.000Z";
  Operation loyer = op("1", "depense", 5000, "caisse", jour);
  loyer.categorie = "loyer";
  Operation transport = op("2", "depense", 700, "caisse", "2026-02-28T23:30:00.000Z");  // 00:30 on 1 March locally
  transport.categorie = "transport";
  Operation echeance = op("7", "echeance-pret", 10000, "banque", jour);
  echeance.interets = 1000;
  echeance.capital = 9000;
  Operation transfert = op("8", "transfert", 10000, "banque", jour);
  transfert.versCompteId = "caisse";
  Operation ecart = op("9", "ecart-caisse", 200, "caisse", jour);
  ecart.sens = -1;
  Operation salaire = op("11", "salaire", 30000, "caisse", "2026-03-30T10:00:00.000Z");
  // Net pay is 35000 - 3000 withheld - 2000 of advance = 30000. The staff cost is the gross plus
  // the employer's share, 35000 + 5000 = 40000.
  salaire.brut = 35000;
  salaire.retenuesSociales = 3000;
  salaire.avanceDeduite = 2000;
  salaire.chargesPatronales = 5000;
  Operation cotisations = op("12", "impot", 3000, "banque", "2026-03-31T10:00:00.000Z");
  // This pays over the 3000 withheld from the salary, so it settles a debt and is no new charge;
  // the tax with category 891 below does lower the result.
  cotisations.categorie = "43";
  Operation impot = op("13", "impot", 2000, "banque", "2026-03-31T11:00:00.000Z");
  impot.categorie = "891";
  d.operations = {loyer, transport, op("3", "apport", 20000, "banque", jour), op("4", "retrait", 3000, "caisse", jour),
                  op("5", "autre-recette", 1500, "mobile", jour), op("6", "pret-recu", 100000, "banque", jour),
                  echeance, transfert, ecart, op("10", "avance", 2000, "caisse", jour), salaire, cotisations, impot};

  const auto x = etats(d, "2026-03-01", "2026-04-01");
  EXPECT_EQ(x.resultat.ventesMarchandises, 16000);
  EXPECT_EQ(x.resultat.services, 3000);
  EXPECT_EQ(x.resultat.achatsMarchandises, 20000);
  // Opening stock 10000 less closing stock 21000; the closing one is 10 + 20 - 8 - 1 = 21 units at
  // 1000.
  EXPECT_EQ(x.resultat.variationStock, -11000);
  EXPECT_EQ(x.resultat.servicesExterieurs, 5700);
  EXPECT_EQ(x.resultat.chargesPersonnel, 40000);
  // 19000 of sales and 1500 of other receipts, less 20000 of purchases, plus 11000 of stock
  // variation, less 5700 of rent and transport, 40000 of staff, 1000 of interest, 200 missing from
  // the cash, 1000 of lost receivable and 2000 of tax.
  EXPECT_EQ(x.resultat.resultatNet, -38400);
  EXPECT_EQ(x.bilan.actif.stocks, 21000);
  int64_t debutMs = 0, finMs = 0;
  ASSERT_TRUE(lireInstant("2026-03-01T00:00:00", debutMs));  // local midnights
  ASSERT_TRUE(lireInstant("2026-04-01T00:00:00", finMs));
  // beneficePeriode() takes instants, not days, so the local midnights are converted first. Both
  // computations must agree to the franc.
  EXPECT_EQ(x.resultat.resultatNet, beneficePeriode(d, instantIso(debutMs), instantIso(finMs)).benefice);
  // The same records seen over the month, over the year, and over the following month, where
  // nothing happens and the balances are simply carried forward.
  verifierEquilibre(d, "2026-03-01", "2026-04-01");
  verifierEquilibre(d, "2026-01-01", "2027-01-01");
  verifierEquilibre(d, "2026-04-01", "2026-05-01");
}

}  // namespace kobel
