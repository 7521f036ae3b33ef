#include "ui/sales/editeur_lignes.hpp"

#include <gtest/gtest.h>

#include "ui/core/json.hpp"

namespace kobel {

namespace {
Article article(std::string id, std::string code, std::string nom, int64_t achat, int64_t vente, std::string type = "article",
                bool actif = true) {
  Article a;
  a.id = std::move(id);
  a.code = std::move(code);
  a.nom = std::move(nom);
  a.prixAchat = achat;
  a.prixVente = vente;
  a.type = std::move(type);
  a.actif = actif;
  return a;
}
Evenement champ(std::string nom, std::string valeur) {
  Evenement e;
  e.cible = nom;
  e.valeurs = Json{{nom, valeur}};
  return e;
}
const std::vector<Article> ARTICLES = {article("riz", "ART-0001", "Riz 25 kg", 15000, 17500),
                                       article("pose", "ART-0002", "Pose", 0, 2000, "service"),
                                       article("vieux", "ART-0003", "Ancien savon", 100, 150, "article", false)};
}  // namespace

TEST(EditeurLignes, ArticlesOffertsEtPrixApportes) {
  // Purchases: active stocked articles at their purchase price; sales
  // documents: every active article at its selling price.
  for (auto [prix, offerts, montant] : {std::tuple{PrixLignes::Achat, std::vector<std::string>{"riz"}, "15000"},
                                        std::tuple{PrixLignes::Vente, std::vector<std::string>{"riz", "pose"}, "17500"}}) {
    EditeurLignes e(prix);
    std::vector<std::string> vus;
    for (const auto& a : ARTICLES)
      if (e.propose(a)) vus.push_back(a.id);
    EXPECT_EQ(vus, offerts);
    ASSERT_EQ(e.lignes().size(), 1u);  // one empty line to start
    EXPECT_EQ(e.lignes()[0].quantite, "1");
    EXPECT_EQ(e.lire(champ("article-0", "riz"), ARTICLES), std::vector<size_t>{0});
    EXPECT_EQ(e.lignes()[0].libelle, "Riz 25 kg");
    EXPECT_EQ(e.lignes()[0].prix, montant);
    // An article not offered is not taken.
    EXPECT_TRUE(e.lire(champ("article-0", "vieux"), ARTICLES).empty());
    EXPECT_EQ(e.lignes()[0].articleId, "riz");
    // "— choisir —" clears the article, keeps the label and the price.
    e.lire(champ("prix-0", "14000"), ARTICLES);
    e.lire(champ("article-0", ""), ARTICLES);
    EXPECT_EQ(e.lignes()[0].articleId, "");
    EXPECT_EQ(e.lignes()[0].libelle, "Riz 25 kg");
    EXPECT_EQ(e.lignes()[0].prix, "14000");
    EXPECT_FALSE(e.aUnArticle());
  }
}

TEST(EditeurLignes, LignesAjouteesRetireesEtLues) {
  EditeurLignes e(PrixLignes::Achat);
  e.ajouter();
  e.ajouter();
  Evenement tout;
  tout.valeurs = Json{{"article-0", "riz"}, {"quantite-0", "2,5"}, {"prix-0", "100,4"}, {"article-1", ""},
                      {"article-2", "riz"}, {"quantite-2", "deux"}, {"prix-2", "100"}};
  e.lire(tout, ARTICLES);
  EXPECT_EQ(e.lignes()[0].prix, "100,4");  // a save keeps the price shown beside a new article
  EXPECT_EQ(e.montant(e.lignes()[0]), 250);  // 2.5 × 100 (purchase prices count whole)
  std::map<std::string, std::string> erreurs;
  auto lues = e.lignesChoisies(erreurs);
  ASSERT_EQ(lues.size(), 2u);  // the line without an article is left out
  EXPECT_DOUBLE_EQ(lues[0].quantite, 2.5);
  EXPECT_EQ(erreurs.size(), 1u);
  EXPECT_TRUE(erreurs.count("quantite-2"));
  e.retirer(1);
  e.retirer(7);  // out of range: nothing
  ASSERT_EQ(e.lignes().size(), 2u);
  EXPECT_EQ(e.lignes()[1].quantite, "deux");
  std::string h = e.rendre(ARTICLES, {"x.ajouter", "x.retirer"}, erreurs).html();
  EXPECT_NE(h.find("aria-label=\"Retirer la ligne\""), std::string::npos);
  EXPECT_NE(h.find("— choisir —"), std::string::npos);
  EXPECT_NE(h.find("ART-0001 · Riz 25 kg"), std::string::npos);
}

}  // namespace kobel
