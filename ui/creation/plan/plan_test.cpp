/*
 * Checks the business plan code end to end: the loan schedule, the figures computed from a plan,
 * and the reading and saving of the stored plan, along with sales averages and records of shared
 * files. The calculation tests build a plan in memory from the empty default, change a few fields
 * and compare the results with amounts worked out by hand. The storage tests each create their own
 * bench, whose clock is fixed at 31 March 2026, so nothing carries over between tests. Several of
 * them make the storage refuse writes, to see what remains afterwards.
 */
#include "ui/creation/plan/plan.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {
namespace {

// The start month is fixed here, so the expected figures do not depend on a clock.
PlanAffaires planVide() { return PlanAffaires::parDefaut("2026-03"); }

// EXPECT does not stop the test: a text that cannot be read is reported with its value, and the
// caller still gets a number back.
int64_t lireMs(const std::string& iso) {
  int64_t ms = 0;
  EXPECT_TRUE(lireInstant(iso, ms)) << iso;
  return ms;
}

}  // namespace

// At 12 % a year the month costs 1 %, so 300 000 bears 3 000 of interest first. With 23 655 of
// capital that makes a payment of 26 655. The last payment is 26 387 + 264 = 26 651, a little
// less, because it absorbs the rounding of the earlier months.
TEST(PlanAffaires, EcheancierDuPret) {
  const auto sansInteret = echeancierPret(1200000, 0, 24);
  ASSERT_EQ(sansInteret.size(), 24u);
  for (const auto& e : sansInteret) {
    EXPECT_EQ(e.capital, 50000);
    EXPECT_EQ(e.interet, 0);
  }
  const auto douze = echeancierPret(300000, 12, 12);
  ASSERT_EQ(douze.size(), 12u);
  EXPECT_EQ(douze[0].interet, 3000);
  EXPECT_EQ(douze[0].capital, 23655);
  EXPECT_EQ(douze[11].capital, 26387);
  EXPECT_EQ(douze[11].interet, 264);
  int64_t capital = 0;
  for (const auto& e : douze) capital += e.capital;
  EXPECT_EQ(capital, 300000);  // the last month takes what is left
  // Only as far as asked; a duration below one month is one month.
  EXPECT_EQ(echeancierPret(1000000, 10, 360, 36).size(), 36u);
  // A duration of 0 would leave nothing to divide the capital by; it becomes one month that repays
  // the whole 5 000.
  const auto un = echeancierPret(5000, 12, 0);
  ASSERT_EQ(un.size(), 1u);
  EXPECT_EQ(un[0].capital, 5000);
}

TEST(PlanAffaires, ChiffresDesCasDeReference) {
  // The default plan: nothing spent, nothing earned.
  {
    const ChiffresPlan c = calculerPlan(planVide());
    ASSERT_EQ(c.mois.size(), 12u);
    EXPECT_EQ(c.resultat, 0);
    // A break-even of 0 is a real value, reached from month 1. It differs from an absent one,
    // tested in the last block.
    ASSERT_TRUE(c.seuil);
    EXPECT_EQ(*c.seuil, 0);
    EXPECT_EQ(c.moisPointMort, 1);
    for (const auto& m : c.mois) EXPECT_EQ(m.tresorerie, 0);
    EXPECT_TRUE(c.moisNegatifs.empty());
    // Nothing is repaid in the year, so the ratio has no divisor and stays absent instead of being
    // 0.
    EXPECT_FALSE(c.couvertureRemboursement);
  }
  // Depreciation adds up exactly to the rounded yearly amount.
  struct Cas {
    int64_t montant;
    int ans;
    std::vector<int64_t> permis;
    int64_t an;
  };
  // 100 000 over 3 years is 33 333 a year, or 2 777.75 a month. Only a mix of 2 777 and 2 778 can
  // add up to it: nine months at 2 778 and three at 2 777. Rounding each month alone would give 33
  // 336.
  for (const Cas& k : std::vector<Cas>{{600000, 5, {10000}, 120000}, {100000, 3, {2777, 2778}, 33333}}) {
    PlanAffaires p = planVide();
    p.investissements = {{"Machine", k.montant, k.ans}};
    const ChiffresPlan c = calculerPlan(p);
    int64_t total = 0;
    for (const auto& m : c.mois) {
      EXPECT_NE(std::find(k.permis.begin(), k.permis.end(), m.amortissements), k.permis.end()) << m.amortissements;
      total += m.amortissements;
    }
    EXPECT_EQ(total, k.an);
    // Depreciation is a charge that takes no cash out, so cash flow is the result with that amount
    // added back.
    EXPECT_EQ(c.caf, c.resultat + k.an);
  }
  // A loan at 0 %: capital repaid and cash.
  {
    PlanAffaires p = planVide();
    p.pret = {1200000, 0, 24};
    p.investissements = {{"Four", 1000000, 5}};
    const ChiffresPlan c = calculerPlan(p);
    EXPECT_EQ(c.capitalAn1, 600000);
    // Opening cash is the loan less the equipment: 1 200 000 - 1 000 000 = 200 000. Repaying 50
    // 000 a month brings it to exactly 0 in the fourth month.
    EXPECT_EQ(c.depart, 200000);
    EXPECT_EQ(c.mois[0].decaissements, 50000);
    EXPECT_EQ(c.mois[3].tresorerie, 0);
    // Months are numbered from 1 here, while c.mois is indexed from 0. The fourth month, at 0,
    // does not count as negative; the twelfth ends at 200 000 - 600 000 = -400 000.
    EXPECT_EQ(c.moisNegatifs, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(c.tresorerieMin, -400000);
    ASSERT_TRUE(c.couvertureRemboursement);
    EXPECT_DOUBLE_EQ(*c.couvertureRemboursement, 0.0);  // result -200 000 + depreciation 200 000
  }
  // Sales paid the following month.
  {
    PlanAffaires p = planVide();
    // With everything sold on credit, the first month receives nothing and month index k receives
    // the sales of k - 1, which are 1 000 * k.
    p.partCredit = 100;
    for (int i = 0; i < 12; ++i) p.ventes[i] = 1000 * (i + 1);
    const ChiffresPlan c = calculerPlan(p);
    EXPECT_EQ(c.mois[0].encaissements, 0);
    for (int k = 1; k < 12; ++k) EXPECT_EQ(c.mois[k].encaissements, 1000 * k);
  }
  // Everything sold goes to purchases: no break-even.
  {
    PlanAffaires p = planVide();
    // At 100 % the margin rate is 0, so no amount of sales can cover the rent and both results
    // must be absent.
    p.tauxAchat = 100;
    p.ventes.fill(10000);
    p.chargesFixes = {{"Loyer", 5000}};
    const ChiffresPlan c = calculerPlan(p);
    EXPECT_FALSE(c.seuil);
    EXPECT_FALSE(c.moisPointMort);
  }
}

// Purchases at 60 % leave a margin of 0.4. Rent and transport alone would put the break-even at
// 360 000 / 0.4 = 900 000, in the ninth month; the first year's loan interest pushes it into the
// tenth.
TEST(PlanAffaires, SeuilEtAnneesSuivantes) {
  PlanAffaires p = planVide();
  p.tauxAchat = 60;
  p.ventes.fill(100000);
  p.chargesFixes = {{"Loyer", 20000}, {"Transport", 10000}};
  p.salaires = 0;
  p.pret = {300000, 12, 24};
  p.croissance = 10;
  const ChiffresPlan c = calculerPlan(p);
  // The 24-month loan spreads its interest over the first two years, so the schedule is split at
  // index 12 and each half is charged to its own year.
  const auto ech = echeancierPret(300000, 12, 24);
  int64_t interets1 = 0, interets2 = 0;
  for (int k = 0; k < 12; ++k) interets1 += ech[k].interet;
  for (int k = 12; k < 24; ++k) interets2 += ech[k].interet;
  EXPECT_EQ(c.chargesFixesAn, 30000 * 12 + interets1);
  ASSERT_TRUE(c.seuil);
  EXPECT_EQ(*c.seuil, arrondiMontant(static_cast<double>(c.chargesFixesAn) / 0.4));
  // 100 000 a month: the cumulative sales reach the break-even in the tenth month.
  EXPECT_EQ(c.moisPointMort, static_cast<int>((*c.seuil + 99999) / 100000));
  EXPECT_EQ(c.annees[0].ventes, 1200000);
  EXPECT_EQ(c.annees[1].ventes, 1320000);
  EXPECT_EQ(c.annees[2].ventes, 1452000);
  // Growth of 10 % applies to sales and so to the margin (1 320 000 * 0.4 = 528 000), while the
  // fixed charges stay at 360 000.
  EXPECT_EQ(c.annees[1].resultat, 528000 - 360000 - interets2);
  EXPECT_EQ(c.annees[2].resultat, 580800 - 360000);  // the loan is repaid
}

TEST(PlanAffaires, LectureSurLesValeursParDefaut) {
  essai::Banc b;  // 2026-03-31 09:15 in Niamey
  PlanAffaires d = lirePlan(b.env);
  EXPECT_EQ(d.debut, "2026-03");
  ASSERT_EQ(d.investissements.size(), 1u);
  EXPECT_EQ(d.investissements[0].libelle, "Matériel");
  EXPECT_EQ(d.chargesFixes.size(), 3u);
  EXPECT_EQ(d.tauxAchat, 60);
  EXPECT_EQ(d.pret.tauxAnnuel, 12);
  EXPECT_EQ(d.pret.dureeMois, 24);

  struct Cas {
    std::string stocke;
    std::function<void(const PlanAffaires&)> verifier;
  };
  // Stored text is repaired field by field: a value of the wrong type takes its default or 0, and
  // one out of range goes to the nearest bound. Text that is not a JSON object gives the default
  // plan.
  const std::vector<Cas> cas = {
      {"[1,2]", [](const PlanAffaires& p) { EXPECT_EQ(p.tauxAchat, 60); }},
      {"pas du json", [](const PlanAffaires& p) { EXPECT_EQ(p.chargesFixes.size(), 3u); }},
      {R"({"ventes":[1,2,"x",4,5.6],"nom":"Boulangerie"})",
       [](const PlanAffaires& p) {
         // The list is brought to twelve months: "x" becomes 0, 5.6 is rounded to 6, and the
         // months not stored are 0.
         EXPECT_EQ(p.ventes, (std::array<int64_t, 12>{1, 2, 0, 4, 6, 0, 0, 0, 0, 0, 0, 0}));
         EXPECT_EQ(p.nom, "Boulangerie");
         EXPECT_EQ(p.chargesFixes.size(), 3u);  // not stored: the defaults
       }},
      {R"({"tauxAchat":140,"partCredit":-3,"debut":"2026-13","pret":{"montant":-5,"dureeMois":0,"tauxAnnuel":"x"},
          "investissements":[{"libelle":"Four","montant":1000,"dureeAns":0}],"chargesFixes":[{"libelle":"Loyer","montant":-50}]})",
       [](const PlanAffaires& p) {
         EXPECT_EQ(p.tauxAchat, 100);
         EXPECT_EQ(p.partCredit, 0);
         EXPECT_EQ(p.debut, "2026-03");
         EXPECT_EQ(p.pret.montant, 0);
         EXPECT_EQ(p.pret.dureeMois, 1);
         EXPECT_EQ(p.pret.tauxAnnuel, 12);
         ASSERT_EQ(p.investissements.size(), 1u);
         EXPECT_EQ(p.investissements[0].dureeAns, 1);
         ASSERT_EQ(p.chargesFixes.size(), 1u);
         EXPECT_EQ(p.chargesFixes[0].montant, -50);  // a fixed charge may be negative
       }},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.stocke);
    // Each case overwrites the same key, so one bench serves the whole table.
    b.stockage.ecrireTexte(cle::planAffaires, k.stocke);
    k.verifier(lirePlan(b.env));
  }
}

TEST(PlanAffaires, EnregistrementEntierEtRefus) {
  essai::Banc b;
  b.stockage.ecrireTexte(cle::planAffaires, R"({"autreVersion":true})");
  // The plan is read before being changed so that its origine holds the unknown field; a plan
  // built from scratch would not carry it into the save.
  PlanAffaires p = lirePlan(b.env);
  p.nom = "  Boutique\tde quartier ";
  p.ventes[11] = 75000;
  p.croissance = 500;
  enregistrerPlan(b.env, p);
  const PlanAffaires relu = lirePlan(b.env);
  EXPECT_EQ(relu.nom, "Boutique de quartier");
  EXPECT_EQ(relu.ventes[11], 75000);
  // Saving also applies the bounds: 500 is brought down to 200.
  EXPECT_EQ(relu.croissance, 200);
  EXPECT_EQ(relu.origine.value("autreVersion", false), true);  // another version's field is kept

  b.stockage.refuserApres(0);
  p.nom = "Autre";
  EXPECT_THROW(enregistrerPlan(b.env, p), ErreurStockage);
  b.stockage.refuserApres(-1);
  // The refused save left the earlier plan in place, so "Autre" must not appear.
  EXPECT_EQ(lirePlan(b.env).nom, "Boutique de quartier");
}

TEST(PlanAffaires, MoisDuPlanEtIlYATroisMois) {
  EXPECT_EQ(moisDuPlan("2026-11", 0), "2026-11");
  EXPECT_EQ(moisDuPlan("2026-11", 2), "2027-01");
  EXPECT_EQ(moisDuPlan("2026-03", 11), "2027-02");
  // TZ=Africa/Niamey (UTC+1): 31 May 10:00 local → 28 February 10:00 local (clamped), 2027 not a leap year.
  EXPECT_EQ(instantIso(ilYATroisMois(lireMs("2027-05-31T09:00:00.000Z"))), "2027-02-28T09:00:00.000Z");
  EXPECT_EQ(instantIso(ilYATroisMois(lireMs("2028-05-31T09:00:00.000Z"))), "2028-02-29T09:00:00.000Z");
  // 00:30 on 1 March local is still 28 February in UTC: three months back is 1 December local.
  EXPECT_EQ(instantIso(ilYATroisMois(lireMs("2026-02-28T23:30:00.000Z"))), "2025-11-30T23:30:00.000Z");
}

TEST(PlanAffaires, MoyenneDesVentesReelles) {
  essai::Banc b;  // now: 2026-03-31T08:15:00Z
  // Without sales the average is absent, not 0.
  EXPECT_FALSE(moyenneVentesReelles(b.env));
  b.stockage.enregistrerCollection(cle::articles, {{{"id", "pose"}, {"nom", "Pose"}, {"type", "service"}}});
  auto vendre = [&](const std::string& date, int64_t total) {
    SaisieVente v;
    LigneVente l;
    l.articleId = "pose";
    l.libelle = "Pose";
    l.quantite = 1;
    l.prixUnitaire = static_cast<double>(total);
    v.lignes = {l};
    v.total = total;
    v.paye = total;
    v.mode = std::string(MODE_ESPECES);
    v.date = date;
    return enregistrerVente(b.env, v);
  };
  vendre("2025-12-30T08:00:00.000Z", 999999);  // before three months ago: left out
  vendre("2026-03-16T08:15:00.000Z", 30000);    // 15 days ago: counted as one month
  // The returned sale is kept because cancelling needs its id. Its 50 000 must then be missing
  // from the average.
  const Vente annulee = vendre("2026-03-20T08:00:00.000Z", 50000);
  annulerVente(b.env, {annulee.id, "Erreur de saisie"});
  ASSERT_TRUE(moyenneVentesReelles(b.env));
  EXPECT_EQ(*moyenneVentesReelles(b.env), 30000);
  // The oldest sale 60.8 days ago: two months.
  vendre(instantIso(lireMs("2026-03-31T08:15:00.000Z") - static_cast<int64_t>(60.8 * 86400000)), 10000);
  // (30 000 + 10 000) / 2 months = 20 000.
  EXPECT_EQ(*moyenneVentesReelles(b.env), 20000);
}

TEST(PlanAffaires, DossiersPreparesGardes) {
  essai::Banc b;
  // The sections come back in the order the code sets, without the unknown one, and a recipient
  // made only of spaces becomes empty.
  const PartagePlan p = noterPartagePlan(b.env, {{"annees", "presentation", "inconnue", "seuil"}, "   "});
  EXPECT_EQ(p.rubriques, (std::vector<std::string>{"presentation", "seuil", "annees"}));  // fixed order
  EXPECT_EQ(p.destinataire, "");
  EXPECT_EQ(p.date, "2026-03-31T08:15:00.000Z");
  // With the record made above, this makes 201 for a list that holds 200, newest first.
  for (int i = 0; i < 200; ++i) noterPartagePlan(b.env, {{"seuil"}, "Banque " + std::to_string(i)});
  const auto liste = lirePartagesPlan(b.env);
  ASSERT_EQ(liste.size(), 200u);
  EXPECT_EQ(liste.front().destinataire, "Banque 199");
  EXPECT_EQ(liste.back().destinataire, "Banque 0");  // the first one dropped
  // A refused write records nothing and raises nothing.
  b.stockage.refuserApres(0);
  EXPECT_NO_THROW(noterPartagePlan(b.env, {{"seuil"}, "Refusé"}));
  b.stockage.refuserApres(-1);
  EXPECT_EQ(lirePartagesPlan(b.env).front().destinataire, "Banque 199");
}

}  // namespace kobel
