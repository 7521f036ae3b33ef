#include "ui/core/vues.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"

namespace kobel {

namespace {

struct Nom {
  std::string id, nom, code;
  static Nom lire(const Json& j) { return {texteDe(j, "id"), texteDe(j, "nom"), texteDe(j, "code")}; }
};

std::string parNom(const Nom& n) { return n.nom; }
std::string parCode(const Nom& n) { return n.code; }

}  // namespace

// Two text functions over the same collection and the same store: each keeps
// its own texts, whichever comes first, and both follow a change.
TEST(TextesDeRecherche, UneFonctionUnEmplacement) {
  essai::Banc b;
  const std::string cle = "kobel-durim-essai-noms-v1";
  b.stockage.ajouterEnFin(cle, Json{{"id", "a"}, {"nom", "Awa"}, {"code", "CLI-1"}});
  auto vue = VueCollection<Nom>::lire(b.env, cle);
  auto noms = textesDeRecherche(b.env, cle, *vue, [](const Nom& n) { return n.nom; });
  auto codes = textesDeRecherche(b.env, cle, *vue, [](const Nom& n) { return n.nom + " " + n.code; });
  EXPECT_EQ(*noms, std::vector<std::string>{"Awa"});
  EXPECT_EQ(*codes, std::vector<std::string>{"Awa CLI-1"});
  // Functions of one type: told apart by the name their caller gives.
  EXPECT_EQ(*textesDeRecherche(b.env, cle, "nom", *vue, &parNom), std::vector<std::string>{"Awa"});
  EXPECT_EQ(*textesDeRecherche(b.env, cle, "code", *vue, &parCode), std::vector<std::string>{"CLI-1"});
  b.stockage.ajouterEnFin(cle, Json{{"id", "b"}, {"nom", "Ali"}, {"code", "CLI-2"}});
  vue = VueCollection<Nom>::lire(b.env, cle);
  EXPECT_EQ(*textesDeRecherche(b.env, cle, "code", *vue, &parCode), (std::vector<std::string>{"CLI-1", "CLI-2"}));
  EXPECT_EQ(*textesDeRecherche(b.env, cle, "nom", *vue, &parNom), (std::vector<std::string>{"Awa", "Ali"}));
}

// The id index finds what a scan in stored order finds (the first record of
// an id, nothing for an unknown one) and follows every change: a write the
// caller brings into the view in place, and a write from elsewhere.
TEST(VueCollection, IndexParIdSuitLesEcritures) {
  essai::Banc b;
  const std::string cle = "kobel-durim-essai-noms-v1";
  for (const char* id : {"a", "b", "a"}) b.stockage.ajouterEnFin(cle, Json{{"id", id}, {"nom", std::string("N") + id}});
  b.stockage.ajouterEnFin(cle, Json{{"nom", "sans id"}});
  auto vue = VueCollection<Nom>::indexee(b.env, cle);
  ASSERT_EQ(vue->size(), 3u);
  ASSERT_NE(vue.trouver("a"), nullptr);
  EXPECT_EQ(vue.trouver("a"), &(*vue)[0]);
  EXPECT_EQ(vue.trouver("b")->nom, "Nb");
  EXPECT_EQ(vue.trouver("z"), nullptr);
  EXPECT_EQ(vue.trouver(""), nullptr);

  uint64_t avant = b.stockage.generation(cle);
  b.stockage.ajouterEnFin(cle, Json{{"id", "c"}, {"nom", "Nc"}});
  VueCollection<Nom>::apresEcriture(b.env, cle, avant, [](std::vector<Nom>& v) { v.push_back({"c", "Nc", ""}); });
  auto apres = VueCollection<Nom>::indexee(b.env, cle);
  ASSERT_NE(apres.trouver("c"), nullptr);
  EXPECT_EQ(apres.trouver("c")->nom, "Nc");
  // The index taken before still points into the list it was made for.
  EXPECT_EQ(vue.trouver("c"), nullptr);
  EXPECT_EQ(vue.trouver("b")->nom, "Nb");

  b.stockage.ajouterEnFin(cle, Json{{"id", "d"}, {"nom", "Nd"}});  // not brought into the view
  EXPECT_EQ(VueCollection<Nom>::indexee(b.env, cle).trouver("d")->nom, "Nd");
}

// A derived value is computed again only when one of its collections
// changed or its version (the day) differs; each name has its own value.
TEST(ValeurDerivee, RecalculeeQuandUneSourceChange) {
  essai::Banc b;
  const std::string cleA = "kobel-durim-essai-a-v1", cleB = "kobel-durim-essai-b-v1";
  int calculs = 0;
  auto total = [&](std::string_view version = "j1") {
    return *valeurDerivee<size_t>(
        b.env, "essai:total", {cleA, cleB},
        [&] {
          ++calculs;
          return b.stockage.compter(cleA) + b.stockage.compter(cleB);
        },
        version);
  };
  EXPECT_EQ(total(), 0u);
  EXPECT_EQ(total(), 0u);
  EXPECT_EQ(calculs, 1);
  b.stockage.ajouterEnFin(cleB, Json{{"id", "x"}});
  EXPECT_EQ(total(), 1u);
  EXPECT_EQ(calculs, 2);
  b.stockage.ajouterEnFin(cleA, Json{{"id", "y"}});
  EXPECT_EQ(total(), 2u);
  EXPECT_EQ(total("j2"), 2u);
  EXPECT_EQ(calculs, 4);
  EXPECT_EQ(*valeurDerivee<size_t>(b.env, "essai:autre", {cleA}, [] { return size_t{7}; }), 7u);
  EXPECT_EQ(total("j2"), 2u);
  EXPECT_EQ(calculs, 4);
}

}  // namespace kobel
