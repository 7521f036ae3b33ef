/*
 * Checks the typed-number reader, the JSON readers and the two rounding functions, mostly through
 * tables of inputs and expected results. Most expectations use exact equality, because the rules
 * promise a precise value and not an approximation. The last test computes its expected amounts in
 * pure integers, so it does not repeat the arithmetic of the function it checks.
 */
#include "ui/core/nombres.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/core/codes.hpp"

namespace kobel {
namespace {

TEST(LireNombre, FormesAccepteesEtRefusees) {
  struct Cas {
    const char* texte;
    bool lisible;
    double valeur;
  };
  const Cas cas[] = {
      {"12", true, 12},
      {"2,5", true, 2.5},
      {"2.5", true, 2.5},
      {" 1 500 ", true, 1500},
      {"1\u00A0500,25", true, 1500.25},
      {"1\u202F000\u202F000", true, 1000000},
      {"-0,5", true, -0.5},
      {"+3", true, 3},
      {",5", true, 0.5},
      {"12,", true, 12},
      {"-0", true, 0},
      {"1e3", false, 0},
      {"1E-2", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
      {"1,2,3", false, 0},
      {"1.500,25", false, 0},
      {"1 ,5", false, 0},
      {"1, 5", false, 0},
      {"- 5", false, 0},
      {"--5", false, 0},
      {"5-", false, 0},
      {"abc", false, 0},
      {",", false, 0},
      {"-", false, 0},
      {"12 kg", false, 0},
  };
  for (const auto& c : cas) {
    LectureNombre l = lireNombre(c.texte);
    EXPECT_EQ(static_cast<bool>(l), c.lisible) << c.texte;
    // No row is blank, so even refused texts must not be flagged empty: "," and "-" are errors,
    // not missing values.
    EXPECT_FALSE(l.vide) << c.texte;
    // Exact comparison holds because the parser and the literal both give the double nearest to
    // the same decimal.
    if (c.lisible) EXPECT_EQ(l.valeur, c.valeur) << c.texte;
    else EXPECT_FALSE(l.erreur.empty()) << c.texte;
  }
  // The no-break space is trimmed like an ordinary one, so the reader sees an empty text.
  for (const char* vide : {"", "   ", "\u00A0"}) {
    LectureNombre l = lireNombre(vide);
    EXPECT_TRUE(l && l.vide && l.valeur == 0) << '"' << vide << '"';
  }
  // -0.0 == 0 is true, so the table above cannot tell them apart; only the sign bit can.
  EXPECT_FALSE(std::signbit(lireNombre("-0").valeur));
}

TEST(LireNombre, LimitesDesMontantsEtDesQuantites) {
  EXPECT_EQ(lireMontant("1 000 000 000 000").valeur, 1e12);
  EXPECT_EQ(lireMontant("-1000000000000").valeur, -1e12);
  const std::string tresLong(400, '9');  // outlives the loop (a temporary's c_str() would dangle)
  // Two paths are covered: the shorter texts parse and then exceed the money limit, while 400
  // nines overflow a double inside the parser itself.
  for (const char* trop : {"1000000000000,5", "1000000000001", "-2000000000000",
                           "1000000000000000000000000000000", tresLong.c_str()}) {
    LectureNombre l = lireMontant(trop);
    EXPECT_FALSE(l) << trop;
    EXPECT_EQ(l.erreur.empty(), false);
  }
  EXPECT_EQ(lireQuantite("1000000000").valeur, 1e9);
  EXPECT_FALSE(lireQuantite("1000000000,001"));
  EXPECT_NE(lireQuantite("1e9").erreur, lireQuantite("2000000000").erreur);  // unreadable is not too large
  // Quantities are rounded to thousandths, halves upward.
  EXPECT_EQ(lireQuantite("2,0005").valeur, 2.001);
  // 0.4 thousandths plus one half is 0.9, whose floor is 0.
  EXPECT_EQ(lireQuantite("0,0004").valeur, 0);
  EXPECT_EQ(lireQuantite("-1,2344").valeur, -1.234);
}

TEST(LireNombre, ChampsDesFichiersBornes) {
  Json j = Json::parse(R"({"p": 1500.4, "grand": 1e13, "q": 2.0005, "texte": "12", "neg": -3})");
  // JSON text has no literal for infinity, so the value is set on the parsed object.
  j["infini"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(montantDe(j, "p"), 1500.4);
  EXPECT_EQ(montantEntierDe(j, "p"), 1500);
  // 10^13 is over the money limit, so the caller's 7 comes back and the value is not clamped to
  // 10^12.
  EXPECT_EQ(montantDe(j, "grand", 7), 7);
  EXPECT_EQ(montantEntierDe(j, "grand"), 0);
  EXPECT_EQ(montantDe(j, "infini"), 0);
  EXPECT_EQ(montantDe(j, "texte"), 0);
  EXPECT_EQ(montantDe(j, "absent", 5), 5);
  EXPECT_EQ(montantEntierDe(j, "neg"), -3);
  EXPECT_EQ(quantiteDe(j, "q"), 2.001);
  EXPECT_EQ(quantiteDe(Json::parse(R"({"q": 1e10})"), "q"), 0);
  EXPECT_EQ(montantDe(Json::array(), "p", 4), 4);
}

TEST(ArrondiMontant, NeDebordeJamais) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  struct Cas {
    double x;
    int64_t attendu;
  };
  // Halves go upward, toward positive infinity, so -2.5 gives -2. Finite values beyond 64 bits
  // saturate at ±max, whereas NaN and infinity give 0.
  const Cas cas[] = {{2.5, 3},       {-2.5, -2}, {0.4, 0}, {1e30, max}, {-1e30, -max},
                     {9.3e18, max}, {-9.3e18, -max}, {std::nan(""), 0}, {-std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cas) EXPECT_EQ(arrondiMontant(c.x), c.attendu) << c.x;
}

TEST(MontantLigne, ProduitDecimalArrondiAuDessus) {
  struct Cas {
    double quantite, prix, remise;
    int64_t attendu;
  };
  const Cas cas[] = {
      {0.142, 1250, 0, 178},   // 177.5 exactly; binary floating point gives 177.4999…
      {1, 1500, 0, 1500},     {2.5, 125, 0, 313},  {0.001, 500, 0, 1},  {0.001, 499, 0, 0},
      {3, 12.5, 0, 38},       {1.5, 0.1, 0, 0},    {3, 1000, 500, 2500}, {1, 100, 250, 0},
      {0, 1500, 0, 0},        {std::nan(""), 100, 0, 0},  {1, std::numeric_limits<double>::infinity(), 0, 0},
      {1e9, 1e12, 0, std::numeric_limits<int64_t>::max()},  // beyond 64 bits: held at the limit
      {-2, 100, 0, 0},  // a line never gives a negative amount
  };
  for (const auto& c : cas)
    EXPECT_EQ(montantLigne(c.quantite, c.prix, c.remise), c.attendu) << c.quantite << " × " << c.prix;
}

// Every quantity from 0.001 to 5.000 at common shop prices: the result is the
// exact decimal product rounded halves upward, computed here in integers.
TEST(MontantLigne, ToutesLesMoitiesJusquaCinq) {
  // Several prices produce exact halves with thousandths: 25 × 0.020 is 0.5.
  const int64_t prix[] = {25, 50, 75, 100, 125, 150, 250, 350, 500, 750, 1000, 1250, 1500, 2500, 5000};
  int moities = 0;
  for (int64_t p : prix)
    for (int64_t milliemes = 1; milliemes <= 5000; ++milliemes) {
      const int64_t produit = milliemes * p;  // in thousandths of a unit
      if (produit % 1000 == 500) ++moities;
      // The product is positive here, so truncating division is a floor: 142 × 1250 gives 177500,
      // plus 500 makes 178000, hence 178.
      const int64_t attendu = (produit + 500) / 1000;
      // Most of these quotients have no exact binary form, so the function must recover the whole
      // thousandths. ASSERT stops at the first mismatch, which avoids up to 75,000 reports.
      ASSERT_EQ(montantLigne(static_cast<double>(milliemes) / 1000, static_cast<double>(p)), attendu)
          << milliemes << "/1000 × " << p;
    }
  EXPECT_GT(moities, 500);  // the table does reach the exact halves
}

}  // namespace
}  // namespace kobel
