/*
 * Holds the country table against a hand-written copy, then checks how the current country is
 * chosen. The first test pairs PAYS with its copy by position, so a new or moved country must be
 * changed in both places. The second works on the choice shared by the whole process, which
 * definirPays replaces and paysCourant reads. It expects Niger at the start and leaves Niger
 * behind.
 */
#include "ui/core/pays.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kobel {

TEST(Pays, TableDesDouzePays) {
  struct Attendu {
    const char* code;
    const char* nom;
    const char* monnaie;
    const char* codeMonnaie;
    const char* zone;
    const char* niveau;
    const char* capitale;
    const char* fuseau;
    size_t regions;
    bool aVerifier;
  };
  const Attendu attendu[] = {
      {"NE", "Niger", "FCFA", "XOF", "sahel", "Régions", "Niamey", "Africa/Niamey", 8, false},
      {"ML", "Mali", "FCFA", "XOF", "sahel", "Régions", "Bamako", "Africa/Bamako", 20, true},
      {"BF", "Burkina Faso", "FCFA", "XOF", "sahel", "Régions", "Ouagadougou", "Africa/Ouagadougou", 17, true},
      {"SN", "Sénégal", "FCFA", "XOF", "sahel", "Régions", "Dakar", "Africa/Dakar", 14, false},
      {"NG", "Nigeria", "₦", "NGN", "sahel", "États", "Abuja", "Africa/Lagos", 37, false},
      {"BJ", "Bénin", "FCFA", "XOF", "tropical", "Départements", "Cotonou", "Africa/Porto-Novo", 12, false},
      {"TG", "Togo", "FCFA", "XOF", "tropical", "Régions", "Lomé", "Africa/Lome", 5, false},
      {"CI", "Côte d'Ivoire", "FCFA", "XOF", "tropical", "Districts", "Abidjan", "Africa/Abidjan", 14, false},
      {"GH", "Ghana", "GH₵", "GHS", "tropical", "Regions", "Accra", "Africa/Accra", 16, false},
      {"GW", "Guinée-Bissau", "FCFA", "XOF", "tropical", "Régions", "Bissau", "Africa/Bissau", 9, false},
      {"CM", "Cameroun", "FCFA", "XAF", "tropical", "Régions", "Yaoundé", "Africa/Douala", 10, false},
      {"CF", "Centrafrique", "FCFA", "XAF", "tropical", "Préfectures", "Bangui", "Africa/Bangui", 20, true},
  };
  // Stops the test on a mismatch: the loop reads both lists at the same index, and the checks
  // after it go up to PAYS[11].
  ASSERT_EQ(PAYS.size(), std::size(attendu));
  for (size_t i = 0; i < PAYS.size(); ++i) {
    const Pays& p = PAYS[i];
    const Attendu& a = attendu[i];
    EXPECT_EQ(p.code, a.code);
    EXPECT_EQ(p.nom.fr, a.nom);
    EXPECT_EQ(p.monnaie, a.monnaie);
    EXPECT_EQ(p.codeMonnaie, a.codeMonnaie);
    EXPECT_EQ(p.zone, a.zone);
    EXPECT_EQ(p.niveau.fr, a.niveau);
    EXPECT_EQ(p.capitale.name, a.capitale);
    EXPECT_EQ(p.capitale.timezone, a.fuseau);
    // The code is printed because a failing line in this loop does not tell which country it met.
    EXPECT_EQ(p.regions.size(), a.regions) << p.code;
    EXPECT_EQ(p.aVerifier, a.aVerifier) << p.code;
    // A set drops repeats, so equal sizes mean that no division is listed twice.
    EXPECT_EQ(std::set<std::string_view>(p.regions.begin(), p.regions.end()).size(), p.regions.size()) << p.code;
    // Each symbol takes four bytes in UTF-8, hence 2 × 4 = 8.
    EXPECT_EQ(p.drapeau.size(), 8u) << p.code;  // two regional indicator symbols
  }
  // A few points that a slip of the pen would change.
  EXPECT_EQ(PAYS[0].regions.front(), "Agadez");
  EXPECT_EQ(PAYS[0].regions.back(), "Zinder");
  EXPECT_EQ(PAYS[1].regions.back(), "Bandiagara");
  EXPECT_EQ(PAYS[4].regions[14], "FCT Abuja");
  EXPECT_EQ(PAYS[11].regions[13], "Ombella-M'Poko");
  // West of Greenwich is negative: a lost minus sign would move Accra and Bamako east.
  EXPECT_DOUBLE_EQ(PAYS[8].capitale.longitude, -0.187);
  EXPECT_DOUBLE_EQ(PAYS[1].capitale.longitude, -8.0029);
  EXPECT_DOUBLE_EQ(PAYS[10].capitale.latitude, 3.848);
  EXPECT_EQ(PAYS[0].drapeau, "🇳🇪");
  EXPECT_EQ(PAYS[8].drapeau, "🇬🇭");
}

TEST(Pays, PaysCourant) {
  EXPECT_EQ(paysCourant().code, "NE");
  definirPays("CM");
  EXPECT_EQ(paysCourant().codeMonnaie, "XAF");
  // Asked while Cameroon is current, to show that an unknown code goes back to Niger instead of
  // keeping the last choice.
  definirPays("XX");
  EXPECT_EQ(paysCourant().code, "NE");
  EXPECT_EQ(trouverPays("XX"), nullptr);
  EXPECT_EQ(trouverPays("GH")->monnaie, "GH₵");
}

}  // namespace kobel
