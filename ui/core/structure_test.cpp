// The company profile, its dialog, the welcome panel and the settings screen.
#include "ui/core/structure.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/parametres.hpp"

namespace kobel {

namespace {
using essai::Banc;
bool contient(const Json& r, const std::string& motif) { return Banc::html(r).find(motif) != std::string::npos; }
size_t position(const Json& r, const std::string& motif) { return Banc::html(r).find(motif); }

Json champs(std::string nom, std::string type = "SARL") {
  return Json{{"nom", std::move(nom)}, {"type", std::move(type)}, {"region", "Maradi"}, {"commune", "Maradi II"},
              {"responsable", "Awa Diallo"}};
}

// A later panel of section 3, registered the way the backup panels will be.
const bool panneau = inscrireSectionParametres("zz-panneau-essai", 3, [](Contexte&) {
  // The section is registered while the program's globals are initialised, before the tests run.
  // SectionsDansLOrdre finds it by this test id, between sections 02 and 04.
  return el("section").testid("panneau-essai") << "panneau";
});
}  // namespace

// Reading has to cope with an absent profile, a partial one, a field of the wrong type and text
// that holds no object, each time falling back to the defaults of Structure.
TEST(Structure, LectureIndulgente) {
  Banc b;
  Structure s = lireStructure(b.stockage);
  EXPECT_EQ(s.nom, "");
  EXPECT_EQ(s.type, "Entreprise individuelle");
  // The region is a number here, so it is dropped and keeps its default "", while "version" is
  // unknown to the field table and has to survive the next save.
  b.stockage.ecrireTexte(CLE_STRUCTURE, "{\"nom\":\"Boutique Salama\",\"region\":12,\"version\":2}");
  s = lireStructure(b.stockage);
  EXPECT_EQ(s.nom, "Boutique Salama");
  EXPECT_EQ(s.type, "Entreprise individuelle");
  EXPECT_EQ(s.region, "");
  // The whole object is written back, unknown fields included.
  enregistrerStructure(b.stockage, s);
  EXPECT_EQ(*b.stockage.lireTexte(CLE_STRUCTURE),
            "{\"nom\":\"Boutique Salama\",\"type\":\"Entreprise individuelle\",\"region\":\"\",\"commune\":\"\","
            "\"responsable\":\"\",\"version\":2}");
  // The first text is not JSON at all; the other two parse correctly but are an array and a
  // string, so they hold no fields to read.
  for (auto illisible : {"pas du json", "[1,2]", "\"texte\""}) {
    b.stockage.ecrireTexte(CLE_STRUCTURE, illisible);
    EXPECT_EQ(lireStructure(b.stockage).type, "Entreprise individuelle") << illisible;
  }
}

TEST(Structure, EnregistrementVerifieEtNettoie) {
  Banc b;
  b.stockage.ecrireTexte(CLE_STRUCTURE, "{\"nom\":\"Boutique Salama\"}");
  // A copy of the whole store, compared after each refusal: it would also reveal a write under
  // another key.
  const auto avant = b.stockage.instantane();
  // Each case breaks one rule and names the field that the error must carry. The second name holds
  // only control characters, which the cleaning removes, so it ends up empty like the blanks. The
  // last two are one character over the limit, the first length to be refused.
  struct Cas {
    std::string nom, region, champ;
  } cas[] = {
      {"   ", "Maradi", "nom"},
      {"\x07\x1b\xc2\x85", "Maradi", "nom"},
      {std::string(LONGUEUR_NOM + 1, 'n'), "Maradi", "nom"},
      {"Salama", std::string(LONGUEUR_NOM + 1, 'r'), "region"},
  };
  for (const auto& c : cas) {
    Structure s = lireStructure(b.stockage);
    s.nom = c.nom;
    s.region = c.region;
    try {
      enregistrerStructure(b.stockage, s);
      // Reached only when the save went through, which is a failure for these inputs.
      ADD_FAILURE() << c.nom;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), c.champ) << c.nom;
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << c.nom;
  }
  Structure s = lireStructure(b.stockage);
  // Only the escape character itself is removed: the "[1m" after it is ordinary text and stays.
  // The tab in the commune becomes a space rather than vanishing, so the two words do not run
  // together.
  s.nom = " Boutique\x1b[1m Salama\xc2\x85 ";
  s.commune = "Maradi\tII";
  EXPECT_EQ(enregistrerStructure(b.stockage, s).nom, "Boutique[1m Salama");
  EXPECT_EQ(lireStructure(b.stockage).nom, "Boutique[1m Salama");
  EXPECT_EQ(lireStructure(b.stockage).commune, "Maradi II");
}

// Follows one draft through the dialog: each keystroke message changes the shown name at once, yet
// nothing reaches the store, and a new start reads the store again and forgets the draft.
TEST(DialogueEntreprise, SaisieEnDirectAnnulerNEcritRien) {
  Banc b;
  auto r = b.envoyer("demarrer");
  EXPECT_TRUE(contient(r, "À configurer"));
  EXPECT_TRUE(contient(r, "Bienvenue dans ZAMBU KOLI"));
  r = b.envoyer("entreprise.ouvrir");
  ASSERT_TRUE(contient(r, "data-testid=\"dialogue-entreprise\""));
  EXPECT_TRUE(contient(r, "role=\"dialog\""));
  EXPECT_TRUE(contient(r, "<option value=\"Entreprise individuelle\" selected>"));

  r = b.envoyer("entreprise.brouillon", champs("Boutique Sa"));
  EXPECT_TRUE(contient(r, "data-testid=\"nom-entreprise\">Boutique Sa<"));
  EXPECT_TRUE(contient(r, "Boutique Sa</span> · "));  // the top bar follows too
  EXPECT_FALSE(contient(r, "Bienvenue dans ZAMBU KOLI"));

  // The closing message carries a longer name than the last draft. The page must still show
  // "Boutique Sa", which proves that closing ignores the fields sent with it.
  r = b.envoyer("entreprise.fermer", champs("Boutique Salama"));
  EXPECT_FALSE(contient(r, "dialogue-entreprise"));
  EXPECT_TRUE(contient(r, ">Boutique Sa<"));  // the typed name stays shown...
  EXPECT_FALSE(b.stockage.lireTexte(CLE_STRUCTURE));
  EXPECT_TRUE(contient(b.envoyer("demarrer"), "À configurer"));  // ...until the next start
}

TEST(DialogueEntreprise, EnregistrerEcritEtNotifie) {
  Banc b;
  b.envoyer("demarrer");
  b.envoyer("entreprise.ouvrir");
  // An empty name is refused in the dialog, which stays open.
  auto r = b.envoyer("entreprise.enregistrer", champs("   "));
  // At the name field, which is tied to it and takes the focus (the dialog's, not
  // a field named alike on the page behind).
  EXPECT_TRUE(contient(r, "aria-invalid=\"true\" aria-describedby=\"erreur-entreprise-nom\">"));
  EXPECT_TRUE(contient(r, "<span class=\"erreur-champ\" id=\"erreur-entreprise-nom\">Le nom de l'entreprise est obligatoire.</span>"));
  // The message belongs to the field alone and must not be repeated as a general alert.
  EXPECT_FALSE(contient(r, "role=\"alert\">Le nom"));
  EXPECT_EQ(Banc::effets(r, "focus", "selecteur"),
            std::vector<std::string>{"[data-testid=\"dialogue-entreprise\"] [name=\"nom\"]"});
  EXPECT_FALSE(b.stockage.lireTexte(CLE_STRUCTURE));
  // A form that is not in the list is not taken.
  b.envoyer("entreprise.brouillon", champs(" Boutique Salama ", "<script>"));
  // The blanks around the name are sent on purpose: the stored name read back below has lost them.
  r = b.envoyer("entreprise.enregistrer", champs(" Boutique Salama "));
  EXPECT_FALSE(contient(r, "dialogue-entreprise"));
  EXPECT_TRUE(contient(r, "✓ Entreprise enregistrée"));
  Structure s = lireStructure(b.stockage);
  EXPECT_EQ(s.nom, "Boutique Salama");
  EXPECT_EQ(s.type, "SARL");
  EXPECT_EQ(s.responsable, "Awa Diallo");
  // A new start reloads the profile from the store, so the name seen here comes from what was
  // written, not from the draft.
  EXPECT_TRUE(contient(b.envoyer("demarrer"), ">Boutique Salama<"));
}

// Covers the two ways out besides the dialog's buttons: the Escape key and the backdrop. For the
// backdrop, the markup is checked for its action, then that action is sent by hand.
TEST(DialogueEntreprise, EchapEtFondFerment) {
  Banc b;
  b.envoyer("demarrer");
  b.envoyer("entreprise.ouvrir");
  EXPECT_FALSE(contient(b.envoyer("touche.echap"), "dialogue-entreprise"));
  auto r = b.envoyer("entreprise.ouvrir");
  EXPECT_TRUE(contient(r, "class=\"voile-dialogue\" data-action=\"entreprise.fermer\""));
  EXPECT_FALSE(contient(b.envoyer("entreprise.fermer"), "dialogue-entreprise"));
}

TEST(DialogueEntreprise, EcritureRefuseeGardeLeDialogueOuvert) {
  Banc b;
  b.stockage.ecrireTexte(CLE_STRUCTURE, "{\"nom\":\"Ancien nom\"}");
  b.envoyer("demarrer");
  b.envoyer("entreprise.ouvrir");
  // The store filled up to its size limit with small texts: the longer profile does not fit.
  b.stockage.limiterPages(12);
  // A full store may answer false or throw ErreurStockage; both end the filling, and the test goes
  // on from there.
  try {
    for (int i = 0; i < 2000; ++i)
      if (!b.stockage.ecrireTexte("kobel-durim-essai-" + std::to_string(i), std::string(20, 'x'))) break;
  } catch (const ErreurStockage&) {
  }
  // The name has exactly the longest length allowed, so it passes the field checks and the refusal
  // can only come from the store. That failure is told by one alert, with the dialog still open
  // and the old profile intact.
  auto r = b.envoyer("entreprise.enregistrer", champs(std::string(LONGUEUR_NOM, 'x')));
  EXPECT_EQ(Banc::effets(r, "alerte").size(), 1u);
  EXPECT_TRUE(contient(r, "dialogue-entreprise"));
  EXPECT_FALSE(contient(r, "Entreprise enregistrée"));
  EXPECT_EQ(lireStructure(b.stockage).nom, "Ancien nom");
}

TEST(DialogueEntreprise, NomTropLongRefuseDansLeDialogue) {
  Banc b;
  b.stockage.ecrireTexte(CLE_STRUCTURE, "{\"nom\":\"Ancien nom\"}");
  b.envoyer("demarrer");
  b.envoyer("entreprise.ouvrir");
  // One character more than the limit is a field error, unlike the refused write above: the
  // message sits at the name field and no alert is raised.
  auto r = b.envoyer("entreprise.enregistrer", champs(std::string(LONGUEUR_NOM + 1, 'x')));
  EXPECT_TRUE(Banc::effets(r, "alerte").empty());
  EXPECT_TRUE(contient(r, "id=\"erreur-entreprise-nom\">Nom de l'entreprise : 120 caractères au plus.</span>"));
  EXPECT_EQ(lireStructure(b.stockage).nom, "Ancien nom");
}

TEST(Parametres, SectionsDansLOrdre) {
  Banc b;
  b.stockage.ecrireTexte(CLE_STRUCTURE, "{\"nom\":\"Boutique Salama\",\"type\":\"GIE\"}");
  auto r = b.ouvrir("parametres");
  EXPECT_TRUE(contient(r, "CONFIGURATION · ZAMBU KOLI"));
  std::vector<std::string> ordre = {"01 · ORGANISATION", "02 · PRÉFÉRENCES",
                                    "data-testid=\"panneau-essai\"", "04 · APPLICATION"};
  // Each marker has to be found after the one before it. Starting at 1 still covers the first: if
  // it were missing, its position would be npos, the largest value, and the comparison would fail.
  for (size_t i = 1; i < ordre.size(); ++i) {
    ASSERT_NE(position(r, ordre[i]), std::string::npos) << ordre[i];
    EXPECT_LT(position(r, ordre[i - 1]), position(r, ordre[i])) << ordre[i];
  }
  EXPECT_TRUE(contient(r, ">Boutique Salama<"));
  EXPECT_TRUE(contient(r, ">GIE<"));
  // The stored profile has only a name and a legal form, so the remaining fields show this
  // placeholder.
  EXPECT_TRUE(contient(r, ">Non renseigné<"));
  EXPECT_TRUE(contient(r, "Langue de l'interface. Les données enregistrées ne changent pas."));
  EXPECT_TRUE(contient(r, "Version installée : " KOBEL_VERSION));
  EXPECT_TRUE(contient(r, "data-action=\"entreprise.ouvrir\""));
  EXPECT_TRUE(contient(b.envoyer("entreprise.ouvrir"), "dialogue-entreprise"));
}

}  // namespace kobel
