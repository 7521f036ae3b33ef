/*
 * Checks the accounting rules beneath the screen, in two chains. In the first, sales, purchases,
 * payments and operations become double entries, which are then sliced by date, summed into
 * balances and totals, masked for wages and written as CSV. In the second, bank statement lines
 * are matched with money movements, and the accepted matches are stored as links. Many tests build
 * their records in memory; those on stored links and on reading the store go through a bench and
 * its environment. A randomized test ties the entries to the money journal.
 */
#include "ui/money/comptabilite/comptabilite.hpp"

#include <gtest/gtest.h>

#include <random>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"

namespace kobel {

namespace {

// The name repeats the id. Type and place in the list matter most, since the account number is
// worked out from them.
Compte compte(std::string id, std::string type, int64_t solde = 0) {
  Compte c;
  c.id = id;
  c.type = type;
  c.nom = id;
  c.soldeOuverture = solde;
  return c;
}

// One account of each kind, so the expected entries show the bare numbers 571, 552 and 521. An
// account added after these gets a suffixed number if its kind is already there.
std::vector<Compte> comptesDefaut() { return {compte("caisse", "caisse"), compte("mobile", "mobile"), compte("banque", "banque")}; }

// Operations of the same type share an id, and every one has the number OPE-1; a test that needs
// to tell them apart must set its own. The time, 11:00 UTC, is far from midnight, so the local day
// is also 10 March.
Operation op(std::string type, int64_t montant, std::string compteId = "caisse") {
  Operation o;
  o.id = "o-" + type;
  o.numero = "OPE-1";
  o.type = type;
  o.montant = montant;
  o.date = "2026-03-10T11:00:00.000Z";
  o.compteId = compteId;
  o.libelle = "L";
  return o;
}

// Entries as "JOURNAL compte D|C amount label".
std::vector<std::string> lignes(const std::vector<EcritureComptable>& e) {
  std::vector<std::string> r;
  // The letter depends on the debit alone: an entry with no amount at all would print as "C 0" and
  // so show up in a comparison.
  for (const auto& x : e)
    r.push_back(x.journal + " " + x.compte + (x.debit ? " D " + std::to_string(x.debit) : " C " + std::to_string(x.credit)) +
                " " + x.libelle);
  return r;
}

// The set holds the article ids that count as services. Left empty, every sale line is booked as
// goods.
std::vector<std::string> ecritures(const DonneesArgent& d, std::set<std::string> services = {}) {
  return lignes(ecrituresComptables(d, services));
}

}  // namespace

TEST(Comptabilite, EcrituresDesVentesAchatsEtPaiements) {
  DonneesArgent d;
  d.comptes = comptesDefaut();
  Vente v;
  v.id = "v1";
  v.numero = "REC-1";
  v.date = "2026-03-10T09:00:00.000Z";
  // Worked amounts: 2 × 5000 = 10000 of goods for 701, and 1 × 2500 - 500 = 2000 of service for
  // 706, which add up to the total of 12000 on 411. The discount is taken off the line, not off
  // each unit.
  v.lignes = {LigneVente{"a1", "riz", 2, 5000, 0, {}}, LigneVente{"s1", "pose", 1, 2500, 500, {}}};
  v.total = 12000;
  v.paye = 5000;
  v.mode = "Espèces";
  d.ventes.push_back(v);
  EXPECT_EQ(ecritures(d, {"s1"}),
            (std::vector<std::string>{"VT 411 D 12000 Vente", "VT 701 C 10000 Vente", "VT 706 C 2000 Vente",
                                      "TR 571 D 5000 Paiement de la vente", "TR 411 C 5000 Paiement de la vente"}));
  // Without a service line, no 706; unpaid, no TR.
  d.ventes[0].paye = 0;
  // No service ids are passed this time, so the 2000 of s1 joins 701, which takes the full 12000.
  EXPECT_EQ(ecritures(d), (std::vector<std::string>{"VT 411 D 12000 Vente", "VT 701 C 12000 Vente"}));

  DonneesArgent a;
  a.comptes = comptesDefaut();
  Achat ac;
  ac.id = "a";
  ac.numero = "ACH-1";
  ac.date = "2026-03-10T09:00:00.000Z";
  ac.total = 30000;
  // The fees are part of the total, not on top of it: 30000 - 2000 = 28000 goes to 601, 2000 to
  // 6015, and the supplier is owed 30000.
  ac.frais = 2000;
  ac.paye = 10000;
  ac.mode = "Banque";
  a.achats.push_back(ac);
  // The same object is changed and pushed again, so the second purchase keeps the date, the total
  // and the mode of the first.
  ac.id = "b";
  ac.numero = "ACH-2";
  ac.frais = 0;
  ac.paye = 0;
  a.achats.push_back(ac);
  Encaissement en;
  en.id = "e";
  en.numero = "ENC-1";
  en.date = "2026-03-11T09:00:00.000Z";
  en.montant = 4000;
  en.mode = "Mobile money";
  a.encaissements.push_back(en);
  PaiementFournisseur pf;
  pf.id = "p";
  pf.numero = "PAF-1";
  pf.date = "2026-03-11T09:00:00.000Z";
  pf.montant = 7000;
  pf.mode = "Espèces";
  a.paiementsFournisseurs.push_back(pf);
  CreancePerdue cp;
  cp.id = "c";
  cp.numero = "CPE-1";
  cp.date = "2026-03-11T10:00:00.000Z";
  cp.montant = 900;
  a.creancesPerdues.push_back(cp);
  // The entries of one record stay together, and records follow by day. On 11 March CPE-1 comes
  // first although its time is an hour later than the others, so the time of day does not set the
  // order.
  EXPECT_EQ(ecritures(a), (std::vector<std::string>{
                              "AC 601 D 28000 Achat", "AC 6015 D 2000 Frais sur achat", "AC 401 C 30000 Achat",
                              "TR 401 D 10000 Paiement de l'achat", "TR 521 C 10000 Paiement de l'achat",
                              "AC 601 D 30000 Achat", "AC 401 C 30000 Achat",  // no fees: no 6015
                              "OD 651 D 900 Créance perdue", "OD 411 C 900 Créance perdue",
                              "TR 552 D 4000 Paiement d'un client", "TR 411 C 4000 Paiement d'un client",
                              "TR 401 D 7000 Paiement à un fournisseur", "TR 571 C 7000 Paiement à un fournisseur"}));
}

// Each case gives one operation and the exact entries expected from it, in order. The debits of a
// case equal its credits.
TEST(Comptabilite, EcrituresDeChaqueTypeDOperation) {
  struct Cas {
    Operation o;
    std::vector<std::string> attendu;
  };
  // Takes the operation by value, changes the copy and returns it, so a case can be written inside
  // the table.
  auto avec = [](Operation o, auto f) {
    f(o);
    return o;
  };
  // An unknown category or type falls back to 658 rather than being dropped, so the money still
  // leaves the till in the books. For a tax the category is itself the account number, with 64
  // when it is empty. A loan instalment splits into capital and interest: 106619 - 12000 = 94619
  // on 162.
  const std::vector<Cas> cas = {
      {avec(op("depense", 3000), [](Operation& o) { o.categorie = "electricite"; }), {"TR 6052 D 3000 L", "TR 571 C 3000 L"}},
      {avec(op("depense", 3000), [](Operation& o) { o.categorie = "inconnue"; }), {"TR 658 D 3000 L", "TR 571 C 3000 L"}},
      {avec(op("impot", 800), [](Operation& o) { o.categorie = "43"; }), {"TR 43 D 800 L", "TR 571 C 800 L"}},
      {avec(op("impot", 800), [](Operation& o) { o.categorie = "891"; }), {"TR 891 D 800 L", "TR 571 C 800 L"}},
      {op("impot", 800), {"TR 64 D 800 L", "TR 571 C 800 L"}},
      {op("retrait", 500), {"TR 104 D 500 L", "TR 571 C 500 L"}},
      {op("apport", 500, "banque"), {"TR 521 D 500 L", "TR 104 C 500 L"}},
      {op("autre-recette", 500), {"TR 571 D 500 L", "TR 758 C 500 L"}},
      {op("pret-recu", 100000, "banque"), {"TR 521 D 100000 L", "TR 162 C 100000 L"}},
      {avec(op("transfert", 700), [](Operation& o) { o.versCompteId = "caisse2"; }), {"TR 5712 D 700 L", "TR 571 C 700 L"}},
      {op("ecart-caisse", 200), {"OD 571 D 200 L", "OD 758 C 200 L"}},
      {avec(op("ecart-caisse", 200), [](Operation& o) { o.sens = -1; }), {"OD 658 D 200 L", "OD 571 C 200 L"}},
      {op("avance", 10000), {"TR 421 D 10000 L", "TR 571 C 10000 L"}},
      {avec(op("salaire", 81000),
            [](Operation& o) {
              // The gross adds up: 81000 paid + 9000 withheld + 10000 of advance = 100000. Account
              // 43 takes both shares, 9000 + 16400 = 25400, and each side totals 116400.
              o.brut = 100000;
              o.chargesPatronales = 16400;
              o.retenuesSociales = 9000;
              o.avanceDeduite = 10000;
            }),
       {"OD 661 D 100000 L", "OD 664 D 16400 L", "OD 421 C 10000 L", "OD 43 C 25400 L", "OD 571 C 81000 L"}},
      // A gross that does not add up books what was paid and withheld.
      {avec(op("salaire", 81000),
            [](Operation& o) {
              // 81000 + 9000 makes 90000, not 95000. Booking the stated gross would leave the
              // debit 5000 above the credit, so 661 gets 90000.
              o.brut = 95000;
              o.retenuesSociales = 9000;
            }),
       {"OD 661 D 90000 L", "OD 43 C 9000 L", "OD 571 C 81000 L"}},
      {avec(op("echeance-pret", 106619, "banque"), [](Operation& o) { o.interets = 12000; }),
       {"TR 162 D 94619 L", "TR 671 D 12000 L", "TR 521 C 106619 L"}},
      {op("type-futur", 400), {"TR 658 D 400 L", "TR 571 C 400 L"}},
      {avec(op("retrait", 400), [](Operation& o) { o.libelle.clear(); }), {"TR 104 D 400 retrait", "TR 571 C 400 retrait"}},
  };
  for (const auto& c : cas) {
    DonneesArgent d;
    d.comptes = comptesDefaut();
    // A second till is needed for the transfer case; as the second of its kind it is numbered
    // 5712.
    d.comptes.push_back(compte("caisse2", "caisse"));
    d.operations = {c.o};
    // The type and the category are printed because a failure inside the loop would not say which
    // case it came from.
    EXPECT_EQ(ecritures(d), c.attendu) << c.o.type << " " << c.o.categorie;
  }
}

TEST(Comptabilite, LesEnregistrementsAnnulesNeDonnentRien) {
  DonneesArgent d;
  d.comptes = comptesDefaut();
  Vente v;
  v.id = "v";
  // Amounts are above zero on purpose, so an empty result can only come from the cancelled flag
  // and not from a lack of anything to book.
  v.total = v.paye = 1000;
  v.annulee = true;
  d.ventes.push_back(v);
  Achat a;
  a.id = "a";
  a.total = a.paye = 1000;
  a.annule = true;
  d.achats.push_back(a);
  Encaissement e;
  e.id = "e";
  e.montant = 1000;
  e.annule = true;
  d.encaissements.push_back(e);
  // These types cover a plain expense, a wage, a movement between two accounts and a split
  // payment.
  for (const char* t : {"depense", "salaire", "transfert", "echeance-pret"}) {
    Operation o = op(t, 1000);
    o.annulee = true;
    d.operations.push_back(o);
  }
  EXPECT_TRUE(ecrituresComptables(d, {}).empty());
}

TEST(Comptabilite, UneEcritureEstDateeDuJourLocal) {
  // 23:30 UTC on the last day of February is 00:30 on 1 March in Niamey.
  DonneesArgent d;
  d.comptes = comptesDefaut();
  Operation o = op("depense", 100);
  o.date = "2026-02-28T23:30:00.000Z";
  // The list holds a copy, so changing o.date afterwards leaves this first operation on its late
  // evening in February.
  d.operations = {o};
  o.date = "2026-03-01";  // a bare date stands for its own day
  d.operations.push_back(o);
  for (const auto& e : ecrituresComptables(d, {})) EXPECT_EQ(e.date, "2026-03-01");
  const auto e = ecrituresComptables(d, {});
  // The end date is excluded, so neighbouring months share no entry. The result is a pair of
  // positions in the list. Two expenses with two entries each give 4 for March and 0 for February.
  const Tranche mars = trancheEcritures(e, "2026-03-01", "2026-04-01");
  EXPECT_EQ(mars.fin - mars.debut, 4u);
  EXPECT_EQ(trancheEcritures(e, "2026-02-01", "2026-03-01").fin - trancheEcritures(e, "2026-02-01", "2026-03-01").debut,
            0u);
}

TEST(Comptabilite, NumerosDesComptesEtIntitules) {
  std::vector<Compte> c;
  // Numbers follow the rank among accounts of the same kind: the first has the bare number, the
  // next ones a suffix from 2. An eighth till would get 5718, which belongs to the tontines, so it
  // moves on to 5719.
  for (int i = 1; i <= 8; ++i) c.push_back(compte("c" + std::to_string(i), "caisse"));
  // Tontine and mobile accounts are interleaved to show that each kind counts separately: m2 is
  // the second mobile account, hence 5522, wherever it stands in the list.
  c.push_back(compte("t1", "tontine"));
  c.push_back(compte("m1", "mobile"));
  c.push_back(compte("t2", "tontine"));
  c.push_back(compte("m2", "mobile"));
  c.push_back(compte("b1", "banque"));
  const auto n = numerosComptesTresorerie(c);
  EXPECT_EQ(n.at("c1"), "571");
  EXPECT_EQ(n.at("c2"), "5712");
  EXPECT_EQ(n.at("c7"), "5717");
  EXPECT_EQ(n.at("c8"), "5719");  // never the tontine's 5718
  EXPECT_EQ(n.at("t1"), "5718");
  EXPECT_EQ(n.at("t2"), "57182");
  EXPECT_EQ(n.at("m2"), "5522");
  EXPECT_EQ(n.at("b1"), "521");
  // An id that is not in the list falls back to the main till, so an entry always has an account
  // number.
  EXPECT_EQ(numeroTresorerie(n, "inconnu"), "571");

  // A number takes the title of the most precise account it starts with: 57182 starts with both
  // 571 and 5718 and gets "Tontine", not "Caisse". With no match the title is empty.
  const std::vector<std::pair<std::string, std::string>> titres = {
      {"5712", "Caisse"}, {"57182", "Tontine"}, {"5522", "Monnaie électronique (mobile money)"},
      {"6015", "Frais sur achats"}, {"6019", "Achats de marchandises"}, {"4311", "Organismes sociaux et État (cotisations et impôt sur salaires à reverser)"},
      {"999", ""}};
  for (const auto& [numero, titre] : titres) EXPECT_EQ(intituleCompteFr(numero), titre) << numero;
}

// Every record's entries balance, and each money account's entries agree with
// its journal balance, whatever the records hold (damaged ones included).
TEST(Comptabilite, HistoiresAleatoiresEquilibrees) {
  const char* types[] = {"depense", "impot", "retrait", "apport", "autre-recette", "pret-recu", "transfert",
                         "ecart-caisse", "avance", "salaire", "echeance-pret", "inconnu"};
  const char* modes[] = {"Espèces", "Mobile money", "Banque", "Crédit", ""};
  // The seeds are fixed, so a failure comes back on the next run. Another standard library may
  // draw other values from the same seed, since only the generator's sequence is set by the
  // standard, not the distribution's.
  for (unsigned graine = 1; graine <= 30; ++graine) {
    std::mt19937 alea(graine);
    auto n = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(alea); };
    DonneesArgent d;
    d.comptes = comptesDefaut();
    for (int i = 0; i < n(0, 9); ++i)
      d.comptes.push_back(compte("x" + std::to_string(i), std::vector<std::string>{"caisse", "mobile", "banque", "tontine"}[n(0, 3)], n(-5, 5) * 1000));
    // Both ends of an operation are drawn this way, so a transfer may go from an account to
    // itself.
    auto idCompte = [&] { return d.comptes[n(0, static_cast<int>(d.comptes.size()) - 1)].id; };
    // Values run from -2000 to 20007; the odd 7 keeps them from all being round thousands.
    auto montant = [&] { return static_cast<int64_t>(n(-2, 20) * 1000 + n(0, 1) * 7); };  // some negative or zero
    // Times run from 20:30 to 23:30 UTC. The last one already falls on the next day in local time.
    auto date = [&] { return "2026-0" + std::to_string(n(1, 3)) + "-1" + std::to_string(n(0, 9)) + "T2" + std::to_string(n(0, 3)) + ":30:00.000Z"; };
    for (int i = 0; i < 40; ++i) {
      const std::string id = std::to_string(i);
      Vente v;
      v.id = "v" + id;
      v.numero = "REC-" + id;
      v.date = date();
      // The total below is drawn separately from this line, so the service part can exceed the
      // total or be negative, and the entries must balance all the same. The 1.5 also gives
      // amounts that need rounding.
      v.lignes = {LigneVente{n(0, 1) ? "s" : "a", "x", 1.5, static_cast<double>(montant()), static_cast<double>(n(0, 300)), {}}};
      v.total = montant();
      v.paye = montant();
      v.mode = modes[n(0, 4)];
      v.annulee = n(0, 9) == 0;
      d.ventes.push_back(v);
      Encaissement e;
      e.id = "e" + id;
      e.numero = "ENC-" + id;
      e.date = date();
      e.montant = montant();
      e.mode = modes[n(0, 4)];
      d.encaissements.push_back(e);
      Achat a;
      a.id = "a" + id;
      a.numero = "ACH-" + id;
      a.date = date();
      a.total = montant();
      a.frais = montant();
      a.paye = montant();
      a.mode = modes[n(0, 4)];
      d.achats.push_back(a);
      PaiementFournisseur p;
      p.id = "p" + id;
      p.numero = "PAF-" + id;
      p.date = date();
      p.montant = montant();
      p.mode = modes[n(0, 4)];
      d.paiementsFournisseurs.push_back(p);
      CreancePerdue c;
      c.id = "c" + id;
      c.numero = "CPE-" + id;
      c.date = date();
      c.montant = montant();
      d.creancesPerdues.push_back(c);
      Operation o = op(types[n(0, 11)], montant(), idCompte());
      o.id = "o" + id;
      o.numero = "OPE-" + id;
      // About one operation in six has a date that cannot be read. It must still be booked and
      // balance.
      o.date = n(0, 5) ? date() : "pas une date";
      // Set whatever the type, so the types that do not use a destination are tested with one
      // present.
      o.versCompteId = idCompte();
      o.sens = n(0, 1) ? 1 : -1;
      o.categorie = n(0, 1) ? "loyer" : "";
      o.interets = montant();
      // ABSENT stands for a gross that was never recorded, as opposed to one of zero. When there
      // is one, it seldom agrees with the other wage fields, so the fallback for wages is tried
      // often.
      o.brut = n(0, 1) ? ABSENT : montant();
      o.avanceDeduite = montant();
      o.retenuesSociales = montant();
      o.chargesPatronales = montant();
      o.annulee = n(0, 9) == 0;
      d.operations.push_back(o);
    }
    const auto e = ecrituresComptables(d, {"s"});
    std::map<std::string, int64_t> parPiece;
    for (const auto& x : e) {
      // Each entry has exactly one side above zero, so a zero amount must give no entry at all.
      EXPECT_TRUE((x.debit > 0) != (x.credit > 0)) << x.piece << " " << x.compte;
      // Piece numbers are unique within a round, so a sum of zero here proves that each record
      // balances by itself, not merely the whole book.
      parPiece[x.piece] += x.debit - x.credit;
    }
    for (const auto& [piece, ecart] : parPiece) EXPECT_EQ(ecart, 0) << "graine " << graine << " " << piece;
    // Each money account against the money journal.
    const auto numeros = numerosComptesTresorerie(d.comptes);
    std::map<std::string, int64_t> attendu;
    // The money journal reaches the same movements by another route, from the records without the
    // entries. Adding them up by account number must give the balances of the books.
    for (const auto& l : journalArgent(d)) attendu[numeroTresorerie(numeros, l.compteId)] += l.montant;
    std::map<std::string, int64_t> obtenu;
    // Money accounts are the ones whose number starts with 5; customers, suppliers, costs and
    // income are left out of this comparison.
    for (const auto& l : balanceComptable(e))
      if (l.compte[0] == '5') obtenu[l.compte] = l.solde;
    for (auto& [c, s] : attendu)
      EXPECT_EQ(obtenu[c], s) << "graine " << graine << " compte " << c;
  }
}

TEST(Comptabilite, BalanceEtTotaux) {
  const std::vector<EcritureComptable> e = {
      {"2026-03-01", "VT", "R1", "411", "Vente", 500, 0},
      {"2026-03-01", "VT", "R1", "701", "Vente", 0, 500},
      {"2026-03-02", "TR", "R2", "5712", "x", 300, 0},
      {"2026-03-02", "TR", "R2", "411", "x", 0, 300},
  };
  // Accounts come sorted by their number as text, so 5712 stands before 701. For 411, 500 - 300 =
  // 200; for 701, with a credit only, the balance is -500.
  const auto b = balanceComptable(e);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].compte, "411");
  EXPECT_EQ(b[0].solde, 200);
  EXPECT_EQ(b[1].compte, "5712");
  EXPECT_EQ(b[1].libelle, "Caisse");
  EXPECT_EQ(b[2].solde, -500);
  // The second argument is a slice with its end excluded, so {0, size} covers the whole list: 500
  // + 300 = 800 on each side.
  const TotauxEcritures t = totaux(e, {0, e.size()});
  EXPECT_EQ(t.debit, 800);
  EXPECT_EQ(t.credit, 800);
}

TEST(Comptabilite, SalairesMasquesSansNoms) {
  // The last field marks an entry as coming from a wage; the rent leaves it at its default of
  // false.
  std::vector<EcritureComptable> e = {
      {"2026-03-05", "OD", "OPE-1", "661", "Salaire Awa", 100, 0, true},
      {"2026-03-05", "OD", "OPE-1", "571", "Salaire Awa", 0, 100, true},
      {"2026-03-05", "OD", "OPE-2", "661", "Salaire Moussa", 50, 0, true},
      {"2026-03-05", "OD", "OPE-2", "571", "Salaire Moussa", 0, 50, true},
      {"2026-03-05", "TR", "OPE-3", "658", "Loyer", 10, 0},
  };
  // Wage entries are merged by account: 100 + 50 = 150 on 661 and the same on 571. Five entries
  // become three, and the rent passes through untouched.
  const auto m = masquerSalaires(e, {0, e.size()});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].compte, "661");
  EXPECT_EQ(m[0].debit, 150);
  EXPECT_EQ(m[0].libelle, "Salaires");
  EXPECT_EQ(m[1].credit, 150);
  EXPECT_EQ(m[2].libelle, "Loyer");
  // The CSV is built from the masked entries, so whoever calls it must mask first; the writer is
  // handed nothing that says who is looking.
  const std::string csv = csvJournalComptable(m);
  EXPECT_EQ(csv.find("Awa"), std::string::npos);
}

TEST(Comptabilite, Propositions) {
  auto flux = [](std::string id, std::string date, int64_t m) {
    FluxArgent f;
    f.id = id;
    f.date = date;
    f.montant = m;
    return f;
  };
  struct Cas {
    const char* nom;
    std::vector<LigneReleve> releve;
    std::vector<FluxArgent> lignes;
    // Ids of the movements that already have a link.
    std::set<std::string> lies;
    // One pair per statement line: the proposed movement and the gap in days, or an empty id and 0
    // when nothing fits.
    std::vector<std::pair<std::string, int64_t>> attendu;
  };
  // A match needs the exact signed amount and a gap of at most 5 days. Each movement serves once,
  // and the smallest gap wins over the order of the statement: f, on 4 March, is 3 days from A and
  // 1 day from B, so B gets it. 31 February must not roll over to 3 March, which would be one day
  // from the movement of 2 March.
  const std::vector<Cas> cas = {
      {"la ligne la plus proche l'emporte",
       {{"2026-03-07", "A", -5000}, {"2026-03-05", "B", -5000}},
       {flux("f", "2026-03-04T10:00:00.000Z", -5000)},
       {},
       {{"", 0}, {"f", 1}}},
      {"5 jours oui, 6 non",
       {{"2026-03-10", "V", 20000}},
       {flux("six", "2026-03-04T10:00:00.000Z", 20000), flux("cinq", "2026-03-05T10:00:00.000Z", 20000)},
       {},
       {{"cinq", 5}}},
      {"signe et montant exacts",
       {{"2026-03-10", "V", 20000}},
       {flux("a", "2026-03-10T10:00:00.000Z", -20000), flux("b", "2026-03-10T10:00:00.000Z", 20001)},
       {},
       {{"", 0}}},
      {"égalité : le relevé dans l'ordre, le journal par date",
       {{"2026-03-10", "X", -100}, {"2026-03-10", "X", -100}},
       {flux("1", "2026-03-10T08:00:00.000Z", -100), flux("2", "2026-03-10T09:00:00.000Z", -100)},
       {},
       {{"1", 0}, {"2", 0}}},
      {"déjà liée, jamais proposée",
       {{"2026-03-10", "X", -100}},
       {flux("1", "2026-03-10T08:00:00.000Z", -100)},
       {"1"},
       {{"", 0}}},
      {"jour local d'un instant",
       {{"2026-03-01", "X", -100}},
       {flux("1", "2026-02-28T23:30:00.000Z", -100)},
       {},
       {{"1", 0}}},
      {"une date qui n'existe pas ne correspond à rien",
       {{"2026-02-31", "X", -100}},
       {flux("1", "2026-03-02T10:00:00.000Z", -100)},
       {},
       {{"", 0}}},
  };
  for (const auto& c : cas) {
    const auto p = proposerRapprochements(c.releve, c.lignes, c.lies);
    ASSERT_EQ(p.size(), c.attendu.size()) << c.nom;
    for (size_t i = 0; i < p.size(); ++i) {
      // The result keeps one entry per statement line in statement order, so an index can be used
      // on both lists.
      EXPECT_EQ(p[i].indice, i);
      EXPECT_EQ(p[i].fluxId, c.attendu[i].first) << c.nom << " " << i;
      EXPECT_EQ(p[i].ecart, c.attendu[i].second) << c.nom << " " << i;
    }
  }
  // February 2026 has 28 days, so the 27th and 1 March are 2 days apart. Whole days are counted,
  // without the hours.
  EXPECT_EQ(ecartJours("2026-03-01T10:00:00.000Z", "2026-02-27"), 2);
}

TEST(Comptabilite, LiensValidesEtDefaits) {
  essai::Banc b;
  b.envoyer("demarrer");
  Environnement& env = b.env;
  auto r = validerRapprochements(env, {{"banque", "enc:1", "2026-03-10", "Virement", 5000},
                                        {"banque", "op:2", "2026-03-11", "Frais", -1500}});
  ASSERT_EQ(r.size(), 2u);
  // The links of one call share one validation time, which marks them as a batch.
  EXPECT_EQ(r[0].valideLe, r[1].valideLe);
  validerRapprochements(env, {{"banque", "op:3", "2026-03-12", "Autre", 10}});
  auto liste = lireRapprochements(env);
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0].fluxId, "op:3");  // the newest batch first, each in its own order
  EXPECT_EQ(liste[1].fluxId, "enc:1");
  EXPECT_EQ(liste[2].fluxId, "op:2");

  // Refused batches write nothing.
  const auto avant = env.stockage.instantane();
  struct Refus {
    std::vector<SaisieRapprochement> liens;
    std::string message;
  };
  // In the first two batches the opening link is valid and the second is refused, either for an
  // older link or for one in the same batch. Nothing may be kept, so a batch has to be checked as
  // a whole.
  const std::vector<Refus> refus = {
      {{{"banque", "op:9", "2026-03-12", "x", 1}, {"banque", "enc:1", "2026-03-12", "x", 1}},
       "Cette opération du logiciel est déjà rapprochée."},
      {{{"banque", "op:9", "2026-03-12", "x", 1}, {"banque", "op:9", "2026-03-13", "x", 1}},
       "Cette opération du logiciel est déjà rapprochée."},
      {{{"banque", "op:9", "2025-02-31", "x", 1}}, "La date de cette ligne n'est pas valide."},
      {{{"nulle-part", "op:9", "2026-03-12", "x", 1}}, "Choisissez le compte."},
  };
  for (const auto& c : refus) {
    // The exception is caught by hand because its message is checked too; reaching ADD_FAILURE
    // means nothing was thrown.
    try {
      validerRapprochements(env, c.liens);
      ADD_FAILURE() << c.message;
    } catch (const ErreurMetier& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(env.stockage.instantane(), avant);
  }
  // The disk refuses the second link: the first is not kept either.
  env.stockage.refuserApres(1);
  EXPECT_THROW(validerRapprochements(env, {{"banque", "op:7", "2026-03-12", "x", 1}, {"banque", "op:8", "2026-03-12", "y", 1}}),
               ErreurStockage);
  env.stockage.refuserApres(-1);
  EXPECT_EQ(env.stockage.instantane(), avant);
}

TEST(Comptabilite, LignesDejaRapprochees) {
  Rapprochement l;
  l.date = "2026-03-10";
  l.montant = -5000;
  l.libelle = "Frais";
  // Two identical lines, one link: one stays open.
  const auto r = lignesDejaRapprochees({{"2026-03-10", "Frais", -5000}, {"2026-03-10", "Frais", -5000},
                                        {"2026-03-10", "Autre", -5000}},
                                       {l});
  EXPECT_EQ(r, (std::vector<bool>{true, false, false}));
}

}  // namespace kobel

namespace kobel {

// The readings of the store give the entries the whole records give, whatever
// the sales' texts hold: the fields the entries take read without a JSON tree,
// or by the general reader when the text has escapes where they are read.
TEST(Comptabilite, LecturesDuMagasinCommeLesEnregistrements) {
  essai::Banc b;
  b.envoyer("demarrer");
  Environnement& env = b.env;
  // The article id and the quantity are passed as Json so that a case can put a null or a text
  // where a plain value is expected.
  auto ligne = [](Json articleId, Json quantite, double prix, double remise = 0) {
    return Json{{"articleId", articleId}, {"libelle", "L"}, {"quantite", quantite}, {"prixUnitaire", prix},
                {"remise", remise}};
  };
  // The note holds a line break, so each text has an escape in a field the entries do not use.
  auto vente = [](std::string id, std::string numero, std::string date, int64_t total, int64_t paye, Json lignes) {
    return Json{{"id", id},     {"numero", numero}, {"date", date},       {"total", total}, {"paye", paye},
                {"mode", "mobile"}, {"annulee", false}, {"lignes", lignes}, {"note", "a\nb"}};
  };
  // In v1 only the first line adds to the service part; the others have no article, are not
  // objects, or give the quantity as text. The id in v3 holds a backslash, which the stored text
  // escapes, so it matches the service set only once decoded.
  const std::vector<Json> ventes = {
      vente("v1", "VTE-1", "2026-03-10T09:00:00.000Z", 5000, 2000,
            Json::array({ligne("srv", 2, 1000.5, 1), ligne(nullptr, 1, 2000), 7, Json::array({1}),
                         Json{{"articleId", "srv"}, {"quantite", "3"}, {"prixUnitaire", 1e13}}})),
      // Escapes in a field read: the general reader.
      vente("v2", "VTE-\"2\"", "2026-03-11T09:00:00.000Z", 3000, 3000, Json::array({ligne("srv", 1.2345, 700)})),
      vente("v3", "VTE-3", "2026-03-12T09:00:00.000Z", 4000, 0, Json::array({ligne("s\\rv", 1, 4000)})),
      // Lines that are no array, a total beyond the money bound, a sale without a text id.
      vente("v4", "VTE-4", "2026-03-13T09:00:00.000Z", 900, 900, Json{{"0", ligne("srv", 1, 900)}}),
      vente("v5", "VTE-5", "2026-03-14T09:00:00.000Z", 0, 0, Json::array())};
  for (const auto& v : ventes) env.stockage.ajouterEnFin(cle::ventes, v);
  // Same sale as v1 but with a number as id: all the readings must treat it alike, whether they
  // keep it or not.
  Json sansId = ventes[0];
  sansId["id"] = 5;
  env.stockage.ajouterEnFin(cle::ventes, sansId);
  // Starts from the empty sale v5 and gives it an oversized total, a payment with a fraction and a
  // text where a yes or no is expected.
  Json enorme = ventes[4];
  enorme["id"] = "v6";
  enorme["total"] = 1e13;
  enorme["paye"] = 12.5;
  enorme["annulee"] = "oui";
  env.stockage.ajouterEnFin(cle::ventes, enorme);

  const std::set<std::string> services = {"srv", "s\\rv"};
  // The reading of whole records is the reference. The period given next covers all of 2026, and
  // so every sale above; otherwise the lists could differ for a good reason.
  const auto attendu = ecritures(lireDonneesArgent(env), services);
  EXPECT_EQ(ecritures(lireArgentPeriode(env, "2026-01-01", "2027-01-01"), services), attendu);
  // Entries are compared rather than the records read, since a lighter reading may leave out
  // fields that no entry needs. The checks that follow make sure the lists do not agree merely by
  // missing the service parts; 1.235 × 700 = 864.5, booked as 865.
  EXPECT_EQ(ecritures(lireArgentComptable(env), services), attendu);
  // The service parts are there: 2 × 1000.5 − 1, then 1.235 × 700, then 4000.
  for (const char* l : {"VT 706 C 2000 Vente", "VT 706 C 865 Vente", "VT 706 C 4000 Vente"})
    EXPECT_NE(std::find(attendu.begin(), attendu.end(), l), attendu.end()) << l;
}

}  // namespace kobel
