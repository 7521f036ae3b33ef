/*
 * Pins down the exact text the JSON writer produces and what the reader accepts, refuses or
 * replaces with a default. Tables of cases cover number formatting and nesting depth; short
 * literal records cover escaping, field order and field reading. The tests share no state, so each
 * can run alone.
 */
#include "ui/core/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kobel {

TEST(Json, NombresCommeJavaScript) {
  struct Cas {
    double x;
    const char* attendu;
  } cas[] = {
      {1500, "1500"},      {1500.5, "1500.5"},  {-2.5, "-2.5"},      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},     {1e20, "100000000000000000000"},           {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"}, {-0.0, "0"},      {123456789012.25, "123456789012.25"},
      {std::nan(""), "null"}, {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cas) EXPECT_EQ(nombreJs(c.x), c.attendu) << c.x;
  // Integral doubles written without a fraction inside records too.
  Json j = {{"qte", 2.0}, {"prix", 1250}};
  EXPECT_EQ(versJson(j), R"({"qte":2,"prix":1250})");
}

TEST(Json, EchappementMinimalEtOrdreDesChamps) {
  Json j = Json::object();
  // "z" goes in before "a" to show that insertion order wins over alphabetical order. The slash
  // and the non-ASCII characters must come out unescaped.
  j["z"] = "a\"b\\c\n\t\x01é😀</";
  j["a"] = Json::array({true, nullptr});
  EXPECT_EQ(versJson(j), "{\"z\":\"a\\\"b\\\\c\\n\\t\\u0001é😀</\",\"a\":[true,null]}");
}

TEST(Json, ImbricationLimiteeAvantToutAnalyse) {
  // niveaux(2) gives "[[]]".
  auto niveaux = [](int n, const char* ouvre = "[", const char* ferme = "]") {
    std::string t;
    for (int i = 0; i < n; ++i) t += ouvre;
    for (int i = 0; i < n; ++i) t += ferme;
    return t;
  };
  const int max = PROFONDEUR_MAX_JSON;
  std::string objets;
  // The `<=` makes max + 1 objects, one level beyond the limit.
  for (int i = 0; i <= max; ++i) objets += "{\"a\":";
  objets += "1" + std::string(max + 1, '}');
  std::string large = "[";
  // Each element closes before the next opens, so the depth never passes 3 despite thousands of
  // arrays.
  for (int i = 0; i < 2000; ++i) large += i ? ",[[]]" : "[[]]";
  large += "]";
  struct Cas {
    std::string texte;
    ErreurJson attendu;
  } cas[] = {
      {niveaux(max), ErreurJson::aucune},
      {niveaux(max + 1), ErreurJson::tropProfond},
      {objets, ErreurJson::tropProfond},
      {niveaux(105'000 / 2), ErreurJson::tropProfond},
      // Brackets inside texts (escaped quotes included) are not nesting.
      {"[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]", ErreurJson::aucune},
      // Wide is not deep.
      {large, ErreurJson::aucune},
      {std::string(max + 1, '[') + "pas du json", ErreurJson::tropProfond},
      {"[1,", ErreurJson::illisible},
  };
  for (const auto& c : cas) {
    // Starts at a wrong value, so the successful cases also prove that lireJson resets it to
    // aucune.
    ErreurJson e = ErreurJson::illisible;
    auto j = lireJson(c.texte, &e);
    // Shows only the start of the text, since some cases run to thousands of brackets.
    EXPECT_EQ(e, c.attendu) << c.texte.substr(0, 60);
    EXPECT_EQ(j.has_value(), c.attendu == ErreurJson::aucune) << c.texte.substr(0, 60);
  }
}

TEST(Json, LectureIndulgente) {
  EXPECT_FALSE(lireJson("pas du json"));
  auto j = lireJson(R"({"nom":"Ali","prix":"12","actif":true})");
  // ASSERT rather than EXPECT: the lines below dereference j, which must hold a value.
  ASSERT_TRUE(j);
  EXPECT_EQ(texteDe(*j, "nom"), "Ali");
  EXPECT_EQ(nombreDe(*j, "prix", -1), -1);  // a text is not a number
  EXPECT_EQ(texteDe(*j, "absent", "x"), "x");
  EXPECT_TRUE(boolDe(*j, "actif"));
}

}  // namespace kobel
