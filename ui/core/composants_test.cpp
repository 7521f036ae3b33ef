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

// A draft takes only the fields an event carries among those named (a field's
// own event keeps what the others hold, a name not listed never enters), and
// a refused write lands at its field when the form has it, else in the
// form's own message; the next try starts clean.
TEST(Composants, BrouillonLuEtRefusAuChamp) {
  Brouillon b{{"nom", "Awa"}, {"id", "c1"}};
  Evenement e;
  e.valeurs = Json{{"telephone", "90 00"}, {"id", "pirate"}, {"actif", true}};
  b.lire(e, {"nom", "telephone"});
  b.lireCoche(e, "actif");
  EXPECT_EQ(b["nom"], "Awa");
  EXPECT_EQ(b["telephone"], "90 00");
  EXPECT_EQ(b["id"], "c1");
  EXPECT_TRUE(b.coche("actif"));
  EXPECT_EQ(b["absent"], "");

  struct Cas {
    const char* champ;
    bool auChamp;
  };
  for (const Cas& c : {Cas{"nom", true}, Cas{"plafond", false}}) {
    b.effacerErreurs();
    EXPECT_FALSE(ecrireDepuisDialogue([&] { throw ErreurChamp(c.champ, "Refusé."_fr); }, {"nom", "telephone"}, b));
    EXPECT_EQ(b.erreurDe(c.champ), c.auChamp ? "Refusé." : "") << c.champ;
    EXPECT_EQ(b.erreur, c.auChamp ? "" : "Refusé.") << c.champ;
  }
  b.effacerErreurs();
  EXPECT_TRUE(b.sansErreur());
  EXPECT_TRUE(ecrireDepuisDialogue([] {}, {"nom"}, b));
}

}  // namespace kobel
