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

}  // namespace kobel
