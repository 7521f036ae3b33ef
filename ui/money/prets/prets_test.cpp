/*
 * Checks the loan rules from the pure calculations up to the store. The first tests feed terms to
 * the schedule and hand-made operations to the loan state, with no store involved. The later ones
 * save loans and pay instalments on a bench, then read loans and operations back to see what was
 * written. Accounts are read on the bench before a loan names one, and a loan must be saved before
 * its instalments are paid. The figures of one reference loan, 1 200 000 at 12 % over 12 months,
 * recur throughout, so a change in rounding shows up in several tests.
 */
#include "ui/money/prets/prets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/journal.hpp"

namespace kobel {
namespace {

struct Refus {
  std::string champ, message;
};
// Runs `f` and turns its refusal into values that can be compared. A business error without a
// field gives an empty `champ`, whereas "-" means nothing was thrown, so a save that wrongly
// succeeds cannot pass for a refusal.
Refus refus(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErreurChamp& e) {
    return {e.champ(), e.what()};
  } catch (const ErreurMetier& e) {
    return {"", e.what()};
  }
  return {"-", ""};
}

// A form that is accepted as it stands; tests change one thing in it at a time. The spaces around
// the lender's name are there for the trimming check after a save.
SaisiePret saisie(int64_t montant = 1200000, double taux = 12, double duree = 12) {
  SaisiePret s;
  s.preteur = "  Banque Atlantique ";
  s.montant = montant;
  s.tauxAnnuel = taux;
  s.dureeMois = duree;
  s.premiereEcheance = "2026-04-30";
  s.compteId = "banque";
  s.frais = 15000;
  return s;
}

// The member pointer chooses the column to add up. The start value is int64_t{0} because
// accumulate keeps its running sum in that type; a plain 0 would make it an int.
int64_t somme(const std::vector<Echeance>& v, int64_t Echeance::*m) {
  return std::accumulate(v.begin(), v.end(), int64_t{0}, [&](int64_t a, const Echeance& e) { return a + e.*m; });
}

}  // namespace

TEST(Prets, EcheancierDesCasDeReference) {
  // 1 200 000 at 12 % over 12 months, equal instalments, first due on a 31st.
  auto v = echeancierPret({1200000, 12, 12, "2025-01-31", "annuites"});
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0].interets, 12000);
  EXPECT_EQ(v[0].capital, 94619);
  EXPECT_EQ(v[0].restant, 1105381);
  for (int k = 0; k < 11; ++k) EXPECT_EQ(v[k].total, 106619) << k;
  // The last instalment takes whatever principal is left, 105 558, plus 1 % of it rounded to 1
  // 056. It comes to 106 614, 5 less than the others, and that is how the balance ends at exactly
  // 0.
  EXPECT_EQ(v[11].capital, 105558);
  EXPECT_EQ(v[11].interets, 1056);
  EXPECT_EQ(v[11].total, 106614);
  EXPECT_EQ(v[11].restant, 0);
  EXPECT_EQ(somme(v, &Echeance::interets), 79423);
  // The day returns to 31 after February, so each date must be counted from the first due date.
  // Counting from the previous one would stay on the 28th.
  EXPECT_EQ(v[1].date, "2025-02-28");
  EXPECT_EQ(v[2].date, "2025-03-31");
  EXPECT_EQ(v[3].date, "2025-04-30");
  EXPECT_EQ(v[11].date, "2025-12-31");

  // The same loan with equal principal: interest falls by 1 000 each month.
  v = echeancierPret({1200000, 12, 12, "2025-01-31", "capital-constant"});
  ASSERT_EQ(v.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(v[k].capital, 100000) << k;
    EXPECT_EQ(v[k].interets, 12000 - 1000 * k) << k;
  }

  struct Cas {
    TermesPret termes;
    std::vector<int64_t> capital, interets;
  };
  // Interest is rounded each month on the balance left: 100 000 at 10 % gives 833, then 66 667
  // gives 556 and 33 334 gives 278. The remainder of an uneven division goes to the last
  // instalment, as in 333, 333, 334. For 3 over 12 months the share is 0.25, yet 1 is expected, so
  // the list ends after three rows.
  const Cas cas[] = {
      {{100000, 10, 3, "2026-01-15", "capital-constant"}, {33333, 33333, 33334}, {833, 556, 278}},
      {{1000, 0, 3, "2026-01-15", "annuites"}, {333, 333, 334}, {0, 0, 0}},
      {{1000, 0, 3, "2026-01-15", "capital-constant"}, {333, 333, 334}, {0, 0, 0}},
      // A duration that rounds to 0: one instalment of the whole amount.
      {{5000, 0, 0.4, "2026-01-15", "annuites"}, {5000}, {0}},
      // A tiny amount over many months: stops once nothing remains, never an instalment of 0.
      {{10, 0, 12, "2026-01-15", "capital-constant"}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{3, 0, 12, "2026-01-15", "annuites"}, {1, 1, 1}, {0, 0, 0}},
  };
  for (const auto& c : cas) {
    v = echeancierPret(c.termes);
    // Fatal on purpose: the loop below indexes the expected lists by the size of `v`.
    ASSERT_EQ(v.size(), c.capital.size()) << c.termes.montant;
    for (size_t k = 0; k < v.size(); ++k) {
      EXPECT_EQ(v[k].capital, c.capital[k]) << c.termes.montant << " " << k;
      EXPECT_EQ(v[k].interets, c.interets[k]) << c.termes.montant << " " << k;
      EXPECT_EQ(v[k].total, v[k].capital + v[k].interets);
    }
    EXPECT_EQ(v.back().restant, 0);
  }
  // 100 000 at 10 % with equal principal: 34 166, 33 889, 33 612; interest 1 667.
  v = echeancierPret({100000, 10, 3, "2026-01-15", "capital-constant"});
  EXPECT_EQ(v[0].total, 34166);
  EXPECT_EQ(v[1].total, 33889);
  EXPECT_EQ(v[2].total, 33612);
  EXPECT_EQ(somme(v, &Echeance::interets), 1667);

  // 360 months: the principal sums exactly to the amount in both methods, the dates walk 30 years.
  for (const char* m : {"annuites", "capital-constant"}) {
    v = echeancierPret({987654321, 9.75, 360, "2026-01-31", m});
    ASSERT_EQ(v.size(), 360u) << m;
    EXPECT_EQ(somme(v, &Echeance::capital), 987654321) << m;
    // Instalment 360 falls 359 months after 2026-01-31, that is 29 years and 11 months.
    EXPECT_EQ(v.back().date, "2055-12-31");
    for (const auto& e : v) EXPECT_GT(e.total, 0);
  }
  // Nothing to schedule.
  EXPECT_TRUE(echeancierPret({0, 5, 12, "2026-01-15", "annuites"}).empty());
  // Without a first date there is nothing to count from; the result is an empty schedule, not an
  // error.
  EXPECT_TRUE(echeancierPret({1000, 5, 12, "", "annuites"}).empty());
}

TEST(Prets, EtatDuPretSelonLesOperations) {
  Pret p;
  p.id = "p1";
  p.montant = 1200000;
  p.tauxAnnuel = 12;
  p.dureeMois = 12;
  p.premiereEcheance = "2025-01-31";
  p.frais = 15000;
  // Builds just the fields the loan state depends on; the defaults give a valid, uncancelled
  // instalment.
  auto op = [](std::string pret, int64_t n, bool annulee = false, std::string type = "echeance-pret") {
    Operation o;
    o.type = std::move(type);
    o.pretId = std::move(pret);
    o.numeroEcheance = n;
    o.annulee = annulee;
    return o;
  };
  EtatPret s = etatPret(p, {});
  EXPECT_EQ(s.restantDu, 1200000);
  ASSERT_TRUE(s.prochaine);
  EXPECT_EQ(s.prochaine->n, 1);
  EXPECT_EQ(s.coutTotal, 79423 + 15000);
  // Only this loan's instalments that are not cancelled count; the cost stays the same.
  s = etatPret(p, {op("p1", 1), op("p1", 2, true), op("p2", 2), op("p1", 3, false, "depense"), op("p1", 40)});
  // Of the five operations only the first counts: the others are cancelled, belong to p2, have
  // another type, or carry number 40, which a 12-month schedule does not contain.
  EXPECT_EQ(s.payees, (std::set<int>{1}));
  EXPECT_EQ(s.restantDu, 1200000 - 94619);
  EXPECT_EQ(s.prochaine->n, 2);
  EXPECT_EQ(s.coutTotal, 79423 + 15000);
  std::vector<Operation> toutes;
  for (int n = 1; n <= 12; ++n) toutes.push_back(op("p1", n));
  s = etatPret(p, toutes);
  // With nothing left to pay `prochaine` is empty, so callers must test it before reading it.
  EXPECT_FALSE(s.prochaine);
  EXPECT_EQ(s.restantDu, 0);
  // A stored duration beyond the form's range is read within 1 to 360.
  p.dureeMois = 1000;
  EXPECT_EQ(etatPret(p, {}).echeances.size(), 360u);
}

TEST(Prets, TermesRefusesSansRienEcrire) {
  essai::Banc b;
  lireComptes(b.env);
  // This account is saved with its last flag false; a loan that names it is refused with the same
  // message as an unknown id.
  SaisieCompte ferme{"", "Ancienne banque", "banque", 0, false};
  const Compte vieux = enregistrerCompte(b.env, ferme);
  struct Cas {
    std::function<void(SaisiePret&)> changer;
    std::string champ, message;
  };
  const std::string duree = "Indiquez le montant et la durée.";
  // Each change breaks one rule, often just past its limit: 361 months, 100.5 %, one unit above 1
  // 000 000 000 000. A duration of 0.4 is refused here although the schedule itself would round it
  // to one instalment. NaN has its own case because it compares false with both bounds. An empty
  // message means only the field is compared.
  const Cas cas[] = {
      {[](SaisiePret& s) { s.preteur = " \t "; }, "preteur", "Indiquez la banque ou le prêteur."},
      {[](SaisiePret& s) { s.preteur = std::string(200, 'b'); }, "preteur", ""},
      {[](SaisiePret& s) { s.montant = 0; }, "montant", duree},
      {[](SaisiePret& s) { s.montant = 1000000000001; }, "montant", duree},
      {[](SaisiePret& s) { s.dureeMois = 0.4; }, "dureeMois", duree},
      {[](SaisiePret& s) { s.dureeMois = 12.5; }, "dureeMois", duree},
      {[](SaisiePret& s) { s.dureeMois = 361; }, "dureeMois", duree},
      {[](SaisiePret& s) { s.tauxAnnuel = -1; }, "tauxAnnuel", "Indiquez un taux entre 0 et 100 %."},
      {[](SaisiePret& s) { s.tauxAnnuel = std::nan(""); }, "tauxAnnuel", "Indiquez un taux entre 0 et 100 %."},
      {[](SaisiePret& s) { s.tauxAnnuel = 100.5; }, "tauxAnnuel", "Indiquez un taux entre 0 et 100 %."},
      {[](SaisiePret& s) { s.frais = -1; }, "frais", "Indiquez des frais de 0 ou plus."},
      {[](SaisiePret& s) { s.premiereEcheance = "2026-02-30"; }, "premiereEcheance",
       "Indiquez la date de la première échéance."},
      {[](SaisiePret& s) { s.premiereEcheance = "30/04/2026"; }, "premiereEcheance",
       "Indiquez la date de la première échéance."},
      {[](SaisiePret& s) { s.methode = "in fine"; }, "methode", "Choisissez le mode de remboursement."},
      {[](SaisiePret& s) { s.compteId = ""; }, "compteId", "Choisissez le compte."},
      {[](SaisiePret& s) { s.compteId = "inconnu"; }, "compteId", "Choisissez le compte."},
      {[&](SaisiePret& s) { s.compteId = vieux.id; }, "compteId", "Choisissez le compte."},
  };
  // Taken once the accounts exist, so any later difference comes from a refused loan that wrote
  // something.
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    SaisiePret s = saisie();
    c.changer(s);
    const Refus r = refus([&] { enregistrerPret(b.env, s); });
    EXPECT_EQ(r.champ, c.champ) << c.message;
    if (!c.message.empty()) EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
}

TEST(Prets, EnregistrementAvecRecuEtFraisPuisEcheancesPayeesUneFois) {
  essai::Banc b;  // 2026-03-31
  lireComptes(b.env);
  const Pret p = enregistrerPret(b.env, saisie());
  EXPECT_EQ(p.numero, "PRT-2026-000001");
  EXPECT_EQ(p.preteur, "Banque Atlantique");
  EXPECT_FALSE(p.annule);
  // Operations come back newest first: the receipt, at index 1, was written before the fees at
  // index 0.
  auto ops = operationsDuPret(b.env, p.id);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].type, "pret-recu");
  EXPECT_EQ(ops[1].montant, 1200000);
  EXPECT_EQ(ops[1].libelle, "Prêt PRT-2026-000001 – Banque Atlantique");
  EXPECT_EQ(ops[0].type, "depense");
  EXPECT_EQ(ops[0].categorie, "frais-bancaires");
  EXPECT_EQ(ops[0].montant, 15000);
  EXPECT_EQ(ops[0].libelle, "Frais de dossier PRT-2026-000001");
  EXPECT_EQ(ops[0].date, p.date);

  // Money not arrived: neither the receipt nor the fees.
  SaisiePret attente = saisie(300000, 0, 3);
  // The form still carries 15 000 of fees, so the empty list below shows that the flag holds back
  // both operations.
  attente.argentArrive = false;
  const Pret q = enregistrerPret(b.env, attente);
  EXPECT_EQ(q.numero, "PRT-2026-000002");
  EXPECT_TRUE(operationsDuPret(b.env, q.id).empty());
  EXPECT_EQ(lirePrets(b.env).front().id, q.id);  // newest first

  // Instalments in order; the one named by the button is paid once.
  const Operation o1 = payerEcheance(b.env, p.id, "banque", 1);
  EXPECT_EQ(o1.type, "echeance-pret");
  EXPECT_EQ(o1.montant, 106619);
  EXPECT_EQ(o1.capital, 94619);
  EXPECT_EQ(o1.interets, 12000);
  EXPECT_EQ(o1.numeroEcheance, 1);
  EXPECT_EQ(o1.libelle, "Échéance 1 – PRT-2026-000001 (Banque Atlantique)");
  EXPECT_EQ(refus([&] { payerEcheance(b.env, p.id, "banque", 1); }).message, "Cette échéance est déjà payée.");
  // Instalment 2 is next, so naming 3 is refused instead of silently paying another one.
  EXPECT_EQ(refus([&] { payerEcheance(b.env, p.id, "banque", 3); }).message,
            "Les échéances se paient dans l'ordre : payez d'abord la prochaine.");
  EXPECT_EQ(refus([&] { payerEcheance(b.env, "inconnu", "banque"); }).message, "Prêt introuvable.");
  EXPECT_EQ(refus([&] { payerEcheance(b.env, p.id, "inconnu"); }).champ, "compteId");
  EXPECT_EQ(etatPret(b.env, p).restantDu, 1200000 - 94619);

  // Repaid: everything paid refuses a further payment.
  for (int n = 1; n <= 3; ++n) payerEcheance(b.env, q.id, "caisse");
  const EtatPret fini = etatPret(b.env, q);
  EXPECT_FALSE(fini.prochaine);
  EXPECT_EQ(fini.restantDu, 0);
  EXPECT_EQ(refus([&] { payerEcheance(b.env, q.id, "caisse"); }).message, "Toutes les échéances sont déjà payées.");
  // Naming an instalment changes the answer: a replayed button is told that this one is paid, not
  // that the whole loan is.
  EXPECT_EQ(refus([&] { payerEcheance(b.env, q.id, "caisse", 3); }).message, "Cette échéance est déjà payée.");

  // Only the interest lowers the profit; the fees are an expense.
  const BeneficePeriode bp = beneficePeriode(lireDonneesArgent(b.env), "2026-01-01", "2027-01-01", {});
  // Only the interest of o1 is counted; its 94 619 of principal is not, and the second loan has a
  // rate of 0.
  EXPECT_EQ(bp.interets, 12000);
  // Instalments cannot be cancelled from the finances list.
  EXPECT_FALSE(annulationPermise(o1, o1.id));
}

TEST(Prets, PretEtEcheanceEntiersOuRienSousLimiteDePages) {
  int refusEs = 0, succes = 0;
  // Each round starts with a different amount of filler under the same page limit, which shifts
  // the point where storage runs out: during the loan save, during the payment, or not at all. The
  // long name and note make the writes larger.
  for (int remplissage = 0; remplissage < 40; ++remplissage) {
    essai::Banc b;
    lireComptes(b.env);
    SaisiePret s = saisie();
    s.preteur = std::string(100, 'p');
    s.note = std::string(400, 'n');
    b.remplirStockage(8, remplissage);
    // These flags record how far the round got before a storage error, and so what the store must
    // contain.
    bool enregistre = false, paye = false;
    std::string id;
    try {
      id = enregistrerPret(b.env, s).id;
      enregistre = true;
      payerEcheance(b.env, id, "banque", 1);
      paye = true;
      ++succes;
    } catch (const ErreurStockage&) {
      ++refusEs;
    }
    // Room is given back before the checks, since the retry below has to be able to write.
    b.stockage.limiterPages(1000000);
    b.stockage.refuserApres(-1);
    const auto prets = lirePrets(b.env);
    ASSERT_EQ(prets.size(), enregistre ? 1u : 0u) << remplissage;
    const auto ops = lireOperations(b.env);
    // A saved loan has its receipt and fees, 2 operations, and a payment makes 3. A count of 1
    // would mean a half-written loan.
    EXPECT_EQ(ops.size(), enregistre ? (paye ? 3u : 2u) : 0u) << remplissage;
    // A retry after a refusal leaves one loan only.
    if (!enregistre) {
      enregistrerPret(b.env, s);
      EXPECT_EQ(lirePrets(b.env).size(), 1u);
    }
  }
  // Both outcomes must occur; if every round succeeded or every round failed, the loop would prove
  // nothing about the limit.
  EXPECT_GT(refusEs, 0);
  EXPECT_GT(succes, 0);
}

TEST(Prets, CsvEtNomDuFichier) {
  const auto v = echeancierPret({1000, 0, 3, "2026-01-15", "annuites"});
  const std::string csv = csvEcheancier(v);
  EXPECT_NE(csv.find("\"N°\";\"Date\";\"Capital\";\"Intérêts\";\"Échéance\";\"Restant dû après\""), std::string::npos);
  // The last row shows the remainder, 1000 - 333 - 333 = 334, and a balance of 0. Every value is
  // quoted, numbers included, with semicolons between them.
  EXPECT_NE(csv.find("\"3\";\"2026-03-15\";\"334\";\"0\";\"334\";\"0\""), std::string::npos) << csv;
  Pret p;
  p.numero = "PRT-2025-000001";
  EXPECT_EQ(nomFichierEcheancier(p), "echeancier-prt-2025-000001.csv");
}

}  // namespace kobel
