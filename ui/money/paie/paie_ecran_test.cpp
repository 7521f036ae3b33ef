/*
 * Drives the payroll and finance screens through the test bench as clicks would: ouvrir draws a
 * page, envoyer sends an action with its form values, and the checks read the returned HTML and
 * effects. What was stored is then read back with the domain functions, because a page could
 * announce a success that was not written. Later steps of a test rest on what earlier steps
 * stored, so their order matters. Where users are set up, the session key in magasinSession
 * decides who acts.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/paie/paie.hpp"

namespace kobel {
namespace {

using essai::Banc;

bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

Employe employe(Banc& b, std::string nom, std::string type = "mensuel", int64_t montant = 100000) {
  SaisieEmploye s;
  s.nom = std::move(nom);
  s.typePaie = std::move(type);
  s.montantBase = montant;
  return enregistrerEmploye(b.env, s);
}

// The HTML of one row of the table.
std::string ligne(const Json& r, const std::string& code) {
  // A missing row gives an empty string, in which no text is found; a check that something is
  // absent therefore goes with one that finds text in the same row.
  const std::string h = Banc::html(r);
  const size_t p = h.find("data-testid=\"paie-" + code + "\"");
  if (p == std::string::npos) return "";
  return h.substr(p, h.find("</tr>", p) - p);
}

// The ids p, g and c are what the tests put under the session key to act as owner, manager or
// accountant.
void utilisateurs(Banc& b) {
  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("g", "Gérant", "Actif", "1234"),
                               essai::personne("c", "Comptable", "Actif", "1234")});
}

}  // namespace

TEST(EcranPaie, LigneEnDirectPuisPayeeEtAnnulee) {
  // 1774944900000 ms is 31 March 2026, 08:15 UTC, so the page starts on March. The second argument
  // gives the bench a host, whose calls are counted below.
  Banc b(1774944900000, true);
  auto r = b.ouvrir("paie");
  EXPECT_TRUE(contient(r, "Ajoutez d'abord vos employés dans le module Personnel."));
  Employe awa = employe(b, "Awa");
  noterPresence(b.env, {awa.id, "2026-03-02", "absent"});
  // Awa was saved after the page was drawn; going a month forward and back asks for March again,
  // now with her row.
  r = b.envoyer("paie.mois-suivant");
  r = b.envoyer("paie.mois-precedent");
  EXPECT_TRUE(contient(r, "mars 2026"));
  std::string l = ligne(r, "EMP-0001");
  // The absence is noted but not withheld yet: 100 000 − 5 250 − 8 021 = 86 729.
  EXPECT_NE(l.find("86\u202F729 FCFA"), std::string::npos) << l;
  EXPECT_NE(l.find("retenir les absences"), std::string::npos);
  // Bonus and absences apply at once.
  r = b.envoyer("paie.brouillon-ligne", {{"primes", "10 000"}, {"retenir", true}}, awa.id);
  // With 26 working days in the scale, one absence costs 100 000 / 26 = 3 846.15, rounded to 3
  // 846.
  l = ligne(r, "EMP-0001");
  EXPECT_NE(l.find("mensuel − 1 j d'absence"), std::string::npos) << l;
  EXPECT_NE(l.find("106\u202F154 FCFA"), std::string::npos) << l;  // 100 000 − 3 846 + 10 000
  r = b.envoyer("paie.brouillon-ligne", {{"primes", "abc"}}, awa.id);
  EXPECT_NE(ligne(r, "EMP-0001").find("erreur-primes-EMP-0001"), std::string::npos);
  r = b.envoyer("paie.payer", {{"primes", "abc"}}, awa.id);
  EXPECT_TRUE(lireBulletins(b.env)->empty());

  // The preview and the payment.
  r = b.envoyer("paie.apercu", {{"primes", "0"}, {"retenir", false}}, awa.id);
  // The payment that follows still gets number 000001, so the preview must not use up a number.
  ASSERT_EQ(b.hote.appels.size(), 1u);
  EXPECT_EQ(b.hote.appels[0].arguments["reference"], "BUL-2026-03-PROJET");
  r = b.envoyer("paie.payer", {{"primes", "0"}, {"retenir", false}}, awa.id);
  EXPECT_TRUE(contient(r, "✓ Salaire de Awa payé : 86\u202F729 FCFA"));
  b.envoyer("paie.payer", {{"primes", "0"}, {"retenir", false}}, awa.id);  // a replayed click pays once
  ASSERT_EQ(lireBulletins(b.env)->size(), 1u);
  EXPECT_EQ(lireOperations(b.env).size(), 1u);
  const Bulletin paye = lireBulletins(b.env)->front();
  r = b.envoyer("paie.mois-suivant");
  r = b.envoyer("paie.mois-precedent");
  l = ligne(r, "EMP-0001");
  EXPECT_NE(l.find("Payé"), std::string::npos);
  EXPECT_NE(l.find("paie.annuler"), std::string::npos);
  EXPECT_EQ(l.find("name=\"primes\""), std::string::npos);
  EXPECT_TRUE(contient(r, "1 salaire(s) payé(s)"));
  EXPECT_TRUE(contient(r, "29\u202F671 FCFA"));  // to remit: 5 250 + 8 021 + 16 400

  b.envoyer("paie.imprimer", {}, paye.id);
  // The preview was the first host call and this print is the second: paying printed nothing by
  // itself.
  ASSERT_EQ(b.hote.appels.size(), 2u);
  EXPECT_EQ(b.hote.appels[1].arguments["reference"], "BUL-2026-000001");
  r = b.envoyer("paie.annuler", {}, paye.id);
  // Cancelling takes two steps: this action asks for a reason, and the answer comes back through
  // paie.confirmer-annulation.
  EXPECT_EQ(Banc::effets(r, "demander", "action"), std::vector<std::string>{"paie.confirmer-annulation"});
  b.envoyer("paie.confirmer-annulation", {}, paye.id, "  ");  // an empty answer does nothing
  EXPECT_EQ(lireBulletins(b.env)->front().statut, "paye");
  r = b.envoyer("paie.confirmer-annulation", {}, paye.id, "erreur");
  EXPECT_EQ(lireBulletins(b.env)->front().statut, "annule");
  EXPECT_NE(ligne(r, "EMP-0001").find("paie.payer"), std::string::npos);
  r = b.envoyer("paie.confirmer-annulation", {}, paye.id, "encore");
  EXPECT_EQ(Banc::effets(r, "alerte"), std::vector<std::string>{"Bulletin introuvable ou déjà annulé."});
}

TEST(EcranPaie, BaremeModifieSAppliqueAvantLEnregistrement) {
  Banc b;
  Employe awa = employe(b, "Awa");
  b.ouvrir("paie");
  auto r = b.envoyer("paie.detail");
  EXPECT_TRUE(contient(r, "data-testid=\"bareme-paie\""));
  r = b.envoyer("paie.brouillon-bareme", {{"cnssSalarie", "0"}, {"plafondCnss", "0"}});
  EXPECT_NE(ligne(r, "EMP-0001").find("0 FCFA"), std::string::npos);
  // 350 000 is below the 400 000 bound of the bracket before it, and bounds must rise, so jusqua-2
  // is in error and nothing is stored.
  r = b.envoyer("paie.brouillon-bareme", {{"jusqua-2", "350000"}});
  r = b.envoyer("paie.enregistrer-bareme", {{"jusqua-2", "350000"}});
  EXPECT_TRUE(contient(r, "id=\"erreur-jusqua-2\""));
  EXPECT_FALSE(b.stockage.lireTexte(cle::bareme));
  // Paying with a scale shown in error is refused.
  r = b.envoyer("paie.payer", {{"primes", "0"}}, awa.id);
  EXPECT_EQ(Banc::effets(r, "alerte"), std::vector<std::string>{"Corrigez le barème avant de payer."});
  // This form sends two fields; the cnssSalarie of 0 checked below comes from the draft sent
  // earlier.
  r = b.envoyer("paie.enregistrer-bareme", {{"jusqua-2", "700000"}, {"joursOuvres", "22"}});
  EXPECT_TRUE(contient(r, "✓ Barème enregistré"));
  const BaremePaie lu = lireBareme(b.env);
  EXPECT_DOUBLE_EQ(lu.cnssSalarie, 0);
  EXPECT_EQ(lu.joursOuvres, 22);
  EXPECT_EQ(lu.date, "2026-03-31");
}

TEST(EcranPaie, DroitsAnnulerEtSalaires) {
  Banc b;
  utilisateurs(b);
  Employe awa = employe(b, "Awa");
  lireComptes(b.env);
  const Bulletin paye = payerSalaire(b.env, {awa.id, "2026-03", 0, false, "caisse"});
  // The accountant pays and prints but does not cancel.
  b.magasinSession[std::string(cle::session)] = "c";
  auto r = b.ouvrir("paie");
  EXPECT_NE(ligne(r, "EMP-0001").find("Payé"), std::string::npos);
  EXPECT_EQ(ligne(r, "EMP-0001").find("paie.annuler"), std::string::npos);
  // Hiding the button is not enough: the same action sent by hand must be refused for this role,
  // and the payslip must stay paid.
  r = b.envoyer("paie.confirmer-annulation", {}, paye.id, "forcé");
  EXPECT_EQ(Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
  EXPECT_EQ(lireBulletins(b.env)->front().statut, "paye");
  // A manager without the switch: no module, a forged payment refused.
  b.magasinSession[std::string(cle::session)] = "g";
  r = b.ouvrir("paie");
  EXPECT_FALSE(contient(r, "lignes-paie"));
  r = b.envoyer("paie.payer", {{"primes", "0"}}, awa.id);
  EXPECT_FALSE(Banc::effets(r, "alerte").empty());
  b.stockage.ecrireTexte(cle::gerantVoitSalaires, "oui");
  r = b.ouvrir("paie");
  EXPECT_TRUE(contient(r, "lignes-paie"));
  // The setting is withdrawn after the page was opened, and the next action must already be
  // refused.
  b.stockage.ecrireTexte(cle::gerantVoitSalaires, "non");
  r = b.envoyer("paie.mois-suivant");
  EXPECT_FALSE(Banc::effets(r, "alerte").empty());
  EXPECT_EQ(lireBulletins(b.env)->size(), 1u);
}

TEST(EcranPaie, JournalDesFinancesSansNomNiMontantDeSalaire) {
  Banc b;
  utilisateurs(b);
  Employe awa = employe(b, "Awa Secrète");
  std::vector<std::string> fichiers;
  lireComptes(b.env);
  // Salary first, then the advance: the other way round the net would drop by 7 777 to 78 952, and
  // the 86 729 looked for below would not exist.
  payerSalaire(b.env, {awa.id, "2026-03", 0, false, "caisse"});
  SaisieAvance a{awa.id, 7777, "totalite", 0, "caisse", ""};
  donnerAvance(b.env, a);
  // The owner goes first, so fichiers[0] is the owner's export and fichiers[1] the manager's.
  for (const char* qui : {"p", "g"}) {
    b.magasinSession[std::string(cle::session)] = qui;
    auto r = b.ouvrir("finances");
    const bool voit = std::string(qui) == "p";
    EXPECT_EQ(contient(r, "Awa Secrète"), voit) << qui;
    EXPECT_EQ(contient(r, "7\u202F777"), voit) << qui;
    EXPECT_EQ(contient(r, "86\u202F729"), voit) << qui;
    EXPECT_TRUE(contient(r, "Avance sur salaire")) << qui;  // the nature stays
    r = b.envoyer("finances.exporter");  // no host: a download
    for (const auto& e : r["effets"])
      if (e.contains("texte")) fichiers.push_back(e["texte"].get<std::string>());
  }
  ASSERT_EQ(fichiers.size(), 2u);
  EXPECT_NE(fichiers[0].find("Awa Secrète"), std::string::npos);
  // The file holds plain digits without the narrow space of the page, hence the searches for 7777
  // and 86729.
  EXPECT_NE(fichiers[0].find("\"7777\""), std::string::npos);
  EXPECT_EQ(fichiers[1].find("Awa Secrète"), std::string::npos);
  EXPECT_EQ(fichiers[1].find("7777"), std::string::npos);
  EXPECT_EQ(fichiers[1].find("86729"), std::string::npos);
}

}  // namespace kobel
