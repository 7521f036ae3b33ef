/*
 * Runs the pickers on a test bench: events go in, and the tests look at the effects, the store and
 * the language or country in force. Sending "demarrer" plays the page load, the moment when stored
 * codes take effect, so tests write or change a code first and send it afterwards. The bench
 * belongs to the fixture and is new for each test, but the language and country outlive it.
 */
#include "ui/core/preferences.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "ui/core/banc_essai.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/pays.hpp"

namespace kobel {

namespace {
using essai::compter;

struct Preferences : ::testing::Test {
  // Puts French and Niger back, since both are shared by the process and would leak into the next
  // test.
  void TearDown() override {
    definirLangue("fr", {});
    definirPays("NE");
  }
  essai::Banc b;
  bool recharge(const Json& r) { return !essai::Banc::effets(r, "recharger", "type").empty(); }
};
}  // namespace

TEST_F(Preferences, BoutonsDeLangue) {
  b.envoyer("demarrer");
  Contexte ctx(b.env, b.session);
  std::string h = choixLangue(ctx).html();
  // The apostrophe is escaped inside an attribute; in the text of the country label below it stays
  // as it is.
  EXPECT_NE(h.find("role=\"group\" aria-label=\"Langue de l&#39;interface\""), std::string::npos);
  EXPECT_EQ(compter(h, "<button"), 3u);
  EXPECT_EQ(compter(h, "aria-pressed=\"true\""), 1u);
  EXPECT_NE(h.find("data-cible=\"fr\" aria-pressed=\"true\">Français<"), std::string::npos);
  EXPECT_NE(h.find(">English<"), std::string::npos);
  EXPECT_NE(h.find(">Hausa<"), std::string::npos);

  // Written straight to the store, past the handler, so only the load that follows can bring Hausa
  // in.
  b.stockage.ecrireTexte("kobel-durim-langue", "ha");
  b.envoyer("demarrer");
  h = choixLangue(ctx).html();
  EXPECT_NE(h.find("aria-label=\"Harshen manhaja\""), std::string::npos);
  EXPECT_NE(h.find("data-cible=\"ha\" aria-pressed=\"true\">Hausa<"), std::string::npos);
  EXPECT_NE(h.find("data-cible=\"fr\" aria-pressed=\"false\">Français<"), std::string::npos);
}

TEST_F(Preferences, ListeDesPays) {
  b.stockage.ecrireTexte("kobel-durim-pays", "GH");
  b.envoyer("demarrer");
  Contexte ctx(b.env, b.session);
  std::string h = choixPays(ctx).html();
  EXPECT_NE(h.find("<label for=\"preferences-pays\">Pays d'activité</label>"), std::string::npos);
  EXPECT_EQ(compter(h, "<option"), 12u);
  EXPECT_NE(h.find("<option value=\"GH\" selected>🇬🇭 Ghana · GH₵</option>"), std::string::npos);
  // The ">" right after the value shows that Niger is not selected.
  EXPECT_NE(h.find("<option value=\"NE\">🇳🇪 Niger · FCFA</option>"), std::string::npos);
  EXPECT_NE(h.find("Les montants déjà saisis ne sont pas convertis."), std::string::npos);

  b.stockage.ecrireTexte("kobel-durim-langue", "en");
  b.envoyer("demarrer");
  h = choixPays(ctx).html();
  EXPECT_NE(h.find("🇨🇫 Central African Republic · FCFA"), std::string::npos);
  EXPECT_NE(h.find(">Country of business<"), std::string::npos);
}

TEST_F(Preferences, ChangerLaLangueEnregistreEtRecharge) {
  b.ouvrir("parametres");
  auto r = b.envoyer("preferences.langue", Json::object(), "en");
  EXPECT_TRUE(recharge(r));
  // No page comes with the answer: the handler asked for no render.
  EXPECT_FALSE(r.contains("html"));
  EXPECT_EQ(b.stockage.lireTexte("kobel-durim-langue"), "en");
  EXPECT_EQ(langueCourante(), "fr");  // applies from the next page load
  b.envoyer("demarrer");
  EXPECT_EQ(langueCourante(), "en");
  EXPECT_EQ(localeCourante(), "en-GB");

  // The current language and unknown codes change nothing.
  b.ouvrir("parametres");
  EXPECT_FALSE(recharge(b.envoyer("preferences.langue", Json::object(), "en")));
  // "en" stops at the handler's comparison with the current language; "de" passes it and is
  // stopped by the lookup in LANGUES.
  EXPECT_FALSE(recharge(b.envoyer("preferences.langue", Json::object(), "de")));
  EXPECT_EQ(b.stockage.lireTexte("kobel-durim-langue"), "en");
}

TEST_F(Preferences, ChangerLePaysEnregistreEtRecharge) {
  b.ouvrir("parametres");
  auto r = b.envoyer("preferences.pays", {{"pays", "GH"}}, "pays", "GH");
  EXPECT_TRUE(recharge(r));
  EXPECT_EQ(b.stockage.lireTexte("kobel-durim-pays"), "GH");
  b.envoyer("demarrer");
  EXPECT_EQ(paysCourant().code, "GH");
  EXPECT_EQ(formatMontant(1500), "1\u202F500 GH₵");
  b.ouvrir("parametres");
  EXPECT_FALSE(recharge(b.envoyer("preferences.pays", Json::object(), "pays", "ZZ")));
  EXPECT_EQ(b.stockage.lireTexte("kobel-durim-pays"), "GH");
}

TEST_F(Preferences, ReserveAuxRolesQuiOuvrentLesParametres) {
  b.envoyer("demarrer");  // the home page is open, not the settings
  // The handlers are registered for the screen "parametres"; with another page open the event gets
  // one alert and stores nothing.
  auto r = b.envoyer("preferences.langue", Json::object(), "en");
  EXPECT_FALSE(recharge(r));
  EXPECT_EQ(essai::Banc::effets(r, "alerte").size(), 1u);
  EXPECT_FALSE(b.stockage.lireTexte("kobel-durim-langue"));
}

TEST_F(Preferences, EcritureRefuseeSignaleeSansRecharger) {
  Stockage& s = b.stockage;
  b.ouvrir("parametres");
  // Fill the store's last page with rows the size of the language's row.
  s.limiterPages(1);
  // Has no upper bound and ends at the first refused row, whether the refusal comes as false or as
  // an exception.
  for (int i = 0;; ++i) {
    char cle[32];
    // "kobel-durim-r00000" has 18 characters like "kobel-durim-langue", and "fr" is as long as
    // "en": once such a row is refused, the language's row has no room either.
    std::snprintf(cle, sizeof cle, "kobel-durim-r%05d", i);
    bool ok = true;
    try {
      s.transaction([&] { ok = s.ecrireTexte(cle, "fr"); });
    } catch (const ErreurStockage&) {
      ok = false;
    }
    if (!ok) break;
  }
  auto r = b.envoyer("preferences.langue", Json::object(), "en");
  EXPECT_FALSE(recharge(r));
  auto alertes = essai::Banc::effets(r, "alerte");
  // Must stop the test on failure, as alertes[0] is read next.
  ASSERT_EQ(alertes.size(), 1u);
  EXPECT_EQ(alertes[0], MESSAGE_STOCKAGE);
  EXPECT_FALSE(s.lireTexte("kobel-durim-langue"));
}

}  // namespace kobel
