// Path rules of the embedded files, as the window and the development server use them.
#include "ui/core/ressources.hpp"

#include <gtest/gtest.h>

#include <string>

using kobel::resoudreRessource;
using kobel::typeMime;

namespace {
std::string resolu(std::string_view chemin) { return resoudreRessource(chemin).chemin; }
}  // namespace

TEST(Ressources, UnFichierEmbarqueEstServiTelQuel) {
  for (const auto& r : kobel::ressourcesEmbarquees()) EXPECT_EQ(resolu(r.chemin), r.chemin);
  EXPECT_EQ(resolu("/assets/style.css?v=3"), "/assets/style.css");
  EXPECT_EQ(resolu("/assets/runtime.js#x"), "/assets/runtime.js");
}

TEST(Ressources, ReplisHtmlEtIndexDeDossier) {
  EXPECT_EQ(resolu("/"), "/index.html");
  EXPECT_EQ(resolu("/index"), "/index.html");
  // Every page "X.html" also answers "X"; every "D/index.html" answers "D" and "D/".
  for (const auto& r : kobel::ressourcesEmbarquees()) {
    std::string c = r.chemin;
    if (c.size() > 5 && c.ends_with(".html")) {
      EXPECT_EQ(resolu(c.substr(0, c.size() - 5)), c);
    }
    if (c.size() > 11 && c.ends_with("/index.html")) {
      std::string dossier = c.substr(0, c.size() - 10);
      EXPECT_EQ(resolu(dossier), c);
      EXPECT_EQ(resolu(dossier.substr(0, dossier.size() - 1)), c);
    }
  }
}

TEST(Ressources, UnCheminInconnuDonneLaPageDAccueil) {
  for (const char* c : {"/ventes", "/ventes/nouvelle", "/assets/nexiste.js", "/i18n/", "/logo-inconnu.png", ""})
    EXPECT_EQ(resolu(c), "/index.html") << c;
}

TEST(Ressources, AucunCheminNeSortDesFichiersEmbarques) {
  // Each of these would name an embedded file (or a file of the disk) once
  // normalised; none may: they all give the entry page.
  const char* cas[] = {
      "/assets/../i18n/en.json", "/i18n/../i18n/en.json", "/..", "/../index.html",
      "/assets/..", "//i18n/en.json", "//etc/passwd", "/i18n//en.json",
      "/i18n\\en.json", "\\i18n\\en.json", "/assets\\..\\i18n\\en.json",
      "i18n/en.json", "/../../etc/passwd", "/etc/passwd",
  };
  for (const char* c : cas) EXPECT_EQ(resolu(c), "/index.html") << c;
  EXPECT_EQ(resolu(std::string_view("/i18n/en.json\0.png", 18)), "/index.html");
}

TEST(Ressources, TypesMime) {
  const std::pair<const char*, const char*> cas[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/runtime.js", "text/javascript; charset=utf-8"},
      {"/assets/style.css", "text/css; charset=utf-8"},
      {"/i18n/en.json", "application/json; charset=utf-8"},
      {"/logo-kobel.png", "image/png"},
      {"/x.svg", "image/svg+xml"},
      {"/fichier", "application/octet-stream"},
  };
  for (const auto& [chemin, type] : cas) EXPECT_EQ(typeMime(chemin), type) << chemin;
}
