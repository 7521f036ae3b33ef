#include "ui/core/composants.hpp"

#include <gtest/gtest.h>

namespace kobel {

TEST(Composants, DialogueModalAvecBoutonFermer) {
  std::string h = fenetreDialogue("STOCK"_fr, "Riz <fin>", el("p") << "corps", "dialogue-essai", "stocks.fermer").html();
  EXPECT_NE(h.find("role=\"dialog\" aria-modal=\"true\" aria-labelledby=\"titre-dialogue-essai\""), std::string::npos);
  EXPECT_NE(h.find("<h2 id=\"titre-dialogue-essai\" data-sans-traduction>Riz &lt;fin&gt;</h2>"), std::string::npos);
  EXPECT_NE(h.find("<button class=\"fermer-dialogue\" type=\"button\" data-action=\"stocks.fermer\" aria-label=\"Fermer\">×"),
            std::string::npos);
  EXPECT_EQ(h.find("voile-dialogue"), std::string::npos);
  // A dialog that must be answered has no close button; a backdrop may close another.
  EXPECT_EQ(fenetreDialogue("X"_fr, "t", Noeud::fragment(), "d", "").html().find("fermer-dialogue"), std::string::npos);
  EXPECT_NE(fenetreDialogue("X"_fr, "t", Noeud::fragment(), "d", "x.fermer", {"", true, false})
                .html()
                .find("<div class=\"voile-dialogue\" data-action=\"x.fermer\" aria-hidden=\"true\"></div>"),
            std::string::npos);
}

TEST(Composants, ChampNombreEtErreurAuChamp) {
  EXPECT_EQ(champ("Quantité"_fr, saisieNombre("quantite", "2,5"), "").html(),
            "<label class=\"champ\"><span>Quantité</span><input type=\"text\" name=\"quantite\" value=\"2,5\" "
            "inputmode=\"decimal\" autocomplete=\"off\"></label>");
  EXPECT_EQ(champ("Quantité"_fr, saisieNombre("quantite", "x"), "Nombre illisible.").html(),
            "<label class=\"champ champ-en-erreur\"><span>Quantité</span><input type=\"text\" name=\"quantite\" "
            "value=\"x\" inputmode=\"decimal\" autocomplete=\"off\" aria-invalid=\"true\" "
            "aria-describedby=\"erreur-quantite\"><span class=\"erreur-champ\" id=\"erreur-quantite\">Nombre "
            "illisible.</span></label>");
}

}  // namespace kobel
