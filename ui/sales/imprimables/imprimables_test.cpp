/*
 * Checks the generated HTML as plain text, by searching for fragments and counting them, with no
 * host or browser needed. The cases go from escaping a single value, through the embedded logo and
 * the page shell, to a whole label sheet. Wording, attribute order and spacing in the expected
 * fragments must therefore match the output byte for byte.
 */
#include "ui/sales/imprimables/imprimables.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"

#include "ui/sales/catalogue/codes_barres.hpp"

namespace kobel {

namespace {
using essai::compter;
}  // namespace

TEST(Imprimables, EchapperHtml) {
  // The ampersand must be replaced before or together with the others, otherwise "<" would end up
  // as "&amp;lt;".
  EXPECT_EQ(echapperHtml("Awa & \"Fils\" <SARL> l'or"), "Awa &amp; &quot;Fils&quot; &lt;SARL&gt; l&#39;or");
  EXPECT_EQ(echapperHtml(Json()), "");
  EXPECT_EQ(echapperHtml(Json(1500.0)), "1500");
  EXPECT_EQ(echapperHtml(Json("a<b")), "a&lt;b");
}

TEST(Imprimables, LogoEmbarque) {
  const std::string& logo = logoDocument();
  EXPECT_EQ(logo.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);  // PNG signature
  // Comparing addresses rather than contents proves that both calls return the same object.
  EXPECT_EQ(&logoDocument(), &logo);                                // read once
}

TEST(Imprimables, PageImprimable) {
  std::string page = pageImprimable("Reçu <REC-1>", "<p>corps</p>", "ticket");
  // The title goes in raw and comes out escaped, while the body below keeps its tags. Searching
  // back from position 0 makes this a prefix test.
  EXPECT_EQ(page.rfind("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Reçu &lt;REC-1&gt;</title>", 0),
            0u);
  EXPECT_NE(page.find("width:76mm"), std::string::npos);
  EXPECT_NE(page.find("@media print{button{display:none}}"), std::string::npos);
  EXPECT_NE(page.find("<p>corps</p><p style=\"text-align:center\"><button type=\"button\" onclick=\"window.print()\">Imprimer</button></p></body></html>"),
            std::string::npos);
  std::string a4 = pageImprimable("Facture", "", "a4");
  EXPECT_NE(a4.find("max-width:190mm"), std::string::npos);
  EXPECT_EQ(a4.find("76mm"), std::string::npos);
}

TEST(Imprimables, PlancheDEtiquettes) {
  std::vector<DemandeEtiquette> demandes = {
      {"Riz & \"fin\"", 1500, "KBART0001", svgCodeBarres("KBART0001"), 500},
      {"Huile", 900, "6111", svgCodeBarres("6111"), 2},
      {"Sel", 100, "KBART0003", svgCodeBarres("KBART0003"), 0.4},
  };
  std::string page = pageEtiquettes(demandes);
  EXPECT_EQ(page.rfind("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Étiquettes</title>", 0), 0u);
  // The requests for 500, 2 and 0.4 labels are clamped to 200, 2 and 1, so 203 in total.
  EXPECT_EQ(compter(page, "<div class=\"etiquette\">"), 200u + 2u + 1u);
  EXPECT_EQ(compter(page, "Riz &amp; &quot;fin&quot;"), 200u);
  // The thousands separator is a narrow no-break space; an ordinary space would not match.
  EXPECT_EQ(compter(page, "1\u202F500 FCFA"), 200u);
  EXPECT_LT(page.find("Riz &amp;"), page.find("Huile"));
  EXPECT_LT(page.find("Huile"), page.find(">Sel<"));
  EXPECT_NE(page.find("grid-template-columns:repeat(3,1fr)"), std::string::npos);
  EXPECT_NE(page.find("break-inside:avoid"), std::string::npos);
  // Each drawing is written once and referred to by its labels.
  EXPECT_EQ(compter(page, "<symbol id=\"cb-"), 3u);
  EXPECT_EQ(compter(page, "<use href=\"#cb-0\"/>"), 200u);
  // Bars copied into each label would count the first drawing 200 times instead of once.
  EXPECT_EQ(compter(page, "<rect "), compter(svgCodeBarres("KBART0001"), "<rect ") + compter(svgCodeBarres("6111"), "<rect ") +
                                         compter(svgCodeBarres("KBART0003"), "<rect "));
  EXPECT_LT(page.size(), 200000u);
  // A drawing that is not one plain <svg> element is kept as it is.
  std::string autre = pageEtiquettes({{"X", 1, "X", "<img src=\"x.png\">", 2}});
  EXPECT_EQ(compter(autre, "<img src=\"x.png\">"), 2u);
  EXPECT_EQ(autre.find("<symbol"), std::string::npos);
}

}  // namespace kobel
