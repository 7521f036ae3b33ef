/*
 * Drives the plan screen through a test bench: events are sent as the page would send them, then
 * both the returned HTML and the stored plan are checked. The three tests cover editing with its
 * effect on the figures, refused writes, and the financing file from dialog to record. Each test
 * builds its own bench, but the steps inside a test build on one another, so their order matters.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/stockage.hpp"
#include "ui/creation/plan/plan.hpp"

namespace kobel {
namespace {

using essai::Banc;

bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

// The HTML of the element named by its data-testid, up to the end of its first line of text.
std::string bloc(const Json& r, const std::string& testid, size_t longueur = 600) {
  // Returns a fixed number of characters starting at the attribute, so it can run past the element
  // or stop inside it. An absent element gives an empty string, which makes the searches for
  // expected text fail.
  const std::string h = Banc::html(r);
  const size_t p = h.find("data-testid=\"" + testid + "\"");
  return p == std::string::npos ? "" : h.substr(p, longueur);
}

}  // namespace

TEST(EcranPlan, ChaqueChampEcritLePlanEtLesChiffresSuivent) {
  Banc b;
  auto r = b.ouvrir("plan-affaires");
  EXPECT_TRUE(contient(r, "jamais négative"));
  EXPECT_NE(bloc(r, "plan-tableau").find("mars 26"), std::string::npos);
  // Fills all twelve months at once; the check on ventes[11] below shows that the last one was
  // reached too.
  r = b.envoyer("plan-affaires.champ", {}, "memeMontant", "100 000");
  r = b.envoyer("plan-affaires.champ", {}, "apport", "-5");  // below 0 counts 0
  r = b.envoyer("plan-affaires.champ", {}, "pretMontant", "1 200 000");
  r = b.envoyer("plan-affaires.champ", {}, "pretTaux", "0");
  // With no contribution, a loan of 1 200 000 against an investment of 1 500 000 leaves the 300
  // 000 shortfall expected below.
  r = b.envoyer("plan-affaires.champ", {}, "inv-montant-0", "1 500 000");
  const PlanAffaires p = lirePlan(b.env);
  EXPECT_EQ(p.ventes[11], 100000);
  EXPECT_EQ(p.apport, 0);
  EXPECT_EQ(p.investissements[0].montant, 1500000);
  // Opening cash −300 000: the red line and the months shown.
  EXPECT_NE(bloc(r, "tresorerie-min").find("négative aux mois 1"), std::string::npos) << bloc(r, "tresorerie-min");
  EXPECT_TRUE(contient(r, "tresorerie-negative"));
  r = b.envoyer("plan-affaires.ajouter-charge");
  // Four lines after one addition means the starting plan has three. Removing index 0 then brings
  // the second line to the front.
  EXPECT_EQ(lirePlan(b.env).chargesFixes.size(), 4u);
  r = b.envoyer("plan-affaires.retirer-charge", {}, "0");
  EXPECT_EQ(lirePlan(b.env).chargesFixes.front().libelle, "Électricité et eau");
}

TEST(EcranPlan, EcritureRefuseeMontreeEtConsultantSansEcriture) {
  Banc b;
  b.ouvrir("plan-affaires");
  // Storage refuses the next write, so the message must come from the exception caught in
  // modifier, and the stored name must stay empty.
  b.stockage.refuserApres(0);
  auto r = b.envoyer("plan-affaires.champ", {}, "nom", "Atelier");
  b.stockage.refuserApres(-1);
  EXPECT_NE(bloc(r, "erreur-plan").find("espace de stockage indisponible"), std::string::npos);
  EXPECT_EQ(lirePlan(b.env).nom, "");

  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("k", "Consultant", "Actif", "1234")});
  // Switching the session to the Consultant tests the other refusal: storage is no longer set to
  // fail, so only the role can stop the write.
  b.magasinSession[std::string(cle::session)] = "k";
  r = b.ouvrir("plan-affaires");
  EXPECT_TRUE(contient(r, "readonly"));
  r = b.envoyer("plan-affaires.champ", {}, "nom", "Atelier");
  EXPECT_EQ(lirePlan(b.env).nom, "");
  EXPECT_NE(bloc(r, "erreur-plan").find("pas de le modifier"), std::string::npos);
}

}  // namespace kobel

namespace kobel {

TEST(EcranPlan, DossierDeFinancementOuvertPuisNoteUneFois) {
  Banc b(1774944900000, true);
  PlanAffaires p = lirePlan(b.env);
  // The angle brackets check that the name is escaped in the printed HTML: the encoded form must
  // be present and the raw one absent.
  p.nom = "Atelier <Couture>";
  p.investissements = {{"Machine à coudre", 600000, 5}};
  p.pret = {300000, 12, 12};
  enregistrerPlan(b.env, p);
  b.ouvrir("plan-affaires");
  auto r = b.envoyer("plan-affaires.nouveau");
  EXPECT_TRUE(contient(r, "dossier-financement"));
  const Json champs = {{"presentation", true}, {"financement", true}, {"resultat", false}, {"tresorerie", false},
                       {"seuil", true}, {"annees", false}, {"destinataire", "  Banque de l'Habitat  "}};
  r = b.envoyer("plan-affaires.imprimer", champs);
  r = b.envoyer("plan-affaires.imprimer", champs);  // a double click
  // The first submit closes the dialog, so the second finds none and returns before calling the
  // host.
  ASSERT_EQ(b.hote.appels.size(), 1u);
  const Json& a = b.hote.appels[0].arguments;
  EXPECT_EQ(a.value("reference", ""), "PLA-20260331");
  EXPECT_EQ(a.value("kind", ""), "Dossier de financement");
  const std::string html = a.value("html", "");
  EXPECT_NE(html.find("Atelier &lt;Couture&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<Couture>"), std::string::npos);
  EXPECT_NE(html.find("amorti sur 5 an(s)"), std::string::npos);
  EXPECT_NE(html.find("Prêt demandé : 12 % sur 12 mois"), std::string::npos);
  EXPECT_EQ(html.find("Compte de résultat prévisionnel"), std::string::npos);  // not ticked
  const auto partages = lirePartagesPlan(b.env);
  ASSERT_EQ(partages.size(), 1u);
  // Sections keep their list order, and the recipient is stored without its surrounding spaces.
  EXPECT_EQ(partages[0].rubriques, (std::vector<std::string>{"presentation", "financement", "seuil"}));
  EXPECT_EQ(partages[0].destinataire, "Banque de l'Habitat");
  EXPECT_NE(bloc(r, "dossiers-prepares").find("Dossiers déjà préparés (1)"), std::string::npos);

  // A refused opening records nothing and the dialog stays.
  b.hote.reponses["open_commercial_document"] = ResultatHote::echec("Impression impossible");
  // The dialog has to be opened again, since the earlier success closed it. The count staying at 1
  // shows that the failure added no record.
  b.envoyer("plan-affaires.nouveau");
  r = b.envoyer("plan-affaires.imprimer", champs);
  EXPECT_EQ(lirePartagesPlan(b.env).size(), 1u);
  EXPECT_TRUE(contient(r, "dossier-financement"));
}

}  // namespace kobel
