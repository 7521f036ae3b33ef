#include "ui/core/html.hpp"

#include <gtest/gtest.h>

namespace kobel {

TEST(Html, EchappeTextesEtAttributsParConstruction) {
  std::string nom = "Riz & <b>\"fin\"</b> l'or";
  Noeud n = el("td", "nom").sansTraduction().attr("title", nom);
  n << nom;
  EXPECT_EQ(n.html(),
            "<td class=\"nom\" data-sans-traduction title=\"Riz &amp; &lt;b&gt;&quot;fin&quot;&lt;/b&gt; l&#39;or\">"
            "Riz &amp; &lt;b&gt;\"fin\"&lt;/b&gt; l'or</td>");
}

// A stored id in a selector: quotes, backslashes and control characters escaped.
TEST(Html, ChaineCss) {
  EXPECT_EQ(chaineCss("v-12"), "\"v-12\"");
  EXPECT_EQ(chaineCss("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(chaineCss("x\ny"), "\"x\\a y\"");
}

TEST(Html, ElementsVidesFragmentsEtActions) {
  Noeud f = Noeud::fragment();
  f << Noeud("input").attr("name", "q").attr("disabled") << "a";
  Noeud p("p");
  p << f << bouton("Enregistrer"_fr, "catalogue.enregistrer", "ART-1");
  EXPECT_EQ(p.html(),
            "<p><input name=\"q\" disabled>a<button type=\"button\" data-action=\"catalogue.enregistrer\" "
            "data-cible=\"ART-1\">Enregistrer</button></p>");
}

}  // namespace kobel

namespace kobel {

TEST(Html, AttributsUneFoisChacunAvecLeurGenre) {
  struct Cas {
    Noeud noeud;
    std::string attendu;
  };
  std::vector<Cas> cas;
  cas.push_back({Noeud("input").attr("required").attr("value", "12").attr("required"),
                 "<input required value=\"12\">"});
  cas.push_back({Noeud("input").attr("value", "12").attr("value"), "<input value>"});
  cas.push_back({Noeud("input").attr("checked").attr("checked", "oui"), "<input checked=\"oui\">"});
  cas.push_back({el("p", "a").classe("b").classeSi(false, "c").classe(""), "<p class=\"a b\"></p>"});
  cas.push_back({Noeud("input").surSaisie("x.brouillon").surChangement("x.choix"),
                 "<input data-saisie=\"x.brouillon\" data-changement=\"x.choix\">"});
  cas.push_back({el("form").surEnvoi("x.enregistrer"), "<form novalidate data-envoi=\"x.enregistrer\"></form>"});
  cas.push_back({el("form").attr("novalidate"), "<form novalidate></form>"});
  for (const auto& c : cas) EXPECT_EQ(c.noeud.html(), c.attendu);
}

// Nested temporaries are moved level by level: a deep tree costs its size, not
// its size times its depth (a copy per level would take minutes here).
TEST(Html, SousArbresDeplacesSansCopie) {
  Noeud n = el("b") << std::string(1 << 20, 'x');
  for (int i = 0; i < 2000; ++i) n = el("i") << std::move(n);
  std::string h = n.html();
  EXPECT_EQ(h.size(), (1u << 20) + 2000 * 7 + 7);
  Noeud nomme = el("td") << "a";
  Noeud ligne("tr");
  ligne << nomme << nomme;  // a named child is copied, and stays usable
  EXPECT_EQ(ligne.html(), "<tr><td>a</td><td>a</td></tr>");
}

}  // namespace kobel
