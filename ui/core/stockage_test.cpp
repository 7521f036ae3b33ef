#include "ui/core/stockage.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kobel {

namespace {
Json rec(const std::string& id, int v = 0) { return Json{{"id", id}, {"v", v}}; }

std::string fichierTemporaire() {
  auto d = std::filesystem::temp_directory_path() /
           ("kobel-stockage-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return (d / "s.sqlite3").string();
}
}  // namespace

TEST(Stockage, LectureIndulgenteDesCollections) {
  Stockage s(":memory:");
  struct Cas {
    const char* texte;
    size_t attendus;
  } cas[] = {
      {"{}", 0},
      {"pas du json", 0},
      {"\"texte\"", 0},
      {R"([null, 3, [1], {"x":1}, {"id":7}, {"id":"a"}, {"id":"b","n":2}])", 2},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(s.ecrireTexte("kobel-durim-articles-v1", c.texte));
    auto l = s.lireCollection("kobel-durim-articles-v1");
    EXPECT_EQ(l.size(), c.attendus) << c.texte;
    // The text itself is kept exactly as written (backups carry it).
    EXPECT_EQ(s.lireTexte("kobel-durim-articles-v1").value(), c.texte);
  }
  EXPECT_EQ(s.lireCollection("kobel-durim-articles-v1")[1]["n"], 2);
  EXPECT_TRUE(s.lireCollection("kobel-durim-absente").empty());
}

TEST(Stockage, ChampsInconnusEtTexteExactConserves) {
  Stockage s(":memory:");
  std::string texte = R"([{"id":"a","nom":"Riz","futur":{"x":[1,2.5]},"qte":3}])";
  ASSERT_TRUE(s.ecrireTexte("k", texte));
  auto l = s.lireCollection("k");
  ASSERT_EQ(l.size(), 1u);
  l[0]["qte"] = 4;
  s.enregistrerCollection("k", l);
  EXPECT_EQ(s.lireTexte("k").value(), R"([{"id":"a","nom":"Riz","futur":{"x":[1,2.5]},"qte":4}])");
}

TEST(Stockage, EcrituresEnregistrementParEnregistrementRelues) {
  auto chemin = fichierTemporaire();
  {
    Stockage s(chemin);
    s.enregistrerCollection("k", {rec("a"), rec("b"), rec("c")});
    s.ajouterEnTete("k", rec("z"));
    s.ajouterEnFin("k", rec("d"));
    EXPECT_TRUE(s.remplacer("k", rec("b", 9)));
    EXPECT_FALSE(s.remplacer("k", rec("inconnu")));
    // Insert in the middle, drop one, change one: the diff keeps the order.
    s.enregistrerCollection("k", {rec("z"), rec("a"), rec("n1"), rec("n2"), rec("b", 9), rec("d", 1)});
    s.tronquer("k", 5);
    s.ecrireTexte("plain", "15");
  }
  Stockage relu(chemin);
  EXPECT_EQ(relu.lireTexte("k").value(),
            R"([{"id":"z","v":0},{"id":"a","v":0},{"id":"n1","v":0},{"id":"n2","v":0},{"id":"b","v":9}])");
  EXPECT_EQ(relu.lireTexte("plain").value(), "15");
  // A reordering rewrites everything and still reads back in the new order.
  relu.enregistrerCollection("k", {rec("b"), rec("a")});
  Stockage relu2(chemin);
  EXPECT_EQ(relu2.lireTexte("k").value(), R"([{"id":"b","v":0},{"id":"a","v":0}])");
}

TEST(Stockage, TransactionAnnuleeSurErreurNeLaisseRien) {
  Stockage s(":memory:");
  s.enregistrerCollection("k", {rec("a")});
  uint64_t g = s.generation("k");
  EXPECT_THROW(s.transaction([&] {
    s.ajouterEnTete("k", rec("b"));
    s.ecrireTexte("autre", "x");
    EXPECT_EQ(s.lireCollection("k").size(), 2u);  // every reading sees every write
    throw std::runtime_error("panne");
  }),
               std::runtime_error);
  EXPECT_EQ(s.lireTexte("k").value(), R"([{"id":"a","v":0}])");
  EXPECT_FALSE(s.lireTexte("autre"));
  EXPECT_GT(s.generation("k"), g);  // cached views must notice the rollback
}

TEST(Stockage, EcritureRefuseeAnnuleToutLEvenement) {
  auto chemin = fichierTemporaire();
  Stockage s(chemin);
  s.enregistrerCollection("ventes", {rec("v1")});
  auto avant = s.instantane();
  s.limiterPages(1);  // the file is already larger: any growth is refused
  std::string gros(200000, 'x');
  bool refuse = false;
  try {
    s.transaction([&] {
      s.ajouterEnTete("ventes", rec("v2"));
      s.enregistrerCollection("mouvements", {Json{{"id", "m"}, {"t", gros}}});
    });
  } catch (const ErreurStockage& e) {
    refuse = true;
    EXPECT_STREQ(e.what(), "L'enregistrement a échoué : espace de stockage indisponible.");
  }
  EXPECT_TRUE(refuse);
  EXPECT_EQ(s.instantane(), avant);
  // The non-throwing form reports false and changes nothing.
  EXPECT_THROW(s.transaction([&] { EXPECT_FALSE(s.ecrireTexte("k", gros)); }), ErreurStockage);
  EXPECT_EQ(s.instantane(), avant);
  s.limiterPages(1000000);
  Stockage relu(chemin);
  EXPECT_EQ(relu.instantane(), avant);
}

TEST(Stockage, RemplacerToutEstUneSeuleTransaction) {
  Stockage s(":memory:");
  s.ecrireTexte("a", "1");
  s.ecrireTexte("b", "[]");
  s.remplacerTout({{"b", R"([{"id":"x"}])"}, {"c", "texte"}});
  std::map<std::string, std::string> attendu = {{"b", R"([{"id":"x"}])"}, {"c", "texte"}};
  EXPECT_EQ(s.instantane(), attendu);
}

}  // namespace kobel
