/*
 * Plays one visit to the tax screen against a test bench: open it, tick VAT, try a bad day, save,
 * pay, then send the payment again. Each step sends a message and reads the HTML that comes back,
 * with the storage and the toast checked beside it. The steps share one bench, so their order
 * counts: the payment for May relies on the VAT obligation saved just before it.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/formats.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/impots/impots.hpp"

namespace kobel {
namespace {

using essai::Banc;

bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

// Cuts one table row out of the page, from its test id to the next closing row tag. A missing row
// gives an empty string, which is how the test checks that a period is not shown.
std::string ligne(const Json& r, const std::string& testid) {
  const std::string h = Banc::html(r);
  const size_t p = h.find("data-testid=\"" + testid + "\"");
  if (p == std::string::npos) return "";
  return h.substr(p, h.find("</tr>", p) - p);
}

Json rangee(bool actif, std::string frequence, std::string jour, std::string base, std::string taux) {
  return {{"actif", actif}, {"frequence", frequence}, {"jour", jour}, {"base", base}, {"taux", taux}};
}

}  // namespace

TEST(EcranImpots, CocherEnregistrerPayerUneFois) {
  Banc b(1749981600000, true);  // 15 June 2025
  auto r = b.ouvrir("impots");
  EXPECT_TRUE(contient(r, "Cochez ci-dessous les impôts qui concernent votre entreprise pour voir les dates limites."));
  EXPECT_TRUE(contient(r, "Enregistrer mes impôts</button>") && contient(r, "disabled"));

  // Ticking VAT shows its periods at once, from the month before, before saving.
  r = b.envoyer("impots.brouillon", rangee(true, "mensuelle", "15", "chiffre-affaires", "19"), "tva");
  EXPECT_EQ(ligne(r, "impot-tva-2025-04"), "");
  // May's VAT falls due on 15 June, the bench's own day: still payable, not yet late.
  const std::string mai = ligne(r, "impot-tva-2025-05");
  EXPECT_NE(mai.find("À payer"), std::string::npos);
  EXPECT_NE(mai.find("15/06/2025"), std::string::npos);
  EXPECT_NE(ligne(r, "impot-tva-2025-06").find("À venir"), std::string::npos);
  EXPECT_FALSE(b.stockage.existe(cle::obligations));

  // A day out of range stays at its field; nothing is written.
  r = b.envoyer("impots.brouillon", rangee(true, "mensuelle", "40", "chiffre-affaires", "19"), "tva");
  r = b.envoyer("impots.enregistrer");
  EXPECT_TRUE(contient(r, "Indiquez un jour entre 1 et 31."));
  EXPECT_FALSE(b.stockage.existe(cle::obligations));
  r = b.envoyer("impots.brouillon", rangee(true, "mensuelle", "15", "chiffre-affaires", "19"), "tva");
  r = b.envoyer("impots.enregistrer");
  EXPECT_EQ(b.session.toast, "✓ Impôts enregistrés");
  const auto stockees = lireObligations(b.env);
  EXPECT_TRUE(stockees[0].actif);
  EXPECT_EQ(stockees[0].depuis, "2025-05-01");

  // The payment dialog, then a replayed payment refused.
  r = b.envoyer("impots.payer", Json::object(), "tva|2025-05");
  EXPECT_TRUE(contient(r, "TVA (régime du réel) · 2025-05"));
  // The amount is sent with its thousands space and must be read as 12500.
  r = b.envoyer("impots.enregistrer-paiement", {{"formulaire", "1"}, {"montant", "12 500"}, {"compteId", "caisse"}});
  EXPECT_EQ(b.session.toast, "✓ Paiement de l'impôt enregistré");
  EXPECT_NE(ligne(r, "impot-tva-2025-05").find(formatMontant(12500)), std::string::npos);
  EXPECT_EQ(ligne(r, "impot-tva-2025-05").find(">Payer<"), std::string::npos);
  // The same form again: counting the stored operations shows that no second payment was written.
  b.envoyer("impots.enregistrer-paiement", {{"formulaire", "1"}, {"montant", "12 500"}, {"compteId", "caisse"}});
  EXPECT_EQ(operationsDeLObligation(b.env, "tva").size(), 1u);
}

}  // namespace kobel
