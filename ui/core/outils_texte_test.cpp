#include "ui/core/outils_texte.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kobel {
namespace {

// Raw bytes: U+0085 is C2 85, U+009B (CSI) is C2 9B, U+00A0 (kept inside) is C2 A0.
TEST(OutilsTexte, LesControlesQuittentLesTextes) {
  struct Cas {
    std::string brut, ligne, note;
  };
  const Cas cas[] = {
      {std::string("Awa\0Diallo", 10), "AwaDiallo", "AwaDiallo"},
      {"Awa\aDiallo\x1b[31m", "AwaDiallo[31m", "AwaDiallo[31m"},
      {"Awa\xc2\x85" "Diallo\xc2\x9b", "AwaDiallo", "AwaDiallo"},
      {"Awa\x7f\xc2\x80\xc2\x9f", "Awa", "Awa"},
      {"  Awa\tDiallo\n", "Awa Diallo", "Awa\tDiallo"},
      {"Ligne 1\r\nLigne 2\x0c", "Ligne 1  Ligne 2", "Ligne 1\r\nLigne 2"},
      {"\x01\xc2\xa0 Boutique\xc2\xa0" "Centre \x02", "Boutique\xc2\xa0" "Centre", "Boutique\xc2\xa0" "Centre"},
      {"Café \xc3\xa9t\xc3\xa9 \xe2\x82\xac", "Café \xc3\xa9t\xc3\xa9 \xe2\x82\xac", "Café \xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
      {"\xff\xfe", "\xff\xfe", "\xff\xfe"},  // bytes that are not UTF-8 are not controls
      {"\x1b\x07", "", ""},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(texteLigne(c.brut), c.ligne) << c.brut;
    EXPECT_EQ(texteNote(c.brut), c.note) << c.brut;
  }
}

}  // namespace
}  // namespace kobel
