/*
 * Checks the staff rules beneath the screen: employees, presences, piece work and salary advances,
 * called directly with a Banc that supplies storage and a clock. Refusals are compared as a pair
 * of field and message, often with a snapshot of the storage taken before and after to prove that
 * nothing was written. Two tests fill the storage step by step so that writes fail at different
 * moments, then compare what is kept in memory with what is stored. The calculations on months,
 * counts and outstanding advances are tried on small tables of values.
 */
#include "ui/money/personnel/personnel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/comptes/comptes.hpp"

namespace kobel {
namespace {

using namespace std::string_literals;

// Stores an employee with a fixed entry date, so the result does not hang on the bench's clock.
// Passing actif as false gives someone who has already left.
Employe employe(essai::Banc& b, std::string nom, std::string type = "mensuel", int64_t montant = 100000,
                bool actif = true) {
  SaisieEmploye s;
  s.nom = std::move(nom);
  s.typePaie = std::move(type);
  s.montantBase = montant;
  s.dateEntree = "2025-01-06";
  s.actif = actif;
  return enregistrerEmploye(b.env, s);
}

using essai::refusDe;

// Gives an advance paid from the "caisse" account, to be withheld in one go unless a mode and an
// instalment are passed. The employee must be in service, or donnerAvance refuses.
Avance avance(essai::Banc& b, const std::string& employeId, int64_t montant, std::string mode = "totalite",
              int64_t tranche = 0) {
  SaisieAvance s;
  s.employeId = employeId;
  s.montant = montant;
  s.mode = std::move(mode);
  s.tranche = tranche;
  s.compteId = "caisse";
  return donnerAvance(b.env, s);
}

}  // namespace

// Codes follow creation order and stay with the employee through an update, even when the name,
// pay type and status all change. Surrounding spaces are trimmed from the name.
TEST(Personnel, CodesGardesEtEmployeMisAJourEnPlace) {
  essai::Banc b;
  Employe awa = employe(b, "  Awa  ");
  Employe ali = employe(b, "Ali");
  EXPECT_EQ(awa.code, "EMP-0001");
  EXPECT_EQ(awa.nom, "Awa");
  EXPECT_EQ(ali.code, "EMP-0002");
  SaisieEmploye s;
  s.id = awa.id;
  s.nom = "Awa Issa";
  s.typePaie = "journalier";
  s.montantBase = 2500;
  s.actif = false;
  Employe maj = enregistrerEmploye(b.env, s);
  EXPECT_EQ(maj.code, "EMP-0001");
  auto tous = lireEmployes(b.env);
  ASSERT_EQ(tous->size(), 2u);
  EXPECT_EQ((*tous)[0].nom, "Awa Issa");  // replaced in place, creation order kept
  EXPECT_FALSE((*tous)[0].actif);
  EXPECT_EQ((*tous)[1].code, "EMP-0002");
  // An id matching nobody creates a new employee.
  s.id = "inconnu";
  // Two employees exist, so the next code is EMP-0003: the unknown id is neither refused nor
  // allowed to overwrite someone.
  EXPECT_EQ(enregistrerEmploye(b.env, s).code, "EMP-0003");
}

// Each case spoils one field of an otherwise valid entry, so the refusal can be tied to that
// field. The limits covered are a negative salary, one above 1000000000000, a name of 121
// characters, an unknown pay type and a well-formed date that is not in the calendar.
TEST(Personnel, EmployeRefuseALaBonneRubriqueSansRienEcrire) {
  struct Cas {
    std::function<void(SaisieEmploye&)> changer;
    std::string champ, message;
  } cas[] = {
      {[](SaisieEmploye& s) { s.nom = "   "; }, "nom", "Le nom de l'employé est obligatoire."},
      {[](SaisieEmploye& s) { s.montantBase = -1; }, "montantBase", "Indiquez le salaire."},
      {[](SaisieEmploye& s) { s.montantBase = 1000000000001; }, "montantBase", "Indiquez le salaire."},
      {[](SaisieEmploye& s) { s.typePaie = "horaire"; }, "typePaie", "Choisissez comment il est payé."},
      {[](SaisieEmploye& s) { s.dateEntree = "2026-02-30"; }, "dateEntree", "Choisissez une date valide."},
      {[](SaisieEmploye& s) { s.nom = std::string(121, 'n'); }, "nom", "Nom : 120 caractères au plus."},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    employe(b, "Awa");
    // Taken after Awa is stored, so the comparison also shows that a refused entry leaves existing
    // records untouched.
    const auto avant = b.stockage.instantane();
    SaisieEmploye s;
    s.nom = "Ali";
    c.changer(s);
    EXPECT_EQ(refusDe([&] { enregistrerEmploye(b.env, s); }), std::make_pair(c.champ, c.message));
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
}

// What the staff records store loses its control characters (C0, DEL, C1);
// a one-line text turns a line break into a space, a note keeps it.
TEST(Personnel, TextesStockesSansCaracteresDeControle) {
  essai::Banc b;
  SaisieEmploye s;
  s.nom = "Awa\x07 Diallo\x1b";
  // U+0085 takes two bytes in UTF-8 and both must go, whereas the line break in the middle becomes
  // a space so that the words don't run together.
  s.poste = "Vendeuse\nen chef\u0085";
  // The s suffix keeps the length of the literal; without it the text would end at the NUL byte
  // and the test would see just "90".
  s.telephone = "90\x00 12 34"s;
  s.note = "Ligne 1\nLigne\x7f 2";
  s.dateEntree = "2025-01-06";
  const Employe e = enregistrerEmploye(b.env, s);
  EXPECT_EQ(e.nom, "Awa Diallo");
  EXPECT_EQ(e.poste, "Vendeuse en chef");
  EXPECT_EQ(e.telephone, "90 12 34");
  EXPECT_EQ(e.note, "Ligne 1\nLigne 2");
  EXPECT_EQ(lireEmployes(b.env)->front().nom, "Awa Diallo");

  Employe couturier = employe(b, "Moussa", "tache", 300);
  // Removal works on single characters: the escape byte goes, but the visible "[31m" after it is
  // ordinary text and stays. The line break stays too, because a task's note is a multi-line text.
  EXPECT_EQ(ajouterTache(b.env, {couturier.id, "2026-03-02", 2, "ourlets\x1b[31m\nfinis"}).note, "ourlets[31m\nfinis");
  SaisieAvance a;
  a.employeId = e.id;
  a.montant = 1000;
  a.compteId = "caisse";
  a.note = "\x01urgent";
  EXPECT_EQ(donnerAvance(b.env, a).note, "urgent");
}

// Follows one day through the full cycle, then counts a month from a map built by hand, then tries
// the refusals.
TEST(Personnel, CycleDesPresencesEtComptesDuMois) {
  essai::Banc b;
  Employe awa = employe(b, "Awa");
  const std::string cle = awa.id + "|2026-03-10";
  std::string etat;
  const char* attendus[] = {"present", "absent", "demi", ""};
  for (const char* attendu : attendus) {
    // The state starts empty and each result feeds the next step: empty, present, absent, demi,
    // and back to empty. Noting the empty state erases the entry.
    etat = std::string(presenceSuivante(etat));
    noterPresence(b.env, {awa.id, "2026-03-10", etat});
    EXPECT_EQ(etat, attendu);
    Presences p = *lirePresences(b.env);
    if (etat.empty()) {
      EXPECT_EQ(p.count(cle), 0u);
    } else {
      EXPECT_EQ(p.at(cle), etat);
    }
  }
  EXPECT_EQ(*b.stockage.lireTexte(cle::presences), "{}");  // the key is gone

  // Only this employee's days of this month count; an id that is a prefix of another stays apart.
  Presences p = {{awa.id + "|2026-03-01", "present"}, {awa.id + "|2026-03-02", "present"},
                 {awa.id + "|2026-03-03", "demi"},    {awa.id + "|2026-03-31", "absent"},
                 {awa.id + "|2026-04-01", "present"}, {awa.id + "|2026-02-28", "present"},
                 {awa.id + "x|2026-03-05", "present"}, {awa.id + "|2026-03-1", "present"}};
  // Four of the eight entries count: 1 and 2 March present, 3 March half, 31 March absent. The
  // April and February days, the longer id and the malformed "2026-03-1" are left out.
  ComptePresences c = compterPresences(awa.id, "2026-03", p);
  EXPECT_EQ(c.presents, 2);
  EXPECT_EQ(c.demis, 1);
  EXPECT_EQ(c.absents, 1);
  EXPECT_EQ(c.saisis, 4);
  // Counting in half days keeps the total a whole number: 2 present days × 2 + 1 half day = 5.
  EXPECT_EQ(c.demiJoursTravailles(), 5);

  // Refusals write nothing.
  const auto avant = b.stockage.instantane();
  // The pair from refusDe holds the field first and the message second; each line checks the part
  // that tells its refusal apart.
  EXPECT_EQ(refusDe([&] { noterPresence(b.env, {"personne", "2026-03-10", "present"}); }).second, "Employé introuvable.");
  EXPECT_EQ(refusDe([&] { noterPresence(b.env, {awa.id, "2026-03-32", "present"}); }).first, "jour");
  EXPECT_EQ(refusDe([&] { noterPresence(b.env, {awa.id, "2026-03-10", "malade"}); }).second, "État de présence inconnu.");
  EXPECT_EQ(b.stockage.instantane(), avant);
}

// Unreadable stored text gives an empty map instead of an exception. The cases are an array, text
// that is not JSON, a bare string, and an object whose values are an unknown state and a number.
TEST(Personnel, PresencesIllisiblesLuesVides) {
  for (std::string texte : {"[1,2]", "pas du json", "\"present\"", R"({"a|2026-03-01":"malade","b|2026-03-01":1})"}) {
    essai::Banc b;
    b.stockage.ecrireTexte(cle::presences, texte);
    EXPECT_TRUE(lirePresences(b.env)->empty()) << texte;
  }
}

// The map is kept parsed between changes; what is kept is always what is stored:
// after a click, after a click refused by a full store or rolled back, and
// after the key was written some other way (a restore).
TEST(Personnel, PresencesGardeesSuiventLeStockage) {
  // Drops the copy kept in memory, then reads again, which forces the map to be parsed from the
  // stored text.
  auto relu = [](essai::Banc& b) {
    b.stockage.oublierMemoire();
    return *lirePresences(b.env);
  };
  int refus = 0, succes = 0;
  // Each round leaves a different amount of room, so the write of 10 March fails in some rounds
  // and succeeds in others.
  for (int remplissage = 0; remplissage < 40; ++remplissage) {
    essai::Banc b;
    Employe awa = employe(b, "Awa");
    noterPresence(b.env, {awa.id, "2026-03-09", "present"});
    ASSERT_EQ(lirePresences(b.env)->size(), 1u);
    b.remplirStockage(10, remplissage);
    try {
      noterPresence(b.env, {awa.id, "2026-03-10", "absent"});
      ++succes;
    } catch (const ErreurMetier& e) {
      // The one refusal expected here is the full storage; another business message would mean
      // that the write was stopped for a different reason.
      EXPECT_EQ(std::string(e.what()), MESSAGE_STOCKAGE);
      ++refus;
    }
    b.stockage.limiterPages(1000000);
    b.stockage.refuserApres(-1);
    // Copied by value before relu runs, because relu discards the kept map that this result came
    // from. Reading in the other order would compare the stored text with itself.
    const Presences garde = *lirePresences(b.env);
    EXPECT_EQ(garde, relu(b)) << remplissage;
  }
  // Both counters must move, otherwise the loop would have tested a single outcome and proved
  // nothing about the other.
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);

  essai::Banc b;
  Employe awa = employe(b, "Awa");
  noterPresence(b.env, {awa.id, "2026-03-09", "demi"});
  try {
    // The inner write succeeds and updates the kept map before the exception undoes the
    // transaction, so the map has to lose 10 March along with the storage.
    b.stockage.transaction([&] {
      noterPresence(b.env, {awa.id, "2026-03-10", "present"});
      throw ErreurMetier("Annulé."_fr);
    });
  } catch (const ErreurMetier&) {
  }
  EXPECT_EQ(*lirePresences(b.env), (Presences{{awa.id + "|2026-03-09", "demi"}}));
  // Writes the key without going through noterPresence; the next read must notice it and not
  // answer from the old map.
  b.stockage.ecrireTexte(cle::presences, R"({"x|2026-03-01":"absent"})");
  EXPECT_EQ(*lirePresences(b.env), (Presences{{"x|2026-03-01", "absent"}}));
}

// Covers a leap and an ordinary February and months of 30 and 31 days. A month that is out of
// range or not written as YYYY-MM gives an empty list, not an error. Weekdays are numbered from
// Sunday = 0.
TEST(Personnel, JoursDuMois) {
  EXPECT_EQ(joursDuMois("2024-02").size(), 29u);
  EXPECT_EQ(joursDuMois("2026-02").size(), 28u);
  EXPECT_EQ(joursDuMois("2026-03").front(), "2026-03-01");
  EXPECT_EQ(joursDuMois("2026-03").back(), "2026-03-31");
  EXPECT_EQ(joursDuMois("2026-04").size(), 30u);
  for (const char* faux : {"2026-13", "2026-00", "2026-3", "abcd-01", ""}) EXPECT_TRUE(joursDuMois(faux).empty()) << faux;
  EXPECT_EQ(jourDeSemaine("2025-12-01"), 1);  // a Monday
  EXPECT_EQ(jourDeSemaine("2026-03-29"), 0);  // a Sunday
}

TEST(Personnel, MarquerPresentsLesJoursOuvresPassesNonNotes) {
  // December 2025 starts on a Monday; on the 31st every day is past.
  essai::Banc b(1767182400000);  // 2025-12-31T12:00:00Z
  Employe awa = employe(b, "Awa"), ali = employe(b, "Ali"), parti = employe(b, "Parti", "mensuel", 0, false);
  noterPresence(b.env, {ali.id, "2025-12-02", "absent"});
  // December has 31 days and four Sundays, which leaves 27 for Awa, today included. Ali already
  // has one day noted, so 26 are added for him. Parti is out of service and adds none, and the
  // return value is the number of days newly marked.
  EXPECT_EQ(marquerPresentsPasses(b.env, {"2025-12"}), 27 + 26);
  Presences p = *lirePresences(b.env);
  EXPECT_EQ(compterPresences(awa.id, "2025-12", p).presents, 27);  // the four Sundays left out
  EXPECT_EQ(compterPresences(ali.id, "2025-12", p).absents, 1);   // a noted day is kept
  EXPECT_EQ(compterPresences(ali.id, "2025-12", p).presents, 26);
  EXPECT_EQ(compterPresences(parti.id, "2025-12", p).saisis, 0);
  EXPECT_EQ(p.count(awa.id + "|2025-12-07"), 0u);  // a Sunday

  // Mid-month: nothing after today.
  b.horloge.regler(1768219200000);  // 2026-01-12T12:00:00Z, a Monday
  // From 1 to 12 January there are 12 days, less Sundays 4 and 11, which makes 10 for each of the
  // two employees in service.
  EXPECT_EQ(marquerPresentsPasses(b.env, {"2026-01"}), 2 * 10);
  EXPECT_EQ(marquerPresentsPasses(b.env, {"2026-01"}), 0);  // a second press changes nothing
  for (const char* mois : {"", "2026-13", "2026-1", "janvier"})
    EXPECT_EQ(refusDe([&] { marquerPresentsPasses(b.env, {mois}); }), std::make_pair(std::string("mois"), std::string("Choisissez le mois.")))
        << mois;
}

// A task needs a piece worker, a real date and a usable quantity. Awa is paid by the month, so her
// id is refused with the same message as an unknown one.
TEST(Personnel, TravailALaTacheEtSesRefus) {
  essai::Banc b;
  Employe couturier = employe(b, "Moussa", "tache", 300);
  Employe awa = employe(b, "Awa");
  Tache t1 = ajouterTache(b.env, {couturier.id, "2026-03-02", 12.5, " ourlets "});
  Tache t2 = ajouterTache(b.env, {couturier.id, "2026-03-03", 3, ""});
  EXPECT_EQ(t1.note, "ourlets");
  auto taches = lireTaches(b.env);
  ASSERT_EQ(taches->size(), 2u);
  EXPECT_EQ((*taches)[0].id, t2.id);  // newest first
  EXPECT_DOUBLE_EQ((*taches)[1].quantite, 12.5);

  // NaN is neither below nor equal to zero and infinity is above it, so a bare test against zero
  // would let both through. The value 0.0001 is positive yet still counts as no quantity.
  struct Cas {
    SaisieTache saisie;
    std::string champ, message;
  } cas[] = {
      {{couturier.id, "2026-03-02", 0, ""}, "quantite", "Indiquez une quantité."},
      {{couturier.id, "2026-03-02", -2, ""}, "quantite", "Indiquez une quantité."},
      {{couturier.id, "2026-03-02", std::nan(""), ""}, "quantite", "Indiquez une quantité."},
      {{couturier.id, "2026-03-02", std::numeric_limits<double>::infinity(), ""}, "quantite", "Indiquez une quantité."},
      {{couturier.id, "2026-03-02", 0.0001, ""}, "quantite", "Indiquez une quantité."},
      {{couturier.id, "2026-02-31", 1, ""}, "date", "Choisissez une date valide."},
      {{awa.id, "2026-03-02", 1, ""}, "employeId", "Choisissez l'employé."},
      {{"personne", "2026-03-02", 1, ""}, "employeId", "Choisissez l'employé."},
  };
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas)
    EXPECT_EQ(refusDe([&] { ajouterTache(b.env, c.saisie); }), std::make_pair(c.champ, c.message)) << c.message;
  EXPECT_EQ(b.stockage.instantane(), avant);

  supprimerTache(b.env, {t1.id});
  // Deleting an unknown id is silently ignored: it neither throws nor removes the remaining task.
  supprimerTache(b.env, {"inconnu"});
  taches = lireTaches(b.env);
  ASSERT_EQ(taches->size(), 1u);
  EXPECT_EQ((*taches)[0].id, t2.id);
}

// An advance comes with a cash operation that carries its amount, employee and date, and the two
// are linked by operationId. Numbers run on within a year and start again at 000001 in the next.
TEST(Personnel, AvanceEtSonOperationNumeroteeParAnnee) {
  essai::Banc b;
  Employe awa = employe(b, "Awa");
  Avance a1 = avance(b, awa.id, 15000, "tranches", 5000);
  EXPECT_EQ(a1.numero, "AVA-2026-000001");
  EXPECT_EQ(a1.tranche, 5000);
  // Looks the operation up by the id stored on the advance, which proves that the link leads to a
  // record that exists.
  auto op = chercherOperation(b.env, a1.operationId);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->type, "avance");
  EXPECT_EQ(op->montant, 15000);
  EXPECT_EQ(op->employeId, awa.id);
  EXPECT_EQ(op->libelle, "Avance sur salaire – Awa");
  EXPECT_EQ(op->date, a1.date);
  EXPECT_EQ(avance(b, awa.id, 2000).numero, "AVA-2026-000002");
  // The year is the local one: 31 December 23:30 UTC is already 1 January in Niamey.
  b.horloge.regler(1798759800000);  // 2026-12-31T23:30:00Z
  Avance a3 = avance(b, awa.id, 1000);
  EXPECT_EQ(a3.numero, "AVA-2027-000001");
  EXPECT_EQ(a3.tranche, 0);  // "totalite" keeps no instalment
  EXPECT_EQ(lireAvances(b.env)->front().id, a3.id);
}

TEST(Personnel, AvanceRefuseeSansRienEcrire) {
  essai::Banc b;
  Employe awa = employe(b, "Awa");
  Employe parti = employe(b, "Parti", "mensuel", 1000, false);
  enregistrerCompte(b.env, {"", "Ancien coffre", "caisse", 0, false});
  // The account just added is the last in the list. It is of the right type but not in use, so the
  // refusal further down can come from nothing but its status.
  const std::string inactif = lireComptes(b.env).back().id;
  // Some cases capture by reference to reach the ids created above. "mensuel" is a valid pay type
  // but not a way to repay, and "tranches" is refused because the instalment is still zero.
  struct Cas {
    std::function<void(SaisieAvance&)> changer;
    std::string champ, message;
  } cas[] = {
      {[&](SaisieAvance& s) { s.employeId = parti.id; }, "employeId", "Choisissez l'employé."},
      {[&](SaisieAvance& s) { s.employeId = "personne"; }, "employeId", "Choisissez l'employé."},
      {[](SaisieAvance& s) { s.montant = 0; }, "montant", "Indiquez un montant."},
      {[](SaisieAvance& s) { s.montant = -5; }, "montant", "Indiquez un montant."},
      {[](SaisieAvance& s) { s.mode = "mensuel"; }, "mode", "Choisissez le mode de remboursement."},
      {[](SaisieAvance& s) { s.mode = "tranches"; }, "tranche", "Indiquez le montant retenu à chaque paie."},
      {[](SaisieAvance& s) { s.compteId = ""; }, "compteId", "Choisissez le compte."},
      {[](SaisieAvance& s) { s.compteId = "disparu"; }, "compteId", "Choisissez le compte."},
      {[&](SaisieAvance& s) { s.compteId = inactif; }, "compteId", "Choisissez le compte."},
  };
  // One snapshot serves every case: if a single refusal had written something, the comparison
  // after the loop would fail.
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    SaisieAvance s;
    s.employeId = awa.id;
    s.montant = 5000;
    s.compteId = "caisse";
    c.changer(s);
    EXPECT_EQ(refusDe([&] { donnerAvance(b.env, s); }), std::make_pair(c.champ, c.message)) << c.message;
  }
  EXPECT_EQ(b.stockage.instantane(), avant);
}

// An advance and its cash operation must be stored together or not at all; one without the other
// would make the cash balance disagree with what the employee owes.
TEST(Personnel, AvanceEcriteEntierementOuPasDuTout) {
  int refus = 0, succes = 0;
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    essai::Banc b;
    Employe awa = employe(b, "Awa");
    lireComptes(b.env);
    b.remplirStockage(10, remplissage);
    try {
      // Positional initialisation follows the order of the fields: employee, amount, mode,
      // instalment, account, note. The 400-character note makes the record larger, so the write
      // needs more room.
      SaisieAvance s{awa.id, 5000, "tranches", 1000, "caisse", std::string(400, 'n')};
      donnerAvance(b.env, s);
      ++succes;
    } catch (const ErreurMetier& e) {
      EXPECT_EQ(std::string(e.what()), MESSAGE_STOCKAGE);
      ++refus;
    }
    b.stockage.limiterPages(1000000);
    b.stockage.refuserApres(-1);
    // Counts the stored collections directly, not the view kept in memory, so that the view can be
    // checked against them below. Both counts are 0 after a refusal and 1 after a success.
    const size_t avances = b.stockage.lireCollection(cle::avances).size();
    const size_t operations = b.stockage.lireCollection(cle::operations).size();
    EXPECT_EQ(avances, operations) << remplissage;
    EXPECT_EQ(lireAvances(b.env)->size(), avances) << remplissage;  // the kept view follows a rollback
  }
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

TEST(Personnel, ResteEtRetenueProposee) {
  // Builds an advance in memory with the fields the calculation reads; nothing is stored. The
  // employee defaults to "e", the one the table asks about.
  auto av = [](std::string date, int64_t montant, std::string mode, int64_t tranche, std::string qui = "e") {
    Avance a;
    a.employeId = std::move(qui);
    a.date = std::move(date);
    a.montant = montant;
    a.mode = std::move(mode);
    a.tranche = tranche;
    return a;
  };
  // Each row gives the advances, the total already withheld, and the expected remainder and
  // proposal. Rows with two or more advances list the newest first, and that order matters because
  // withholdings are set against the oldest first.
  struct Cas {
    const char* nom;
    std::vector<Avance> avances;  // newest first, as stored
    int64_t deduit, reste, propose;
  } cas[] = {
      {"rien", {}, 0, 0, 0},
      {"deux en tranches",
       {av("2026-02-01", 10000, "tranches", 3000), av("2026-01-01", 10000, "tranches", 2000)},
       0, 20000, 3000},
      {"une en une fois en plus",
       {av("2026-03-01", 5000, "totalite", 0), av("2026-02-01", 10000, "tranches", 3000),
        av("2026-01-01", 10000, "tranches", 2000)},
       0, 25000, 25000},
      {"reste plus petit que la tranche", {av("2026-01-01", 15000, "tranches", 5000)}, 12000, 3000, 3000},
      {"en une fois déjà remboursée",
       {av("2026-02-01", 20000, "tranches", 4000), av("2026-01-01", 5000, "totalite", 0)},
       5000, 20000, 4000},
      {"tranche nulle", {av("2026-01-01", 8000, "tranches", 0)}, 0, 8000, 8000},
      {"tout remboursé", {av("2026-01-01", 8000, "tranches", 2000)}, 9000, 0, 0},
      {"un autre employé", {av("2026-01-01", 8000, "totalite", 0, "autre")}, 0, 0, 0},
  };
  for (const auto& c : cas) {
    // The remainder is the employee's advances less what was withheld, with a floor of zero: 15000
    // - 12000 = 3000, but 8000 - 9000 gives 0.
    EXPECT_EQ(resteAvance("e", c.avances, c.deduit), c.reste) << c.nom;
    // Two open instalment plans of 3000 and 2000 propose 3000, not their sum. An open single
    // repayment asks for everything, 25000. Once the 5000 withheld has cleared the older single
    // repayment, the newer plan's 4000 applies. A proposal is capped by the remainder, and a zero
    // instalment proposes all of it.
    EXPECT_EQ(avanceProposee("e", c.avances, c.deduit), c.propose) << c.nom;
  }
  // A minimal payslip with the three fields avancesRetenues needs, so the sum can be tested
  // without building real payslips.
  struct B {
    std::string employeId, statut;
    int64_t avanceDeduite;
  };
  std::vector<B> bulletins = {{"e", "paye", 3000}, {"e", "annule", 3000}, {"x", "paye", 500}, {"e", "paye", 2000}};
  // 3000 + 2000 from the paid slips of "e"; the cancelled slip withheld nothing in the end, and
  // the 500 belongs to someone else.
  EXPECT_EQ(avancesRetenues("e", bulletins), 5000);
}

}  // namespace kobel
