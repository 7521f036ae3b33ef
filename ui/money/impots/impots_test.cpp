/*
 * Checks the tax rules below the screen: the periods and due dates of an obligation, the
 * estimates, the saving of the list, the payments and the calendar that joins them. The first two
 * tests call plain functions on values. The others work on a bench with its own clock and storage,
 * where the list is read, changed in memory and passed on to the payment or the calendar. Entries
 * are reached by position, so these tests rely on the fixed order of the default list.
 */
#include "ui/money/impots/impots.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/journal.hpp"

namespace kobel {
namespace {

// Builds an obligation with just the fields that decide its periods; the base and rate play no
// part in them.
ObligationFiscale obligation(std::string frequence, int jour, int moisAnnuel = 4, std::string depuis = "") {
  ObligationFiscale o;
  o.id = "x";
  o.frequence = std::move(frequence);
  o.jour = jour;
  o.moisAnnuel = moisAnnuel;
  o.depuis = std::move(depuis);
  return o;
}

// Flattens each period to one line: label, first day, end, due date. The end is the first day
// after the period, so January 2025 ends on 2025-02-01.
std::vector<std::string> resume(const std::vector<PeriodeFiscale>& v) {
  std::vector<std::string> r;
  for (const auto& p : v) r.push_back(p.periode + " " + p.debut + " " + p.fin + " " + p.echeance);
  return r;
}

// Gives the text of the business error raised by the call, or an empty string if it went through.
// Another kind of exception is not caught here and fails the test.
std::string message(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErreurMetier& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Impots, PeriodesDeChaqueFrequence) {
  struct Cas {
    ObligationFiscale o;
    std::string premier, dernier;
    std::vector<std::string> attendu;
  };
  // The bounds may be a month or a full date: 2025-03-10 still includes the whole of March. A
  // yearly month of 0 falls back to April. For a yearly tax `depuis` is weighed against the due
  // date, not the period's end: the tax of 2025, due 2026-04-30, stays with `depuis` at 2026-01-01
  // and drops out at 2026-05-01.
  const Cas cas[] = {
      // Day 31 clamped to the month after the period.
      {obligation("mensuelle", 31), "2025-01", "2025-03-10",
       {"2025-01 2025-01-01 2025-02-01 2025-02-28", "2025-02 2025-02-01 2025-03-01 2025-03-31",
        "2025-03 2025-03-01 2025-04-01 2025-04-30"}},
      // Across a year change.
      {obligation("mensuelle", 15), "2025-11-20", "2026-01",
       {"2025-11 2025-11-01 2025-12-01 2025-12-15", "2025-12 2025-12-01 2026-01-01 2026-01-15",
        "2026-01 2026-01-01 2026-02-01 2026-02-15"}},
      // A quarter asked from its second month; the fourth quarter falls due in January.
      {obligation("trimestrielle", 15), "2025-05", "2025-10",
       {"2025-T2 2025-04-01 2025-07-01 2025-07-15", "2025-T3 2025-07-01 2025-10-01 2025-10-15",
        "2025-T4 2025-10-01 2026-01-01 2026-01-15"}},
      {obligation("annuelle", 31, 3), "2025-06", "2025-06", {"2025 2025-01-01 2026-01-01 2026-03-31"}},
      {obligation("annuelle", 30, 0), "2024-06", "2025-06",
       {"2024 2024-01-01 2025-01-01 2025-04-30", "2025 2025-01-01 2026-01-01 2026-04-30"}},
      // `depuis` on monthly periods: those ending on or before it are left out.
      {obligation("mensuelle", 15, 4, "2025-05-01"), "2025-03", "2025-06",
       {"2025-05 2025-05-01 2025-06-01 2025-06-15", "2025-06 2025-06-01 2025-07-01 2025-07-15"}},
      // Yearly: ticked in February, last year's tax (due in April) stays.
      {obligation("annuelle", 30, 4, "2026-01-01"), "2025-02", "2026-02",
       {"2025 2025-01-01 2026-01-01 2026-04-30", "2026 2026-01-01 2027-01-01 2027-04-30"}},
      {obligation("annuelle", 30, 4, "2026-05-01"), "2025-06", "2026-06", {"2026 2026-01-01 2027-01-01 2027-04-30"}},
  };
  for (const auto& c : cas) EXPECT_EQ(resume(periodesObligation(c.o, c.premier, c.dernier)), c.attendu) << c.premier;
  // The day is clamped at both ends: 31 becomes the last day of the month, leap years included,
  // and 0 becomes the 1st.
  EXPECT_EQ(dateLimite(2024, 2, 31), "2024-02-29");
  EXPECT_EQ(dateLimite(2025, 2, 31), "2025-02-28");
  EXPECT_EQ(dateLimite(2025, 6, 0), "2025-06-01");
}

TEST(Impots, EstimationsEtTauxParPays) {
  ObligationFiscale o;
  o.base = "chiffre-affaires";
  o.taux = 19.25;
  // A turnover tax ignores the profit, even a negative one: 19.25 % of 1 000 000 is 192 500.
  EXPECT_EQ(estimerImpot(o, 1000000, -50), 192500);
  o.base = "benefice";
  o.taux = 30;
  // 30 % of 333 335 is 100 000.5, rounded up to 100 001.
  EXPECT_EQ(estimerImpot(o, 1000000, 333335), 100001);
  EXPECT_EQ(estimerImpot(o, 1000000, -200000), 0);  // a loss gives 0
  o.base = "fixe";
  o.montantFixe = 45000;
  EXPECT_EQ(estimerImpot(o, 1000000, 500000), 45000);

  struct Cas {
    std::string pays;
    double tva, benefice;
  };
  // XX stands for a country without rates of its own, which gets 18 and 30.
  for (const auto& c : {Cas{"NE", 19, 30}, Cas{"CM", 19.25, 33}, Cas{"BF", 18, 27.5}, Cas{"XX", 18, 30}}) {
    const auto d = obligationsParDefaut(c.pays);
    // Must stop the test if it fails, since the entry at index 3 is read below.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].id, "tva");
    EXPECT_EQ(d[0].taux, c.tva) << c.pays;
    EXPECT_EQ(d[3].id, "is");
    EXPECT_EQ(d[3].taux, c.benefice) << c.pays;
    EXPECT_EQ(obligationsSurBenefice(d), (std::vector<std::string>{"is"}));
    for (const auto& o : d) EXPECT_FALSE(o.actif);
  }
}

TEST(Impots, EnregistrementVerifieSansRienChanger) {
  essai::Banc b;
  auto liste = lireObligations(b.env);  // the defaults, not written
  EXPECT_FALSE(b.stockage.existe(cle::obligations));
  liste[0].actif = true;
  liste[0].depuis = "2026-02-01";
  enregistrerObligations(b.env, liste);
  EXPECT_TRUE(lireObligations(b.env)[0].actif);
  struct Cas {
    std::function<void(std::vector<ObligationFiscale>&)> changer;
    std::string message;
  };
  // Each case breaks one thing. The list must keep its length and order, and fields are checked on
  // entries this test never ticked too. The NaN rate matters because every ordered comparison with
  // NaN is false, so a test for "below 0 or above 100" alone would let it through.
  const Cas cas[] = {
      {[](auto& l) { l.pop_back(); }, "Liste des impôts invalide."},
      {[](auto& l) { std::swap(l[0], l[1]); }, "Liste des impôts invalide."},
      {[](auto& l) { l[2].jour = 32; }, "Indiquez un jour entre 1 et 31."},
      {[](auto& l) { l[2].moisAnnuel = 13; }, "Choisissez le mois."},
      {[](auto& l) { l[0].taux = std::nan(""); }, "Indiquez un taux entre 0 et 100 %."},
      {[](auto& l) { l[1].montantFixe = -1; }, "Indiquez un montant de 0 ou plus."},
      {[](auto& l) { l[1].frequence = "hebdomadaire"; }, "Choisissez la fréquence."},
  };
  // Compared after each refusal, to show that a rejected list leaves the storage exactly as it
  // was.
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    // A fresh copy for each case, so that one broken field does not hide the next.
    auto l = liste;
    c.changer(l);
    EXPECT_EQ(message([&] { enregistrerObligations(b.env, l); }), c.message);
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
}

TEST(Impots, PaiementsReservesAuxBonsComptesEtUneFoisParPeriode) {
  essai::Banc b;  // 2026-03-31
  lireComptes(b.env);
  auto liste = lireObligations(b.env);
  const Operation is = payerImpot(b.env, liste, {"is", "2025", 120000, "banque"});
  EXPECT_EQ(is.type, "impot");
  EXPECT_EQ(is.categorie, "891");
  EXPECT_EQ(is.obligationId, "is");
  EXPECT_EQ(is.libelle, "Impôt sur les bénéfices (IS / BIC) – 2025");
  const Operation sal = payerImpot(b.env, liste, {"salaires", "2026-02", 30000, "caisse"});
  EXPECT_EQ(sal.categorie, "43");
  // The amount and account don't matter here: a second payment for the same tax and period is
  // refused even at 5 000 instead of 120 000.
  EXPECT_EQ(message([&] { payerImpot(b.env, liste, {"is", "2025", 5000, "banque"}); }), "Cette période est déjà payée.");
  EXPECT_EQ(message([&] { payerImpot(b.env, liste, {"tva", "2026-02", 0, "caisse"}); }), "Indiquez un montant.");
  EXPECT_EQ(message([&] { payerImpot(b.env, liste, {"tva", "2026-02", 10, "inconnu"}); }), "Choisissez le compte.");
  // A quarter's label does not match the monthly periods of this VAT entry.
  EXPECT_EQ(message([&] { payerImpot(b.env, liste, {"tva", "2026-T1", 10, "caisse"}); }), "Choisissez la période.");
  EXPECT_EQ(message([&] { payerImpot(b.env, liste, {"autre", "2026", 10, "caisse"}); }), "Impôt introuvable.");
  // The profit tax is kept apart; the payroll remittance does not lower the profit again.
  const BeneficePeriode p =
      beneficePeriode(lireDonneesArgent(b.env), "2026-01-01", "2027-01-01", obligationsSurBenefice(liste));
  EXPECT_EQ(p.impotsBenefice, 120000);
  EXPECT_EQ(p.depenses, 0);
  EXPECT_FALSE(annulationPermise(is, is.id));
}

TEST(Impots, PaiementEntierOuRienSousLimiteDePages) {
  int refus = 0, succes = 0;
  // Thirty fill levels, so that the storage runs out at different points of the payment.
  for (int remplissage = 0; remplissage < 30; ++remplissage) {
    essai::Banc b;
    lireComptes(b.env);
    const auto liste = lireObligations(b.env);
    b.remplirStockage(6, remplissage);
    try {
      payerImpot(b.env, liste, {"tva", "2026-02", 1000, "caisse"});
      ++succes;
    } catch (const ErreurStockage&) {
      ++refus;
    }
    // The limits are lifted before reading back, so that the retry can't fail for lack of room.
    b.stockage.limiterPages(1000000);
    b.stockage.refuserApres(-1);
    const auto ops = lireOperations(b.env);
    // Either the payment whole, or nothing: a retry then pays once.
    if (ops.empty()) payerImpot(b.env, liste, {"tva", "2026-02", 1000, "caisse"});
    // One operation in both cases. Had a failed payment left the period marked as paid without its
    // operation, the retry would be refused and the test would fail.
    EXPECT_EQ(lireOperations(b.env).size(), 1u);
  }
  // Both outcomes must occur, otherwise the loop would have tested just one side.
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

}  // namespace kobel

namespace kobel {

// The month's bounds are local midnights (TZ=Africa/Niamey, UTC+1): a sale at
// 00:30 on 1 May (23:30Z on 30 April) is in May's VAT; the profit tax is
// estimated on the profit before itself.
TEST(Impots, CalendrierAuxBornesLocales) {
  essai::Banc b(1749981600000);  // 15 June 2025
  auto vente = [](std::string id, std::string date, int64_t total) {
    return Json{{"id", id},          {"numero", "REC-2025-" + id}, {"date", date}, {"total", total},
                {"paye", total},     {"mode", "Espèces"},          {"annulee", false}};
  };
  // One hour apart but in two local months: 23:30Z is 00:30 on 1 May, 22:30Z is 23:30 on 30 April.
  b.stockage.enregistrerCollection(cle::ventes, {vente("2", "2025-04-30T23:30:00.000Z", 100000),
                                                 vente("1", "2025-04-30T22:30:00.000Z", 50000)});
  lireComptes(b.env);
  auto liste = lireObligations(b.env);
  liste[0].actif = true;  // VAT, 19 % in Niger
  liste[0].depuis = "2025-04-01";
  const auto lignes = calendrierImpots(b.env, liste);
  // Points into `lignes`, which must outlive the map. Keying by the period alone works because VAT
  // is the one tax ticked so far.
  std::map<std::string, const LigneCalendrier*> parPeriode;
  for (const auto& l : lignes) parPeriode[l.periode.periode] = &l;
  // Checked first, because reading a missing key with [] would insert a null pointer that the next
  // lines would follow.
  ASSERT_TRUE(parPeriode.count("2025-04") && parPeriode.count("2025-05") && parPeriode.count("2025-06"));
  // 19 % of the 50 000 sold in April; May's 100 000 gives 19 000.
  EXPECT_EQ(parPeriode["2025-04"]->estimation, 9500);
  EXPECT_EQ(parPeriode["2025-05"]->estimation, 19000);
  EXPECT_EQ(parPeriode["2025-04"]->etat, LigneCalendrier::Etat::EnRetard);  // due 15 May
  EXPECT_EQ(parPeriode["2025-05"]->etat, LigneCalendrier::Etat::APayer);    // due today
  EXPECT_EQ(parPeriode["2025-06"]->etat, LigneCalendrier::Etat::AVenir);
  EXPECT_FALSE(parPeriode.count("2025-03"));  // ended on `depuis`
  // Sorted by due date; the profit tax of 2024 (due 30 April 2025) is late.
  liste[3].actif = true;
  const auto avecIs = calendrierImpots(b.env, liste);
  // ISO dates sort as text in calendar order, so comparing the strings is enough.
  for (size_t i = 1; i < avecIs.size(); ++i) EXPECT_LE(avecIs[i - 1].periode.echeance, avecIs[i].periode.echeance);
  EXPECT_EQ(avecIs.front().periode.periode, "2024");
  EXPECT_EQ(avecIs.front().etat, LigneCalendrier::Etat::EnRetard);
  payerImpot(b.env, liste, {"is", "2025", 1000, "caisse"});  // this year's, paid early
  // Without this flag the checks in the loop would pass unseen if the line were missing. The line
  // counts as paid although 1 000 is far below the estimate.
  bool vu = false;
  for (const auto& l : calendrierImpots(b.env, liste))
    if (l.periode.obligationId == "is" && l.periode.periode == "2025") {
      vu = true;
      EXPECT_EQ(l.etat, LigneCalendrier::Etat::Paye);
      EXPECT_EQ(l.paye, 1000);
      EXPECT_EQ(l.estimation, 45000);  // 30 % of the 150 000 sold, before the tax itself
    }
  EXPECT_TRUE(vu);

  // The payroll remittance: what the month's paid payslips owe, hidden from a role that may not see salaries.
  b.stockage.enregistrerCollection(cle::bulletins,
                                   {Json{{"id", "b1"}, {"periode", "2025-05"}, {"statut", "paye"}, {"cnssSalarie", 1000},
                                         {"impot", 500}, {"cnssEmployeur", 2000}},
                                    Json{{"id", "b2"}, {"periode", "2025-05"}, {"statut", "annule"}, {"cnssSalarie", 9}}});
  liste[4].actif = true;
  liste[4].depuis = "2025-04-01";
  int lignesSalaires = 0;
  // Both roles get the line, hence two in all; the second just sees 0. The estimate adds both
  // contributions and the tax of the paid payslip, 1 000 + 500 + 2 000 = 3 500, and leaves out the
  // 9 of the cancelled one.
  for (bool avecSalaires : {true, false})
    for (const auto& l : calendrierImpots(b.env, liste, avecSalaires))
      if (l.periode.obligationId == "salaires" && l.periode.periode == "2025-05") {
        ++lignesSalaires;
        EXPECT_EQ(l.estimation, avecSalaires ? 3500 : 0);
      }
  EXPECT_EQ(lignesSalaires, 2);
}

}  // namespace kobel
