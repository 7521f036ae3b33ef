/*
 * Runs the settings record through an in-memory store: tolerant reading, then saving with its
 * limits on number and size, and the refusal to replace an unreadable value. The tests save and
 * read again, so they check what is stored and not only the struct.
 */
#include "ui/sales/messages/reglages_relais.hpp"

#include <gtest/gtest.h>

#include "ui/core/cles.hpp"

namespace kobel {

// Text that is not JSON and JSON that is not an object both count as unreadable. Inside an object,
// a bad field is passed over alone: the number among the excluded ids is dropped and the two texts
// stay.
TEST(ReglagesRelais, LectureTolerante) {
  struct Cas {
    const char* stocke;
    bool illisible;
    bool sansAccents;
    size_t lots, exclus;
  };
  const Cas cas[] = {
      {nullptr, false, true, 0, 0},
      {"pas du json", true, true, 0, 0},
      {"[1,2]", true, true, 0, 0},
      {R"({"lots":"x","exclus":{},"sansAccents":"false","nomCourt":3})", false, true, 0, 0},
      {R"({"lots":[{"id":"L1"}],"exclus":["c1",2,"c3"],"sansAccents":false})", false, false, 1, 2},
  };
  for (const auto& c : cas) {
    Stockage s(":memory:");
    if (c.stocke) ASSERT_TRUE(s.ecrireTexte(cle::relais, c.stocke));
    ReglagesRelais r = lireReglagesRelais(s);
    EXPECT_EQ(r.illisible, c.illisible) << (c.stocke ? c.stocke : "absent");
    EXPECT_EQ(r.sansAccents, c.sansAccents) << (c.stocke ? c.stocke : "absent");
    EXPECT_EQ(r.lots.size(), c.lots);
    EXPECT_EQ(r.exclus.size(), c.exclus);
    EXPECT_EQ(r.nomCourt, "");
  }
}

TEST(ReglagesRelais, EcritureGardeLesChampsEtLimiteLesLots) {
  Stockage s(":memory:");
  ASSERT_TRUE(s.ecrireTexte(cle::relais,
                            R"({"inconnu":{"a":1},"recusPrepares":[{"x":1}],"nomCourt":"KIOSK","exclus":["c9"],"lots":[]})"));
  ReglagesRelais r = lireReglagesRelais(s);
  // L0 to L204 are added, each in front. The limit of 200 drops the five oldest, L0 to L4.
  for (int i = 0; i < 205; ++i) ajouterLotSms(r, Json{{"id", "L" + std::to_string(i)}});
  ASSERT_EQ(r.lots.size(), LOTS_RELAIS_MAX);
  ASSERT_TRUE(enregistrerReglagesRelais(s, r));
  ReglagesRelais relu = lireReglagesRelais(s);
  EXPECT_EQ(relu.lots.size(), LOTS_RELAIS_MAX);
  EXPECT_EQ(texteDe(relu.lots.front(), "id"), "L204");
  EXPECT_EQ(texteDe(relu.lots.back(), "id"), "L5");
  EXPECT_EQ(relu.nomCourt, "KIOSK");
  EXPECT_EQ(relu.exclus, std::vector<std::string>{"c9"});
  EXPECT_EQ(relu.recusPrepares, Json::parse(R"([{"x":1}])"));
  EXPECT_EQ(relu.origine["inconnu"], Json::parse(R"({"a":1})"));
}

TEST(ReglagesRelais, ValeurIllisibleJamaisEcrasee) {
  Stockage s(":memory:");
  ASSERT_TRUE(s.ecrireTexte(cle::relais, "{cassé"));
  ReglagesRelais r = lireReglagesRelais(s);
  ajouterLotSms(r, Json{{"id", "L1"}});
  EXPECT_FALSE(enregistrerReglagesRelais(s, r));
  EXPECT_EQ(s.lireTexte(cle::relais).value_or(""), "{cassé");
}

TEST(ReglagesRelais, LesPlusAnciensLotsTombentAuDelaDeLaTaille) {
  Stockage s(":memory:");
  ReglagesRelais r;
  // Three such texts come to 2097150 bytes, two below the limit, so the JSON around them pushes
  // the third batch out.
  const std::string gros(TAILLE_RELAIS_MAX / 3, 'x');
  for (int i = 0; i < 5; ++i) ajouterLotSms(r, Json{{"id", "L" + std::to_string(i)}, {"t", gros}});
  ASSERT_TRUE(enregistrerReglagesRelais(s, r));
  ReglagesRelais relu = lireReglagesRelais(s);
  ASSERT_EQ(relu.lots.size(), 2u);
  EXPECT_EQ(texteDe(relu.lots.front(), "id"), "L4");
}

}  // namespace kobel
