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
  r = b.envoyer("plan-affaires.champ", {}, "memeMontant", "100 000");
  r = b.envoyer("plan-affaires.champ", {}, "apport", "-5");  // below 0 counts 0
  r = b.envoyer("plan-affaires.champ", {}, "pretMontant", "1 200 000");
  r = b.envoyer("plan-affaires.champ", {}, "pretTaux", "0");
  r = b.envoyer("plan-affaires.champ", {}, "inv-montant-0", "1 500 000");
  const PlanAffaires p = lirePlan(b.env);
  EXPECT_EQ(p.ventes[11], 100000);
  EXPECT_EQ(p.apport, 0);
  EXPECT_EQ(p.investissements[0].montant, 1500000);
  // Opening cash −300 000: the red line and the months shown.
  EXPECT_NE(bloc(r, "tresorerie-min").find("négative aux mois 1"), std::string::npos) << bloc(r, "tresorerie-min");
  EXPECT_TRUE(contient(r, "tresorerie-negative"));
  r = b.envoyer("plan-affaires.ajouter-charge");
  EXPECT_EQ(lirePlan(b.env).chargesFixes.size(), 4u);
  r = b.envoyer("plan-affaires.retirer-charge", {}, "0");
  EXPECT_EQ(lirePlan(b.env).chargesFixes.front().libelle, "Électricité et eau");
}

TEST(EcranPlan, EcritureRefuseeMontreeEtConsultantSansEcriture) {
  Banc b;
  b.ouvrir("plan-affaires");
  b.stockage.refuserApres(0);
  auto r = b.envoyer("plan-affaires.champ", {}, "nom", "Atelier");
  b.stockage.refuserApres(-1);
  EXPECT_NE(bloc(r, "erreur-plan").find("espace de stockage indisponible"), std::string::npos);
  EXPECT_EQ(lirePlan(b.env).nom, "");

  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("k", "Consultant", "Actif", "1234")});
  b.magasinSession[std::string(cle::session)] = "k";
  r = b.ouvrir("plan-affaires");
  EXPECT_TRUE(contient(r, "readonly"));
  r = b.envoyer("plan-affaires.champ", {}, "nom", "Atelier");
  EXPECT_EQ(lirePlan(b.env).nom, "");
  EXPECT_NE(bloc(r, "erreur-plan").find("pas de le modifier"), std::string::npos);
}

}  // namespace kobel
