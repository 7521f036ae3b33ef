/*
 * Drives the legal papers screen through a test bench, sending the same named events as the page
 * and checking the returned HTML, the effects and the calls made to a fake host. Each test is one
 * continuous session, so every step depends on the state left by those before it. The first
 * follows a document from creation to removal; the second opens a fiche and then moves the clock
 * to make its source outdated.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/crypto.hpp"
#include "ui/creation/juridique/juridique.hpp"

namespace kobel {
namespace {

using essai::Banc;

bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

TEST(EcranJuridique, AjouterModifierEtRetirerUnDocument) {
  Banc b(1774944900000, true);  // 2026-03-31
  auto r = b.ouvrir("juridique");
  EXPECT_TRUE(contient(r, "Le coffre-fort est vide."));
  r = b.envoyer("juridique.nouveau");
  EXPECT_TRUE(contient(r, "value=\"Registre du commerce (RCCM)\""));

  // The type's label follows the type; a typed title stays.
  r = b.envoyer("juridique.changement", {{"type", "nif"}, {"titre", "Registre du commerce (RCCM)"}});
  EXPECT_TRUE(contient(r, "value=\"Numéro fiscal (NIF)\""));
  r = b.envoyer("juridique.changement", {{"type", "bail"}, {"titre", "Bail de la boutique"}});
  EXPECT_TRUE(contient(r, "value=\"Bail de la boutique\""));

  r = b.envoyer("juridique.fichier", {{"nom", "scan.exe"}, {"taille", 3}, {"contenu", versBase64("abc")}});
  EXPECT_TRUE(contient(r, "Type de fichier non accepté"));
  r = b.envoyer("juridique.fichier", {{"nom", "bail.PDF"}, {"taille", 3}, {"contenu", versBase64("abc")}});
  EXPECT_TRUE(contient(r, "bail.PDF"));
  const Json champs = {{"type", "bail"}, {"titre", "Bail de la boutique"}, {"numero", ""},
                       {"delivreLe", "2025-04-01"}, {"expireLe", "2026-04-10"}, {"note", ""}};
  r = b.envoyer("juridique.enregistrer", champs);
  EXPECT_FALSE(contient(r, "dialogue-coffre"));
  EXPECT_TRUE(contient(r, "Document rangé dans le coffre-fort"));
  r = b.envoyer("juridique.enregistrer", champs);  // the second click of a double click
  auto docs = lireCoffre(b.env);
  ASSERT_EQ(docs.size(), 1u);
  // One host call and one record show that the second click stored neither the file nor the
  // document again.
  ASSERT_EQ(b.hote.appels.size(), 1u);
  EXPECT_TRUE(contient(r, "Expire dans 10 jour(s)"));

  r = b.envoyer("juridique.modifier", {}, docs[0].id);
  EXPECT_TRUE(contient(r, "Un fichier est déjà joint."));
  b.envoyer("juridique.ouvrir", {}, docs[0].id);
  EXPECT_EQ(b.hote.appels.back().commande, "open_vault_file");

  r = b.envoyer("juridique.retirer", {}, docs[0].id);
  // The first event only asks; the document leaves the vault with the second one, sent with the
  // same id.
  EXPECT_EQ(Banc::effets(r, "confirmer", "action"), std::vector<std::string>{"juridique.confirmer-retrait"});
  b.envoyer("juridique.confirmer-retrait", {}, docs[0].id);
  EXPECT_TRUE(lireCoffre(b.env).empty());
  EXPECT_EQ(b.hote.appels.back().commande, "delete_vault_file");
}

TEST(EcranJuridique, FicheEtSonBlocSource) {
  Banc b;
  b.ouvrir("juridique");
  auto r = b.envoyer("juridique.onglet", {}, "fiches");
  EXPECT_TRUE(contient(r, "carte-salarie"));
  r = b.envoyer("juridique.fiche", {}, "salarie");
  EXPECT_TRUE(contient(r, "Code du travail du Niger"));
  EXPECT_FALSE(contient(r, "plus de 12 mois"));
  r = b.envoyer("juridique.professionnels");
  EXPECT_TRUE(contient(r, "Centre des impôts"));
  // 700 days after 2026-03-31 is 2028-02-29. Closing the professionals dialog leaves the fiche
  // open, so the redraw shows its source against the new date.
  b.horloge.regler(1774944900000 + 700LL * 86400000);  // almost two years later
  r = b.envoyer("juridique.fermer");
  EXPECT_TRUE(contient(r, "plus de 12 mois"));
}

}  // namespace
}  // namespace kobel
