/*
 * Checks the translation rules, the country's words, the stored choice of language and country,
 * and the start page in each language. The tests share the page-wide language and country, so each
 * must leave them as it found them; the fixture Langues does this in TearDown. Some tests install
 * the small dictionary of anglais, while others go through chargerLangue and read the built-in
 * ones, whose wording they then depend on.
 */
#include "ui/core/localisation.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/pays.hpp"

namespace kobel {

namespace {
// The language and the country are page-wide: every test puts French and Niger back.
struct Langues : ::testing::Test {
  // Runs after a failed assertion too, so one failure does not carry its language into the next
  // test. The French set here is not marked as built-in, so the next chargerLangue installs its
  // own state again.
  void TearDown() override {
    definirLangue("fr", {});
    definirPays("NE");
  }
  static void anglais() {
    // Installed directly, so the rules are tested apart from the wording of the built-in
    // dictionaries. "Sales" and "Total" are there for the check on texts already translated:
    // without that check "Sales" would come out as "Soldes".
    definirLangue("en", {{"Nouveau client", "New customer"},
                         {"Clients", "Customers"},
                         {"Ventes", "Sales"},
                         {"Sales", "Soldes"},  // a key that is also a translation
                         {"Total", "Total"},
                         {"Bonjour {1}, vous devez {2}", "Hello {1}, you owe {2}"},
                         {"Apport personnel (FCFA)", "Personal contribution (FCFA)"},
                         {"Ex. Tomate de contre-saison", "E.g. Dry-season tomato"}});
  }
};
}  // namespace

TEST_F(Langues, ReglesDuTraducteur) {
  anglais();
  struct Cas {
    std::string texte, attendu;
  };
  // The language is English and no text holds "FCFA", so adapterTexte changes nothing and the
  // results show the lookup rules alone.
  const Cas cas[] = {
      {"Nouveau client", "New customer"},
      {"  Nouveau client \n", "  New customer \n"},                  // surrounding white space kept
      {"\u00A0Clients\u202F", "\u00A0Customers\u202F"},              // no-break spaces are white space
      {"➕ Nouveau client", "➕ New customer"},                       // leading symbols kept
      {"👥  Clients", "👥  Customers"},
      {"🧑🏾‍💼 Ventes", "🧑🏾‍💼 Sales"},                                // emoji sequence with joiners
      {"12 Clients", "12 Clients"},                                  // a digit is not a symbol
      {"➕ ", "➕ "},
      {"Clients · Ventes", "Customers · Sales"},                     // part by part
      {"Clients · Awa Diallo", "Customers · Awa Diallo"},            // the part that is no key is kept
      {"Awa · Moussa", "Awa · Moussa"},
      {"Sales", "Sales"},                                            // already translated: left alone
      {"Total", "Total"},
      {"Inconnu", "Inconnu"},                                        // missing entry: the French text
      {"", ""},
      {"   ", "   "},
  };
  for (const auto& c : cas) EXPECT_EQ(trTexte(c.texte), c.attendu) << c.texte;
  EXPECT_TRUE(estTraduction("Customers"));
  // Being a key is not enough: only the values of the dictionary count as translations.
  EXPECT_FALSE(estTraduction("Clients"));
}

TEST_F(Langues, EnFrancaisAucuneRecherche) {
  // Holds on the initial state and after any TearDown: both are French with an empty dictionary,
  // so traduireBrut returns at once.
  EXPECT_EQ(langueCourante(), "fr");
  EXPECT_EQ(localeCourante(), "fr-FR");
  EXPECT_EQ(tr("Nouveau client"_fr), "Nouveau client");
  EXPECT_EQ(chercherTraduction("Clients"), nullptr);
}

// remplacerMarques scans the model and not its own output. The "{2}" brought in by the first value
// is therefore already behind the scan when the model's own "{2}" is reached and filled with the
// amount.
TEST_F(Langues, MarquesRemplaceesEnUnSeulPassage) {
  anglais();
  // A value holding "{2}" is not substituted again.
  EXPECT_EQ(traduire("Bonjour {1}, vous devez {2}"_fr, {{"1", "{2}"}, {"2", "5 000 FCFA"}}),
            "Hello {2}, you owe 5 000 FCFA");
  // A missing value leaves its placeholder.
  EXPECT_EQ(traduire("Bonjour {1}, vous devez {2}"_fr, {{"1", "Awa"}}), "Hello Awa, you owe {2}");
}

TEST_F(Langues, AdaptationAuPays) {
  struct Cas {
    const char* pays;
    bool francais;
    std::string texte, attendu;
  };
  // The language flag is passed by hand, so the current language plays no part. The rows cover a
  // repeated currency, both capitalisations in one text, and the cases where the zone or the flag
  // must block the season words.
  const Cas cas[] = {
      {"GH", true, "Apport personnel (FCFA)", "Apport personnel (GH₵)"},
      {"NG", true, "FCFA et encore FCFA", "₦ et encore ₦"},
      {"GH", false, "Personal contribution (FCFA)", "Personal contribution (GH₵)"},
      {"NE", true, "Apport personnel (FCFA)", "Apport personnel (FCFA)"},
      {"TG", true, "Ex. Tomate de contre-saison", "Ex. Tomate de saison sèche"},
      {"TG", true, "Contre-saison et hivernage", "Saison sèche et saison des pluies"},
      {"CM", true, "Hivernage 2026", "Saison des pluies 2026"},
      {"TG", false, "contre-saison", "contre-saison"},  // other languages carry their own words
      {"NE", true, "Ex. Tomate de contre-saison", "Ex. Tomate de contre-saison"},  // Sahel words stay
      {"NG", true, "Hivernage", "Hivernage"},  // Nigeria is in the Sahel zone
  };
  for (const auto& c : cas) {
    definirPays(c.pays);
    EXPECT_EQ(adapterTexte(c.texte, c.francais), c.attendu) << c.pays << " " << c.texte;
  }
}

TEST_F(Langues, TraduireAdapteLeModeleSansToucherLesValeurs) {
  definirPays("GH");
  // Even in French, with nothing to look up, the text still goes through adapterTexte.
  EXPECT_EQ(tr("Apport personnel (FCFA)"_fr), "Apport personnel (GH₵)");
  // The note typed by the user keeps what was typed.
  EXPECT_EQ(traduire("Apport personnel (FCFA) : {1}"_fr, {{"1", "reçu 5000 FCFA"}}),
            "Apport personnel (GH₵) : reçu 5000 FCFA");
  definirPays("TG");
  EXPECT_EQ(tr("Ex. Tomate de contre-saison"_fr), "Ex. Tomate de saison sèche");
  anglais();
  // The country is still Togo. The entry is found because the key is looked up with its Sahel
  // word; adapting first would have searched for "saison sèche" and missed.
  EXPECT_EQ(tr("Ex. Tomate de contre-saison"_fr), "E.g. Dry-season tomato");
  definirPays("GH");
  // The translation itself contains "FCFA", which is replaced after the lookup.
  EXPECT_EQ(tr("Apport personnel (FCFA)"_fr), "Personal contribution (GH₵)");
}

TEST_F(Langues, ChoixLuDansLeStockage) {
  struct Cas {
    std::optional<std::string> langue, pays;
    std::string langueAttendue, localeAttendue, paysAttendu;
  };
  // Nothing stored, an unknown code and a code in the wrong case all end in French and Niger. The
  // "de" row follows the Hausa one, so its result shows a real return to French.
  const Cas cas[] = {
      {std::nullopt, std::nullopt, "fr", "fr-FR", "NE"},
      {"en", "GH", "en", "en-GB", "GH"},
      {"ha", "NG", "ha", "fr-FR", "NG"},
      {"de", "ZZ", "fr", "fr-FR", "NE"},
      {"EN", "gh", "fr", "fr-FR", "NE"},
  };
  for (const auto& c : cas) {
    // A new store for each row, so that an absent value is not one left by the row before.
    Stockage s(":memory:");
    if (c.langue) s.ecrireTexte("kobel-durim-langue", *c.langue);
    if (c.pays) s.ecrireTexte("kobel-durim-pays", *c.pays);
    chargerLangue(s);
    EXPECT_EQ(langueCourante(), c.langueAttendue);
    EXPECT_EQ(localeCourante(), c.localeAttendue);
    EXPECT_EQ(paysCourant().code, c.paysAttendu);
  }
}

TEST_F(Langues, DictionnairesEmbarques) {
  Stockage s(":memory:");
  s.ecrireTexte("kobel-durim-langue", "en");
  chargerLangue(s);
  EXPECT_EQ(tr("Paramètres"_fr), "Settings");
  // The space name is translated on its own and inserted as a value; the words around it stay as
  // they are.
  EXPECT_EQ(traduire("ZAMBU KOLI · {1}"_fr, {{"1", tr("PILOTAGE"_fr)}}), "ZAMBU KOLI · OVERVIEW");
  s.ecrireTexte("kobel-durim-langue", "ha");
  // The code differs from the installed one, so the dictionary is replaced without going back to
  // French in between.
  chargerLangue(s);
  EXPECT_EQ(tr("Paramètres"_fr), "Saituna");
  // Hausa translations are recognised as already translated.
  EXPECT_EQ(trTexte("Saituna"), "Saituna");
}

// French sets a space before the colon; English and Hausa do not.
TEST_F(Langues, DeuxPointsSelonLaLangue) {
  EXPECT_EQ(tr("Total"_fr) + std::string(deuxPoints()) + "5", "Total : 5");
  anglais();
  EXPECT_EQ(tr("Total"_fr) + std::string(deuxPoints()) + "5", "Total: 5");
  // Replaces the whole English dictionary; no entry of it is left for the Hausa check.
  definirLangue("ha", {{"Total", "Jimla"}});
  EXPECT_EQ(tr("Total"_fr) + std::string(deuxPoints()) + "5", "Jimla: 5");
}

TEST_F(Langues, LaCoquilleSuitLaLangueAuDemarrage) {
  essai::Banc b;
  b.stockage.ecrireTexte("kobel-durim-langue", "en");
  std::string h = essai::Banc::html(b.envoyer("demarrer"));
  EXPECT_NE(h.find("aria-label=\"ZAMBU KOLI modules\""), std::string::npos);
  EXPECT_NE(h.find("<h1>Dashboard</h1>"), std::string::npos);
  EXPECT_NE(h.find("ZAMBU KOLI · OVERVIEW"), std::string::npos);
  // The French title must be gone, not merely joined by the English one.
  EXPECT_EQ(h.find("Tableau de bord"), std::string::npos);
  b.stockage.ecrireTexte("kobel-durim-langue", "ha");
  // The same bench is started a second time, which shows that the stored language is read at each
  // start and not just the first.
  h = essai::Banc::html(b.envoyer("demarrer"));
  EXPECT_NE(h.find("<h1>Allon bayanai</h1>"), std::string::npos);
}

TEST(Libelles, TexteTraduitElementGarde) {
  definirLangue("en", {{"Clients", "Customers"}});
  EXPECT_EQ(traduireLibelle("Clients"_fr).html(), "Customers");
  // "Clients" is a key, yet it stays French inside an element: that overload returns the node
  // untouched.
  EXPECT_EQ(traduireLibelle(el("b") << "Clients").html(), "<b>Clients</b>");
  // The no-break space is trimmed at the edge, while the space between the words stays.
  EXPECT_EQ(std::string(rogner("\u00A0 x y \n")), "x y");
  // This test does not use the fixture, so it has to put French back itself.
  definirLangue("fr", {});
}

}  // namespace kobel
