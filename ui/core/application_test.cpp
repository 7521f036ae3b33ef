/*
 * Drives a real Application through traiter with JSON nested far too deeply, once in an incoming
 * event and once in texts already stored. Both tests then send ordinary events to the same object,
 * to show that the bad input spoiled neither the start-up nor the events that follow. The second
 * test needs a store file on disk, because one store object writes it and another reads it.
 */
#include "ui/core/application.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ui/core/stockage.hpp"

namespace kobel {

namespace {

namespace fs = std::filesystem;

// profond(2) gives [[]], so n levels take 2n characters.
std::string profond(size_t niveaux) { return std::string(niveaux, '[') + std::string(niveaux, ']'); }

// The process id in the folder name keeps test processes running at the same time apart.
struct DossierTemporaire {
  fs::path chemin = fs::temp_directory_path() / ("kobel-application-" + std::to_string(::getpid()));
  DossierTemporaire() { fs::create_directories(chemin); }
  ~DossierTemporaire() { fs::remove_all(chemin); }
};

}  // namespace

// An event nested tens of thousands of levels deep is refused with its own
// message; the next event is answered as usual.
TEST(Application, EvenementTropImbriqueRefuseSansArreterLeProgramme) {
  ConfigurationApplication config;
  config.cheminStockage = ":memory:";
  Application app(std::move(config));
  // The brackets balance and the last two braces close valeurs and the event, so depth is the only
  // thing wrong with this text.
  std::string evenement = R"({"action":"demarrer","seq":7,"valeurs":{"a":)" + profond(52'500) + "}}";
  ASSERT_GT(evenement.size(), 105'000u);
  Json r = *lireJson(app.traiter(evenement));
  // 0 and not the 7 sent: parsing failed, so the event's seq could not be read.
  EXPECT_EQ(r["seq"], 0);
  EXPECT_EQ(r["effets"][0]["message"], "Événement refusé : ses données sont imbriquées trop profondément.");
  EXPECT_FALSE(r.contains("html"));
  EXPECT_EQ((*lireJson(app.traiter("pas du json")))["effets"][0]["message"], "Événement illisible.");
  Json suivant = *lireJson(app.traiter(R"({"action":"demarrer","seq":8})"));
  EXPECT_EQ(suivant["seq"], 8);
  EXPECT_TRUE(suivant["html"].is_string());
}

// A store holding such texts (a restore of an older version, a hand-edited
// file) reads them as damaged: start-up reaches the shell.
TEST(Application, TexteStockeTropImbriqueLuCommeEndommageLeDemarrageAboutit) {
  // Declared before app, hence destroyed after it: the folder goes once the application has
  // released its store.
  DossierTemporaire d;
  std::string fichier = (d.chemin / "kobel-durim.sqlite3").string();
  {
    // The block destroys this store before the application opens the same file.
    Stockage s(fichier);
    ASSERT_TRUE(s.ecrireTexte("kobel-durim-structure", R"({"nom":"Boutique","logo":)" + profond(60'000) + "}"));
    ASSERT_TRUE(s.ecrireTexte("kobel-durim-articles-v1", R"([{"id":"a1","nom":"Riz","x":)" + profond(60'000) + "}]"));
    ASSERT_TRUE(s.ecrireTexte("kobel-durim-langue", profond(60'000)));
  }
  bool affiche = false;
  ConfigurationApplication config;
  config.cheminStockage = fichier;
  config.surPremierRendu = [&] { affiche = true; };
  Application app(std::move(config));
  Json r = *lireJson(app.traiter(R"({"action":"demarrer","seq":1})"));
  ASSERT_TRUE(r["html"].is_string());
  EXPECT_NE(r["html"].get<std::string>().find("data-module=\"catalogue\""), std::string::npos);
  Json catalogue = *lireJson(app.traiter(R"({"action":"coquille.ouvrir","cible":"catalogue","seq":2})"));
  EXPECT_TRUE(catalogue["html"].is_string());
  app.traiter(R"({"action":"coquille.premier-rendu","seq":3})");
  EXPECT_TRUE(affiche);
}

}  // namespace kobel
