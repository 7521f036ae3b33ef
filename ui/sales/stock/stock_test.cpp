/*
 * Checks stock at three levels: calculations on logs built in memory, operations and aggregate
 * tables over a bench's storage, and the stocks screen driven by events, with its HTML searched as
 * text. essai::Banc supplies the storage, the environment and a clock that moves when a test
 * advances it, which makes dates and references exact. A movement built without a date takes that
 * clock when it is added to the log. Logs read back start with the latest batch, hence the index 0
 * after a write. Tests that reopen a database file put the first bench in its own block, so it is
 * closed before the second.
 */
#include "ui/sales/stock/stock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <filesystem>
#include <unistd.h>

#include "ui/core/banc_essai.hpp"
#include "ui/sales/stock/banc_stock.hpp"
#include "ui/core/champs.hpp"

namespace kobel {

namespace {
// Tests use these keys to look at the stored text or replace it behind the module's back, so they
// must be the very keys the stock code uses.
const std::string CLE_MOUVEMENTS = "kobel-durim-mouvements-v1";
const std::string CLE_MAGASINS = "kobel-durim-magasins-v1";


// Puts the articles straight into storage, so a test can leave out fields such as the type or the
// name and see how the stock code copes.
void stockerArticles(essai::Banc& b, std::vector<Json> articles) {
  b.stockage.enregistrerCollection("kobel-durim-articles-v1", articles);
}
}  // namespace

// A first read on empty storage creates the default store and writes it, which the exact stored
// text confirms. Codes then follow on from it: MAG-01 is taken, so the next two stores get MAG-02
// and MAG-03.
TEST(Magasins, MagasinParDefautPuisCodesSuivants) {
  essai::Banc b;
  auto magasins = lireMagasins(b.env);
  ASSERT_EQ(magasins.size(), 1u);
  EXPECT_EQ(magasins[0].id, "principal");
  EXPECT_EQ(magasins[0].code, "MAG-01");
  EXPECT_EQ(magasins[0].nom, "Magasin principal");
  EXPECT_EQ(*b.stockage.lireTexte(CLE_MAGASINS),
            R"([{"id":"principal","code":"MAG-01","nom":"Magasin principal","actif":true}])");
  // The blanks around the name are there to be trimmed before it is stored.
  Magasin m = creerMagasin(b.env, {"  Boutique du marché "});
  EXPECT_EQ(m.code, "MAG-02");
  EXPECT_EQ(m.nom, "Boutique du marché");
  EXPECT_TRUE(m.actif);
  EXPECT_EQ(lireMagasins(b.env).back().id, m.id);  // appended
  EXPECT_EQ(creerMagasin(b.env, {"Dépôt"}).code, "MAG-03");
}

// Names are compared without regard to case, accented capitals included, or to blanks at the ends.
// The default store counts too, although this test never creates it itself.
TEST(Magasins, NomsRefuses) {
  essai::Banc b;
  creerMagasin(b.env, {"Boutique"});
  creerMagasin(b.env, {"Épicerie"});
  for (auto [nom, message] : std::vector<std::pair<std::string, std::string>>{
           {"  ", "Donnez un nom au magasin."},
           {"boutique", "Un magasin porte déjà ce nom."},
           {"ÉPICERIE ", "Un magasin porte déjà ce nom."},
           {"magasin principal", "Un magasin porte déjà ce nom."}}) {
    // Taken before each attempt: a refusal must leave the storage exactly as it was, not merely
    // raise the right message.
    auto avant = b.stockage.instantane();
    try {
      creerMagasin(b.env, {nom});
      ADD_FAILURE() << nom;
    } catch (const ErreurMetier& e) {
      EXPECT_EQ(std::string(e.what()), message) << nom;
    }
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
}

TEST(Stock, CoutMoyenPondere) {
  // Movements are listed in the order they happened, which makes the sums easy to follow; the loop
  // turns them round for the log.
  struct Cas {
    std::string nom;
    std::vector<Mouvement> chronologiques;  // oldest first
    double attendu;
  };
  // Distinct instants a day apart, so in these cases the date order never depends on how ties are
  // settled.
  const std::string t1 = "2026-03-01T08:00:00.000Z", t2 = "2026-03-02T08:00:00.000Z", t3 = "2026-03-03T08:00:00.000Z",
                    t4 = "2026-03-04T08:00:00.000Z", t5 = "2026-03-05T08:00:00.000Z";
  // Only purchases and "initial" entries move the average: 10 at 100 and 10 at 130 give 2300 / 20
  // = 115. Cancellations, transfers and adjustments change the quantity alone: 10 at 100, plus 3
  // adjusted, then 7 at 200 gives (1300 + 1400) / 20 = 135. When the level is zero or below, the
  // next entry starts the average afresh at its own cost. The last rounding case is (1 + 2.015) /
  // 3 = 1.005, which goes up to 1.01.
  for (const auto& c : std::vector<Cas>{
           {"deux achats", {essai::mouvement("a", 10, "achat", 100, t1), essai::mouvement("a", 10, "achat", 130, t2)}, 115},
           {"tout vendu puis racheté : la moyenne repart",
            {essai::mouvement("a", 10, "achat", 100, t1), essai::mouvement("a", 10, "achat", 130, t2), essai::mouvement("a", -20, "vente", 115, t3),
             essai::mouvement("a", 5, "achat", 200, t4)},
            200},
           {"stock de départ et entrée manuelle", {essai::mouvement("a", 4, "initial", 50, t1), essai::mouvement("a", 4, "initial", 70, t2)}, 60},
           {"une annulation de vente ne change pas la moyenne",
            {essai::mouvement("a", 10, "achat", 100, t1), essai::mouvement("a", -5, "vente", 100, t2), essai::mouvement("a", 5, "annulation-vente", 999, t3),
             essai::mouvement("a", 10, "achat", 130, t4)},
            115},
           {"transferts et ajustements ne changent que la quantité",
            {essai::mouvement("a", 10, "achat", 100, t1), essai::mouvement("a", -4, "transfert-sortie", 100, t2),
             essai::mouvement("a", 4, "transfert-entree", 100, t2, "depot"), essai::mouvement("a", 3, "ajustement", 500, t3),
             essai::mouvement("a", 7, "achat", 200, t5)},
            135},
           {"niveau négatif : la prochaine entrée repart de son coût",
            {essai::mouvement("a", -3, "vente", 0, t1), essai::mouvement("a", 2, "achat", 80, t2)},
            80},
           {"arrondi au centime", {essai::mouvement("a", 3, "achat", 10, t1), essai::mouvement("a", 1, "achat", 11, t2)}, 10.25},
           {"arrondi au centime, moitié vers le haut", {essai::mouvement("a", 1, "achat", 1, t1), essai::mouvement("a", 2, "achat", 1.0075, t2)},
            1.01},
           {"les autres articles ne comptent pas", {essai::mouvement("b", 10, "achat", 999, t1), essai::mouvement("a", 1, "achat", 5, t2)}, 5},
       }) {
    // The log holds the newest movement first, so the chronological list is reversed before it is
    // handed over.
    std::vector<Mouvement> plusRecents(c.chronologiques.rbegin(), c.chronologiques.rend());
    EXPECT_DOUBLE_EQ(coutMoyen(JournalMouvements(plusRecents), "a"), c.attendu) << c.nom;
  }
}

TEST(Stock, CoutMoyenTrieParDateEtGardeLOrdreStockeAEgalite) {
  // One instant shared by the three movements leaves nothing but their stored order to sort them
  // by.
  const std::string t = "2026-03-01T08:00:00.000Z";
  // Stored order (newest first): [x, y] in the same millisecond. The stored
  // order is kept: x then y. x at 100 for 10 then y at 200 for 10 gives 150;
  // the other way round would give the same, so use a sale in between.
  std::vector<Mouvement> stockes = {essai::mouvement("a", 10, "achat", 100, t), essai::mouvement("a", -10, "vente", 0, t),
                                    essai::mouvement("a", 10, "achat", 300, t)};
  // In stored order: achat 100 (Q 10), vente (Q 0), achat 300 → restart at 300.
  EXPECT_EQ(coutMoyen(JournalMouvements(stockes), "a"), 300);
  // Dates win over the stored order.
  std::vector<Mouvement> desordre = {essai::mouvement("a", 10, "achat", 100, "2026-03-01T09:00:00.000Z"),
                                     essai::mouvement("a", 10, "achat", 300, "2026-03-01T08:00:00.000Z"),
                                     essai::mouvement("a", -10, "vente", 0, "2026-03-01T08:30:00.000Z")};
  // By date: 10 at 300, sold out at 08:30, then 10 at 100, hence 100. Taken in stored order the
  // two purchases would average 200 and the sale would leave it there.
  EXPECT_EQ(coutMoyen(JournalMouvements(desordre), "a"), 100);
}

// As doubles 0.1 + 0.2 is slightly more than 0.3. The exact comparisons hold because levels are
// rounded to the thousandth.
TEST(Stock, NiveauxArrondisAuMillieme) {
  JournalMouvements j({essai::mouvement("a", 0.1, "initial"), essai::mouvement("a", 0.2, "initial"), essai::mouvement("a", 1, "initial", 0, "", "depot"),
                       essai::mouvement("b", 5, "initial")});
  EXPECT_EQ(niveauStock(j, "a", std::string_view("principal")), 0.3);
  // Without a store the level is the total: 0.3 in the main store plus 1 in the depot.
  EXPECT_EQ(niveauStock(j, "a"), 1.3);
  EXPECT_EQ(niveauStock(j, "a", std::string_view("depot")), 1);
  // An article with no movement has level 0; it is not an error.
  EXPECT_EQ(niveauStock(j, "z"), 0);
  EXPECT_EQ(arrondiQuantite(0.1 + 0.2), 0.3);
  // A half thousandth goes up: 2000.5 thousandths become 2001.
  EXPECT_EQ(arrondiQuantite(2.0005), 2.001);
  EXPECT_EQ(arrondiQuantite(-1.2344), -1.234);
}

// Covers the borders of each state, where a change of comparison would show: a level equal to the
// minimum is already "a-racheter", and a level of zero or less is "rupture".
TEST(Stock, EtatsEtQuantitesACommander) {
  struct Cas {
    double niveau, min, max;
    std::string etat;
    double commande;
  };
  // The order aims at the maximum, or at twice the minimum when no maximum is set, less the
  // present level, and is rounded up to a whole unit. Level 3 with maximum 20 gives 17; level 2.5
  // with minimum 5 gives 10 - 2.5 = 7.5, so 8; level -2 gives 12. Nothing is ordered above the
  // minimum.
  for (const auto& c : std::vector<Cas>{{0, 5, 0, "rupture", 10},
                                        {-2, 5, 0, "rupture", 12},
                                        {3, 5, 20, "a-racheter", 17},
                                        {5, 5, 20, "a-racheter", 15},
                                        {21, 0, 20, "trop", 0},
                                        {2.5, 5, 0, "a-racheter", 8},
                                        {6, 5, 20, "ok", 0},
                                        {0.3, 5.3, 0, "a-racheter", 11},  // 10.6 - 0.3 = 10.3 → 11
                                        {0.3, 5, 5.3, "a-racheter", 5},   // 5.3 - 0.3 is 5, not 5.000000000000001
                                        {4, 0, 0, "ok", 0}}) {
    EXPECT_EQ(etatStock(c.niveau, c.min, c.max), c.etat) << c.niveau;
    // The difference must be cleaned of floating-point dust before it is rounded up, or a
    // remainder in the last digits would add a whole unit: 5 would become 6.
    EXPECT_EQ(quantiteACommander(c.niveau, c.min, c.max), c.commande) << c.niveau << " " << c.min << " " << c.max;
  }
}

TEST(Stock, ValeurDuStock) {
  // b is oversold and c is spread over two stores, so the total has to ignore the one and add up
  // both parts of the other.
  JournalMouvements j({essai::mouvement("a", 3, "achat", 100.5), essai::mouvement("b", -4, "vente"), essai::mouvement("c", 2, "achat", 0.25),
                       essai::mouvement("c", 1, "achat", 0.25, "", "depot")});
  EXPECT_EQ(valeurStock(j, {"a", "b", "c"}), 302);  // 301.5 + 0 (negative level) + 0.75 → 302.25
  EXPECT_EQ(valeurStock(j, {"c"}, std::string_view("depot")), 0);  // 0.25 rounds to 0
  // The synthesis sums by its own path and must reach the same rounded total as the direct
  // calculation.
  EXPECT_EQ(SyntheseStock::calculer(j).valeur({"a", "b", "c"}), 302);
}

// Follows a batch from writing to reading back: dates and ids filled in, its place in the log, and
// the exact text stored.
TEST(Stock, AjouterUnLotEnTete) {
  essai::Banc b;
  // An empty batch must not even create the key, which the next line checks.
  EXPECT_TRUE(ajouterMouvements(b.env, {}).empty());
  EXPECT_FALSE(b.stockage.lireTexte(CLE_MOUVEMENTS));
  ajouterMouvements(b.env, {essai::mouvement("a", 1, "initial")});
  // Sixty seconds take the bench's clock from 08:15 to 08:16, the date expected for the undated
  // movement.
  b.horloge.avancer(60000);
  auto lot = ajouterMouvements(b.env, {essai::mouvement("a", 2, "initial"), essai::mouvement("b", 3, "initial", 0, "2020-01-01T00:00:00.000Z")});
  EXPECT_EQ(lot[0].date, "2026-03-31T08:16:00.000Z");
  EXPECT_EQ(lot[1].date, "2020-01-01T00:00:00.000Z");  // its own date
  // Two movements of one batch share an instant or a moment, so the ids have to differ by
  // something other than the batch.
  EXPECT_NE(lot[0].id, lot[1].id);
  auto lus = b.stockage.lireCollection(CLE_MOUVEMENTS);
  ASSERT_EQ(lus.size(), 3u);
  EXPECT_EQ(lus[0]["id"], lot[0].id);  // the batch in front, in batch order
  EXPECT_EQ(lus[1]["id"], lot[1].id);
  // The movement written first is now last: a new batch goes in front of what was there.
  EXPECT_EQ(lus[2]["quantite"], 1);
  // Fixes the field order and the number format of a stored row; a quantity of 2 is written as 2,
  // without decimals.
  EXPECT_EQ(versJson(lus[0]), "{\"id\":\"" + lot[0].id +
                                  "\",\"articleId\":\"a\",\"magasinId\":\"principal\",\"quantite\":2,\"type\":\"initial\","
                                  "\"coutUnitaire\":0,\"reference\":\"\",\"note\":\"\",\"date\":\"2026-03-31T08:16:00.000Z\"}");
  // Reads the same rows through the module instead of raw storage, to check that both see one
  // order.
  JournalMouvements j = lireMouvements(b.env);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].id, lot[0].id);
  EXPECT_EQ(j[2].quantite, 1);
}

TEST(Stock, ChampsInconnusDesMouvementsGardes) {
  Mouvement m = Mouvement::lire(Json::parse(R"({"id":"m","articleId":"a","quantite":2,"lot":"L-7","type":"achat"})"));
  // Fields the code does not know go into autres and come back on writing, so rewriting a row does
  // not lose another writer's data.
  EXPECT_EQ(m.autres, Json({{"lot", "L-7"}}));
  EXPECT_EQ(m.versJson()["lot"], "L-7");
}

// Stores and movements are written as they always were: known fields, then the
// unknown ones (a store keeps the order of the object it was read from).
TEST(Stock, EnregistrementsReecritsALIdentique) {
  // lu is the text read and ecrit the text expected after one reading and one writing.
  struct Cas {
    std::string lu, ecrit;
  };
  // The second store keeps its own field order, with the missing code and actif added at the end.
  // In the third, values of the wrong type fall back to the defaults: a numeric name becomes ""
  // and a textual actif becomes true.
  const std::vector<Cas> magasins = {
      {R"({"id":"m","code":"MAG-02","nom":"Dépôt","actif":false})", R"({"id":"m","code":"MAG-02","nom":"Dépôt","actif":false})"},
      {R"({"zone":"Nord","nom":"Dépôt","id":"m"})", R"({"zone":"Nord","nom":"Dépôt","id":"m","code":"","actif":true})"},
      {R"({"id":"m","nom":7,"actif":"oui"})", R"({"id":"m","nom":"","actif":true,"code":""})"},
  };
  for (const auto& c : magasins) EXPECT_EQ(Magasin::lire(Json::parse(c.lu)).versJson().dump(), c.ecrit) << c.lu;
  // A row with every known field filled must come out character for character as it went in.
  const std::string complet = R"({"id":"m1","articleId":"a","magasinId":"principal","quantite":-2.5,"type":"vente",)"
                              R"("coutUnitaire":115.5,"reference":"REC-1","note":"","date":"2026-03-31T08:15:00.000Z"})";
  // Unlike stores, movements are rewritten in a fixed order with the unknown fields last, so "lot"
  // moves from first to last. A quantity given as text is read as 0, not converted, and a null
  // note becomes "".
  const std::vector<Cas> mouvements = {
      {complet, complet},
      {R"({"lot":"L-7","id":"m1","quantite":1e3,"type":"achat"})",
       R"({"id":"m1","articleId":"","magasinId":"","quantite":1000.0,"type":"achat","coutUnitaire":0.0,)"
       R"("reference":"","note":"","date":"","lot":"L-7"})"},
      {R"({"id":"m1","quantite":"3","note":null})",
       R"({"id":"m1","articleId":"","magasinId":"","quantite":0.0,"type":"","coutUnitaire":0.0,"reference":"",)"
       R"("note":"","date":""})"},
  };
  for (const auto& c : mouvements) {
    EXPECT_EQ(Mouvement::lire(Json::parse(c.lu)).versJson().dump(), c.ecrit) << c.lu;
    auto ligne = lireLigneMouvement(c.lu);  // the row reading gives the same record
    ASSERT_TRUE(ligne) << c.lu;
    EXPECT_EQ(ligne->versJson().dump(), c.ecrit) << c.lu;
  }
}

// Plain rows are read without a JSON tree: whatever the row, the result is the
// one of the general reading.
TEST(Stock, LectureDesLignesCommeLaLectureGenerale) {
  // The yardstick for the fast reading: the whole JSON parser, then the condition that the row is
  // an object whose id is text. Other rows give nothing.
  auto general = [](const std::string& t) -> std::optional<Mouvement> {
    auto j = lireJson(t);
    if (j && j->is_object() && estTexte(*j, "id")) return Mouvement::lire(*j);
    return std::nullopt;
  };
  // The middle of an ordinary row, without its id and numbers, so that a full plain row can be put
  // together from it.
  const std::string base = R"("articleId":"a","magasinId":"principal","type":"vente","reference":"REC-1","note":"","date":"2026-03-31T08:15:00.000Z")";
  // Mixes rows a quick reader could handle with ones that call for care: spacing, exponents, a
  // leading zero, a number too large for a double, escapes, nested values, a repeated field, a
  // missing or numeric id, trailing text, a raw control byte, invalid UTF-8 and cut-off text.
  for (const std::string& t : std::vector<std::string>{
           "{\"id\":\"m1\"," + base + ",\"quantite\":-2,\"coutUnitaire\":115.5}",
           " { \"id\" : \"m1\" , \"quantite\" : 3 } ",
           R"({"id":"m1","quantite":1e3,"coutUnitaire":1E-2})",
           R"({"id":"m1","quantite":-0,"coutUnitaire":-0.0})",
           R"({"id":"m1","quantite":12345678901234567890,"coutUnitaire":0.1})",
           R"({"id":"m1","quantite":1e400})",
           R"({"id":"m1","quantite":01})",
           R"({"id":"m1","quantite":"3"})",
           R"({"id":"m1","note":"Entrée de stock"})",
           R"({"id":"m1","note":"a\"b\\c\u00e9\ud83d\ude00"})",
           R"({"id":"m1","lot":{"n":1},"quantite":2})",
           R"({"id":"m1","quantite":2,"quantite":5})",
           R"({"id":"m1","type":null})",
           R"({"id":7,"quantite":2})",
           R"({"quantite":2})",
           R"({})",
           R"([{"id":"m1"}])",
           R"({"id":"m1"} x)",
           R"({"id":"m1",})",
           "{\"id\":\"m\x01\"}",
           "{\"id\":\"m\xff\"}",
           R"({"id":"m1")",
           "",
       }) {
    auto rapide = lireLigneMouvement(t);
    auto attendu = general(t);
    // Both readings must first agree on whether the row is a record at all. It is an ASSERT
    // because rapide is dereferenced below.
    ASSERT_EQ(rapide.has_value(), attendu.has_value()) << t;
    if (!attendu) continue;
    EXPECT_EQ(versJson(rapide->versJson()), versJson(attendu->versJson())) << t;
    // Equality does not tell -0 from 0, so the sign bit is compared separately for the rows
    // holding negative zeros.
    EXPECT_EQ(std::signbit(rapide->quantite), std::signbit(attendu->quantite)) << t;
    EXPECT_EQ(std::signbit(rapide->coutUnitaire), std::signbit(attendu->coutUnitaire)) << t;
  }
}

// Manual movements: refused quantities, the cost kept for an exit and the cost kept for an entry.
TEST(Stock, MouvementManuel) {
  essai::Banc b;
  ajouterMouvements(b.env, {essai::mouvement("a", 10, "achat", 120)});
  // NaN is tried next to 0 because it is not equal to 0, so a plain test against zero would let it
  // through.
  for (double q : {0.0, std::nan("")}) {
    try {
      mouvementManuel(b.env, {"a", "principal", q, "initial", 10, ""});
      ADD_FAILURE();
    } catch (const ErreurMetier& e) {
      EXPECT_STREQ(e.what(), "Indiquez une quantité.");
    }
  }
  // The 999 passed in must be ignored: the article was bought at 120 and its exit is valued at
  // that average.
  Mouvement sortie = mouvementManuel(b.env, {"a", "principal", -2, "casse", 999, "tombé"});
  EXPECT_EQ(sortie.coutUnitaire, 120);  // an exit is valued at the average cost
  EXPECT_EQ(sortie.reference, "");
  EXPECT_EQ(sortie.note, "tombé");
  // For an entry the given cost is kept as it is, 150 here, even though the average stands at 120.
  Mouvement entree = mouvementManuel(b.env, {"a", "principal", 2, "initial", 150, ""});
  EXPECT_EQ(entree.coutUnitaire, 150);
  // The starting purchase, the exit and the entry make three; the two refused attempts left no
  // row.
  EXPECT_EQ(lireMouvements(b.env).size(), 3u);
}

TEST(Stock, Transferts) {
  essai::Banc b;
  creerMagasin(b.env, {"Dépôt"});
  std::string depot = lireMagasins(b.env)[1].id;
  // Two entries whose plain sum is a little over 0.3, to see that the stock check works on rounded
  // levels.
  ajouterMouvements(b.env, {essai::mouvement("a", 0.1, "achat", 100), essai::mouvement("a", 0.2, "achat", 100)});
  struct Cas {
    std::string source, cible;
    double quantite;
    std::string message;
  };
  // The last two cases stand on either side of the stock check: 0.301 exceeds the 0.3 available by
  // one thousandth, and the depot has nothing to send back.
  for (const auto& c : std::vector<Cas>{{"principal", "principal", 1, "Choisissez deux magasins différents."},
                                        {"principal", depot, 0, "Indiquez une quantité."},
                                        {"principal", depot, -1, "Indiquez une quantité."},
                                        {"principal", depot, 0.301, "Stock insuffisant dans le magasin de départ."},
                                        {depot, "principal", 0.1, "Stock insuffisant dans le magasin de départ."}}) {
    auto avant = b.stockage.instantane();
    try {
      transfererStock(b.env, {"a", c.source, c.cible, c.quantite, ""});
      ADD_FAILURE() << c.quantite;
    } catch (const ErreurMetier& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A transfer writes two movements, so a refusal must leave neither of them behind.
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
  // Exactly the level passes (0.1 + 0.2 is 0.3).
  auto lot = transfererStock(b.env, {"a", "principal", depot, 0.3, "pour le marché"});
  // The exit comes first and the entry second, and the pair shares one reference, cost and note.
  ASSERT_EQ(lot.size(), 2u);
  EXPECT_EQ(lot[0].type, "transfert-sortie");
  EXPECT_EQ(lot[0].quantite, -0.3);
  EXPECT_EQ(lot[1].type, "transfert-entree");
  EXPECT_EQ(lot[1].magasinId, depot);
  EXPECT_EQ(lot[0].coutUnitaire, 100);
  EXPECT_EQ(lot[1].note, "pour le marché");
  EXPECT_EQ(lot[0].reference, "TRF-MNECD600");  // 1774944900000 in base 36
  EXPECT_EQ(lot[1].reference, lot[0].reference);
  JournalMouvements j = lireMouvements(b.env);
  // Plain arithmetic would leave a tiny remainder from 0.1 + 0.2 - 0.3; the rounded level is
  // exactly 0.
  EXPECT_EQ(niveauStock(j, "a", std::string_view("principal")), 0);
  EXPECT_EQ(niveauStock(j, "a", depot), 0.3);
  // A transfer moves goods between stores and leaves the average over the article alone.
  EXPECT_EQ(coutMoyen(j, "a"), 100);
}

// Turns a sale into movements, then the cancellation of it, and checks which sale lines touch the
// stock. mouvementsVente only builds the list; ajouterMouvements is what writes it.
TEST(Stock, MouvementsDUneVente) {
  essai::Banc b;
  stockerArticles(b, {{{"id", "riz"}, {"type", "article"}},
                      {{"id", "livraison"}, {"type", "service"}},
                      {{"id", "huile"}}});  // no type: a stocked article
  // Two purchases of 10 set the average of riz at 115, the cost expected on its sale line.
  ajouterMouvements(b.env, {essai::mouvement("riz", 10, "achat", 100), essai::mouvement("riz", 10, "achat", 130)});
  b.horloge.avancer(1000);
  // Five lines of which two count: riz and huile. The service, the free line without an article
  // and the article missing from the catalogue are passed over.
  Json vente = Json::parse(R"({"numero":"REC-2026-000001","lignes":[
      {"articleId":"riz","quantite":3},{"articleId":"livraison","quantite":1},{"libelle":"divers","quantite":1},
      {"articleId":"disparu","quantite":2},{"articleId":"huile","quantite":1.5}]})");
  // With +1 the movements take goods out: a line of 3 becomes -3.
  auto lot = mouvementsVente(b.env, VenteAStocker::lire(vente), +1);
  ASSERT_EQ(lot.size(), 2u);
  EXPECT_EQ(lot[0].articleId, "riz");
  EXPECT_EQ(lot[0].quantite, -3);
  EXPECT_EQ(lot[0].type, "vente");
  EXPECT_EQ(lot[0].magasinId, "principal");  // the sale has no store
  EXPECT_EQ(lot[0].coutUnitaire, 115);
  EXPECT_EQ(lot[0].reference, "REC-2026-000001");
  EXPECT_EQ(lot[1].articleId, "huile");
  // huile has never been bought, so there is no average and its cost is 0; the sale is still
  // recorded.
  EXPECT_EQ(lot[1].coutUnitaire, 0);
  ajouterMouvements(b.env, lot);
  b.horloge.avancer(1000);
  // Giving the sale a store shows that its movements follow it, where the first call fell back to
  // "principal".
  vente["magasinId"] = "depot";
  // With -1 the same lines bring the goods back, under a type that leaves the average cost alone.
  auto annulation = mouvementsVente(b.env, VenteAStocker::lire(vente), -1);
  EXPECT_EQ(annulation[0].type, "annulation-vente");
  EXPECT_EQ(annulation[0].quantite, 3);
  EXPECT_EQ(annulation[0].magasinId, "depot");
  EXPECT_EQ(annulation[0].coutUnitaire, 115);
  // A sale without a stocked line leaves the log unchanged.
  Json service = Json::parse(R"({"numero":"REC-2026-000002","lignes":[{"articleId":"livraison","quantite":1}]})");
  // The only line is a service, so the list is empty and adding it writes nothing.
  size_t avant = lireMouvements(b.env).size();
  ajouterMouvements(b.env, mouvementsVente(b.env, VenteAStocker::lire(service), +1));
  EXPECT_EQ(lireMouvements(b.env).size(), avant);
}

// The synthesis kept for the screens (one pass, then brought up to date by
// each write) gives exactly what the computations over the whole log give,
// whatever the mix of movements, dates, stores and failed events.
TEST(Stock, SyntheseEgaleAuxCalculsSurLeJournal) {
  // Applies 300 random steps to a bench and compares, at intervals, the synthesis brought up to
  // date by the writes, one made afresh and the direct calculations over the log.
  essai::Banc b;
  creerMagasin(b.env, {"Dépôt"});
  const std::vector<std::string> magasins = {"principal", lireMagasins(b.env)[1].id};
  const std::vector<std::string> articles = {"a", "b", "c", "d"};
  const std::vector<std::string> types = {"initial", "achat", "vente", "perte", "ajustement", "annulation-vente"};
  // The fixed seed repeats the same sequence from run to run, so a failing step number can be
  // reproduced.
  std::mt19937 alea(7);
  // Gives a whole number from 0 to n - 1.
  auto tirage = [&](int n) { return static_cast<int>(alea() % static_cast<unsigned>(n)); };
  // s is the kept synthesis and refaite is computed from the log alone. If s alone differs, the
  // updating is at fault; if both differ, the calculation is. The step is printed to find the
  // moment.
  auto verifier = [&](int etape) {
    JournalMouvements j = lireMouvements(b.env);
    auto s = syntheseStock(b.env);
    SyntheseStock refaite = SyntheseStock::calculer(j);
    for (const auto& a : articles) {
      EXPECT_EQ(s->coutMoyen(a), coutMoyen(j, a)) << etape << a;
      EXPECT_EQ(refaite.coutMoyen(a), coutMoyen(j, a)) << etape << a;
      EXPECT_EQ(s->niveau(a), niveauStock(j, a)) << etape << a;
      for (const auto& m : magasins) EXPECT_EQ(s->niveau(a, m), niveauStock(j, a, m)) << etape << a << m;
    }
    EXPECT_EQ(s->valeur(articles), valeurStock(j, articles)) << etape;
    // The aggregate tables against a full computation over the log.
    EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty()) << etape;
  };
  // Made while the log is empty, so that the writes below go through the updating path and not
  // through a first full computation.
  syntheseStock(b.env);  // made once, then only brought up to date
  for (int etape = 0; etape < 300; ++etape) {
    std::vector<Mouvement> lot;
    int n = 1 + tirage(3);
    for (int k = 0; k < n; ++k) {
      // Quantities run from -2.0 to 3.6 in steps of 0.7 and are never zero; costs run from 50 to
      // 178.7. Levels thus go below zero at times, which brings in the restart of the average.
      Mouvement m = essai::mouvement(articles[tirage(4)], (tirage(9) - 3) * 0.7 + 0.1, types[tirage(6)], 50 + tirage(100) * 1.3, "",
                        magasins[tirage(2)]);
      // About one movement in five is dated between the 10th and the 29th, before the clock's day.
      // It lands in the middle of the history, so the average cannot be continued from the last
      // known state.
      if (tirage(5) == 0) m.date = "2026-03-" + std::to_string(10 + tirage(20)) + "T08:00:00.000Z";  // back-dated
      lot.push_back(m);
    }
    // Three times out of four the clock stands still, so many movements share an instant and the
    // order of ties matters.
    if (tirage(4) == 0) b.horloge.avancer(1000);  // otherwise the same instant as before
    // Of ten values, 0 makes a transfer, 1 makes a failed event and the other eight write the
    // batch.
    int choix = tirage(10);
    if (choix == 0) {
      // A transfer of what is there, when there is some.
      double niveau = syntheseStock(b.env)->niveau("a", magasins[0]);
      // Sends the whole level, the border case of the stock check; an empty or negative level is
      // skipped because the transfer would be refused.
      if (niveau > 0) transfererStock(b.env, {"a", magasins[0], magasins[1], niveau, ""});
    } else if (choix == 1) {
      // An event that writes, then fails: everything is rolled back.
      EXPECT_THROW(b.stockage.transaction([&] {
        // The batch is written and then abandoned, so the kept synthesis must also forget what it
        // took from it.
        ajouterMouvements(b.env, lot);
        throw ErreurMetier(std::string("échec"));
      }),
                   ErreurMetier);
    } else {
      ajouterMouvements(b.env, lot);
    }
    // Each check goes over the whole log, so it is made one step in ten.
    if (etape % 10 == 0) verifier(etape);
  }
  // The last step is 299, which the test above skips; -1 marks this closing check in the messages.
  verifier(-1);
}

// The aggregate tables are kept in the file: a check finds a damaged one, a
// rebuild mends it; a restored log (a plain text) is followed too.
TEST(Stock, AgregatsVerifiesEtReconstruits) {
  // The process number keeps runs that overlap from sharing a folder, and the next line clears
  // what an interrupted run may have left.
  auto dossier = std::filesystem::temp_directory_path() / ("kobel-stock-agregats-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dossier);
  std::filesystem::create_directories(dossier);
  const std::string chemin = (dossier / "s.sqlite3").string();
  {
    // The arguments include the starting instant in milliseconds and the file path; the same ones
    // are given again below to open the same file.
    essai::Banc b(1774944900000, false, chemin);
    ajouterMouvements(b.env, {essai::mouvement("a", 10, "achat", 100), essai::mouvement("b", 4, "achat", 50)});
    b.horloge.avancer(1000);
    // The sale is dated weeks before the purchases although it is written last.
    ajouterMouvements(b.env, {essai::mouvement("a", 10, "achat", 200), essai::mouvement("a", -3, "vente", 0, "2026-03-01T00:00:00.000Z")});
    EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
  }
  essai::Banc b(1774944900000, false, chemin);
  // 10 + 10 - 3 = 17.
  EXPECT_EQ(syntheseStock(b.env)->niveau("a"), 17);  // read from the tables, not from the log
  // The sale brings the level to -3, so the purchase at 100 restarts the average with 7 in stock.
  // Then (7 × 100 + 10 × 200) / 17 = 158.82. Had the sale come last the average would have been
  // 150.
  EXPECT_EQ(syntheseStock(b.env)->coutMoyen("a"), 158.82);  // the sale dated before both entries first
  // The latest date of the article, one second after the clock's start; the back-dated sale
  // written with it does not pull it back.
  EXPECT_EQ(syntheseStock(b.env)->derniereDate("a"), "2026-03-31T08:15:01.000Z");
  // The level of b in its store set to 99 (the levels per store are kept in the article's row).
  Stockage::Requete(b.stockage, "UPDATE stock_articles SET magasins='9:principal0x1.8cp+6;' WHERE article='b'")
      .executer();
  // Names the articles whose stored figures differ from the log: b alone, since a was not touched.
  EXPECT_EQ(verifierAgregatsStock(b.stockage), std::vector<std::string>{"b"});
  reconstruireAgregatsStock(b.stockage);
  EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
  // Drops what is held in memory, so the level below is read from the rebuilt table.
  b.stockage.oublierMemoire();
  EXPECT_EQ(syntheseStock(b.env)->niveau("b", "principal"), 4);

  // Replaces the log by one plain text, as a restore does; the next line confirms that it is no
  // longer kept as a collection.
  b.stockage.ecrireTexte(CLE_MOUVEMENTS, R"([ {"id":"x","articleId":"b","magasinId":"principal","quantite":7,"type":"achat","coutUnitaire":3}])");
  EXPECT_FALSE(b.stockage.estCollection(CLE_MOUVEMENTS));
  // a has no movement in the new log, so its old aggregate must have gone too.
  EXPECT_EQ(syntheseStock(b.env)->niveau("a"), 0);
  EXPECT_EQ(syntheseStock(b.env)->niveau("b"), 7);
  EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
  std::filesystem::remove_all(dossier);
}

// A file written when the levels per store had their own table: they move
// into the articles' rows once, the table goes, and the figures stay.
TEST(Stock, NiveauxParMagasinDUnAncienFichierRepris) {
  // A folder of its own, so this test and the previous one never meet on the same file.
  auto dossier = std::filesystem::temp_directory_path() / ("kobel-stock-ancien-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dossier);
  std::filesystem::create_directories(dossier);
  const std::string chemin = (dossier / "s.sqlite3").string();
  std::string depot;
  {
    essai::Banc b(1774944900000, false, chemin);
    depot = creerMagasin(b.env, {"Dépôt"}).id;
    // a is in both stores and b in the depot alone, so a mix-up of stores or articles during the
    // move would show.
    ajouterMouvements(b.env, {essai::mouvement("a", 10, "achat", 100), essai::mouvement("a", 2.5, "achat", 80, "", depot),
                              essai::mouvement("b", 4, "achat", 50, "", depot)});
    // The former layout, as an older version wrote it.
    Stockage::Requete(b.stockage, "CREATE TABLE stock_magasins(article TEXT NOT NULL, magasin TEXT NOT NULL, "
                                  "niveau REAL NOT NULL, PRIMARY KEY(article, magasin)) WITHOUT ROWID")
        .executer();
    // Fills the old table with the same levels as the log, so that taking them over gives right
    // figures. Both placeholders receive the depot's id, which is known only at run time.
    Stockage::Requete q(b.stockage, "INSERT INTO stock_magasins VALUES('a','principal',10),('a',?,2.5),('b',?,4)");
    q.lier(1, depot).lier(2, depot);
    q.executer();
    // Without this column the file has the former layout alone, which is what triggers the move
    // when it is opened again.
    Stockage::Requete(b.stockage, "ALTER TABLE stock_articles DROP COLUMN magasins").executer();
  }
  essai::Banc b(1774944900000, false, chemin);
  EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
  auto stock = syntheseStock(b.env);
  EXPECT_EQ(stock->niveau("a", "principal"), 10);
  EXPECT_EQ(stock->niveau("a", depot), 2.5);
  EXPECT_EQ(stock->niveau("b", depot), 4);
  EXPECT_EQ(stock->niveau("a"), 12.5);
  // The move must remove the old table; a table left behind would be taken for a mixed file later.
  Stockage::Requete q(b.stockage, "SELECT 1 FROM sqlite_master WHERE name='stock_magasins'");
  EXPECT_FALSE(q.ligne());
  b.horloge.avancer(1000);
  // The moved row must go on being updated: 4 - 1 = 3 in the depot.
  ajouterMouvements(b.env, {essai::mouvement("b", -1, "vente", 0, "", depot)});
  EXPECT_EQ(syntheseStock(b.env)->niveau("b", depot), 3);
  EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());

  // An older version wrote in the file afterwards: both layouts are there,
  // neither is trusted, the figures are computed again from the log.
  Stockage::Requete(b.stockage, "CREATE TABLE stock_magasins(article TEXT NOT NULL, magasin TEXT NOT NULL, "
                                "niveau REAL NOT NULL, PRIMARY KEY(article, magasin)) WITHOUT ROWID")
      .executer();
  // Leaves a wrong level of 40 in the old table, and the next statement a matching wrong total, so
  // neither can be confused with the right answer of 3.
  Stockage::Requete(b.stockage, "INSERT INTO stock_magasins VALUES('b','principal',40)").executer();
  Stockage::Requete(b.stockage, "UPDATE stock_articles SET niveau=44 WHERE article='b'").executer();
  // The synthesis in memory still holds the right figures and would hide the damage.
  b.stockage.oublierMemoire();
  EXPECT_EQ(syntheseStock(b.env)->niveau("b"), 3);
  // The 40 planted for this store is gone: the log has no movement of b there.
  EXPECT_EQ(syntheseStock(b.env)->niveau("b", "principal"), 0);
  EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
  std::filesystem::remove_all(dossier);
}

// The screens read the log by page, in one store or all.
TEST(Stock, DerniersMouvementsParPage) {
  essai::Banc b;
  Magasin depot = creerMagasin(b.env, {"Dépôt"});
  // Writes quantities 1 to 5, one second apart: 1, 3 and 5 in the main store, 2 and 4 in the
  // depot.
  for (int i = 0; i < 5; ++i) {
    b.horloge.avancer(1000);
    ajouterMouvements(b.env, {essai::mouvement("a", 1 + i, "achat", 10, "", i % 2 ? depot.id : "principal")});
  }
  std::vector<double> quantites;
  // Two rows after skipping one: from 5, 4, 3, 2, 1 that leaves 4 and 3.
  for (const auto& m : derniersMouvements(b.env, 2, std::nullopt, 1)) quantites.push_back(m.quantite);
  EXPECT_EQ(quantites, (std::vector<double>{4, 3}));
  quantites.clear();
  // The limit applies after the store filter, so the depot gives its two rows, newest first.
  for (const auto& m : derniersMouvements(b.env, 10, std::string_view(depot.id))) quantites.push_back(m.quantite);
  EXPECT_EQ(quantites, (std::vector<double>{4, 2}));
  // A limit larger than the log returns what there is.
  EXPECT_EQ(derniersMouvements(b.env, 10).size(), 5u);
  EXPECT_EQ(derniersMouvements(b.env, 10, std::string_view("principal")).size(), 3u);
}

TEST(Stock, VuesSuiventUneEcritureVenueDAilleurs) {
  essai::Banc b;
  ajouterMouvements(b.env, {essai::mouvement("a", 2, "achat", 10)});
  EXPECT_EQ(syntheseStock(b.env)->niveau("a"), 2);
  // A restore replaces the whole log.
  b.stockage.ecrireTexte(CLE_MOUVEMENTS,
                         R"([{"id":"x","articleId":"a","magasinId":"principal","quantite":7,"type":"achat","coutUnitaire":3}])");
  // 7 and not 9: the new log replaces the old one, and the synthesis made two statements earlier
  // must not be used again.
  EXPECT_EQ(syntheseStock(b.env)->niveau("a"), 7);
  EXPECT_EQ(lireMouvements(b.env).size(), 1u);
  // A damaged log reads as empty.
  b.stockage.ecrireTexte(CLE_MOUVEMENTS, "pas du JSON");
  // Unreadable text gives an empty log and zero levels, without an exception.
  EXPECT_TRUE(lireMouvements(b.env).empty());
  EXPECT_EQ(syntheseStock(b.env)->niveau("a"), 0);
}

// ---- the screen ---------------------------------------------------------------

namespace {
using essai::compter;
// An active stocked article whose defaults set no thresholds. The unit "sac" and the purchase
// price 900 are searched for in the screen's HTML further down.
Json articleStocke(std::string id, std::string code, std::string nom, double min = 0, double max = 0) {
  return Json{{"id", id},     {"code", code},       {"nom", nom}, {"type", "article"}, {"unite", "sac"},
              {"prixAchat", 900}, {"stockMin", min}, {"stockMax", max}, {"actif", true}};
}
}  // namespace

// The catalogue holds a service alone, so both tables show their empty message and the service
// appears nowhere.
TEST(EcranStocks, SansArticleStocke) {
  essai::Banc b;
  stockerArticles(b, {{{"id", "s"}, {"code", "ART-0001"}, {"nom", "Livraison"}, {"type", "service"}}});
  std::string h = essai::Banc::html(b.ouvrir("stocks"));
  EXPECT_NE(h.find("Aucun article stocké. Créez vos articles dans le Catalogue."), std::string::npos);
  EXPECT_NE(h.find("Aucun mouvement pour l'instant."), std::string::npos);
  EXPECT_NE(h.find("<option value=\"\" selected>Tous les magasins</option>"), std::string::npos);
  EXPECT_EQ(h.find("Livraison"), std::string::npos);
}

// One article for each state that needs notice: riz at 3 is under its minimum of 5, mil has no
// movement and is out, sel at 12 is over its maximum of 10.
TEST(EcranStocks, NiveauxEtatsEtChiffres) {
  essai::Banc b;
  stockerArticles(b, {articleStocke("riz", "ART-0001", "Riz", 5, 20), articleStocke("mil", "ART-0002", "Mil"),
                      articleStocke("sel", "ART-0003", "Sel", 0, 10)});
  ajouterMouvements(b.env, {essai::mouvement("riz", 3, "achat", 1000), essai::mouvement("sel", 12, "achat", 100.5)});
  std::string h = essai::Banc::html(b.ouvrir("stocks"));
  EXPECT_EQ(compter(h, "data-testid=\"stock-ART-"), 3u);
  EXPECT_NE(h.find("ART-0001</span> · min 5 · max 20"), std::string::npos);
  EXPECT_NE(h.find("<span class=\"badge-etat orange\">À racheter</span>"), std::string::npos);
  EXPECT_NE(h.find("<span class=\"badge-etat rouge\">Rupture</span>"), std::string::npos);
  EXPECT_NE(h.find("<span class=\"badge-etat bleu\">Trop de stock</span>"), std::string::npos);
  EXPECT_NE(h.find("17 sac"), std::string::npos);  // to order: 20 - 3
  // Value: 3 × 1000 + 12 × 100.5 = 4206
  EXPECT_NE(h.find("<strong>4\u202F206 FCFA</strong>"), std::string::npos);
  // "À racheter": Riz (a-racheter) and Mil (rupture).
  EXPECT_NE(h.find("<div class=\"chiffre alerte\"><span class=\"libelle\">À racheter</span><strong>2</strong>"),
            std::string::npos);
  // The button depends on the number of stores, and the default one is alone here.
  EXPECT_EQ(h.find("Transférer"), std::string::npos);  // one store only
  EXPECT_NE(h.find("+12"), std::string::npos);
}

// Plays a whole session on one article, each step starting from the stock the previous one left:
// 10 in, 2 out, 8 transferred, 1 more into the depot.
TEST(EcranStocks, EntreeSortieEtTransfert) {
  essai::Banc b;
  stockerArticles(b, {articleStocke("riz", "ART-0001", "Riz")});
  creerMagasin(b.env, {"Dépôt"});
  const std::string depot = lireMagasins(b.env)[1].id;
  b.ouvrir("stocks");

  // Entry: the cost defaults to the article's purchase price.
  std::string h = essai::Banc::html(b.envoyer("stocks.entree", Json::object(), "riz"));
  EXPECT_NE(h.find("data-testid=\"dialogue-mouvement\""), std::string::npos);
  EXPECT_NE(h.find("name=\"cout\" value=\"900\""), std::string::npos);
  EXPECT_NE(h.find("utilisez plutôt Fournisseurs → Nouvel achat."), std::string::npos);
  // Only the fields of the form are sent; the article and the store come from the draft made when
  // the dialog was opened.
  h = essai::Banc::html(b.envoyer("stocks.enregistrer", Json{{"quantite", "10"}, {"cout", "900"}, {"note", ""}}));
  EXPECT_NE(h.find("✓ Mouvement enregistré"), std::string::npos);
  auto m = lireMouvements(b.env)[0];
  EXPECT_EQ(m.type, "initial");
  EXPECT_EQ(m.magasinId, "principal");  // "every store" selected: the first one
  // The note was sent empty, so the screen's default text is stored.
  EXPECT_EQ(m.note, "Entrée de stock");

  // Exit with a reason.
  b.envoyer("stocks.sortie", Json::object(), "riz");
  // The minus is typed on purpose: the exit must still be -2 and not turn into an entry.
  b.envoyer("stocks.enregistrer", Json{{"quantite", "-2"}, {"motif", "casse"}, {"note", "sac percé"}});
  m = lireMouvements(b.env)[0];
  EXPECT_EQ(m.type, "casse");
  EXPECT_EQ(m.quantite, -2);
  // The average after the single entry at 900.
  EXPECT_EQ(m.coutUnitaire, 900);

  // Transfer: one more than the level fails in the dialog, the level passes.
  h = essai::Banc::html(b.envoyer("stocks.transferer", Json::object(), "riz"));
  EXPECT_NE(h.find("<option value=\"" + depot + "\" selected data-sans-traduction>Dépôt</option>"), std::string::npos);
  // 10 - 2 leaves 8, so 9 is one too many; the message lands under the quantity field.
  h = essai::Banc::html(b.envoyer("stocks.enregistrer", Json{{"quantite", "9"}, {"vers", depot}, {"note", ""}}));
  EXPECT_NE(h.find("id=\"erreur-quantite\">Stock insuffisant dans le magasin de départ."), std::string::npos);
  // Sent without opening the dialog again, which works because the refusal kept the draft.
  h = essai::Banc::html(b.envoyer("stocks.enregistrer", Json{{"quantite", "8"}, {"vers", depot}, {"note", ""}}));
  EXPECT_EQ(h.find("dialogue-mouvement"), std::string::npos);
  JournalMouvements j = lireMouvements(b.env);
  EXPECT_EQ(niveauStock(j, "riz", std::string_view("principal")), 0);
  EXPECT_EQ(niveauStock(j, "riz", depot), 8);

  // The latest movements name the store when there are several.
  EXPECT_NE(h.find("Transfert (arrivée) · Dépôt"), std::string::npos);
  EXPECT_NE(h.find("Casse · Magasin principal"), std::string::npos);
  EXPECT_NE(h.find("class=\"nombre negatif\">-2"), std::string::npos);
  EXPECT_NE(h.find("<td data-sans-traduction>sac percé</td>"), std::string::npos);  // no reference: the note alone
  EXPECT_NE(h.find("Transférer"), std::string::npos);

  // One store selected: its levels and movements only.
  h = essai::Banc::html(b.envoyer("stocks.magasin", Json::object(), "", depot));
  EXPECT_NE(h.find("<td class=\"nombre\" data-testid=\"niveau\">8 sac</td>"), std::string::npos);
  // The breakage took place in the main store, so its row leaves the table once the depot is
  // selected.
  EXPECT_EQ(h.find("Casse · "), std::string::npos);
  // An entry there goes to that store.
  b.envoyer("stocks.entree", Json::object(), "riz");
  b.envoyer("stocks.enregistrer", Json{{"quantite", "1"}, {"cout", "1000"}, {"note", "retour"}});
  // The draft takes the selected store, where earlier it took the first one.
  EXPECT_EQ(lireMouvements(b.env)[0].magasinId, depot);
  EXPECT_EQ(lireMouvements(b.env)[0].note, "retour");
}

TEST(EcranStocks, LesChiffresComptentToutesLesLignes) {
  essai::Banc b;
  std::vector<Json> articles;
  // 130 articles pass the first page of 100 rows. With no movement they are all out of stock, so
  // the "À racheter" figure must read 130 too.
  for (int i = 1; i <= 130; ++i) articles.push_back(articleStocke("a" + std::to_string(i), "ART-" + std::to_string(1000 + i), "A"));
  stockerArticles(b, articles);
  std::string h = essai::Banc::html(b.ouvrir("stocks"));
  EXPECT_EQ(compter(h, "data-testid=\"stock-ART-"), 100u);
  EXPECT_NE(h.find("<span class=\"libelle\">Articles stockés</span><strong>130</strong>"), std::string::npos);
  EXPECT_NE(h.find("<span class=\"libelle\">À racheter</span><strong>130</strong>"), std::string::npos);
  // The limit rises by a page and exceeds 130, so the rows stop at the number of articles.
  h = essai::Banc::html(b.envoyer("stocks.page-suivante"));
  EXPECT_EQ(compter(h, "data-testid=\"stock-ART-"), 130u);
}

TEST(EcranStocks, NouveauMagasin) {
  essai::Banc b;
  b.ouvrir("stocks");
  std::string h = essai::Banc::html(b.envoyer("stocks.nouveau-magasin"));
  EXPECT_NE(h.find("data-testid=\"dialogue-magasin\""), std::string::npos);
  EXPECT_NE(h.find("placeholder=\"Ex. Boutique du marché, dépôt\""), std::string::npos);
  // The default store's name in another case is refused under the field, and no alert is sent.
  auto r = b.envoyer("stocks.enregistrer-magasin", Json{{"nom", "magasin PRINCIPAL"}});
  EXPECT_TRUE(essai::Banc::effets(r, "alerte").empty());
  EXPECT_NE(essai::Banc::html(r).find("id=\"erreur-nom\">Un magasin porte déjà ce nom."), std::string::npos);
  EXPECT_NE(essai::Banc::html(r).find("dialogue-magasin"), std::string::npos);  // still open
  // The same draft is submitted again with a free name; success closes the dialog and the store
  // appears in the filter list.
  h = essai::Banc::html(b.envoyer("stocks.enregistrer-magasin", Json{{"nom", "Boutique"}}));
  EXPECT_EQ(h.find("dialogue-magasin"), std::string::npos);
  EXPECT_NE(h.find(">Boutique</option>"), std::string::npos);
  EXPECT_EQ(lireMagasins(b.env).size(), 2u);
}

// The stock operations check their input before any write, each failure tied
// to the field the screens show it under; quantities are kept to thousandths.
TEST(OperationsStock, VerifieesAvantDEcrire) {
  // Each case holds a call, the field its error must name and the exact message.
  struct Cas {
    std::function<void(Environnement&)> appel;
    std::string champ, message;
  };
  // One character over the limit, so the border itself is tested. The case that uses it captures
  // by reference, so it must outlive the loop.
  const std::string noteLongue(LONGUEUR_NOTE + 1, 'n');
  // 0.0004 is refused like 0 because it rounds to no thousandth at all. -2e9 shows that the upper
  // bound applies to the size of the quantity whatever its sign.
  const std::vector<Cas> cas = {
      {[](Environnement& e) { mouvementManuel(e, {"a1", "principal", 0, "initial", 100, ""}); }, "quantite",
       "Indiquez une quantité."},
      {[](Environnement& e) { mouvementManuel(e, {"a1", "principal", 0.0004, "initial", 100, ""}); }, "quantite",
       "Indiquez une quantité."},
      {[](Environnement& e) { mouvementManuel(e, {"a1", "principal", std::nan(""), "initial", 100, ""}); }, "quantite",
       "Indiquez une quantité."},
      {[](Environnement& e) { mouvementManuel(e, {"a1", "principal", -2e9, "perte", 0, ""}); }, "quantite",
       "Quantité trop grande : au plus 1 000 000 000."},
      {[](Environnement& e) { mouvementManuel(e, {"a1", "principal", 2, "initial", -1, ""}); }, "cout",
       "Le coût unitaire ne peut pas être négatif."},
      {[](Environnement& e) { mouvementManuel(e, {"a1", "principal", 2, "initial", 1e13, ""}); }, "cout",
       "Montant trop grand : au plus 1 000 000 000 000."},
      {[&](Environnement& e) { mouvementManuel(e, {"a1", "principal", 2, "initial", 5, noteLongue}); }, "note",
       "Note : 500 caractères au plus."},
      {[](Environnement& e) { transfererStock(e, {"a1", "principal", "principal", 1, ""}); }, "vers",
       "Choisissez deux magasins différents."},
      {[](Environnement& e) { transfererStock(e, {"a1", "principal", "m2", -1, ""}); }, "quantite",
       "Indiquez une quantité."},
      {[](Environnement& e) { transfererStock(e, {"a1", "principal", "m2", 2e9, ""}); }, "quantite",
       "Quantité trop grande : au plus 1 000 000 000."},
      {[](Environnement& e) { creerMagasin(e, {"  "}); }, "nom", "Donnez un nom au magasin."},
      {[](Environnement& e) { creerMagasin(e, {std::string(LONGUEUR_NOM + 1, 'm')}); }, "nom",
       "Nom du magasin : 120 caractères au plus."},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    // The first read writes the default store; done here, that write cannot pass for a trace of
    // the refused call when the snapshots are compared.
    lireMagasins(b.env);  // the default store, written once
    auto avant = b.stockage.instantane();
    try {
      c.appel(b.env);
      ADD_FAILURE() << c.message;
    } catch (const ErreurChamp& e) {
      // The screen shows the message under the field named here, so a changed name would detach
      // the message from its input.
      EXPECT_EQ(e.champ(), c.champ) << c.message;
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
  essai::Banc b;
  // Accepted quantities are rounded before they are stored: 1.23456 becomes 1.235.
  EXPECT_EQ(mouvementManuel(b.env, {"a1", "principal", 1.23456, "initial", 100, ""}).quantite, 1.235);
  // -0.0006 rounds to a whole thousandth and is accepted, where 0.0004 above was refused.
  EXPECT_EQ(mouvementManuel(b.env, {"a1", "principal", -0.0006, "perte", 0, ""}).quantite, -0.001);
}

}  // namespace kobel
