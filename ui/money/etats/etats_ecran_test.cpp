/*
 * Drives the statements screen through a test bench, as a user would, and looks for expected
 * fragments in the HTML that comes back. The first test records an expense, changes the period,
 * then prints and inspects the call received by the host. The second opens two modules under
 * different roles. Within a test the bench keeps its state, so each step depends on those before
 * it.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"

namespace kobel {

namespace {

using essai::Banc;

// A plain text search: attribute order, quotes and spaces in the expected fragment must match the
// drawn HTML exactly.
bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

}  // namespace

TEST(EcranEtats, PeriodesPanneauxEtPage) {
  Banc b(1774944900000, true);  // 2026-03-31, with the host
  auto r = b.ouvrir("syscohada");
  for (auto& a : Banc::effets(r, "alerte")) ADD_FAILURE() << a;
  EXPECT_TRUE(contient(r, "aria-pressed=\"true\">Cette année<"));
  EXPECT_TRUE(contient(r, "Bilan au 31/12/2026"));
  EXPECT_TRUE(contient(r, "Bilan équilibré : actif = passif"));
  SaisieOperation loyer;
  loyer.type = "depense";
  loyer.montant = 7000;
  loyer.compteId = "caisse";
  loyer.categorie = "loyer";
  loyer.date = "2026-03-10T10:00:00.000Z";
  enregistrerOperation(b.env, loyer);
  r = b.envoyer("syscohada.periode", {}, "mois");
  EXPECT_TRUE(contient(r, "Bilan au 31/03/2026"));
  // The rent of 7000 is the sole record, so the result is -7000. The thousands separator is a
  // narrow no-break space.
  EXPECT_TRUE(contient(r, "-7\u202F000 FCFA"));
  EXPECT_TRUE(contient(r, "class=\"chiffre alerte\""));  // a negative result is an alert
  r = b.envoyer("syscohada.periode", {}, "annee-prec");
  EXPECT_TRUE(contient(r, "Bilan au 31/12/2025"));
  // Nothing was recorded in 2025: the result is 0, which is not an alert.
  EXPECT_FALSE(contient(r, "class=\"chiffre alerte\""));

  b.envoyer("syscohada.periode", {}, "mois");
  r = b.envoyer("syscohada.imprimer");
  // Stops the test here if no call was made, because the next line reads the first one.
  ASSERT_EQ(b.hote.appels.size(), 1u);
  const auto& appel = b.hote.appels[0];
  EXPECT_EQ(appel.commande, "open_commercial_document");
  EXPECT_EQ(appel.arguments.value("reference", ""), "ETA-20260301");
  const std::string page = appel.arguments.value("html", "");
  EXPECT_NE(page.find("<title>États financiers</title>"), std::string::npos);
  EXPECT_NE(page.find("Du 01/03/2026 au 31/03/2026"), std::string::npos);
  EXPECT_NE(page.find("Bilan au 31/03/2026"), std::string::npos);
  EXPECT_NE(page.find("#8e4711"), std::string::npos);
  EXPECT_TRUE(contient(r, "États financiers prêts à imprimer"));
}

TEST(EcranEtats, DroitsDesRoles) {
  Banc b;
  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("c", "Consultant", "Actif", "1234"),
                               essai::personne("v", "Vendeur", "Actif", "1234")});
  // The session holds the id of the signed-in person; changing it switches roles without a new
  // bench.
  b.magasinSession[std::string(CLE_SESSION)] = "c";
  EXPECT_TRUE(contient(b.ouvrir("syscohada"), "data-testid=\"compte-resultat\""));
  EXPECT_FALSE(contient(b.ouvrir("comptabilite"), "data-testid=\"comptabilite-journal\""));
  b.magasinSession[std::string(CLE_SESSION)] = "v";
  EXPECT_FALSE(contient(b.ouvrir("syscohada"), "data-testid=\"compte-resultat\""));
  EXPECT_FALSE(contient(b.ouvrir("comptabilite"), "data-testid=\"comptabilite-journal\""));
}

}  // namespace kobel
