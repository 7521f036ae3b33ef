/*
 * Checks the numbering, rounding and audit trail helpers against in-memory stores, then instants,
 * UUIDs and the registry of storage keys. Numbering is run over the same records kept in three
 * ways, so that the counter index and the record by record reading must agree on each case. The
 * audit trail tests build an environment from a fixed clock and a predictable byte source, write
 * one event, then read the whole trail back to see its order and its length. Each test opens its
 * own stores; the declaration of the numbered collection is shared and is made before the tests
 * run.
 */
#include "ui/core/codes.hpp"

#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <limits>

#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

namespace {
// One record per value, with ids "0", "1" and so on in the order given. The value goes under
// `champ`, so a test picks the field that holds the code.
std::vector<Json> avecChamp(const char* champ, std::initializer_list<const char*> valeurs) {
  std::vector<Json> l;
  int i = 0;
  for (auto v : valeurs) l.push_back(Json{{"id", std::to_string(i++)}, {champ, v}});
  return l;
}
class SourceSuite : public SourceAleatoire {
 public:
  std::vector<unsigned char> octets(size_t n) override {
    std::vector<unsigned char> r(n);
    for (auto& o : r) o = compteur_++;
    return r;
  }
  unsigned char compteur_ = 0;
};
}  // namespace

TEST(Codes, ProchainCode) {
  EXPECT_EQ(prochainCode({}, "ART"), "ART-0001");
  // "ART-A7" has no purely numeric counter and is passed over, which leaves 9 as the highest and
  // 10 as the next.
  EXPECT_EQ(prochainCode(avecChamp("code", {"ART-0009", "ART-A7"}), "ART"), "ART-0010");
  EXPECT_EQ(prochainCode(avecChamp("code", {"CPT-0003", "CPT-0010"}), "CPT"), "CPT-0011");
  // Four digits is a minimum width, not a limit: 9999 + 1 is written with five digits.
  EXPECT_EQ(prochainCode(avecChamp("code", {"CPT-9999"}), "CPT"), "CPT-10000");
  EXPECT_EQ(prochainCode(avecChamp("code", {"sans chiffres", ""}), "CLI"), "CLI-0001");
}

namespace {
// Must stay above the declaration that uses it: within one source file, globals are initialised in
// the order they are written.
const std::string CLE_NUMEROTEE = "kobel-durim-essai-numeros-v1";
// The variable exists for its initialiser, which registers the collection before main runs a test.
const bool numeroteeDeclaree = inscrireCollection(
    DeclarationCollection{CLE_NUMEROTEE, {{"numero", "numero", ColonneIndexee::Genre::Texte, false}}, "", true, true});

// Milliseconds of an ISO instant. An unreadable text fails the test through EXPECT_TRUE but does
// not stop it, and 0 is returned.
int64_t instant(const char* iso) {
  int64_t ms = 0;
  EXPECT_TRUE(lireInstant(iso, ms)) << iso;
  return ms;
}
}  // namespace

// The same numbers whichever way the records are kept: a numbered collection
// (its counter index), the same collection kept as a plain text, a collection
// that declares nothing (both read record by record).
TEST(Codes, NumeroSuivant) {
  // Each number is a trap for one rule: another year, letters, a space or nothing after the
  // prefix, leading zeros, digits outside ASCII. BC and BCA show that the prefix is matched up to
  // its hyphen, so 500 under BCA does not count for BC. The 18-digit counter is read as 123 and
  // gives 000124.
  const std::vector<const char*> numeros = {
      "FAC-2025-000041", "FAC-2026-000002", "REC-2026-000090", "FAC-2026-abc", "FAC-2026- 000099",
      "FAC-2026-",       "BC-2026-999999",  "BCA-2026-000500", "DEV-2026-000000000000000123",
      "DEV-2026-0000000000000001234" /* 19 digits: not a counter */, "INV-2026-\u0661\u0662"};
  struct Cas {
    const char* prefixe;
    const char* instant;
    const char* attendu;
  } cas[] = {
      {"FAC", "2026-06-15T10:00:00.000Z", "FAC-2026-000003"},
      {"FAC", "2027-06-15T10:00:00.000Z", "FAC-2027-000001"},
      {"REC", "2026-06-15T10:00:00.000Z", "REC-2026-000091"},
      {"BC", "2026-06-15T10:00:00.000Z", "BC-2026-1000000"},
      {"BCA", "2026-06-15T10:00:00.000Z", "BCA-2026-000501"},
      {"DEV", "2026-06-15T10:00:00.000Z", "DEV-2026-000124"},
      {"INV", "2026-06-15T10:00:00.000Z", "INV-2026-000001"},
      {"ENC", "2026-06-15T10:00:00.000Z", "ENC-2026-000001"},
  };
  // The blanks after the bracket and the commas make this text differ from the compact form, and
  // the store then keeps it as text; the estCollection assertion below confirms it.
  std::string texte = "[ ";
  std::vector<Json> liste;
  for (size_t i = 0; i < numeros.size(); ++i) {
    liste.push_back(Json{{"id", std::to_string(i)}, {"numero", numeros[i]}});
    texte += (i ? ", " : "") + versJson(liste.back());
  }
  // A number field that holds 7 rather than a text must be ignored by all three readings.
  liste.push_back(Json{{"id", "sans"}, {"numero", 7}});
  texte += ", {\"id\": \"sans\", \"numero\": 7} ]";

  Stockage enLignes(":memory:"), enTexte(":memory:"), nonDeclaree(":memory:");
  enLignes.enregistrerCollection(CLE_NUMEROTEE, liste);
  ASSERT_TRUE(enTexte.ecrireTexte(CLE_NUMEROTEE, texte));
  ASSERT_FALSE(enTexte.estCollection(CLE_NUMEROTEE));
  nonDeclaree.enregistrerCollection("kobel-durim-essai-libre-v1", liste);
  // Without these two checks the loop could pass while both stores took the same path: the index
  // must answer for the first and decline for the second.
  ASSERT_TRUE(enLignes.plusGrandCompteur(CLE_NUMEROTEE, "FAC-2026-").has_value());
  ASSERT_FALSE(enTexte.plusGrandCompteur(CLE_NUMEROTEE, "FAC-2026-").has_value());
  // The stores are only read here, so no case changes the next one: asking for FAC twice would
  // give the same number.
  for (const auto& c : cas) {
    const int64_t ms = instant(c.instant);
    EXPECT_EQ(numeroSuivant(enLignes, CLE_NUMEROTEE, c.prefixe, ms), c.attendu) << c.prefixe << " " << c.instant;
    EXPECT_EQ(numeroSuivant(enTexte, CLE_NUMEROTEE, c.prefixe, ms), c.attendu) << c.prefixe << " " << c.instant;
    EXPECT_EQ(numeroSuivant(nonDeclaree, "kobel-durim-essai-libre-v1", c.prefixe, ms), c.attendu)
        << c.prefixe << " " << c.instant;
  }
  // Nothing stored yet.
  Stockage vide(":memory:");
  EXPECT_EQ(numeroSuivant(vide, CLE_NUMEROTEE, "OPE", instant("2026-06-15T10:00:00Z")), "OPE-2026-000001");
  // The lookup reads the counter index, not the table.
  EXPECT_NE(enLignes.planPlusGrandCompteur(CLE_NUMEROTEE).find("_numeros"), std::string::npos)
      << enLignes.planPlusGrandCompteur(CLE_NUMEROTEE);
}

// Covers halves on both sides of zero: -0.5 goes up to 0 while -0.6 goes to -1. NaN, infinity and
// a JSON text that is no number all give 0.
TEST(Codes, ArrondiMontant) {
  struct Cas {
    double x;
    int64_t attendu;
  } cas[] = {{2.5, 3}, {-2.5, -2}, {2.4999, 2}, {1234.5, 1235}, {0.1 + 0.2, 0}, {-0.5, 0}, {-0.6, -1}};
  for (auto c : cas) EXPECT_EQ(arrondiMontant(c.x), c.attendu) << c.x;
  EXPECT_EQ(arrondiMontant(std::nan("")), 0);
  EXPECT_EQ(arrondiMontant(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(arrondiMontant(Json("abc")), 0);
}

TEST(Codes, JournalGardeLesCinqMilleDerniers) {
  Stockage s(":memory:");
  HorlogeFixe h(1774944900000);  // 2026-03-31T08:15:00.000Z
  SourceSuite src;
  std::map<std::string, std::string> session;
  std::map<std::string, std::any> memoire;
  Environnement env{s, h, src, nullptr, session, memoire, nullptr};
  std::vector<Json> anciens;
  // Fills the trail to its limit, newest first: e0 is the latest event and e4999 the oldest, hence
  // the one to go when another arrives.
  for (int i = 0; i < 5000; ++i)
    anciens.push_back(Json{{"id", "e" + std::to_string(i)}, {"date", "x"}, {"action", "a"}, {"detail", ""}});
  s.enregistrerCollection("kobel-durim-journal-v1", anciens);
  noterEvenement(env, "vente", "REC-2026-000001 1500 F");
  auto j = s.lireCollection("kobel-durim-journal-v1");
  ASSERT_EQ(j.size(), 5000u);
  EXPECT_EQ(j[0]["action"], "vente");
  EXPECT_EQ(j[0]["date"], "2026-03-31T08:15:00.000Z");
  EXPECT_EQ(j[1]["id"], "e0");
  EXPECT_EQ(j.back()["id"], "e4998");  // the oldest was dropped
}

// The audit trail kept in a table of its own still reads a damaged or
// restored text leniently: the new event goes first, before the valid events
// of the text, and a restored trail longer than 5000 comes back to 5000,
// oldest dropped, whether the text was kept row by row or as it stood.
TEST(Codes, JournalEndommageOuRestaure) {
  // The same 5003 events twice, differing only by the blank after each comma, to reach both ways
  // of keeping a restored text.
  std::string long5003 = "[", espace5003 = "[";
  for (int i = 0; i < 5003; ++i) {
    std::string e = R"({"id":"e)" + std::to_string(i) + R"(","date":"x","action":"a","detail":""})";
    long5003 += (i ? "," : "") + e;
    espace5003 += (i ? ", " : "") + e;
  }
  long5003 += "]";
  espace5003 += "]";
  // `avant` counts the events readable before the write, `apres` those after it. In the mixed
  // array only the objects whose id is a text count, "a" and "b", so 2 becomes 3. For the long
  // trails, the new event plus e0 to e4998 makes 5000.
  struct Cas {
    std::string texte;
    size_t avant, apres;
    const char* deuxieme;  // id of the event after the new one, "" when none
  } cas[] = {
      {"{}", 0, 1, ""},
      {"pas du json", 0, 1, ""},
      {R"([null, 3, [1], {"x":1}, {"id":7}, {"id":"a"}, {"id":"b"}])", 2, 3, "a"},
      {long5003, 5003, 5000, "e0"},
      {espace5003, 5003, 5000, "e0"},
  };
  for (const auto& c : cas) {
    Stockage s(":memory:");
    HorlogeFixe h(1774944900000);
    SourceSuite src;
    std::map<std::string, std::string> session;
    std::map<std::string, std::any> memoire;
    Environnement env{s, h, src, nullptr, session, memoire, nullptr};
    // Puts the text in as a restore would, without passing through a list of records, so damaged
    // content reaches the store.
    s.remplacerTout({{std::string(cle::journal), c.texte}});
    const std::string debut = c.texte.substr(0, 12);
    // Reading does not shorten a long trail: 5003 events are still seen here, and the cut comes
    // with the next event noted.
    EXPECT_EQ(s.lireCollection(cle::journal).size(), c.avant) << debut;
    EXPECT_EQ(s.compter(cle::journal), c.avant) << debut;
    noterEvenement(env, "vente", "REC-2026-000001 1500 F");
    auto j = s.lireCollection(cle::journal);
    ASSERT_EQ(j.size(), c.apres) << debut;
    EXPECT_EQ(s.compter(cle::journal), c.apres) << debut;
    EXPECT_EQ(j[0]["action"], "vente") << debut;
    if (*c.deuxieme) EXPECT_EQ(j[1]["id"], c.deuxieme) << debut;
    if (c.apres == 5000) EXPECT_EQ(j.back()["id"], "e4998") << debut;  // e4999..e5002 dropped
  }
}

// Readings must keep the milliseconds and refuse a day that does not exist; the day count is
// signed. In a version 4 UUID, position 14 holds the version and position 19 the variant, one of
// 8, 9, a or b.
TEST(Temps, InstantsDatesEtUuid) {
  EXPECT_EQ(instantIso(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(instantIso(1774944900123), "2026-03-31T08:15:00.123Z");
  int64_t ms = 0;
  ASSERT_TRUE(lireInstant("2026-03-31T08:15:00.123Z", ms));
  EXPECT_EQ(ms, 1774944900123);
  EXPECT_FALSE(lireInstant("2026-02-30", ms));
  EXPECT_EQ(joursEntre("2026-03-01", "2026-03-31"), 30);
  EXPECT_EQ(joursEntre("2026-03-31", "2026-03-01"), -30);
  SourceCryptographique src;
  std::string u = uuidV4(src);
  ASSERT_EQ(u.size(), 36u);
  EXPECT_EQ(u[14], '4');
  EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
  EXPECT_NE(uuidV4(src), u);
}

}  // namespace kobel

namespace kobel {
// The registry: one name and one key each; a name is looked up when compiling.
static_assert(cleDe("mouvements") == cle::mouvements);
// insert().second is false for a value already in the set, so a repeated name or key fails with
// its own text. The 12 characters compared are the length of "kobel-durim-".
TEST(ClesStockage, UnNomEtUneCleChacune) {
  std::set<std::string_view> noms, cles;
  for (const auto& c : CLES_STOCKAGE) {
    EXPECT_TRUE(noms.insert(c.nom).second) << c.nom;
    EXPECT_TRUE(cles.insert(c.cle).second) << c.cle;
    EXPECT_EQ(c.cle.substr(0, 12), "kobel-durim-") << c.cle;
  }
  EXPECT_FALSE(estCleSauvegardee(cle::derniereSauvegarde));
  EXPECT_TRUE(estCleSauvegardee(cle::ventes));
  // A key absent from the registry is still backed up when it has this form, whereas the
  // last-backup key is registered and left out.
  EXPECT_TRUE(estCleSauvegardee("kobel-durim-d-une-autre-version"));
}
}  // namespace kobel
