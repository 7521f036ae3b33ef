/*
 * Checks articles at two levels: reading, looking up and saving them directly, then the catalogue
 * screen driven by the events a page would send. Each test works on its own essai::Banc, fills its
 * store with JSON articles, and looks at what comes out: the stored collections, the audit
 * journal, the drawn HTML and the effects sent to the page. Refusals are checked by comparing a
 * snapshot of the store taken before with one taken after, so that any stray write shows.
 */
#include "ui/sales/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/core/banc_essai.hpp"
#include "ui/sales/stock/banc_stock.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/sauvegarde.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {
// Spelled out rather than taken from the code, since the tests read the raw collection; it must be
// the key lireArticles uses, or the prepared articles would not be seen.
const std::string CLE_ARTICLES = "kobel-durim-articles-v1";

// Writes past enregistrerArticle: no checks are made and no journal entry appears, which is why
// later tests can count the entries of the tested save alone.
void stocker(essai::Banc& b, std::vector<Json> articles) { b.stockage.enregistrerCollection(CLE_ARTICLES, articles); }

// Leaves out prices, unit and stock limits on purpose, so an article made this way also relies on
// the defaults of reading: price 0 and unit "pièce". Its name comes from the id, "Article a1" for
// a1.
Json article(std::string id, std::string code, std::string codeBarres = "", bool actif = true) {
  return Json{{"id", id}, {"code", code}, {"nom", "Article " + id}, {"type", "article"}, {"codeBarres", codeBarres},
              {"actif", actif}};
}

using essai::compter;
}  // namespace

// A field of the wrong kind falls back to its default instead of losing the record: the text "abc"
// as a price gives 0 and the number 3 as a type gives "article". Fields the program does not know
// must come back when it writes.
TEST(Article, LectureIndulgenteEtChampsInconnusGardes) {
  Article a = Article::lire(Json{{"id", "a1"}, {"prixVente", "abc"}, {"couleur", "rouge"}, {"type", 3}});
  EXPECT_EQ(a.type, "article");
  EXPECT_EQ(a.unite, "pièce");
  EXPECT_EQ(a.prixVente, 0);
  EXPECT_TRUE(a.actif);
  EXPECT_EQ(a.categorie, "");
  a.nom = "Riz";
  Json j = a.versJson();
  EXPECT_EQ(j["couleur"], "rouge");
  // rfind with position 0 is a "starts with" test. It pins the order: keys already stored keep
  // their place, and missing ones such as code and nom are added after them.
  EXPECT_EQ(versJson(j).rfind(R"({"id":"a1","prixVente":0,"couleur":"rouge","type":"article","code":"","nom":"Riz")", 0), 0u)
      << versJson(j);
}

// Read straight from the stored text, a record is exactly what the general
// reading gives (fields, and the object written back with its unknown fields).
TEST(Article, LectureDuTexteCommeLaLectureGenerale) {
  // The first four are plain records and must stay first, because the end of the test picks them
  // by index. The others probe the edges: nested values, repeated keys, inner spaces, a leading
  // zero, a number too large for a double, broken UTF-8, a raw tab, an id that is no text, an
  // array, and cut or trailing text.
  const char* textes[] = {
      R"({"id":"a1","code":"ART-0001","nom":"Niébé 1 L n°5","type":"article","categorie":"Maison","unite":"bidon","prixVente":20900,"prixAchat":18950,"codeBarres":"","stockMin":4,"stockMax":27,"actif":true,"creeLe":"2024-03-31T23:31:14.553Z"})",
      R"({"nom":"Riz","id":"a2","couleur":"rouge","poids":2.5,"neuf":false,"rien":null})",
      R"({"id":"a3","prixVente":1500.5,"prixAchat":-0,"stockMin":2.0004,"stockMax":1e10,"actif":1,"type":3})",
      R"({"id":"a4","prixVente":"12","prixAchat":2e12,"stockMin":-1.5e-3,"unite":null,"categorie":true})",
      R"({"id":"a5","nom":"Guillemet " et é"})",
      R"({"id":"a6","variantes":[{"t":"L"}],"nom":"x"})",
      R"({"id":"a7","nom":"a","nom":"b"})",
      R"({"id":"a8","id":"a9"})",
      R"({ "id":"a10" })",
      R"({"id":"a11","prixVente":01})",
      R"({"id":"a12","prixVente":1e999})",
      "{\"id\":\"a13\",\"nom\":\"\xc3\"}",
      "{\"id\":\"a14\",\"nom\":\"tab\there\"}",
      R"({"id":7,"nom":"sans id texte"})",
      R"({"nom":"sans id"})",
      R"({})",
      R"([{"id":"a15"}])",
      R"({"id":"a16"}x)",
      R"({"id":"a17",)",
      R"({"id":"a18","actif":tru})",
  };
  for (const char* t : textes) {
    std::optional<Article> general;
    // The expected result: an article only when the text is valid JSON, an object, and has a text
    // id. The quick reading must accept and refuse exactly the same texts.
    if (auto j = lireJson(t); j && j->is_object() && estTexte(*j, "id")) general = Article::lire(*j);
    std::optional<Article> rapide = Article::lireTexte(t);
    // An ASSERT, because the comparisons below read through rapide and need it to hold an article.
    ASSERT_EQ(rapide.has_value(), general.has_value()) << t;
    if (!general) continue;
    // Compares what would be written, then the object as it was read; the two differ when a field
    // was corrected on reading.
    EXPECT_EQ(versJson(rapide->versJson()), versJson(general->versJson())) << t;
    EXPECT_EQ(versJson(rapide->objetLu()), versJson(general->origine)) << t;
    EXPECT_EQ(rapide->stockMin, general->stockMin) << t;
    EXPECT_EQ(rapide->stockMax, general->stockMax) << t;
  }
  // Plain rows are read without the JSON reader, their text kept for writing.
  for (int i : {0, 1, 2, 3}) EXPECT_TRUE(Article::lireTexte(textes[i])->texteLu) << textes[i];
}

// The next code is the highest number in use plus one, not the count of articles nor the first
// gap: 0009 and 0002 give 0010. Codes without a number after "ART-" are ignored, and four digits
// is a minimum width, so 9999 is followed by 10000.
TEST(Article, CodeSuivant) {
  struct Cas {
    std::vector<std::string> codes;
    std::string attendu;
  };
  for (const auto& c : std::vector<Cas>{{{}, "ART-0001"},
                                        {{"ART-0009", "ART-0002"}, "ART-0010"},
                                        {{"ART-A", "ART-0003"}, "ART-0004"},
                                        {{"SANS"}, "ART-0001"},
                                        {{"ART-9999"}, "ART-10000"}}) {
    essai::Banc b;
    std::vector<Json> stockes;
    for (size_t i = 0; i < c.codes.size(); ++i) stockes.push_back(article("x" + std::to_string(i), c.codes[i]));
    stocker(b, stockes);
    EXPECT_EQ(enregistrerArticle(b.env, {.nom = "Nouveau"}).code, c.attendu);
  }
}

// Only a1 holds a barcode, "abc", so each case either collides with a1 or does not. Keeping one's
// own barcode on an update must not count as a collision.
TEST(Article, CodeBarresUnique) {
  struct Cas {
    SaisieArticle donnees;
    bool refuse;
  };
  for (const auto& c : std::vector<Cas>{
           {{.nom = "N", .codeBarres = "abc"}, true},
           {{.nom = "N", .codeBarres = "ABC"}, false},  // case matters for uniqueness
           {{.nom = "N", .codeBarres = ""}, false},     // empty never conflicts
           {{.id = "a1", .nom = "N", .codeBarres = "abc"}, false},  // its own barcode
           {{.id = "a2", .nom = "N", .codeBarres = "abc"}, true},
       }) {
    essai::Banc b;
    stocker(b, {article("a1", "ART-0001", "abc"), article("a2", "ART-0002", "")});
    auto avant = b.stockage.instantane();
    if (c.refuse) {
      // A plain try rather than EXPECT_THROW, as the message is checked too; the ADD_FAILURE line
      // is reached only when the save was wrongly accepted.
      try {
        enregistrerArticle(b.env, c.donnees);
        ADD_FAILURE() << c.donnees.codeBarres;
      } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(), "Ce code-barres est déjà utilisé par un autre article.");
      }
      EXPECT_EQ(b.stockage.instantane(), avant);  // nothing written, no audit event
    } else {
      EXPECT_NO_THROW(enregistrerArticle(b.env, c.donnees)) << c.donnees.codeBarres;
    }
  }
}

// Updates the second of two articles, so that a save which moved it to the front or added a copy
// would be noticed.
TEST(Article, MiseAJourGardeIdCodeEtChamps) {
  essai::Banc b;
  Json stocke = article("a1", "ART-0007");
  stocke["couleur"] = "rouge";
  stocke["prixVente"] = 500;
  stocker(b, {article("a0", "ART-0001"), stocke});
  // The input is built from the stored article, as the screen does, and then only the changed
  // fields are set.
  SaisieArticle d = saisieArticle(lireArticles(b.env)->at(1));
  // An attempt to change the code: the save has to ignore it and keep ART-0007.
  d.code = "ART-9999";
  d.prixVente = 900;
  Article r = enregistrerArticle(b.env, d);
  EXPECT_EQ(r.code, "ART-0007");
  EXPECT_EQ(r.nom, "Article a1");
  auto lus = b.stockage.lireCollection(CLE_ARTICLES);
  ASSERT_EQ(lus.size(), 2u);
  EXPECT_EQ(lus[1]["id"], "a1");  // replaced in place
  EXPECT_EQ(lus[1]["prixVente"], 900);
  EXPECT_EQ(lus[1]["couleur"], "rouge");
  auto journal = b.stockage.lireCollection("kobel-durim-journal-v1");
  // One entry only: filling the store with stocker leaves no trace in the journal.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0]["action"], "article_modifie");
  EXPECT_EQ(journal[0]["detail"], "ART-0007 Article a1");
  // The typed view follows the write.
  EXPECT_EQ((*lireArticles(b.env))[1].prixVente, 900);
}

// A new article goes in front of the existing ones, with the next code, a creation time and one
// journal event.
TEST(Article, CreationEnTeteAvecEvenement) {
  essai::Banc b;
  stocker(b, {article("a0", "ART-0001")});
  const auto avant = b.stockage.instantane();
  EXPECT_THROW(enregistrerArticle(b.env, {.id = "inconnu", .nom = "Riz"}), ErreurMetier);  // gone: not made again
  EXPECT_EQ(b.stockage.instantane(), avant);
  Article r = enregistrerArticle(b.env, {.nom = "Riz"});
  // The time comes from the bench's fixed clock, which lets the test expect an exact text.
  EXPECT_EQ(r.creeLe, "2026-03-31T08:15:00.000Z");
  auto lus = b.stockage.lireCollection(CLE_ARTICLES);
  ASSERT_EQ(lus.size(), 2u);
  EXPECT_EQ(lus[0]["id"], r.id);
  // Checks that a new record is written with id, code and name first, in that order.
  EXPECT_EQ(versJson(lus[0]).rfind("{\"id\":\"" + r.id + "\",\"code\":\"ART-0002\",\"nom\":\"Riz\"", 0), 0u);
  auto journal = b.stockage.lireCollection("kobel-durim-journal-v1");
  EXPECT_EQ(journal[0]["action"], "article_cree");
  EXPECT_EQ(journal[0]["detail"], "ART-0002 Riz");
  EXPECT_EQ((*lireArticles(b.env))[0].nom, "Riz");
}

// The lookup ignores case and outer spaces, whereas the uniqueness of barcodes respects case. Two
// articles may therefore both answer to "ABC", and the order of this list settles which one does.
// The archived a1 shares its code with a4 to show that the search goes on past it.
TEST(Article, RechercheALaCaisse) {
  std::vector<Article> articles = {
      Article::lire(article("a1", "ART-0001", "", false)),  // archived: never found
      Article::lire(article("a2", "ART-0002", "abc")),
      Article::lire(article("a3", "ART-0003", "ABC")),
      Article::lire(article("a4", "ART-0001")),
  };
  struct Cas {
    std::string texte;
    std::string attendu;  // "" = none
  };
  for (const auto& c : std::vector<Cas>{{"  art-0001 ", "a4"},
                                        {"abc", "a2"},
                                        {"ABC", "a2"},  // the first in stored order wins
                                        {"art-0003", "a3"},
                                        {"", ""},
                                        {"   ", ""},
                                        {"ART-0009", ""}}) {
    // Null means not found; it is turned into "" to compare with the expected id. A blank text
    // must find nothing, although several articles have an empty barcode.
    const Article* a = chercherArticleParCode(articles, c.texte);
    EXPECT_EQ(a ? a->id : "", c.attendu) << c.texte;
  }
}

// The internal code is "KB" followed by the article code in capitals, keeping only unaccented
// letters and digits: "art 7" gives KBART7 and "é-1" gives KB1. A label uses it only while the
// article has no barcode of its own.
TEST(Article, CodeInterne) {
  for (auto [code, attendu] : std::vector<std::pair<std::string, std::string>>{
           {"ART-0001", "KBART0001"}, {"art 7", "KBART7"}, {"é-1", "KB1"}, {"", "KB"}})
    EXPECT_EQ(codeBarresInterne(code), attendu);
  Article a = Article::lire(article("a", "ART-0004", ""));
  EXPECT_EQ(codeEtiquette(a), "KBART0004");
  a.codeBarres = "6111";
  EXPECT_EQ(codeEtiquette(a), "6111");
}

// ---- the screen ---------------------------------------------------------------

namespace {
// Values are texts, as a form sends them. The price 1500.6 is there to show the rounding, and the
// purchase price of 1000 becomes the unit cost of the opening stock.
Json nouvelArticle(std::string nom, std::string stockDepart = "0") {
  return Json{{"nom", nom},           {"type", "article"},    {"categorie", "céréales"}, {"unite", "sac"},
              {"prixVente", "1500.6"}, {"prixAchat", "1000"}, {"codeBarres", ""},        {"stockMin", "2"},
              {"stockMax", "0"},       {"stockDepart", stockDepart}};
}
}  // namespace

// Follows one new article from the empty dialog to the store: the dialog closes, the table shows
// the article, and the store holds an article, a stock movement and a journal event.
TEST(EcranCatalogue, NouvelArticleAvecStockDeDepart) {
  essai::Banc b;
  b.ouvrir("catalogue");
  std::string h = essai::Banc::html(b.envoyer("catalogue.nouveau"));
  EXPECT_NE(h.find("data-testid=\"dialogue-article\""), std::string::npos);
  EXPECT_NE(h.find("Nouvel article"), std::string::npos);
  EXPECT_NE(h.find("name=\"stockDepart\""), std::string::npos);
  EXPECT_EQ(h.find("name=\"magasin\""), std::string::npos);  // one store: no choice
  // The spaces around the name must be gone once saved. "12.5" is typed with a point and shown as
  // "12,5".
  auto r = b.envoyer("catalogue.enregistrer", nouvelArticle("  Riz brisé  ", "12.5"));
  h = essai::Banc::html(r);
  EXPECT_EQ(h.find("dialogue-article"), std::string::npos);
  EXPECT_NE(h.find("✓ Article enregistré"), std::string::npos);
  EXPECT_NE(h.find("<strong data-sans-traduction>Riz brisé</strong>"), std::string::npos);
  EXPECT_NE(h.find("12,5 sac"), std::string::npos);
  // Thousands are separated by U+202F, the narrow no-break space; an ordinary space in the
  // expected text would not match.
  EXPECT_NE(h.find("1\u202F501 FCFA"), std::string::npos);  // price rounded to whole units
  EXPECT_NE(h.find("1\u202F000 FCFA"), std::string::npos);  // average cost of the opening stock

  auto articles = b.stockage.lireCollection(CLE_ARTICLES);
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0]["nom"], "Riz brisé");
  EXPECT_EQ(articles[0]["prixVente"], 1501);
  // The opening quantity is not a field of the article: it is stored as a movement of type
  // "initial", checked next.
  EXPECT_FALSE(articles[0].contains("stockDepart"));
  auto mouvements = b.stockage.lireCollection("kobel-durim-mouvements-v1");
  ASSERT_EQ(mouvements.size(), 1u);
  EXPECT_EQ(mouvements[0]["articleId"], articles[0]["id"]);
  EXPECT_EQ(mouvements[0]["magasinId"], "principal");
  EXPECT_EQ(mouvements[0]["type"], "initial");
  EXPECT_EQ(mouvements[0]["quantite"], 12.5);
  EXPECT_EQ(mouvements[0]["coutUnitaire"], 1000);
  EXPECT_EQ(mouvements[0]["note"], "Stock de départ");
  EXPECT_EQ(b.stockage.lireCollection("kobel-durim-journal-v1")[0]["action"], "article_cree");
}

// A refused write at any point leaves neither the article, nor its audit event,
// nor its opening stock: the three commit together.
TEST(EcranCatalogue, ArticleEvenementEtStockDeDepartEnsembleOuPasDuTout) {
  std::string nomLong(LONGUEUR_NOM, 'r');  // the longest name allowed
  int refus = 0, succes = 0;
  // A store filled closer and closer to its size limit: the save is refused
  // at every point of its writes in turn.
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    // A new bench at each round, so that one round's save cannot leave data for the next.
    essai::Banc b;
    b.ouvrir("catalogue");
    b.envoyer("catalogue.nouveau");
    // The limit is set after the screen and the dialog are open, so that only the filling and the
    // save can run into it.
    b.stockage.limiterPages(24);
    // The filling itself may reach the limit. That error is swallowed: the store is then simply
    // full, which is one of the states to test.
    try {
      for (int i = 0; i < remplissage; ++i)
        b.stockage.ajouterEnFin("kobel-durim-essai-v1", Json{{"id", std::to_string(i)}, {"x", std::string(700, 'x')}});
    } catch (const ErreurStockage&) {
    }
    const int marge = remplissage;
    auto r = b.envoyer("catalogue.enregistrer", nouvelArticle(nomLong, "3"));
    // Lifted before the checks, so that they do not run under the tight limit themselves.
    b.stockage.limiterPages(1000000);
    // One record in each of three collections: 3 means all was written and 0 that nothing was. A 1
    // or a 2 would be a save cut in the middle.
    size_t n = b.stockage.lireCollection(CLE_ARTICLES).size() + b.stockage.lireCollection("kobel-durim-journal-v1").size() +
               b.stockage.lireCollection("kobel-durim-mouvements-v1").size();
    if (essai::Banc::effets(r, "alerte").empty()) {
      EXPECT_EQ(n, 3u) << marge;
      ++succes;
    } else {
      EXPECT_EQ(essai::Banc::effets(r, "alerte")[0], "L'enregistrement a échoué : espace de stockage indisponible.");
      EXPECT_EQ(n, 0u) << marge;
      // The dialog stays open with the message and what was typed.
      std::string h = essai::Banc::html(r);
      EXPECT_NE(h.find("dialogue-article"), std::string::npos);
      EXPECT_NE(h.find("role=\"alert\">L'enregistrement a échoué"), std::string::npos);
      ++refus;
      // The views were not left ahead of the store.
      EXPECT_TRUE(lireArticles(b.env)->empty());
      EXPECT_TRUE(lireMouvements(b.env).empty());
    }
  }
  // Both outcomes must have occurred. If the limit were never or always reached, the loop would
  // pass without having tested one of the two sides.
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

// Each case spoils one field of an otherwise valid form and expects the message at that very
// field. Some are refused while the screen reads the numbers and others by the save itself; the
// user must not see a difference.
TEST(EcranCatalogue, ErreursMontreesDansLeDialogue) {
  struct Cas {
    Json valeurs;
    std::string champ, message;
  };
  Json sansNom = nouvelArticle("   ");
  Json prixNegatif = nouvelArticle("Riz");
  prixNegatif["prixVente"] = "-5";
  Json codeDouble = nouvelArticle("Riz");
  codeDouble["codeBarres"] = " 6111 ";  // the same barcode, with typing slips
  Json virgule = nouvelArticle("Riz");
  // Exponents are not accepted in typed numbers, so this is unreadable rather than too large.
  virgule["prixVente"] = "1e30";
  Json tropGrand = nouvelArticle("Riz");
  // One above the largest amount, written with spaces, which the reader accepts between digits.
  tropGrand["prixAchat"] = "1 000 000 000 001";
  // One character over the limit, the closest name that must be refused.
  Json nomLong = nouvelArticle(std::string(LONGUEUR_NOM + 1, 'e'));
  Json departNegatif = nouvelArticle("Riz", "-2");
  for (const auto& c : std::vector<Cas>{
           {sansNom, "nom", "Le nom de l'article est obligatoire."},
           {prixNegatif, "prixVente", "Indiquez un prix de vente (0 ou plus)."},
           {codeDouble, "codeBarres", "Ce code-barres est déjà utilisé par un autre article."},
           {virgule, "prixVente", "Nombre illisible : écrivez par exemple 1 500 ou 2,5."},
           {tropGrand, "prixAchat", "Montant trop grand : au plus 1 000 000 000 000."},
           {nomLong, "nom", "Nom de l'article : 120 caractères au plus."},
           {departNegatif, "stockDepart", "Le stock de départ ne peut pas être négatif."}}) {
    essai::Banc b;
    // The holder of barcode 6111, which the codeDouble case collides with once its spaces are
    // trimmed.
    stocker(b, {article("a1", "ART-0001", "6111")});
    b.ouvrir("catalogue");
    b.envoyer("catalogue.nouveau");
    auto avant = b.stockage.instantane();
    std::string h = essai::Banc::html(b.envoyer("catalogue.enregistrer", c.valeurs));
    // At the field it belongs to, tied to it for screen readers.
    EXPECT_NE(h.find("aria-invalid=\"true\" aria-describedby=\"erreur-" + c.champ + "\""), std::string::npos) << c.message;
    EXPECT_NE(h.find("id=\"erreur-" + c.champ + "\">" + c.message), std::string::npos) << c.message;
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
}

// Covers the three kinds of row: a stocked article sold below its cost, a service without barcode,
// and an archived article that stays hidden until asked for.
TEST(EcranCatalogue, TableauRechercheEtArchives) {
  essai::Banc b;
  Json riz = article("a1", "ART-0001", "6111");
  riz["nom"] = "Riz parfumé";
  riz["categorie"] = "Céréales";
  riz["prixVente"] = 900;
  Json livraison = article("a2", "ART-0002");
  livraison["nom"] = "Livraison";
  livraison["type"] = "service";
  Json vieux = article("a3", "ART-0003", "", false);
  vieux["nom"] = "Ancien savon";
  stocker(b, {riz, livraison, vieux});
  // Four units bought at 1000 give the stock of 4 and the average cost of 1000 expected below.
  ajouterMouvements(b.env, {essai::mouvement("a1", 4, "achat", 1000)});

  std::string h = essai::Banc::html(b.ouvrir("catalogue"));
  EXPECT_NE(h.find("data-testid=\"article-ART-0001\""), std::string::npos);
  EXPECT_EQ(h.find("Ancien savon"), std::string::npos);  // archived: hidden
  EXPECT_NE(h.find("vendu à perte"), std::string::npos);  // 900 < 1000
  EXPECT_NE(h.find("4 pièce"), std::string::npos);
  EXPECT_NE(h.find("ART-0002</span> · service"), std::string::npos);
  EXPECT_NE(h.find("<em class=\"code-barres\" data-sans-traduction>KBART0002</em> (interne)"), std::string::npos);

  // The query looks in the name, code, barcode and category, ignoring case.
  for (auto [requete, attendus] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"CÉRÉALES", {"ART-0001"}}, {" 6111 ", {"ART-0001"}}, {"art-0002", {"ART-0002"}}, {"savon", {}}}) {
    // The last argument is the event's value, that is, the text of the search field.
    h = essai::Banc::html(b.envoyer("catalogue.chercher", Json::object(), "", requete));
    EXPECT_EQ(compter(h, "data-testid=\"article-"), attendus.size()) << requete;
    for (const auto& code : attendus) EXPECT_NE(h.find("article-" + code), std::string::npos);
    if (attendus.empty()) {
      EXPECT_NE(h.find("Aucun article pour l'instant."), std::string::npos);
    }
  }
  // The search for "savon" from the last round is still in force: it found nothing while archived
  // articles were hidden, and finds ART-0003 now.
  h = essai::Banc::html(b.envoyer("catalogue.archives", Json{{"archives", true}}));
  EXPECT_NE(h.find("<tr data-testid=\"article-ART-0003\" class=\"ligne-annulee\">"), std::string::npos);
}

// 250 articles take three pages of 100, the last one partial. Counting the rows' test ids gives
// 100, 200, then 250, and the "more" line must disappear at the end.
TEST(EcranCatalogue, LongueListeAfficheeParPages) {
  essai::Banc b;
  std::vector<Json> articles;
  for (int i = 250; i >= 1; --i) {
    char code[16];
    std::snprintf(code, sizeof code, "ART-%04d", i);
    articles.push_back(article("a" + std::to_string(i), code));
  }
  stocker(b, articles);
  std::string h = essai::Banc::html(b.ouvrir("catalogue"));
  EXPECT_EQ(compter(h, "data-testid=\"article-"), 100u);
  EXPECT_NE(h.find("100 lignes affichées sur 250."), std::string::npos);
  h = essai::Banc::html(b.envoyer("catalogue.page-suivante"));
  EXPECT_EQ(compter(h, "data-testid=\"article-"), 200u);
  h = essai::Banc::html(b.envoyer("catalogue.page-suivante"));
  EXPECT_EQ(compter(h, "data-testid=\"article-"), 250u);
  EXPECT_EQ(h.find("data-testid=\"suite-liste\""), std::string::npos);
  // A new search starts again from the first page.
  h = essai::Banc::html(b.envoyer("catalogue.chercher", Json::object(), "", "art"));
  EXPECT_EQ(compter(h, "data-testid=\"article-"), 100u);
}

// One article goes through the dialog to become an archived service, and keeps its code on the
// way.
TEST(EcranCatalogue, ModifierArchiverEtPasserEnService) {
  essai::Banc b;
  stocker(b, {article("a1", "ART-0001")});
  b.ouvrir("catalogue");
  std::string h = essai::Banc::html(b.envoyer("catalogue.modifier", Json::object(), "a1"));
  EXPECT_NE(h.find("ART-0001 · Article a1"), std::string::npos);
  EXPECT_NE(h.find("name=\"archive\""), std::string::npos);
  EXPECT_EQ(h.find("name=\"stockDepart\""), std::string::npos);
  // Switching to a service hides the stock fields.
  h = essai::Banc::html(b.envoyer("catalogue.brouillon", Json{{"type", "service"}}));
  EXPECT_EQ(h.find("name=\"stockMin\""), std::string::npos);
  // The save sends the complete form again, with the name the article already had, as a page
  // would.
  Json v = nouvelArticle("Article a1");
  v["type"] = "service";
  v["archive"] = true;
  b.envoyer("catalogue.enregistrer", v);
  auto lus = b.stockage.lireCollection(CLE_ARTICLES);
  EXPECT_EQ(lus[0]["type"], "service");
  EXPECT_EQ(lus[0]["actif"], false);
  EXPECT_EQ(lus[0]["code"], "ART-0001");
  EXPECT_TRUE(b.stockage.lireCollection("kobel-durim-mouvements-v1").empty());  // no opening stock on update
}

namespace {
// The pages handed to the host (other start-up tasks may call it too).
std::vector<essai::HoteFactice::Appel> documents(essai::Banc& b) {
  std::vector<essai::HoteFactice::Appel> r;
  for (const auto& a : b.hote.appels)
    if (a.commande == "open_commercial_document") r.push_back(a);
  return r;
}
}  // namespace

// This bench stands for the application with its host, so the sheet is handed over by a command.
// The next test uses a plain bench, where the sheet opens in a browser tab.
TEST(EcranCatalogue, Etiquettes) {
  essai::Banc b(1774944900000, true);
  // No automatic backup at the page start: its worker would reach the fake
  // host and the store from another thread while this test uses them.
  b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "non");
  Json riz = article("a1", "ART-0001", "");
  // Markup, both kinds of quotes and an ampersand in one name, to check that all of them are
  // escaped in the printed page.
  riz["nom"] = "Riz & <b>\"fin\"</b> l'or";
  riz["prixVente"] = 1500;
  Json huile = article("a2", "ART-0002", "6111");
  stocker(b, {riz, huile});
  b.ouvrir("catalogue");
  // No count is typed yet: the answer is a message and no document reaches the host.
  auto r = b.envoyer("catalogue.imprimer");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Indiquez le nombre d'étiquettes à imprimer pour au moins un article."});
  EXPECT_TRUE(documents(b).empty());

  b.envoyer("catalogue.etiquettes", Json::object(), "a1", "500");
  b.envoyer("catalogue.etiquettes", Json::object(), "a2", "2");
  // The counts hold for the whole catalogue, not only the listed articles.
  b.envoyer("catalogue.chercher", Json::object(), "", "huile introuvable");
  r = b.envoyer("catalogue.imprimer");
  EXPECT_TRUE(essai::Banc::effets(r, "alerte").empty());
  ASSERT_EQ(documents(b).size(), 1u);
  const auto appel = documents(b)[0];
  EXPECT_EQ(appel.arguments["reference"], "REC-ETIQUETTES");
  EXPECT_EQ(appel.arguments["kind"], "Reçu");
  std::string page = appel.arguments["html"];
  // 500 labels were asked for a1 and 2 for a2; the count for one article is capped at 200, hence
  // 200 + 2 = 202.
  EXPECT_EQ(compter(page, "<div class=\"etiquette\">"), 202u);
  EXPECT_NE(page.find("Riz &amp; &lt;b&gt;&quot;fin&quot;&lt;/b&gt; l&#39;or"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"code\">KBART0001</div>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"code\">6111</div>"), std::string::npos);
  EXPECT_LT(page.find("KBART0001"), page.find(">6111<"));  // stored order

  // A barcode character outside space..tilde stops the sheet, with its message.
  Json cafe = article("a3", "ART-0003", "Café");
  // The counts for a1 and a2 are still in force, so two valid articles come before the bad one.
  // Even so no partial sheet may go out.
  stocker(b, {riz, huile, cafe});
  b.envoyer("catalogue.etiquettes", Json::object(), "a3", "1");
  r = b.envoyer("catalogue.imprimer");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"), std::vector<std::string>{"Caractère non accepté dans un code-barres : é"});
  // Still the one document of the earlier print.
  EXPECT_EQ(documents(b).size(), 1u);
}

TEST(EcranCatalogue, EtiquettesDansLeNavigateur) {
  essai::Banc b;
  stocker(b, {article("a1", "ART-0001")});
  b.ouvrir("catalogue");
  b.envoyer("catalogue.etiquettes", Json::object(), "a1", "1");
  auto r = b.envoyer("catalogue.imprimer");
  // Without a host the page travels as an effect, along with a file name to fall back on.
  auto pages = essai::Banc::effets(r, "ouvrirOnglet", "html");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].rfind("<!doctype html>", 0), 0u);
  EXPECT_EQ(essai::Banc::effets(r, "ouvrirOnglet", "nomSecours")[0], "Reçu-REC-ETIQUETTES.html");
}

}  // namespace kobel

namespace kobel {

// The operation checks its input itself, in order, before any write: a caller
// other than the screen (till, phone import) cannot store what the screen refuses.
TEST(EnregistrerArticle, VerifieSesDonneesAvantDEcrire) {
  struct Cas {
    SaisieArticle champs;
    std::string champ, message;
  };
  // The second name holds control characters only, which cleaning removes, so it counts as empty.
  // NaN fails every comparison, so a check written as "greater than the limit" would let it
  // through: the two NaN cases make sure it is refused. The very long name must meet the same
  // refusal as one a single character over.
  const std::vector<Cas> cas = {
      {{.nom = "  "}, "nom", "Le nom de l'article est obligatoire."},
      {{.nom = "\x07\xc2\x85\x1b"}, "nom", "Le nom de l'article est obligatoire."},
      {{.nom = "Riz", .prixVente = -1}, "prixVente", "Indiquez un prix de vente (0 ou plus)."},
      {{.nom = "Riz", .prixAchat = -3}, "prixAchat", "Le prix d'achat ne peut pas être négatif."},
      {{.nom = "Riz", .prixVente = 2'000'000'000'000}, "prixVente", "Montant trop grand : au plus 1 000 000 000 000."},
      {{.nom = "Riz", .stockMin = -1}, "stockMin", "Le stock minimum et le stock maximum ne peuvent pas être négatifs."},
      {{.nom = "Riz", .stockMax = 2e9}, "stockMax", "Quantité trop grande : au plus 1 000 000 000."},
      {{.nom = "Riz", .stockMax = std::nan("")}, "stockMax", "Quantité trop grande : au plus 1 000 000 000."},
      {{.nom = std::string(100 * 1000 * 1000, 'x')}, "nom", "Nom de l'article : 120 caractères au plus."},
      {{.nom = "Riz", .unite = std::string(LONGUEUR_LIBELLE + 1, 'u')}, "unite", "Unité : 60 caractères au plus."},
      {{.nom = "Riz", .codeBarres = " 6111"}, "codeBarres", "Ce code-barres est déjà utilisé par un autre article."},
      {{.nom = "Riz", .stockDepart = -1}, "stockDepart", "Le stock de départ ne peut pas être négatif."},
      {{.nom = "Riz", .stockDepart = 2e9}, "stockDepart", "Quantité trop grande : au plus 1 000 000 000."},
      {{.nom = "Riz", .stockDepart = std::nan("")}, "stockDepart", "Le stock de départ ne peut pas être négatif."},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    stocker(b, {article("a1", "ART-0001", "6111")});
    auto avant = b.stockage.instantane();
    try {
      enregistrerArticle(b.env, c.champs);
      ADD_FAILURE() << c.message;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), c.champ);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
  // A service keeps whatever stock limits it carries: they mean nothing for it.
  essai::Banc b;
  // The control character and the spaces around the name are removed before it is stored.
  Article s = enregistrerArticle(b.env, {.nom = "  Livraison\x07 ", .type = "service", .prixVente = 1501});
  EXPECT_EQ(s.nom, "Livraison");
  EXPECT_EQ(s.prixVente, 1501);
}

// Opening stock belongs to the creation of a stocked article only. Three saves carry a quantity
// here, and just the first may leave a movement.
TEST(EnregistrerArticle, StockDeDepartDUnNouvelArticle) {
  essai::Banc b;
  Article cree = enregistrerArticle(b.env, {.nom = "Riz", .prixAchat = 900, .stockDepart = 2.0005, .magasinId = "inconnu"});
  auto mouvements = b.stockage.lireCollection("kobel-durim-mouvements-v1");
  ASSERT_EQ(mouvements.size(), 1u);
  EXPECT_EQ(mouvements[0]["articleId"], cree.id);
  EXPECT_EQ(mouvements[0]["magasinId"], "principal");  // an unknown store: the first one
  // Quantities are kept to three decimals: 2.0005 rounds up to 2.001.
  EXPECT_EQ(mouvements[0]["quantite"], 2.001);
  EXPECT_EQ(mouvements[0]["coutUnitaire"], 900);
  // A service never gets opening stock, nor an article updated.
  enregistrerArticle(b.env, {.nom = "Pose", .type = "service", .stockDepart = 5});
  // Built from the created article, so it carries its id and the save is an update.
  SaisieArticle d = saisieArticle(cree);
  d.stockDepart = 5;
  enregistrerArticle(b.env, d);
  EXPECT_EQ(b.stockage.lireCollection("kobel-durim-mouvements-v1").size(), 1u);
}

// Reading corrects known fields to usable values, and writing then stores the corrected ones,
// while an unknown field comes back whole, even a nested object.
TEST(Article, ChampsLusBornesEtInconnusGardes) {
  Json j = Json::parse(R"({"id":"a1","futur":{"x":1},"nom":"Riz","prixVente":1e30,"prixAchat":1200.5,
                           "stockMin":"3","actif":"non"})");
  Article a = Article::lire(j);
  EXPECT_EQ(a.prixVente, 0);     // beyond the limit: the default
  EXPECT_EQ(a.prixAchat, 1201);  // whole units
  EXPECT_EQ(a.stockMin, 0);      // not a number
  // The text "non" is not a boolean, so it is ignored and the article stays active by default.
  EXPECT_TRUE(a.actif);
  EXPECT_EQ(a.unite, "pièce");
  Json ecrit = a.versJson();
  EXPECT_EQ(ecrit["futur"], Json::parse(R"({"x":1})"));
  EXPECT_EQ(ecrit.begin().key(), "id");  // stored order kept
  EXPECT_EQ(ecrit["prixVente"], 0);
  // The rounded price must be written as a whole number, 1201 and not 1201.0.
  EXPECT_EQ(versJson(ecrit).find("1201.0"), std::string::npos);
}

}  // namespace kobel
