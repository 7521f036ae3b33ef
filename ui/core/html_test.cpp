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
