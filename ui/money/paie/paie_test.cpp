/*
 * Checks the pay rules below the screen: the calculation from gross to net, the tax brackets, the
 * reading and saving of the scale, and the life of a payslip from payment to cancellation. The
 * first tests work on values in memory; later ones go through a bench whose storage is compared
 * before and after a refusal. A payment touches the payslip, its operation and the advance still
 * due, so the tests look at these together. Expected amounts follow the Niger scale unless a case
 * changes it.
 */
#include "ui/money/paie/paie.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/pays.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/journal.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace kobel {
namespace {

Employe employe(essai::Banc& b, std::string nom, std::string type = "mensuel", int64_t montant = 100000,
                std::string unite = "") {
  SaisieEmploye s;
  s.nom = std::move(nom);
  s.typePaie = std::move(type);
  s.montantBase = montant;
  s.uniteTache = std::move(unite);
  s.dateEntree = "2025-01-06";
  return enregistrerEmploye(b.env, s);
}

// Nothing is stored, as the calculation takes its data as arguments. The id e1 must match the
// start of the attendance keys and the employeId of the tasks below.
Employe enMemoire(std::string type, int64_t montant, std::string unite = "") {
  Employe e;
  e.id = "e1";
  e.nom = "Awa";
  e.typePaie = std::move(type);
  e.montantBase = montant;
  e.uniteTache = std::move(unite);
  return e;
}

using essai::messageDe;

// Pays from the cash account without withholding absences; a refusal leaves as an exception, which
// messageDe turns into its text.
Bulletin payer(essai::Banc& b, const Employe& e, std::string mois = "2026-03", int64_t primes = 0) {
  return payerSalaire(b.env, {e.id, std::move(mois), primes, false, "caisse"});
}

}  // namespace

// The cases sit on the edges of the calculation: a cap reached or removed, a taxable pay on a
// bracket bound, a half franc to round, an advance above the net, negative inputs. For the half
// franc, 30 125 × 16.4 % is 4 940.5 and must give 4 941, which arithmetic on binary fractions
// could miss.
TEST(Paie, CalculDesCasDeReference) {
  const BaremePaie niger = baremeNiger();
  BaremePaie sansPlafond = niger;
  // A cap of 0 means no cap: on 600 000 the employee share is then 31 500, against 26 250 when it
  // is counted on 500 000 at most.
  sansPlafond.plafondCnss = 0;
  // 20 present days and 3 half days; 2 absences and 1 half day (another month).
  Presences p;
  // The leading zero matters, because the keys carry the day as two digits.
  for (int j = 1; j <= 20; ++j) p["e1|2026-03-" + std::string(j < 10 ? "0" : "") + std::to_string(j)] = "present";
  for (int j = 21; j <= 23; ++j) p["e1|2026-03-" + std::to_string(j)] = "demi";
  Presences absences = {{"e1|2026-04-01", "absent"}, {"e1|2026-04-02", "absent"}, {"e1|2026-04-03", "demi"}};
  // March holds 12.5 + 0.25 = 12.75 units, paid 12.75 × 300 = 3 825. The 100 units of April must
  // stay out of it and give 30 000 in their own month.
  std::vector<Tache> taches(3);
  taches[0].employeId = "e1", taches[0].date = "2026-03-02", taches[0].quantite = 12.5;
  taches[1].employeId = "e1", taches[1].date = "2026-03-20", taches[1].quantite = 0.25;
  taches[2].employeId = "e1", taches[2].date = "2026-04-01", taches[2].quantite = 100;

  struct Cas {
    const char* nom;
    Employe employe;
    std::string mois;
    const Presences* presences;
    int64_t primes;
    // Acts on monthly pay: 2.5 days away out of 26 take 52 000 × 2.5 / 26 = 5 000 off the base.
    // When false, the same absences leave the base at 52 000.
    bool retenir;
    // The deduction stops at the net: 500 000 asked against 86 729 left gives 86 729 and a net of
    // 0. A negative advance counts as 0, like a negative bonus.
    int64_t avance;
    const BaremePaie* bareme;
    // For daily pay a half day counts 0.5: 20 + 3 × 0.5 = 21.5 days, times 2 500 = 53 750.
    int64_t base;
    std::string detail;
    // For 100 000: the employee share is 5.25 % = 5 250, leaving 94 750 taxable. Over twelve
    // months that is 1 137 000, taxed 96 250, so 8 020.83 a month, rounded to 8 021. The net is
    // 100 000 − 5 250 − 8 021 = 86 729. The employer adds 16.4 % = 16 400, for a cost of 116 400,
    // which an advance does not change.
    int64_t brut, cnss, imposable, impot, deduite, net, employeur, cout;
  } cas[] = {
      {"mensuel 100 000", enMemoire("mensuel", 100000), "2026-03", &p, 0, false, 0, &niger, 100000, "mensuel", 100000,
       5250, 94750, 8021, 0, 86729, 16400, 116400},
      {"avec une avance", enMemoire("mensuel", 100000), "2026-03", &p, 0, false, 10000, &niger, 100000, "mensuel",
       100000, 5250, 94750, 8021, 10000, 76729, 16400, 116400},
      {"600 000 plafonné", enMemoire("mensuel", 600000), "2026-03", &p, 0, false, 0, &niger, 600000, "mensuel", 600000,
       26250, 573750, 168063, 0, 405687, 82000, 682000},
      {"sans plafond", enMemoire("mensuel", 600000), "2026-03", &p, 0, false, 0, &sansPlafond, 600000, "mensuel",
       600000, 31500, 568500, 166225, 0, 402275, 98400, 698400},
      {"absences retenues", enMemoire("mensuel", 52000), "2026-04", &absences, 0, true, 0, &niger, 47000,
       "mensuel − 2.5 j d'absence", 47000, 2468, 44532, 1089, 0, 43443, 7708, 54708},
      {"absences non retenues", enMemoire("mensuel", 52000), "2026-04", &absences, 0, false, 0, &niger, 52000,
       "mensuel", 52000, 2730, 49270, 1373, 0, 47897, 8528, 60528},
      {"à la journée", enMemoire("journalier", 2500), "2026-03", &p, 0, false, 0, &niger, 53750, "21.5 j × 2500",
       53750, 2822, 50928, 1472, 0, 49456, 8815, 62565},
      {"à la tâche", enMemoire("tache", 300, "pièces cousues"), "2026-03", &p, 0, false, 0, &niger, 3825,
       "12.75 pièces cousues × 300", 3825, 201, 3624, 36, 0, 3588, 627, 4452},
      {"tâche sans unité", enMemoire("tache", 300), "2026-04", &p, 0, false, 0, &niger, 30000, "100 unités × 300", 30000,
       1575, 28425, 319, 0, 28106, 4920, 34920},
      {"imposable sur une borne", enMemoire("mensuel", 131926), "2026-03", &p, 0, false, 0, &niger, 131926, "mensuel",
       131926, 6926, 125000, 15583, 0, 109417, 21636, 153562},
      {"part employeur exacte", enMemoire("mensuel", 30000), "2026-03", &p, 125, false, 0, &niger, 30000, "mensuel",
       30125, 1582, 28543, 321, 0, 28222, 4941, 35066},
      {"avance plus grande que le net", enMemoire("mensuel", 100000), "2026-03", &p, 0, false, 500000, &niger, 100000,
       "mensuel", 100000, 5250, 94750, 8021, 86729, 0, 16400, 116400},
      {"prime négative ignorée", enMemoire("mensuel", 1000), "2026-03", &p, -500, false, -20, &niger, 1000, "mensuel",
       1000, 53, 947, 9, 0, 938, 164, 1164},
  };
  for (const auto& c : cas) {
    CalculPaie r = calculerPaie(c.employe, c.mois, *c.presences, taches, c.primes, c.retenir, c.avance, *c.bareme);
    EXPECT_EQ(r.base, c.base) << c.nom;
    EXPECT_EQ(r.detailBase, c.detail) << c.nom;
    EXPECT_EQ(r.brut, c.brut) << c.nom;
    EXPECT_EQ(r.cnssSalarie, c.cnss) << c.nom;
    EXPECT_EQ(r.imposable, c.imposable) << c.nom;
    EXPECT_EQ(r.impot, c.impot) << c.nom;
    EXPECT_EQ(r.avanceDeduite, c.deduite) << c.nom;
    EXPECT_EQ(r.net, c.net) << c.nom;
    EXPECT_EQ(r.cnssEmployeur, c.employeur) << c.nom;
    EXPECT_EQ(r.coutEmployeur, c.cout) << c.nom;
  }
}

// A slice of income is taxed at the rate of its own bracket: 400 000 gives 300 000 × 1 % + 100 000
// × 2 % = 5 000. The bounds are yearly incomes, while the payslip cases above show the monthly
// share.
TEST(Paie, ImpotProgressifAuxBornes) {
  const auto tranches = baremeNiger().tranchesImpot;
  // Cumulated tax at each upper bound of the Niger brackets.
  struct Cas {
    // Zero and negative incomes owe nothing. One franc above a bound changes the rate for that
    // franc alone: 300 001 gives 3 000.02.
    int64_t revenu;
    double impot;
  } cas[] = {{0, 0},
             {-5000, 0},
             {300000, 3000},
             {300001, 3000.02},
             {400000, 5000},
             {700000, 23000},
             {1000000, 62000},
             {1137000, 96250},
             {1500000, 187000},
             {2000000, 337000},
             {3000000, 657000},
             {3000100, 657035}};
  for (const auto& c : cas) EXPECT_DOUBLE_EQ(impotProgressif(c.revenu, tranches), c.impot) << c.revenu;
  // Brackets read as stored, out of order: never negative, nothing counted twice.
  std::vector<TranchePaie> desordre = {{500000, 10}, {200000, 50}, {std::nullopt, 20}};
  // The first bracket takes 500 000 × 10 % = 50 000. The second ends at 200 000, already covered,
  // and adds nothing. The open one takes the last 100 000 × 20 % = 20 000.
  EXPECT_DOUBLE_EQ(impotProgressif(600000, desordre), 50000 + 20000);
  EXPECT_DOUBLE_EQ(impotProgressif(100000, {{std::nullopt, 16.4}}), 16400);
  // Rates become whole numbers, 10 000 to the per cent, since a binary fraction cannot hold 16.4
  // exactly.
  EXPECT_EQ(tauxExact(16.4), 164000);
  EXPECT_EQ(tauxExact(5.25), 52500);
}

TEST(Paie, BaremeParPaysEtLectureIndulgente) {
  {
    essai::Banc b;
    // definirPays takes no bench, so the country outlives this one. The scale is read while
    // Senegal is set, then Niger is put back before the checks and the tests that follow.
    definirPays("SN");
    BaremePaie s = lireBareme(b.env);
    definirPays("NE");
    EXPECT_EQ(s.pays, "Sénégal");
    EXPECT_EQ(s.source, "Barème à compléter avec votre comptable (valeurs du Niger proposées par défaut)");
    EXPECT_DOUBLE_EQ(s.cnssEmployeur, 16.4);
    EXPECT_EQ(s.tranchesImpot.size(), 8u);
    EXPECT_EQ(lireBareme(b.env).pays, "Niger");
  }
  essai::Banc b;
  // A stored scale is read field by field: a bad or missing value is replaced on its own, without
  // rejecting the good ones beside it.
  b.stockage.ecrireTexte(cle::bareme,
                         R"({"pays":"Mali","cnssSalarie":3.6,"cnssEmployeur":"x","joursOuvres":0,"plafondCnss":-4,)"
                         R"("tranchesImpot":[{"jusqua":100000,"taux":0},{"jusqua":null,"taux":10}],"autre":1})");
  BaremePaie l = lireBareme(b.env);
  EXPECT_EQ(l.pays, "Mali");
  EXPECT_DOUBLE_EQ(l.cnssSalarie, 3.6);
  EXPECT_DOUBLE_EQ(l.cnssEmployeur, 16.4);  // not a number: the default
  EXPECT_EQ(l.joursOuvres, 1);              // forced to at least 1
  // A negative cap falls back to the default, unlike joursOuvres, which is brought up to the
  // nearest accepted value.
  EXPECT_EQ(l.plafondCnss, 500000);
  ASSERT_EQ(l.tranchesImpot.size(), 2u);
  // A null bound is read as no bound, the mark of the open last bracket.
  EXPECT_FALSE(l.tranchesImpot[1].jusqua);
  EXPECT_EQ(l.source, baremeNiger().source);
  // Saved again: today's date, the unknown field kept.
  l.joursOuvres = 22;
  enregistrerBareme(b.env, l);
  auto j = lireJson(*b.stockage.lireTexte(cle::bareme));
  EXPECT_EQ((*j)["date"], "2026-03-31");
  EXPECT_EQ((*j)["autre"], 1);
  EXPECT_EQ(lireBareme(b.env).joursOuvres, 22);
}

TEST(Paie, BaremeRefuseALaBonneRubrique) {
  // A case breaks one thing in a valid scale, so the field named by the error can be tied to that
  // change. Bracket fields carry their index, counted from 0.
  struct Cas {
    // Bounds must rise strictly: bracket 3 set to 700 000 equals the bound of bracket 2 and is
    // refused. The last bracket must stay open, one before it may not be open, and an empty list
    // is reported on jusqua-0.
    std::function<void(BaremePaie&)> changer;
    std::string champ;
  } cas[] = {
      {[](BaremePaie& b) { b.cnssSalarie = -1; }, "cnssSalarie"},
      {[](BaremePaie& b) { b.cnssEmployeur = 100.5; }, "cnssEmployeur"},
      {[](BaremePaie& b) { b.plafondCnss = -1; }, "plafondCnss"},
      {[](BaremePaie& b) { b.joursOuvres = 0; }, "joursOuvres"},
      {[](BaremePaie& b) { b.joursOuvres = 32; }, "joursOuvres"},
      {[](BaremePaie& b) { b.tranchesImpot[2].taux = 101; }, "taux-2"},
      {[](BaremePaie& b) { b.tranchesImpot[3].jusqua = 700000; }, "jusqua-3"},
      {[](BaremePaie& b) { b.tranchesImpot[7].jusqua = 9000000; }, "jusqua-7"},
      {[](BaremePaie& b) { b.tranchesImpot[1].jusqua.reset(); }, "jusqua-1"},
      {[](BaremePaie& b) { b.tranchesImpot.clear(); }, "jusqua-0"},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    BaremePaie bareme = baremeNiger();
    c.changer(bareme);
    // Stays empty when nothing is thrown, which makes the comparison below fail.
    std::string champ;
    try {
      enregistrerBareme(b.env, bareme);
    } catch (const ErreurChamp& e) {
      champ = e.champ();
    }
    EXPECT_EQ(champ, c.champ);
    EXPECT_FALSE(b.stockage.lireTexte(cle::bareme)) << c.champ;
  }
}

TEST(Paie, PayerAnnulerPuisRepayerSousUnNouveauNumero) {
  essai::Banc b;
  Employe awa = employe(b, "Awa");
  Bulletin b1 = payer(b, awa, "2026-03", 5000);
  EXPECT_EQ(b1.numero, "BUL-2026-000001");
  EXPECT_EQ(b1.brut, 105000);
  EXPECT_EQ(b1.statut, "paye");
  // operationId ties the payslip to its operation, which carries the net as the money paid out,
  // with the gross, the sums withheld and the employer share beside it.
  auto op = chercherOperation(b.env, b1.operationId);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->type, "salaire");
  EXPECT_EQ(op->libelle, "Salaire 2026-03 – Awa");
  EXPECT_EQ(op->montant, b1.net);
  EXPECT_EQ(op->brut, 105000);
  EXPECT_EQ(op->retenuesSociales, b1.cnssSalarie + b1.impot);
  EXPECT_EQ(op->chargesPatronales, b1.cnssEmployeur);
  EXPECT_EQ(op->periode, "2026-03");
  EXPECT_EQ(messageDe([&] { payer(b, awa); }), "Le salaire de ce mois est déjà payé pour cet employé.");

  // Taken after the payment, to show that the three refused cancellations write nothing.
  const auto avantRefus = b.stockage.instantane();
  EXPECT_EQ(messageDe([&] { annulerBulletin(b.env, {b1.id, "  "}); }), "Indiquez le motif de l'annulation.");
  // Control characters do not count as a reason: this text must be refused just like blanks.
  EXPECT_EQ(messageDe([&] { annulerBulletin(b.env, {b1.id, "\x07\x1b"}); }), "Indiquez le motif de l'annulation.");
  EXPECT_EQ(messageDe([&] { annulerBulletin(b.env, {b1.id, std::string(LONGUEUR_NOTE + 1, 'm')}); }),
            "Motif de l'annulation : 500 caractères au plus.");
  EXPECT_EQ(b.stockage.instantane(), avantRefus);
  annulerBulletin(b.env, {b1.id, " erreur de prime "});
  // The operation stays in the store, marked as cancelled, and can still be found by its id.
  EXPECT_TRUE(chercherOperation(b.env, b1.operationId)->annulee);
  EXPECT_EQ(lireBulletins(b.env)->front().statut, "annule");
  EXPECT_EQ(lireBulletins(b.env)->front().motifAnnulation, "erreur de prime");
  EXPECT_EQ(messageDe([&] { annulerBulletin(b.env, {b1.id, "encore"}); }), "Bulletin introuvable ou déjà annulé.");
  EXPECT_EQ(totauxPaieMois(*lireBulletins(b.env), "2026-03").nombre, 0);

  // Cancelling frees the month but not the number: 000001 stays with the cancelled payslip.
  Bulletin b2 = payer(b, awa);
  EXPECT_EQ(b2.numero, "BUL-2026-000002");
  // Numbers follow the year of the pay month, not of the payment.
  EXPECT_EQ(payer(b, awa, "2025-12").numero, "BUL-2025-000001");
  // February is paid after March and takes 000003: within a year, numbers follow the order of
  // payment.
  EXPECT_EQ(payer(b, awa, "2026-02").numero, "BUL-2026-000003");
  TotauxPaie t = totauxPaieMois(*lireBulletins(b.env), "2026-03");
  // March now has two payslips; the cancelled one is left out, so the totals are those of b2.
  EXPECT_EQ(t.nombre, 1);
  EXPECT_EQ(t.brut, 100000);
  EXPECT_EQ(t.net, 86729);
  EXPECT_EQ(t.chargesPatronales, 16400);
  EXPECT_EQ(t.coutTotal, 116400);
  // To remit are the employee share, the tax and the employer share, 29 671 in all.
  EXPECT_EQ(t.aReverser, 5250 + 8021 + 16400);
}

TEST(Paie, PaiementRefuseSansRienEcrire) {
  essai::Banc b;
  Employe awa = employe(b, "Awa");
  Employe zero = employe(b, "Zéro", "journalier", 2500);  // no attendance: nothing to pay
  enregistrerCompte(b.env, {"", "Ancien coffre", "caisse", 0, false});
  // The id is given on saving, so it is read back from the end of the list.
  const std::string inactif = lireComptes(b.env).back().id;
  struct Cas {
    SaisiePaie saisie;
    std::string message;
  } cas[] = {
      {{"personne", "2026-03", 0, false, "caisse"}, "Employé introuvable."},
      {{awa.id, "2026-13", 0, false, "caisse"}, "Choisissez le mois."},
      {{awa.id, "2026-03", -1, false, "caisse"}, "Indiquez une prime de 0 ou plus."},
      {{awa.id, "2026-03", 0, false, ""}, "Choisissez le compte."},
      {{awa.id, "2026-03", 0, false, inactif}, "Choisissez le compte."},
      {{awa.id, "2026-03", 0, false, "disparu"}, "Choisissez le compte."},
      {{zero.id, "2026-03", 0, false, "caisse"}, "Rien à payer pour ce mois."},
  };
  // Taken once the set-up is done and compared after the whole series, so a trace left by one of
  // the refusals would show.
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) EXPECT_EQ(messageDe([&] { payerSalaire(b.env, c.saisie); }), c.message);
  EXPECT_EQ(b.stockage.instantane(), avant);
}

TEST(Paie, AvanceRetenueRendueALAnnulationEtNetNulPaye) {
  essai::Banc b;
  Employe awa = employe(b, "Awa");
  SaisieAvance s{awa.id, 150000, "totalite", 0, "caisse", ""};
  donnerAvance(b.env, s);
  // The 150 000 are due in one go, but the deduction stops at the net before the advance.
  EXPECT_EQ(paieDuMois(b.env, awa, "2026-03", 0, false).avanceDeduite, 86729);
  // The advance takes the whole net: paid all the same, at 0.
  Bulletin b1 = payer(b, awa);
  EXPECT_EQ(b1.net, 0);
  EXPECT_EQ(b1.avanceDeduite, 86729);
  auto op = chercherOperation(b.env, b1.operationId);
  ASSERT_TRUE(op);
  // The operation exists although no money moves, because it carries the gross for the profit.
  EXPECT_EQ(op->montant, 0);
  EXPECT_EQ(op->brut, 100000);
  // No journal line for it, but the profit counts the gross and the employer charge.
  const DonneesArgent d = lireDonneesArgent(b.env);
  for (const auto& l : journalArgent(d)) EXPECT_NE(l.id, "op:" + op->id);
  const Tresorerie t = Tresorerie::lire(b.env);
  // The advance is what took 150 000 out of the cash account; a salary with a net of 0 takes
  // nothing more.
  EXPECT_EQ(t.soldes(lireComptes(b.env))["caisse"], -150000);
  // March costs 100 000 gross + 16 400 employer share, and the advance is not added on top. Both
  // ways of working out the profit must agree.
  EXPECT_EQ(t.benefice("2026-03-01", "2026-04-01").salaires, 116400);
  EXPECT_EQ(beneficePeriode(d, "2026-03-01", "2026-04-01").salaires, 116400);
  // The next month takes what remains.
  EXPECT_EQ(paieDuMois(b.env, awa, "2026-04", 0, false).avanceDeduite, 150000 - 86729);
  // Cancelling gives the deduction back.
  annulerBulletin(b.env, {b1.id, "erreur"});
  // The whole 150 000 is due again, so April is once more limited by its net and not by the 63 271
  // that remained.
  EXPECT_EQ(paieDuMois(b.env, awa, "2026-04", 0, false).avanceDeduite, 86729);
}

// Pays and then cancels in a store with little room left, at sixty levels of filling, so that the
// refusal falls at different points. Whatever the point, a payslip and its operation must have
// changed together or not at all.
TEST(Paie, PaiementEtAnnulationEntiersOuRienSousLimiteDePages) {
  int refus = 0, succes = 0;
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    essai::Banc b;
    // The long name here and the long reason below make the writes bigger, so they meet the limit
    // more easily.
    Employe awa = employe(b, std::string(100, 'a'));
    lireComptes(b.env);
    // The payment adds March while the cancellation aims at February, so the effect of either step
    // can be told apart afterwards.
    Bulletin premier = payer(b, awa, "2026-02");
    b.remplirStockage(10, remplissage);
    bool paye = false, annule = false;
    try {
      payer(b, awa, "2026-03");
      paye = true;
      annulerBulletin(b.env, {premier.id, std::string(400, 'm')});
      annule = true;
      ++succes;
    } catch (const ErreurMetier& e) {
      EXPECT_EQ(std::string(e.what()), MESSAGE_STOCKAGE);
      ++refus;
    }
    // The limits are lifted before reading back, so the checks see the stored state and not
    // another refusal.
    b.stockage.limiterPages(1000000);
    b.stockage.refuserApres(-1);
    const auto bulletins = lireBulletins(b.env);
    EXPECT_EQ(bulletins->size(), paye ? 2u : 1u) << remplissage;
    // A payslip has one operation, and cancelling removes neither, so the two counts stay equal.
    EXPECT_EQ(lireOperations(b.env).size(), bulletins->size()) << remplissage;
    const bool opAnnulee = chercherOperation(b.env, premier.operationId)->annulee;
    EXPECT_EQ(opAnnulee, annule) << remplissage;
    // The newest payslip comes first, so back() is the February one whether or not March was paid.
    EXPECT_EQ(bulletins->back().statut, annule ? "annule" : "paye") << remplissage;
  }
  // Both outcomes must have occurred; otherwise the range of fillings missed the limit and the
  // loop proved nothing.
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

TEST(Paie, PageDuBulletinEtApercu) {
  essai::Banc b(1774944900000, true);
  SaisieEmploye s;
  // The tag in the name shows whether text is escaped before it enters the page.
  s.nom = "Awa <b>";
  s.poste = "Vendeuse";
  s.montantBase = 100000;
  s.dateEntree = "2025-01-06";
  s.numeroCnss = "NE-123";
  Employe awa = enregistrerEmploye(b.env, s);
  SaisieAvance a{awa.id, 10000, "totalite", 0, "caisse", ""};
  // Given before the payment, so that the payslip has a repayment line to show.
  donnerAvance(b.env, a);
  Structure entreprise;
  entreprise.nom = "Boutique Awa";
  entreprise.commune = "Niamey";
  entreprise.region = "Niamey";
  const BaremePaie bareme = baremeNiger();
  Bulletin paye = payer(b, awa);
  const std::string page = pageBulletin(awa, paye, bareme, entreprise);
  for (const char* attendu :
       {"BULLETIN DE PAIE", "BUL-2026-000001", "mars 2026", "Awa &lt;b&gt;", "Vendeuse", "Entré(e) le 06/01/2025",
        "CNSS NE-123", "Salaire de base (mensuel)", "Cotisation sociale salarié (5,25 %)", "Remboursement d&#39;avance",
        "Cotisations sociales employeur (16,4 %)", "Jours présents : 0 · demi-journées : 0 · absences : 0",
        "Signature de l&#39;employeur", "#8e4711", "Niamey, Niamey"})
    EXPECT_NE(page.find(attendu), std::string::npos) << attendu;
  EXPECT_EQ(page.find("Awa <b>"), std::string::npos);
  EXPECT_EQ(page.find("Primes"), std::string::npos);  // no bonus, no line

  Contexte ctx(b.env, b.session);
  // bulletinProjet receives no environment and so cannot take a number from the store; the draft's
  // reference is built from its month instead.
  Bulletin projet = bulletinProjet(awa, "2026-04", paieDuMois(b.env, awa, "2026-04", 0, false), false);
  imprimerBulletin(ctx, awa, projet, bareme, entreprise);
  ASSERT_EQ(b.hote.appels.size(), 1u);
  EXPECT_EQ(b.hote.appels[0].arguments["reference"], "BUL-2026-04-PROJET");
  EXPECT_EQ(b.hote.appels[0].arguments["kind"], "Bulletin de paie");
}

}  // namespace kobel
