#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/messages/reglages_relais.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"

namespace kobel {

using essai::Banc;

namespace {
size_t compte(const std::string& texte, const std::string& motif) {
  size_t n = 0;
  for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}
}  // namespace

// A reminder batch from the screen: late customers listed, the one without a
// valid number badged and left out, the batch kept in the settings, saved
// through the host, and its codes shown one after the other.
TEST(EcranMessages, RelancePrepareeEnregistreeEtCodes) {
  Banc b(1774944900000, true);  // 2026-03-31
  const Client ali = enregistrerClient(b.env, {.nom = "Ali", .telephone = "96 12 34 56"});
  const Client awa = enregistrerClient(b.env, {.nom = "Awa", .telephone = "12"});
  enregistrerClient(b.env, {.nom = "Issa", .telephone = "90000000"});  // owes nothing
  enregistrerVente(b.env, saisieVente(essai::venteACredit("", ali.id, "", 5000, 0, "2026-02-20")));
  enregistrerVente(b.env, saisieVente(essai::venteACredit("", awa.id, "", 800, 0, "2026-02-20")));

  std::string h = Banc::html(b.ouvrir("messages"));
  EXPECT_NE(h.find("Clients en retard de paiement"), std::string::npos);
  EXPECT_EQ(compte(h, "data-client=\""), 2u);
  EXPECT_EQ(compte(h, "numero-invalide"), 1u);
  EXPECT_NE(h.find("Préparer 1 SMS"), std::string::npos);

  b.hote.reponses["save_relais_lot"] = ResultatHote::succes("/home/awa/Téléchargements/lot.json");
  Json r = b.envoyer("messages.preparer");
  ASSERT_EQ(b.hote.appels.back().commande, "save_relais_lot");
  const Json& args = b.hote.appels.back().arguments;
  const std::string nom = args.value("filename", "");
  EXPECT_EQ(nom.rfind("kobel-relais-LOT-20260331-", 0), 0u);
  const Json lot = Json::parse(args.value("content", "{}"));
  ASSERT_EQ(lot["messages"].size(), 1u);
  EXPECT_EQ(lot["messages"][0]["tel"], "+22796123456");
  h = Banc::html(r);
  EXPECT_NE(h.find("Lot de 1 SMS enregistré : /home/awa/Téléchargements/lot.json"), std::string::npos);
  EXPECT_NE(h.find("KOBEL RELAIS"), std::string::npos);
  EXPECT_NE(h.find("code-qr"), std::string::npos);

  const ReglagesRelais reglages = lireReglagesRelais(b.stockage);
  ASSERT_EQ(reglages.lots.size(), 1u);
  EXPECT_EQ(reglages.lots[0]["id"], lot["id"]);
  EXPECT_EQ(reglages.lots[0]["messages"][0]["membreId"], ali.id);

  // A second click while the dialog is open prepares nothing more.
  b.envoyer("messages.preparer");
  size_t sauvegardes = 0;
  for (const auto& a : b.hote.appels) sauvegardes += a.commande == "save_relais_lot";
  EXPECT_EQ(sauvegardes, 1u);
  EXPECT_EQ(lireReglagesRelais(b.stockage).lots.size(), 1u);

  h = Banc::html(b.envoyer("messages.fermer"));
  EXPECT_EQ(h.find("dialogue-qr"), std::string::npos);
  EXPECT_NE(h.find("Lots déjà préparés"), std::string::npos);
}

// A failed host save and an unreadable settings value are said in words; the
// codes are still shown and the stored value is left as it was.
TEST(EcranMessages, EchecsDitsEtCodesAffiches) {
  Banc b(1774944900000, true);
  const Client ali = enregistrerClient(b.env, {.nom = "Ali", .telephone = "96 12 34 56"});
  enregistrerVente(b.env, saisieVente(essai::venteACredit("", ali.id, "", 5000, 0, "2026-02-20")));
  ASSERT_TRUE(b.stockage.ecrireTexte(cle::relais, "{cassé"));
  std::string h = Banc::html(b.ouvrir("messages"));
  EXPECT_NE(h.find("reglages-illisibles"), std::string::npos);
  b.hote.reponses["save_relais_lot"] = ResultatHote::echec("Disque plein");
  Json r = b.envoyer("messages.preparer");
  const auto alertes = Banc::effets(r, "alerte");
  ASSERT_EQ(alertes.size(), 2u);
  EXPECT_NE(alertes[1].find("Disque plein"), std::string::npos);
  EXPECT_NE(Banc::html(r).find("dialogue-qr"), std::string::npos);
  EXPECT_EQ(b.stockage.lireTexte(cle::relais).value_or(""), "{cassé");
}

// A template that is not for credit offers every customer; choosing it loads
// its text in the chosen language.
TEST(EcranMessages, ModeleEtLangue) {
  Banc b;
  enregistrerClient(b.env, {.nom = "Ali", .telephone = "96 12 34 56"});
  std::string h = Banc::html(b.ouvrir("messages"));
  EXPECT_NE(h.find("Aucun client en retard : rien à relancer."), std::string::npos);
  EXPECT_NE(h.find("disabled"), std::string::npos);
  h = Banc::html(b.envoyer("messages.modele", Json::object(), "", "arrivage"));
  EXPECT_NE(h.find("nouvel arrivage de [produit]"), std::string::npos);
  EXPECT_NE(h.find("Préparer 1 SMS"), std::string::npos);
  h = Banc::html(b.envoyer("messages.langue", Json::object(), "", "ha"));
  EXPECT_NE(h.find("sabon kaya na [kaya]"), std::string::npos);
}

}  // namespace kobel
