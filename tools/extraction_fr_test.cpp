/*
 * Checks the extraction on small sources held in strings, then the placeholder search on plain
 * texts.
 */
#include "tools/extraction_fr.hpp"

#include <gtest/gtest.h>

namespace kobel::outils {

namespace {
// Keeps the texts alone, so a test can compare a whole list without line numbers.
std::vector<std::string> textes(std::string_view src) {
  std::vector<std::string> r;
  for (auto& l : extraireLitterauxFr(src)) r.push_back(l.texte);
  return r;
}
}  // namespace

TEST(ExtractionFr, EchappementsEtLitterauxJoints) {
  // The outer raw string passes the backslashes through untouched, leaving the escapes for the
  // extractor to decode. The inner raw literal must keep its \n as two characters.
  const char* src = R"SRC(
    a << "Il a dit \"oui\""_fr << "C:\\dossier"_fr;
    b << "ligne 1\nligne 2\t!"_fr << "caf\u00e9 \x41"_fr;
    c << "début " "et fin"_fr;
    d << R"(brut "entre" \n)"_fr;
    e << "pas une interface" << 'x' << '"' << 1'000'000;
    f << "après"_fr;
  )SRC";
  std::vector<std::string> attendu = {"Il a dit \"oui\"", "C:\\dossier", "ligne 1\nligne 2\t!", "café A",
                                      "début et fin", "brut \"entre\" \\n", "après"};
  EXPECT_EQ(textes(src), attendu);
}

TEST(ExtractionFr, CommentairesEtOperateurIgnores) {
  const char* src =
      "// \"commentaire\"_fr\n"
      "/* \"bloc\"_fr\n \"encore\"_fr */\n"
      "constexpr TexteFr operator\"\"_fr(const char* s, std::size_t n);\n"
      "x = \"vrai\"_fr; // fin\n";
  auto r = extraireLitterauxFr(src);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].texte, "vrai");
  EXPECT_EQ(r[0].ligne, 5);
}

TEST(ExtractionFr, Marques) {
  EXPECT_EQ(marques("{2} sur {1}, {nom} et {1}"), (std::vector<std::string>{"{1}", "{2}", "{nom}"}));
  EXPECT_TRUE(marques("{ } {} {a b}").empty());
}

}  // namespace kobel::outils
