#include "ui/core/stockage.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>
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

// A head insert into a key kept as a plain text (another spacing, not an
// array), and a trim of such a key or of a missing one.
TEST(Stockage, EnTeteEtTroncatureDUnTexteSimple) {
  Stockage s(":memory:");
  s.ecrireTexte("espaces", R"([ {"id":"a","v":1} ])");
  s.ajouterEnTete("espaces", rec("z"));
  EXPECT_EQ(s.lireTexte("espaces").value(), R"([{"id":"z","v":0},{"id":"a","v":1}])");
  EXPECT_EQ(s.compter("espaces"), 2u);
  s.ajouterEnTete("espaces", rec("y"));
  EXPECT_EQ(s.tete("espaces")->id, "y");
  s.ecrireTexte("nombre", "15");
  s.tronquer("nombre", 0);
  EXPECT_EQ(s.lireTexte("nombre").value(), "15");
  s.tronquer("absente", 0);
  EXPECT_FALSE(s.existe("absente"));
  s.tronquer("espaces", 1);
  EXPECT_EQ(s.lireTexte("espaces").value(), R"([{"id":"y","v":0}])");
  EXPECT_EQ(s.compter("espaces"), 1u);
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

namespace kobel {

namespace {
const std::string CLE_ESSAI = "kobel-durim-essai-colonnes-v1";
// A large collection of the tests, with its columns.
const bool essaiDeclare = inscrireCollection(DeclarationCollection{
    CLE_ESSAI,
    {{"client", "clientId", ColonneIndexee::Genre::Texte},
     {"instant", "date", ColonneIndexee::Genre::Instant},
     {"total", "total", ColonneIndexee::Genre::Nombre}},
    ""});

Json vente(const std::string& id, const Json& client, const std::string& date, double total) {
  return Json{{"id", id}, {"clientId", client}, {"date", date}, {"total", total}};
}

std::vector<std::string> ids(const std::vector<Enregistrement>& l) {
  std::vector<std::string> r;
  for (const auto& e : l) r.push_back(e.id);
  return r;
}
}  // namespace

// Pages, counts and look-ups read through the indexed columns give what a
// reading of the whole collection gives, whether the collection is kept row by
// row or as a plain text (a restored text with other spacing), and they
// follow every kind of write.
TEST(Stockage, PagesComptesEtRecherchesParColonnes) {
  const std::vector<Json> ventes = {
      vente("v6", "c1", "2026-03-06T10:00:00.000Z", 600), vente("v5", "c2", "2026-03-05T10:00:00.000Z", 500),
      vente("v4", "c1", "2026-03-04T10:00:00.000Z", 400), vente("v3", 12, "pas une date", 300),
      vente("v2", "c1", "2026-03-02T10:00:00.000Z", 200), vente("v1", "c2", "2026-03-01T10:00:00.000Z", 100)};
  const int64_t le4 = 1772582400000;  // 2026-03-04T00:00:00Z
  struct Cas {
    std::vector<Filtre> filtres;
    size_t debut, nombre;
    std::vector<std::string> attendus;
    size_t compte;
  } cas[] = {
      {{}, 0, 2, {"v6", "v5"}, 6},
      {{}, 4, 10, {"v2", "v1"}, 6},
      {{{"client", std::string("c1")}}, 0, 10, {"v6", "v4", "v2"}, 3},
      {{{"client", std::string("c1")}}, 1, 1, {"v4"}, 3},
      {{{"client", std::string("")}}, 0, 10, {"v3"}, 1},  // a number is no client id
      {{{"instant", le4, Filtre::Comparaison::AuMoins}}, 0, 10, {"v6", "v5", "v4"}, 3},
      {{{"instant", le4, Filtre::Comparaison::Avant}}, 0, 10, {"v2", "v1"}, 2},
      {{{"client", std::string("c2")}, {"total", 200.0, Filtre::Comparaison::AuMoins}}, 0, 10, {"v5"}, 1},
      {{{"id", std::string("v3")}}, 0, 10, {"v3"}, 1},
  };
  for (bool brut : {false, true}) {
    Stockage s(":memory:");
    std::string texte = "[";
    for (size_t i = 0; i < ventes.size(); ++i) texte += (i ? ", " : "") + versJson(ventes[i]);
    texte += "]";
    if (brut) ASSERT_TRUE(s.ecrireTexte(CLE_ESSAI, texte));  // kept as it stands
    else ASSERT_TRUE(s.ecrireCollection(CLE_ESSAI, ventes));
    EXPECT_EQ(s.estCollection(CLE_ESSAI), !brut);
    for (const auto& c : cas) {
      EXPECT_EQ(ids(s.page(CLE_ESSAI, c.debut, c.nombre, c.filtres)), c.attendus) << brut << " " << c.debut;
      EXPECT_EQ(s.compter(CLE_ESSAI, c.filtres), c.compte) << brut;
    }
    EXPECT_EQ(s.chercher(CLE_ESSAI, "v4")->texte, versJson(ventes[2]));
    EXPECT_FALSE(s.chercher(CLE_ESSAI, "v9"));
    EXPECT_EQ(s.tete(CLE_ESSAI)->id, "v6");
    EXPECT_EQ(s.queue(CLE_ESSAI)->id, "v1");
    EXPECT_THROW(s.compter(CLE_ESSAI, {{"inconnue", std::string("x")}}), std::logic_error);
  }

  // Every write keeps the columns in step, rollbacks included.
  Stockage s(":memory:");
  ASSERT_TRUE(s.ecrireCollection(CLE_ESSAI, ventes));
  const std::vector<Filtre> c1 = {{"client", std::string("c1")}};
  s.ajouterEnTete(CLE_ESSAI, vente("v7", "c1", "2026-03-07T10:00:00.000Z", 700));
  s.ajouterEnFin(CLE_ESSAI, vente("v0", "c1", "2026-02-28T10:00:00.000Z", 50));
  EXPECT_TRUE(s.remplacer(CLE_ESSAI, vente("v4", "c2", "2026-03-04T10:00:00.000Z", 400)));
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, c1)), (std::vector<std::string>{"v7", "v6", "v2", "v0"}));
  s.tronquer(CLE_ESSAI, 3);
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, c1)), (std::vector<std::string>{"v7", "v6"}));
  EXPECT_EQ(s.compter(CLE_ESSAI), 3u);
  EXPECT_THROW(s.transaction([&] {
    s.ajouterEnTete(CLE_ESSAI, vente("v8", "c1", "2026-03-08T10:00:00.000Z", 800));
    EXPECT_EQ(s.compter(CLE_ESSAI, c1), 3u);
    throw ErreurMetier(std::string("échec"));
  }),
               ErreurMetier);
  EXPECT_EQ(s.compter(CLE_ESSAI, c1), 2u);
  EXPECT_EQ(s.compter(CLE_ESSAI), 3u);
  // A whole list written again: only the changed rows, the columns with them.
  ASSERT_TRUE(s.ecrireCollection(CLE_ESSAI, {vente("v7", "c2", "2026-03-07T10:00:00.000Z", 700),
                                             vente("v9", "c1", "2026-03-09T10:00:00.000Z", 900)}));
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, c1)), (std::vector<std::string>{"v9"}));
  s.remplacerTout({{CLE_ESSAI, "[" + versJson(vente("r1", "c1", "2026-01-01T00:00:00.000Z", 1)) + "]"}});
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, c1)), (std::vector<std::string>{"r1"}));
}

// A key is declared once: a second declaration (another module, a copy
// left behind) fails loudly and the first stays as it was.
TEST(Stockage, DeuxiemeDeclarationDUneCleRefusee) {
  const size_t avant = collectionsDeclarees().size();
  EXPECT_THROW(inscrireCollection(DeclarationCollection{CLE_ESSAI, {{"autre", "autre", ColonneIndexee::Genre::Texte}}, ""}),
               std::logic_error);
  ASSERT_EQ(collectionsDeclarees().size(), avant);
  Stockage s(":memory:");
  ASSERT_TRUE(s.ecrireCollection(CLE_ESSAI, {vente("v1", "c1", "2026-03-01T10:00:00.000Z", 100)}));
  EXPECT_EQ(s.compter(CLE_ESSAI, {{"client", std::string("c1")}}), 1u);
  std::set<std::string> cles;
  for (const auto& d : collectionsDeclarees()) EXPECT_TRUE(cles.insert(d.cle).second) << d.cle;
}

// Two stores in one thread never see each other's records or views.
TEST(Stockage, DeuxStockagesNePartagentRien) {
  Stockage a(":memory:"), b(":memory:");
  ASSERT_TRUE(a.ecrireTexte("k", "[1, 2]"));  // plain texts read leniently
  ASSERT_TRUE(b.ecrireTexte("k", R"([{"id":"b"}])"));
  ASSERT_TRUE(a.ecrireTexte("k", R"([{"id":"a"} ])"));
  EXPECT_EQ(a.enregistrements("k").size(), 1u);
  EXPECT_EQ(a.enregistrements("k")[0].id, "a");
  EXPECT_EQ(b.enregistrements("k")[0].id, "b");
  a.memoire("vue") = 1;
  EXPECT_FALSE(b.memoire("vue").has_value());
}

// Two connections on one file: what one writes, the other's next reading and
// next transaction see (its derived views are dropped), so no record is lost.
TEST(Stockage, ModificationParUneAutreConnexionVue) {
  std::string chemin = fichierTemporaire();
  Stockage un(chemin), deux(chemin);
  un.ajouterEnFin("kobel-durim-articles-v1", rec("Alpha"));
  uint64_t g = un.generation("kobel-durim-articles-v1");
  deux.ajouterEnFin("kobel-durim-articles-v1", rec("Beta"));
  EXPECT_GT(un.generation("kobel-durim-articles-v1"), g);
  // A transaction started with a stale view in hand drops it before writing.
  uint64_t avant = un.generation("kobel-durim-journal-v1");
  deux.ajouterEnFin("kobel-durim-journal-v1", rec("e"));
  un.transaction([&] {
    EXPECT_GT(un.generation("kobel-durim-journal-v1"), avant);
    un.ajouterEnFin("kobel-durim-articles-v1", rec("Gamma"));
  });
  auto l = deux.lireCollection("kobel-durim-articles-v1");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0]["id"], "Alpha");
  EXPECT_EQ(l[1]["id"], "Beta");
  EXPECT_EQ(l[2]["id"], "Gamma");
  EXPECT_EQ(un.compter("kobel-durim-articles-v1"), 3u);
}

// The reading connection of the automatic backup takes one consistent picture
// in another thread while the first connection writes.
TEST(Stockage, LecteurDUnAutreFilUneImageCoherente) {
  std::string chemin = fichierTemporaire();
  Stockage s(chemin);
  EXPECT_EQ(Stockage(":memory:").lecteur(), nullptr);
  s.ecrireTexte("kobel-durim-langue", "fr");
  for (int i = 0; i < 200; ++i) s.ajouterEnTete("kobel-durim-ventes-v1", rec("v" + std::to_string(i)));
  auto lecteur = s.lecteur();
  ASSERT_NE(lecteur, nullptr);
  std::map<std::string, std::string> image;
  std::thread fil([&] {
    image = lecteur->instantane();
  });
  for (int i = 0; i < 50; ++i)
    s.transaction([&] {
      s.ajouterEnTete("kobel-durim-ventes-v1", rec("w" + std::to_string(i)));
      s.ajouterEnTete("kobel-durim-journal-v1", rec("e" + std::to_string(i)));
    });
  fil.join();
  // As many audit events as new sales: never half of an event.
  auto ventes = lireJson(image["kobel-durim-ventes-v1"]);
  ASSERT_TRUE(ventes && ventes->is_array());
  size_t evenements = image.count("kobel-durim-journal-v1") ? lireJson(image["kobel-durim-journal-v1"])->size() : 0;
  EXPECT_EQ(ventes->size(), 200 + evenements);
  EXPECT_EQ(image["kobel-durim-langue"], "fr");
  EXPECT_EQ(s.instantane(), s.lecteur()->instantane());
}

}  // namespace kobel

namespace kobel {
namespace {

// Versions go on across every kind of write, survive a deletion, and the
// version a derived table follows is forgotten when the key is written afresh.
TEST(Stockage, VersionsEtVersionSuivie) {
  Stockage s(":memory:");
  const std::string c = "kobel-durim-essai-v1";
  EXPECT_EQ(s.version(c), 0);
  EXPECT_FALSE(s.existe(c));
  s.ajouterEnTete(c, Json{{"id", "a"}});
  const int64_t v = s.version(c);
  EXPECT_GT(v, 0);
  s.noterSuivie(c);
  EXPECT_EQ(s.versionSuivie(c), v);
  s.ajouterEnFin(c, Json{{"id", "b"}});
  s.remplacer(c, Json{{"id", "b"}, {"x", 1}});
  s.tronquer(c, 1);
  EXPECT_EQ(s.version(c), v + 3);
  EXPECT_EQ(s.versionSuivie(c), v);  // noted once, not moved by the writes
  EXPECT_EQ(s.compter(c), 1u);
  s.ecrireTexte(c, "[{\"id\":\"z\"}]");
  EXPECT_EQ(s.version(c), v + 4);
  EXPECT_EQ(s.versionSuivie(c), std::nullopt);  // written afresh
  EXPECT_TRUE(s.supprimer(c));
  EXPECT_FALSE(s.existe(c));
  EXPECT_EQ(s.version(c), v + 5);
  s.ecrireTexte(c, "texte");
  EXPECT_EQ(s.version(c), v + 6);  // never reset
  EXPECT_EQ(s.versionSuivie(c), std::nullopt);
}

// A file written when every version sat in the table `versions`: each live key
// takes its own on opening, a deleted key keeps its last one.
TEST(Stockage, FichierAvecVersionsAPartRepris) {
  std::string chemin = fichierTemporaire();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE cles(cle TEXT PRIMARY KEY, collection INTEGER NOT NULL, texte TEXT, "
                           "nombre INTEGER NOT NULL DEFAULT 0);"
                           "CREATE TABLE lignes(cle TEXT NOT NULL, position REAL NOT NULL, id TEXT NOT NULL, "
                           "texte TEXT NOT NULL, PRIMARY KEY(cle, position)) WITHOUT ROWID;"
                           "CREATE TABLE versions(cle TEXT PRIMARY KEY, version INTEGER NOT NULL) WITHOUT ROWID;"
                           "INSERT INTO cles VALUES('kobel-durim-a-v1', 1, NULL, 1);"
                           "INSERT INTO lignes VALUES('kobel-durim-a-v1', 0, 'x', '{\"id\":\"x\"}');"
                           "INSERT INTO versions VALUES('kobel-durim-a-v1', 12), ('kobel-durim-parti-v1', 3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  Stockage s(chemin);
  EXPECT_EQ(s.version("kobel-durim-a-v1"), 12);
  EXPECT_EQ(s.version("kobel-durim-parti-v1"), 3);
  EXPECT_EQ(s.lireTexte("kobel-durim-a-v1"), "[{\"id\":\"x\"}]");
  s.ajouterEnTete("kobel-durim-a-v1", Json{{"id", "y"}});
  EXPECT_EQ(s.version("kobel-durim-a-v1"), 13);
  s.ecrireTexte("kobel-durim-parti-v1", "revenu");
  EXPECT_EQ(s.version("kobel-durim-parti-v1"), 4);
}

}  // namespace
}  // namespace kobel

namespace kobel {
namespace {

// A file of the former layout: a declared collection's records in `lignes`
// (fractional positions from an earlier whole-list write), its columns in a
// companion table with its deletion trigger. Opening it moves the records
// into the collection's own table once: the same text byte for byte, the
// same count and version, the columns filled, the former tables gone; writes
// then go on from there, and a second opening changes nothing.
TEST(Stockage, FichierAncienneDispositionConverti) {
  const std::string chemin = fichierTemporaire();
  const std::vector<Json> ventes = {vente("v3", "c1", "2026-03-03T10:00:00.000Z", 300),
                                    vente("v2", "c2", "2026-03-02T10:00:00.000Z", 200),
                                    vente("v1", "c1", "2026-03-01T10:00:00.000Z", 100)};
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin.c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE cles(cle TEXT PRIMARY KEY, collection INTEGER NOT NULL, texte TEXT, nombre INTEGER NOT NULL "
        "DEFAULT 0, version INTEGER NOT NULL DEFAULT 0, suivie INTEGER);"
        "CREATE TABLE lignes(cle TEXT NOT NULL, position REAL NOT NULL, id TEXT NOT NULL, texte TEXT NOT NULL, "
        "PRIMARY KEY(cle, position)) WITHOUT ROWID;"
        "CREATE TABLE colonnes_declarees(cle TEXT PRIMARY KEY, tableau TEXT NOT NULL, definition TEXT NOT NULL);"
        "CREATE TABLE index_kobel_durim_essai_colonnes_v1(position REAL PRIMARY KEY, client TEXT) WITHOUT ROWID;"
        "CREATE TRIGGER index_kobel_durim_essai_colonnes_v1_sup AFTER DELETE ON lignes WHEN "
        "old.cle='kobel-durim-essai-colonnes-v1' BEGIN DELETE FROM index_kobel_durim_essai_colonnes_v1 WHERE "
        "position=old.position; END;"
        "INSERT INTO colonnes_declarees VALUES('kobel-durim-essai-colonnes-v1', 'index_kobel_durim_essai_colonnes_v1', "
        "'client:clientId:0;');"
        "INSERT INTO cles VALUES('kobel-durim-essai-colonnes-v1', 1, NULL, 3, 41, 41);";
    const double positions[] = {-1.5, 0.25, 7};
    for (size_t i = 0; i < ventes.size(); ++i)
      sql += "INSERT INTO lignes VALUES('kobel-durim-essai-colonnes-v1', " + std::to_string(positions[i]) + ", '" +
             ventes[i]["id"].get<std::string>() + "', '" + versJson(ventes[i]) + "');";
    sql += "INSERT INTO lignes VALUES('kobel-durim-autre-v1', 0, 'x', '{\"id\":\"x\"}');"
           "INSERT INTO cles VALUES('kobel-durim-autre-v1', 1, NULL, 1, 2, NULL);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::string attendu = "[";
  for (size_t i = 0; i < ventes.size(); ++i) attendu += (i ? "," : "") + versJson(ventes[i]);
  attendu += "]";
  for (int ouverture = 0; ouverture < 2; ++ouverture) {
    Stockage s(chemin);
    EXPECT_EQ(s.lireTexte(CLE_ESSAI), attendu);
    EXPECT_EQ(s.lireTexte("kobel-durim-autre-v1"), "[{\"id\":\"x\"}]");
    EXPECT_EQ(s.compter(CLE_ESSAI), 3u);
    EXPECT_EQ(s.version(CLE_ESSAI), 41);
    EXPECT_EQ(s.versionSuivie(CLE_ESSAI), 41);  // derived tables still follow it
    EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, {{"client", std::string("c1")}})), (std::vector<std::string>{"v3", "v1"}));
    EXPECT_EQ(s.compter(CLE_ESSAI, {{"instant", int64_t{1772409600000}, Filtre::Comparaison::AuMoins}}), 2u);
    for (const char* ancienne : {"index_kobel_durim_essai_colonnes_v1", "index_kobel_durim_essai_colonnes_v1_sup"}) {
      Stockage::Requete q(s, "SELECT 1 FROM sqlite_master WHERE name=?");
      q.lier(1, std::string_view(ancienne));
      EXPECT_FALSE(q.ligne()) << ancienne;
    }
    Stockage::Requete q(s, "SELECT COUNT(*) FROM lignes WHERE cle=?");
    q.lier(1, CLE_ESSAI);
    ASSERT_TRUE(q.ligne());
    EXPECT_EQ(q.entier(0), 0);
  }
  Stockage s(chemin);
  s.ajouterEnTete(CLE_ESSAI, vente("v4", "c1", "2026-03-04T10:00:00.000Z", 400));
  s.ajouterEnFin(CLE_ESSAI, vente("v0", "c2", "2026-02-28T10:00:00.000Z", 50));
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10)), (std::vector<std::string>{"v4", "v3", "v2", "v1", "v0"}));
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, {{"client", std::string("c1")}})), (std::vector<std::string>{"v4", "v3", "v1"}));
  EXPECT_EQ(s.version(CLE_ESSAI), 43);
}

// Whole lists written again into a table of whole ranks: new records between
// kept neighbours take free ranks when there are, else the list is written
// afresh; either way the order and the columns are those of the list.
TEST(Stockage, ListeEcriteDansUneTablePropre) {
  Stockage s(":memory:");
  auto v = [](const std::string& id, const std::string& client) {
    return vente(id, client, "2026-03-01T10:00:00.000Z", 1);
  };
  const std::vector<std::vector<Json>> suites = {
      {v("a", "c1"), v("b", "c2"), v("c", "c1")},
      {v("a", "c1"), v("x", "c1"), v("b", "c2"), v("c", "c1")},                // no free rank between a and b
      {v("a", "c2"), v("x", "c1"), v("y", "c1"), v("c", "c1"), v("z", "c2")},  // b dropped, others changed
      {v("z", "c2"), v("a", "c1")},                                            // order changed
      {},
  };
  for (const auto& liste : suites) {
    ASSERT_TRUE(s.ecrireCollection(CLE_ESSAI, liste));
    std::vector<std::string> attendus, duClient;
    for (const auto& e : liste) {
      attendus.push_back(e["id"]);
      if (e["clientId"] == "c1") duClient.push_back(e["id"]);
    }
    EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10)), attendus);
    EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10, {{"client", std::string("c1")}})), duClient);
    EXPECT_EQ(s.compter(CLE_ESSAI), liste.size());
  }
}

// A long collection written whole (a restore) gets its indexes back, built
// once its rows are in; a refusal on the way leaves the former rows and
// indexes as they were.
TEST(Stockage, RestaurationLongueGardeSesIndex) {
  auto index = [](Stockage& s) {
    std::vector<std::string> r;
    Stockage::Requete q(s, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? ORDER BY name");
    q.lier(1, std::string_view(tableCollection(CLE_ESSAI)).substr(1, tableCollection(CLE_ESSAI).size() - 2));
    while (q.ligne()) r.push_back(q.texte(0));
    return r;
  };
  std::string texte = "[";
  for (int i = 0; i < 1500; ++i)
    texte += (i ? "," : "") + versJson(vente("v" + std::to_string(i), i % 3 ? "c1" : "c2", "2026-03-01T10:00:00.000Z", i));
  texte += "]";
  Stockage s(":memory:");
  ASSERT_TRUE(s.ecrireCollection(CLE_ESSAI, {vente("ancienne", "c2", "2026-01-01T10:00:00.000Z", 1)}));
  const auto avant = index(s);
  ASSERT_FALSE(avant.empty());
  s.refuserApres(700);
  EXPECT_THROW(s.remplacerTout({{CLE_ESSAI, texte}}), ErreurStockage);
  s.refuserApres(-1);
  EXPECT_EQ(index(s), avant);
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 10)), (std::vector<std::string>{"ancienne"}));
  s.remplacerTout({{CLE_ESSAI, texte}});
  EXPECT_EQ(index(s), avant);
  EXPECT_EQ(s.compter(CLE_ESSAI, {{"client", std::string("c2")}}), 500u);
  EXPECT_EQ(ids(s.page(CLE_ESSAI, 0, 2, {{"client", std::string("c2")}})), (std::vector<std::string>{"v0", "v3"}));
  EXPECT_EQ(s.chercher(CLE_ESSAI, "v1499")->id, "v1499");
  EXPECT_EQ(s.lireTexte(CLE_ESSAI), texte);
  // Inside an event's transaction the larger page cache lasts until its end.
  auto cache = [&] {
    Stockage::Requete q(s, "PRAGMA cache_size");
    return q.ligne() ? q.entier(0) : 0;
  };
  const int64_t usuel = cache();
  s.transaction([&] {
    s.remplacerTout({{CLE_ESSAI, texte}});
    EXPECT_EQ(cache(), -65536);
  });
  EXPECT_EQ(cache(), usuel);
  EXPECT_THROW(s.transaction([&] {
    s.remplacerTout({{CLE_ESSAI, "[]"}});
    throw ErreurMetier(std::string("échec"));
  }),
               ErreurMetier);
  EXPECT_EQ(cache(), usuel);
  EXPECT_EQ(s.compter(CLE_ESSAI), 1500u);
}

}  // namespace
}  // namespace kobel

#include <signal.h>
#include <sys/resource.h>

#include "ui/core/banc_essai.hpp"

namespace kobel {
namespace {

// A disk that is full: no file of the process may grow past its present
// size. SQLite writes a transaction's pages into the log file only when it
// must (at the commit, or when a step hands them over), which is where a real
// full disk refuses them.
class DisquePlein {
 public:
  explicit DisquePlein(const std::string& journal) {
    avantSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // a refused write, not the end of the process
    ::getrlimit(RLIMIT_FSIZE, &avant_);
    rlimit plein = avant_;
    plein.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(journal));
    ::setrlimit(RLIMIT_FSIZE, &plein);
  }
  ~DisquePlein() {
    ::setrlimit(RLIMIT_FSIZE, &avant_);
    ::signal(SIGXFSZ, avantSignal_);
  }
  DisquePlein(const DisquePlein&) = delete;
  DisquePlein& operator=(const DisquePlein&) = delete;

 private:
  rlimit avant_{};
  sighandler_t avantSignal_;
};

}  // namespace

// Within an event, a full disk refuses the step that wrote (the operation
// catches it and its screen keeps its input), not only the event's commit;
// the event still rolls back whole, and once there is room again the same
// write goes through. Outside an event nothing changes: the commit refuses.
TEST(Stockage, DisquePleinRefuseLEtapeQuiEcritDansUnEvenement) {
  const std::string chemin = fichierTemporaire();
  Stockage s(chemin);
  s.enregistrerCollection("k", {rec("a")});
  s.ecrireTexte("kobel-durim-essai-v1", "avant");
  const auto avant = s.instantane();
  const Json gros{{"id", "b"}, {"x", std::string(20000, 'x')}};
  bool refuseDansLEtape = false;
  {
    DisquePlein plein(chemin + "-wal");
    EXPECT_THROW(s.evenement([&] {
      try {
        s.ajouterEnTete("k", gros);
      } catch (const ErreurStockage& e) {
        refuseDansLEtape = true;
        EXPECT_STREQ(e.what(), MESSAGE_STOCKAGE);
      }
    }),
                 ErreurStockage);
    EXPECT_TRUE(refuseDansLEtape);
    // The forms that answer by their result say false, as for any refusal.
    int reponses = 0;
    EXPECT_THROW(s.evenement([&] {
      EXPECT_FALSE(s.ecrireTexte("kobel-durim-essai-v1", std::string(20000, 'y')));
      EXPECT_FALSE(s.ecrireCollection("k", {gros, rec("a")}));
      EXPECT_FALSE(s.supprimer("k"));
      reponses = 3;
    }),
                 ErreurStockage);
    EXPECT_EQ(reponses, 3);
    // Outside an event the step is the whole transaction: its commit refuses.
    EXPECT_THROW(s.ecrireTexte("kobel-durim-essai-v1", std::string(20000, 'y')), ErreurStockage);
  }
  EXPECT_EQ(s.instantane(), avant);
  s.evenement([&] { s.ajouterEnTete("k", gros); });
  EXPECT_EQ(ids(s.page("k", 0, 5)), (std::vector<std::string>{"b", "a"}));
  Stockage relu(chemin);
  EXPECT_EQ(relu.compter("k"), 2u);
}

// The same through a screen: the users' form, refused by a full disk, stays
// open with what was typed and the message; nothing is stored.
TEST(Stockage, DisquePleinLeFormulaireGardeSaSaisie) {
  const std::string chemin = fichierTemporaire();
  essai::Banc b(1774944900000, false, chemin);
  b.ouvrir("utilisateurs");
  b.envoyer("utilisateurs.nouveau");
  const Json fiche{{"nom", "Diallo"},    {"prenom", "Moussa"}, {"identifiant", "moussa"}, {"fonction", ""},
                   {"structure", ""},    {"role", "Vendeur"},  {"pin", ""},               {"pinConfirmation", ""}};
  Json r;
  {
    DisquePlein plein(chemin + "-wal");
    r = b.envoyer("utilisateurs.enregistrer", fiche);
  }
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Sauvegarde locale impossible. Vérifiez l'espace disponible."});
  const std::string html = essai::Banc::html(r);
  EXPECT_NE(html.find("formulaire-utilisateur"), std::string::npos);
  EXPECT_NE(html.find("value=\"moussa\""), std::string::npos);
  EXPECT_FALSE(b.stockage.existe(cle::utilisateurs));
  r = b.envoyer("utilisateurs.enregistrer", fiche);
  EXPECT_NE(essai::Banc::html(r).find("✓ Utilisateur enregistré"), std::string::npos);
  EXPECT_TRUE(b.stockage.existe(cle::utilisateurs));
}

}  // namespace kobel
