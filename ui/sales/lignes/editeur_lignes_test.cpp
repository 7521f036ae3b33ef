#include "ui/sales/lignes/editeur_lignes.hpp"

#include <gtest/gtest.h>

#include "ui/core/json.hpp"

#include <cstdio>
#include <tuple>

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

TEST(EditeurLignes, LeMontantAfficheEstCeluiEnregistre) {
  // Prices are saved in whole units: the line shows quantity × the rounded
  // price, for sales documents as for purchases.
  for (auto prix : {PrixLignes::Achat, PrixLignes::Vente})
    for (auto [quantite, pu, attendu] : {std::tuple{"2", "12499,6", int64_t{25000}}, std::tuple{"3", "333,335", int64_t{999}},
                                         std::tuple{"1,5", "99,5", int64_t{150}}}) {
      EditeurLignes e(prix);
      Evenement ev;
      ev.valeurs = Json{{"quantite-0", quantite}, {"prix-0", pu}};
      e.lire(ev, ARTICLES);
      EXPECT_EQ(e.montant(e.lignes()[0]), attendu) << quantite << " x " << pu;
    }
}

TEST(EditeurLignes, UneLigneLibreMontreEtModifieSonLibelle) {
  EditeurLignes e(PrixLignes::Vente);
  e.lire(champ("article-0", "riz"), ARTICLES);
  std::string h = e.rendre(ARTICLES, {"x.ajouter", "x.retirer"}).html();
  EXPECT_EQ(h.find("name=\"libelle-0\""), std::string::npos);  // the article's name is in its selector
  e.lire(champ("article-0", ""), ARTICLES);
  h = e.rendre(ARTICLES, {"x.ajouter", "x.retirer"}).html();
  EXPECT_NE(h.find("name=\"libelle-0\""), std::string::npos);
  EXPECT_NE(h.find("value=\"Riz 25 kg\""), std::string::npos);
  e.lire(champ("libelle-0", "Riz en vrac"), ARTICLES);
  EXPECT_EQ(e.lignes()[0].libelle, "Riz en vrac");
  // Choosing an article again brings its name.
  Evenement ev;
  ev.cible = "article-0";
  ev.valeurs = Json{{"article-0", "riz"}, {"libelle-0", "Riz en vrac"}};
  e.lire(ev, ARTICLES);
  EXPECT_EQ(e.lignes()[0].libelle, "Riz 25 kg");
  // Purchases keep only lines with an article: no label field.
  EditeurLignes achat(PrixLignes::Achat);
  achat.lire(champ("article-0", "riz"), ARTICLES);
  achat.lire(champ("article-0", ""), ARTICLES);
  EXPECT_EQ(achat.rendre(ARTICLES, {"x.ajouter", "x.retirer"}).html().find("libelle-0"), std::string::npos);
}

TEST(EditeurLignes, UnPrixApporteNEstPasDefaitParUnEvenementPerime) {
  // Choosing in a list sends input then change, both before the first reply
  // sets the price in the page: the second still carries the old price. So
  // does any event sent before that reply (another field, a save).
  auto evenement = [](std::string cible, Json valeurs) {
    Evenement e;
    e.cible = std::move(cible);
    e.valeurs = std::move(valeurs);
    return e;
  };
  const Json perime{{"article-0", "riz"}, {"quantite-0", "2"}, {"prix-0", "0"}};
  struct Cas {
    const char* quoi;
    Evenement suivant;
    std::string prix;
  };
  for (const Cas& c : {Cas{"le change du même choix", evenement("article-0", perime), "15000"},
                       Cas{"un autre champ", evenement("quantite-0", perime), "15000"},
                       Cas{"un enregistrement", evenement("", perime), "15000"},
                       Cas{"le prix retapé à la main", evenement("prix-0", perime), "0"},
                       Cas{"la page a reçu le prix, puis un autre",
                           evenement("", Json{{"article-0", "riz"}, {"prix-0", "14000"}}), "14000"}}) {
    EditeurLignes e(PrixLignes::Achat);
    EXPECT_EQ(e.lire(evenement("article-0", perime), ARTICLES), std::vector<size_t>{0}) << c.quoi;
    EXPECT_EQ(e.lignes()[0].prix, "15000") << c.quoi;
    e.lire(c.suivant, ARTICLES);
    EXPECT_EQ(e.lignes()[0].prix, c.prix) << c.quoi;
    EXPECT_EQ(e.lignes()[0].quantite, "2") << c.quoi;
  }
  // Once the page has shown the new price, the old value typed back is the user's.
  EditeurLignes e(PrixLignes::Achat);
  e.lire(evenement("article-0", perime), ARTICLES);
  e.lire(evenement("", Json{{"article-0", "riz"}, {"prix-0", "15000"}}), ARTICLES);
  e.lire(evenement("", perime), ARTICLES);
  EXPECT_EQ(e.lignes()[0].prix, "0");
}

TEST(EditeurLignes, ErreursEffaceesQuandLeNombreSeLit) {
  EditeurLignes e(PrixLignes::Achat);
  Evenement tout;
  tout.valeurs = Json{{"article-0", "riz"}, {"quantite-0", "deux"}, {"prix-0", "1O0"}};
  e.lire(tout, ARTICLES);
  std::map<std::string, std::string> erreurs;
  e.lignesChoisies(erreurs);
  erreurs["frais"] = "autre champ";
  ASSERT_EQ(erreurs.size(), 3u);
  EXPECT_FALSE(e.effacerErreursCorrigees(erreurs));
  e.lire(champ("quantite-0", "2"), ARTICLES);
  // Drawn before anyone clears it: the corrected number shows no message.
  std::string h = e.rendre(ARTICLES, {"x.ajouter", "x.retirer"}, erreurs).html();
  EXPECT_EQ(h.find("erreur-quantite-0"), std::string::npos);
  EXPECT_NE(h.find("erreur-prix-0"), std::string::npos);
  EXPECT_TRUE(e.effacerErreursCorrigees(erreurs));
  EXPECT_EQ(erreurs.count("quantite-0"), 0u);
  EXPECT_EQ(erreurs.count("prix-0"), 1u);  // still unreadable
  EXPECT_EQ(erreurs.count("frais"), 1u);   // not the editor's
}

TEST(EditeurLignes, UnGrandCatalogueSeCherche) {
  std::vector<Article> articles;
  for (int i = 1; i <= 150; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "ART-%04d", i);
    articles.push_back(article("a" + std::to_string(i), code, i == 140 ? "Riz parfumé" : "Savon " + std::to_string(i), 10, 20));
  }
  auto options = [](const std::string& h, const std::string& select) {
    size_t debut = h.find("<select name=\"" + select + "\"");
    size_t fin = h.find("</select>", debut);
    std::string s = h.substr(debut, fin - debut);
    size_t n = 0;
    for (size_t p = s.find("<option"); p != std::string::npos; p = s.find("<option", p + 1)) ++n;
    return std::pair{n, s};
  };
  EditeurLignes e(PrixLignes::Achat);
  e.ajouter();
  e.lire(champ("article-1", "a150"), articles);
  std::string h = e.rendre(articles, {"x.ajouter", "x.retirer"}).html();
  EXPECT_NE(h.find("name=\"recherche-article\""), std::string::npos);
  EXPECT_NE(h.find("form=\"aucun-formulaire\""), std::string::npos);  // Enter in it saves nothing
  // "— choisir —", the first articles found and the hint; the line's own article besides.
  auto [n0, s0] = options(h, "article-0");
  EXPECT_EQ(n0, 1 + EditeurLignes::ARTICLES_PAR_LISTE + 1);
  EXPECT_NE(s0.find("… 90 autres articles : précisez la recherche"), std::string::npos);
  auto [n1, s1] = options(h, "article-1");
  EXPECT_EQ(n1, 1 + 1 + EditeurLignes::ARTICLES_PAR_LISTE + 1);
  EXPECT_NE(s1.find("value=\"a150\" selected"), std::string::npos);
  // The search narrows every list (code or name, any case); the chosen article stays.
  e.lire(champ("recherche-article", " RIZ "), articles);
  h = e.rendre(articles, {"x.ajouter", "x.retirer"}).html();
  std::tie(n0, s0) = options(h, "article-0");
  EXPECT_EQ(n0, 2u);
  EXPECT_NE(s0.find("ART-0140 · Riz parfumé"), std::string::npos);
  EXPECT_NE(options(h, "article-1").second.find("ART-0150 · Savon 150"), std::string::npos);
  e.lire(champ("recherche-article", "art-014"), articles);
  EXPECT_EQ(options(e.rendre(articles, {"x.ajouter", "x.retirer"}).html(), "article-0").first, 1u + 10u);  // ART-0140 to ART-0149
  // A small catalogue has no search: every article in every list.
  std::vector<Article> peu(articles.begin(), articles.begin() + EditeurLignes::ARTICLES_PAR_LISTE);
  h = e.rendre(peu, {"x.ajouter", "x.retirer"}).html();
  EXPECT_EQ(h.find("recherche-article"), std::string::npos);
  EXPECT_EQ(options(h, "article-0").first, 1 + EditeurLignes::ARTICLES_PAR_LISTE);
}

}  // namespace kobel
