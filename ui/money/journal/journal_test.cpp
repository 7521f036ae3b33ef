/*
 * Checks the journal, the profit, the expense categories, the statement reader and the CSV text on
 * records built in memory. The small builders below fill in the fields the computations read, and
 * tests change the odd field afterwards. Most expected figures are written as sums of the input
 * amounts, so a failure points to the record that was miscounted. The last test switches the
 * interface language, which is shared state, and puts French back before it compares.
 */
#include "ui/money/journal/journal.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/localisation.hpp"

namespace kobel {

namespace {

// The account ids equal their types, so the expected lines can name "caisse", "mobile" or "banque"
// directly. Opening balances keep their default.
std::vector<Compte> comptesDefaut() {
  std::vector<Compte> r;
  for (const char* t : {"caisse", "mobile", "banque"}) {
    Compte c;
    c.id = t;
    c.type = t;
    c.nom = t;
    r.push_back(c);
  }
  return r;
}

// total and paye are separate because the journal reads the second and the profit the first.
Vente vente(std::string id, std::string date, int64_t total, int64_t paye, std::string mode, bool annulee = false) {
  Vente v;
  v.id = id;
  v.numero = "REC-" + id;
  v.date = date;
  v.total = total;
  v.paye = paye;
  v.mode = mode;
  v.annulee = annulee;
  return v;
}

// The default date falls inside the March period used by the profit test, and the default account
// is "caisse". sens is left alone, so a test that wants a shortfall sets it to -1.
Operation op(std::string id, std::string type, int64_t montant, std::string date = "2026-03-10T11:00:00.000Z",
             std::string compte = "caisse") {
  Operation o;
  o.id = id;
  o.numero = "OPE-" + id;
  o.type = type;
  o.montant = montant;
  o.date = date;
  o.compteId = compte;
  o.libelle = "L" + id;
  return o;
}

// The total equals the amount paid: these purchases leave no debt.
Achat achat(std::string id, std::string date, std::string mode, int64_t paye, bool annule = false) {
  Achat a;
  a.id = id;
  a.numero = "ACH-" + id;
  a.date = date;
  a.mode = mode;
  a.paye = paye;
  a.total = paye;
  a.annule = annule;
  return a;
}

PaiementFournisseur paf(std::string id, std::string date, std::string mode, int64_t montant) {
  PaiementFournisseur p;
  p.id = id;
  p.numero = "PAF-" + id;
  p.date = date;
  p.mode = mode;
  p.montant = montant;
  return p;
}

CreancePerdue perte(std::string id, std::string date, int64_t montant) {
  CreancePerdue c;
  c.id = id;
  c.numero = "CPE-" + id;
  c.date = date;
  c.montant = montant;
  return c;
}

// The quantity is signed as in the stock journal, negative for goods going out. The id is made
// from type and quantity, so two movements alike in both would share it; the profit does not read
// it.
Mouvement mvt(std::string type, double quantite, double cout, std::string date = "2026-03-10T09:00:00.000Z") {
  Mouvement m;
  m.id = type + std::to_string(quantite);
  m.type = type;
  m.quantite = quantite;
  m.coutUnitaire = cout;
  m.date = date;
  return m;
}

}  // namespace

// Gives each source a record that counts and, beside it, cases that must leave no line: unpaid,
// cancelled or zero. The sources are then read back as one list in date order.
TEST(JournalArgent, LignesParSource) {
  DonneesArgent d;
  d.comptes = comptesDefaut();
  d.ventes = {vente("v1", "2026-03-01T10:00:00.000Z", 10000, 4000, "Espèces"),
              vente("v2", "2026-03-01T10:00:00.000Z", 5000, 0, "Crédit"),           // nothing paid: no line
              vente("v3", "2026-03-01T10:00:00.000Z", 5000, 5000, "Banque", true)};  // cancelled
  Encaissement e1;
  e1.id = "e1";
  e1.numero = "ENC-1";
  e1.date = "2026-03-05T10:00:00.000Z";
  e1.montant = 6000;
  e1.mode = "Mobile money";
  // A copy of e1 that differs by its id and its cancelled flag, so nothing but the flag can
  // explain its absence.
  Encaissement e2 = e1;
  e2.id = "e2";
  e2.annule = true;
  d.encaissements = {e1, e2};
  d.achats = {achat("a1", "2026-03-02T10:00:00.000Z", "Banque", 3000),
              achat("a2", "2026-03-02T10:00:00.000Z", "Banque", 3000, true)};
  d.paiementsFournisseurs = {paf("p1", "2026-03-03T10:00:00.000Z", "Espèces", 700),
                             paf("p2", "2026-03-03T10:00:00.000Z", "Espèces", 0)};
  // Dated 4 March, so its two lines must land between the supplier payment of the 3rd and the
  // customer payment of the 5th, although operations are read last.
  Operation t = op("t", "transfert", 50000, "2026-03-04T10:00:00.000Z");
  t.versCompteId = "banque";
  Operation x = op("x", "depense", 900);
  x.annulee = true;
  Operation g = op("g", "ecart-caisse", 300);
  g.sens = -1;
  Operation h = op("h", "ecart-caisse", 200);  // no sens: a surplus
  d.operations = {t, x, g, h};

  auto j = journalArgent(d);
  struct Attendu {
    std::string id, compte, nature, libelle, reference;
    int64_t montant;
  };
  // In the order expected from the journal. The modes of payment are resolved to accounts here:
  // "Espèces" to caisse, "Banque" to banque, "Mobile money" to mobile.
  const std::vector<Attendu> attendu = {
      {"vente:v1", "caisse", "vente", "Vente", "REC-v1", 4000},
      {"achat:a1", "banque", "achat", "Achat", "ACH-a1", -3000},
      {"paf:p1", "caisse", "paiement-fournisseur", "Paiement à un fournisseur", "PAF-p1", -700},
      {"op:t:de", "caisse", "transfert", "Lt", "OPE-t", -50000},
      {"op:t:vers", "banque", "transfert", "Lt", "OPE-t", 50000},
      {"enc:e1", "mobile", "encaissement", "Paiement d'un client", "ENC-1", 6000},
      {"op:g", "caisse", "ecart-caisse", "Lg", "OPE-g", -300},
      {"op:h", "caisse", "ecart-caisse", "Lh", "OPE-h", 200},
  };
  // ASSERT stops the test on a wrong count, since the loop below indexes both lists with the same
  // i.
  ASSERT_EQ(j.size(), attendu.size());
  for (size_t i = 0; i < j.size(); ++i) {
    EXPECT_EQ(j[i].id, attendu[i].id) << i;
    EXPECT_EQ(j[i].compteId, attendu[i].compte) << i;
    EXPECT_EQ(j[i].nature, attendu[i].nature) << i;
    EXPECT_EQ(j[i].libelle, attendu[i].libelle) << i;
    EXPECT_EQ(j[i].reference, attendu[i].reference) << i;
    EXPECT_EQ(j[i].montant, attendu[i].montant) << i;
  }
  // The transfer leaves the total unchanged and is neither in nor out.
  auto soldes = soldesComptes(d.comptes, j);
  // Comes to -46 800: a balance may fall below zero, nothing holds it at 0.
  EXPECT_EQ(soldes["caisse"], 4000 - 700 - 50000 - 300 + 200);
  EXPECT_EQ(soldes["banque"], -3000 + 50000);
  EXPECT_EQ(soldes["mobile"], 6000);
  // These bounds enclose every date used here, as texts, so what is missing from the totals is
  // missing because of its nature: the 50 000 of the transfer appears in neither.
  auto es = entreesSorties(j, "0000", "9999");
  EXPECT_EQ(es.entrees, 4000 + 6000 + 200);
  EXPECT_EQ(es.sorties, 3000 + 700 + 300);
}

// One operation of 1 000 per type, with its expected sign. "transfert" is absent because it gives
// two lines; "inconnu" shows that a type the code does not know counts as money out, and
// "ecart-caisse" without a sens as money in.
TEST(JournalArgent, SigneDeChaqueType) {
  struct Cas {
    std::string type;
    int signe;
  };
  for (const auto& [type, signe] : std::vector<Cas>{{"depense", -1},
                                                    {"retrait", -1},
                                                    {"apport", 1},
                                                    {"autre-recette", 1},
                                                    {"ecart-caisse", 1},
                                                    {"pret-recu", 1},
                                                    {"echeance-pret", -1},
                                                    {"impot", -1},
                                                    {"avance", -1},
                                                    {"salaire", -1},
                                                    {"inconnu", -1}}) {
    DonneesArgent d;
    d.comptes = comptesDefaut();
    d.operations = {op("o", type, 1000)};
    auto j = journalArgent(d);
    ASSERT_EQ(j.size(), 1u) << type;
    EXPECT_EQ(j[0].montant, signe * 1000) << type;
    EXPECT_EQ(j[0].nature, type);
    EXPECT_EQ(j[0].id, "op:o");
  }
}

// All records but one share one instant, and the collections are filled in the reverse of the
// expected order, so the result can come neither from the order of filling nor from the ids: v2
// stays before v1 because it is stored first.
TEST(JournalArgent, TriStableAuMemeInstant) {
  const std::string t = "2026-03-10T10:00:00.000Z";
  DonneesArgent d;
  d.comptes = comptesDefaut();
  Operation o1 = op("o1", "apport", 1, t), o2 = op("o2", "apport", 2, t);
  // o0 is stored last but dated a day earlier, so it must come first: the date outranks the order
  // of the sources.
  d.operations = {o1, o2, op("o0", "apport", 3, "2026-03-09T10:00:00.000Z")};
  d.paiementsFournisseurs = {paf("p1", t, "Espèces", 5)};
  d.achats = {achat("a1", t, "Espèces", 5)};
  Encaissement e;
  e.id = "e1";
  e.date = t;
  e.montant = 5;
  d.encaissements = {e};
  d.ventes = {vente("v2", t, 5, 5, "Espèces"), vente("v1", t, 5, 5, "Espèces")};
  std::vector<std::string> ids;
  for (const auto& l : journalArgent(d)) ids.push_back(l.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"op:o0", "vente:v2", "vente:v1", "enc:e1", "achat:a1", "paf:p1", "op:o1",
                                           "op:o2"}));
}

// A line may name an account that is no longer in the list; its amount must still show up
// somewhere.
TEST(JournalArgent, SoldesEtComptesInconnus) {
  auto comptes = comptesDefaut();
  comptes[0].soldeOuverture = 1000;
  std::vector<FluxArgent> lignes = {{"op:a", "2026", "disparu", -50, "depense", "", ""}};
  auto s = soldesComptes(comptes, lignes);
  EXPECT_EQ(s["caisse"], 1000);
  EXPECT_EQ(s["disparu"], -50);
  // The three accounts, two of them without lines and at 0, plus the entry created for "disparu".
  EXPECT_EQ(s.size(), 4u);
}

// Line a lies exactly on the start and counts; b, a millisecond before April, counts too; c equals
// the end and does not. d is inside the period but is a transfer, so its 9 stays out of sorties.
TEST(JournalArgent, EntreesSortiesBornesDemiOuvertes) {
  std::vector<FluxArgent> l = {{"a", "2026-03-01T00:00:00.000Z", "caisse", 100, "vente", "", ""},
                               {"b", "2026-03-31T23:59:59.999Z", "caisse", -40, "depense", "", ""},
                               {"c", "2026-04-01", "caisse", 7, "apport", "", ""},
                               {"d", "2026-03-15T00:00:00.000Z", "caisse", -9, "transfert", "", ""}};
  auto es = entreesSorties(l, "2026-03-01T00:00:00.000Z", "2026-04-01");
  EXPECT_EQ(es.entrees, 100);
  EXPECT_EQ(es.sorties, 40);
}

// Puts at least one record in each part of the profit, next to others that must be ignored for
// their date, type or cancellation. Each part is checked alone before the total, so a wrong total
// can be traced to its part.
TEST(Benefice, ChaquePartie) {
  DonneesArgent d;
  d.comptes = comptesDefaut();
  d.ventes = {vente("v1", "2026-03-05T10:00:00.000Z", 10000, 0, "Crédit"),        // unpaid: counts
              vente("v2", "2026-03-05T10:00:00.000Z", 4000, 4000, "Espèces", true),  // cancelled
              vente("v3", "2026-02-05T10:00:00.000Z", 999, 999, "Espèces")};         // before the period
  // Quantity times cost with the sign turned: -2 × 1 500.25 gives a cost of 3 000.5, and the
  // cancellation takes 1 000 back. The found stock, +0.5 × 100, lowers the losses by 50. The last
  // sale is dated 1 April, outside the period.
  d.mouvements = {mvt("vente", -2, 1500.25),           // cost of sales 3 000.5
                  mvt("annulation-vente", 1, 1000),    // −1 000
                  mvt("perte", -1, 333.3),             // losses 333.3
                  mvt("ajustement", 0.5, 100),         // a gain found: −50
                  mvt("achat", 10, 1000),              // not in the profit
                  mvt("retour-client", 1, 1000), mvt("initial", 5, 10), mvt("vente", -1, 7, "2026-04-01T10:00:00.000Z")};
  // The three taxes take three routes: "is" is in the list passed below and goes to
  // impotsBenefice, "patente" is not and goes to the expenses, and the one of category "43" is
  // left out.
  Operation impotBenefice = op("i1", "impot", 700);
  impotBenefice.obligationId = "is";
  Operation patente = op("i2", "impot", 300);
  patente.obligationId = "patente";
  Operation remise = op("i3", "impot", 16400);
  remise.categorie = "43";
  // 83 600 is what the employee receives; the cost is 100 000 + 16 400. The remittance above has
  // the same 16 400, so counting it would show at once in the expenses. s2 has no gross and counts
  // for its amount.
  Operation salaire = op("s1", "salaire", 83600);
  salaire.brut = 100000;
  salaire.chargesPatronales = 16400;
  Operation salaireSansBrut = op("s2", "salaire", 5000);
  // Of the 12 000 paid, the 2 000 of interest should reach the profit and the 10 000 of capital
  // should not.
  Operation echeance = op("e1", "echeance-pret", 12000);
  echeance.capital = 10000;
  echeance.interets = 2000;
  Operation manque = op("g1", "ecart-caisse", 250);
  manque.sens = -1;
  Operation annulee = op("x", "depense", 99999);
  annulee.annulee = true;
  // Withdrawal, contribution, loan received, transfer and advance carry large amounts on purpose
  // in this list: any of them slipping into a part would upset the sums below.
  d.operations = {op("d1", "depense", 1200),     impotBenefice, patente, remise, salaire, salaireSansBrut, echeance,
                  manque,  op("r1", "autre-recette", 800), op("w", "retrait", 5000), op("a", "apport", 9000),
                  op("p", "pret-recu", 100000), op("t", "transfert", 4000), op("av", "avance", 3000), annulee};
  d.creancesPerdues = {perte("c1", "2026-03-20T10:00:00.000Z", 1500), perte("c2", "2026-01-20T10:00:00.000Z", 1)};

  // Bare dates bound records dated with timestamps, which works because both are compared as
  // texts.
  BeneficePeriode b = beneficePeriode(d, "2026-03-01", "2026-04-01", {"is"});
  EXPECT_EQ(b.ventes, 10000);
  EXPECT_EQ(b.coutVentes, 2001);  // 3 000.5 − 1 000, rounded once
  EXPECT_EQ(b.depenses, 1200 + 300);
  EXPECT_EQ(b.pertesStock, 283);  // 333.3 − 50
  EXPECT_EQ(b.creancesPerdues, 1500);
  EXPECT_EQ(b.ecartsCaisse, -250);
  EXPECT_EQ(b.autresRecettes, 800);
  EXPECT_EQ(b.interets, 2000);
  EXPECT_EQ(b.impotsBenefice, 700);
  EXPECT_EQ(b.salaires, 116400 + 5000);  // the remittance "43" is not counted twice
  // Adds up to -118 834: the period ends in a loss, and the result keeps its sign.
  EXPECT_EQ(b.benefice, 10000 - 2001 - 1500 - 283 - 1500 - 250 + 800 - 2000 - 700 - 121400);
  // Without the profit-tax list, that tax is an expense; the profit is the same.
  BeneficePeriode sans = beneficePeriode(d, "2026-03-01", "2026-04-01");
  EXPECT_EQ(sans.impotsBenefice, 0);
  // 1 200 + 300, plus the 700 that is no longer recognised as a tax on profit.
  EXPECT_EQ(sans.depenses, 2200);
  EXPECT_EQ(sans.benefice, b.benefice);
}

// The size and the first entry pin down the table, and an unknown category must fall back to the
// account of "autre" instead of failing.
TEST(Categories, TableEtCompteParDefaut) {
  ASSERT_EQ(CATEGORIES_DEPENSE.size(), 15u);
  EXPECT_EQ(CATEGORIES_DEPENSE.front().id, "transport");
  EXPECT_EQ(compteCategorie("electricite"), "6052");
  EXPECT_EQ(compteCategorie("frais-bancaires"), "631");
  EXPECT_EQ(compteCategorie("inconnue"), "658");
}

// Pairs of a cell as a statement may write it and the value expected from it. The amounts cover
// both uses of the comma: "1.234,5" is 1234.5, rounded to 1235, while "2,500" is 2500. A point by
// itself is decimal, so "20.000" is 20. An expected 0 marks a cell that is empty or not a number.
TEST(Releve, MontantsEtDates) {
  for (const auto& [cellule, attendu] : std::vector<std::pair<std::string, int64_t>>{
           {"1 500,00", 1500}, {"20.000", 20}, {"1.234,5", 1235}, {"2,500", 2500}, {"12,50 €", 13},
           {"(300)", 0}, {"", 0}, {"-1 200", -1200}, {"\"3 000 FCFA\"", 3000}, {"1\u202F000,5", 1001},
           {"abc", 0}, {"1.2.3", 0}, {"₦ 45", 45}}) {
    EXPECT_EQ(lireMontantReleve(cellule), attendu) << cellule;
  }
  // Day before month, with "20" put before a year of two digits. "32/13/25" shows that the shape
  // is checked and not the calendar; a missing year, a third digit in the day or a time after a
  // day-first date gives "".
  for (const auto& [cellule, attendu] : std::vector<std::pair<std::string, std::string>>{
           {"05/03/25", "2025-03-05"}, {"5.3.2025", "2025-03-05"}, {"2025-03-05T10:00", "2025-03-05"},
           {"\"31-12-2024\"", "2024-12-31"}, {"32/13/25", "2025-13-32"}, {"05/03", ""}, {"hier", ""},
           {"05/03/2025 10:00", ""}, {"123/03/25", ""}}) {
    EXPECT_EQ(lireDateReleve(cellule), attendu) << cellule;
  }
  // Spaces around a cell are trimmed, the separator inside quotes stays in its cell, and the
  // doubled quote vanishes, leaving "de".
  EXPECT_EQ(decouperLigneCsv(R"( "a;b" ; c ;"d""e")", ';'), (std::vector<std::string>{"a;b", "c", "de"}));
}

// Reads whole files with each of the three separators, then the two ways a file can be refused.
TEST(Releve, Fichiers) {
  // The literal is cut after the byte order mark because a hex escape takes in all the hex digits
  // that follow, and the D of "Date" is one. The file has Windows line ends, a blank line, a row
  // without a date and a row without an amount; the last three must vanish without an error.
  auto lignes = lireReleveCsv("\xEF\xBB\xBF" "Date;Libellé;Débit;Crédit\r\n05/03/25;Frais;1 500,00;\r\n\r\n"
                              "05/03/25;Dépôt;;20 000\r\nmauvaise;ligne;1;\r\n06/03/25;Rien;;\r\n");
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0].date, "2025-03-05");
  EXPECT_EQ(lignes[0].libelle, "Frais");
  // The debit column holds a positive 1 500,00 and the credit is empty: 0 - 1 500.
  EXPECT_EQ(lignes[0].montant, -1500);
  EXPECT_EQ(lignes[1].montant, 20000);
  // Tabs win over the one semicolon inside a cell.
  auto tab = lireReleveCsv("Date\tOpération; détails\tMontant\n2025-03-01\tVirement\t-2 000\n");
  // The header gives two cells when cut at the semicolon and three when cut at the tab.
  ASSERT_EQ(tab.size(), 1u);
  EXPECT_EQ(tab[0].libelle, "Virement");
  EXPECT_EQ(tab[0].montant, -2000);
  // The quotes keep "1,50" in one cell although the comma is also the separator; it is then read
  // as 1.5 and rounded to 2. The columns are found by name, in capitals and in another order.
  auto virgules = lireReleveCsv("DATE,AMOUNT,DESCRIPTION\n01/02/2025,\"1,50\",Café\n");
  ASSERT_EQ(virgules.size(), 1u);
  EXPECT_EQ(virgules[0].montant, 2);
  EXPECT_EQ(virgules[0].libelle, "Café");
  // Gives the message of the ErreurMetier, or an empty text when nothing is thrown, so a file
  // wrongly accepted fails the comparison.
  auto erreur = [](std::string t) {
    try {
      lireReleveCsv(t);
    } catch (const ErreurMetier& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // A header with no row under it counts as empty, and this is checked before the columns are
  // looked for.
  EXPECT_EQ(erreur("Date;Montant\n"), "Le fichier ne contient aucune opération.");
  EXPECT_EQ(erreur(""), "Le fichier ne contient aucune opération.");
  // There is a row here, so the reading gets as far as the header, where neither "Jour" nor
  // "Somme" contains a known word.
  EXPECT_EQ(erreur("Jour;Somme\n01/01/25;3\n"),
            "Colonnes introuvables : il faut au moins « Date » et « Montant » (ou « Débit » et « Crédit »).");
}

// Compares the complete text, byte order mark, quoting and line ends included; there is no line
// end after the last row.
TEST(JournalCsv, ColonnesEtMontants) {
  auto comptes = comptesDefaut();
  comptes[0].nom = "Caisse";
  // The label "=Loyer" must come out with an apostrophe in front, so that a spreadsheet shows it
  // as text and does not compute it. The second line names an unknown account, whose cell stays
  // empty.
  std::vector<FluxArgent> l = {{"op:a", "2026-03-10T11:00:00.000Z", "caisse", -1500, "depense", "=Loyer", "OPE-2026-000001"},
                               {"enc:b", "2026-03-09T11:00:00.000Z", "disparu", 2000, "encaissement",
                                "Paiement d'un client", "ENC-2026-000001"}};
  EXPECT_EQ(csvJournal(l, comptes),
            "\xEF\xBB\xBF\"Date\";\"Compte\";\"Nature\";\"Libellé\";\"Référence\";\"Entrée\";\"Sortie\"\r\n"
            "\"10/03/2026\";\"Caisse\";\"Dépense\";\"'=Loyer\";\"OPE-2026-000001\";\"\";\"1500\"\r\n"
            "\"09/03/2026\";\"\";\"Paiement d'un client\";\"Paiement d'un client\";\"ENC-2026-000001\";\"2000\";\"\"");
}

// The headers in the interface language: "Entrée" and "Sortie" are also the stock
// screen's buttons, so the one English word must suit money too.
TEST(JournalCsv, EntetesEnAnglais) {
  // The language lives outside this bench: csvJournal is not given it, yet its headers follow what
  // chargerLangue last loaded.
  essai::Banc b;
  b.stockage.ecrireTexte("kobel-durim-langue", "en");
  chargerLangue(b.stockage);
  // Built while English is loaded, then kept aside so that French is back before the comparison,
  // for the tests that run afterwards in the same process. With no lines, the text is the header
  // row alone.
  const std::string csv = csvJournal({}, comptesDefaut());
  b.stockage.ecrireTexte("kobel-durim-langue", "fr");
  chargerLangue(b.stockage);
  EXPECT_EQ(csv, "\xEF\xBB\xBF\"Date\";\"Account\";\"Type\";\"Label\";\"Reference\";\"In\";\"Out\"");
}

}  // namespace kobel
