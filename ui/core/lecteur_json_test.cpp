#include "ui/core/lecteur_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace kobel {
namespace {

// The general rule the scanner must agree with: parse, every element an
// object with a text id, and writing the elements again gives the same text.
std::optional<std::vector<std::pair<std::string, std::string>>> reference(std::string_view texte) {
  if (texte.empty() || texte.front() != '[') return std::nullopt;
  auto j = lireJson(texte);
  if (!j || !j->is_array()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> r;
  std::string tout = "[";
  for (const auto& e : *j) {
    if (!estTexte(e, "id")) return std::nullopt;
    r.emplace_back(e["id"].get<std::string>(), versJson(e));
    if (r.size() > 1) tout += ',';
    tout += r.back().second;
  }
  tout += ']';
  if (tout != texte) return std::nullopt;
  return r;
}

// Whenever the scanner answers, it gives the general rule's records.
void verifierAccord(const std::string& texte, bool exigerReponse) {
  auto ref = reference(texte);
  auto vu = decouperCollectionExacte(texte);
  if (exigerReponse) {
    ASSERT_TRUE(ref.has_value()) << texte;
    ASSERT_TRUE(vu.has_value()) << texte;
  }
  if (!vu) return;
  ASSERT_TRUE(ref.has_value()) << "accepted a text the general rule refuses: " << texte;
  ASSERT_EQ(vu->size(), ref->size()) << texte;
  for (size_t i = 0; i < vu->size(); ++i) {
    EXPECT_EQ((*vu)[i].id, (*ref)[i].first) << texte;
    EXPECT_EQ((*vu)[i].texte, (*ref)[i].second) << texte;
  }
}

TEST(TexteExact, TextesExactsDecoupesCommeLaLectureGenerale) {
  const char* exacts[] = {
      "[]",
      R"([{"id":"a"}])",
      R"([{"id":"a","n":1500,"p":1500.5,"q":-2.5,"x":0.30000000000000004,"g":1e+21,"s":1.5e-7}])",
      R"([{"z":"a\"b\\c\n\t\u0001\u001fé😀</","id":"é\"t\\é"},{"id":""}])",
      R"([{"id":"x","a":[true,false,null,[],{},[{"k":[1,2]}]],"o":{"id":3,"b":{"c":"d"}}}])",
      R"([{"id":"1","v":-123456789012345678,"w":0}])",
      "[{\"id\":\"ctl\",\"t\":\"\x7f \xef\xbf\xbd \xf4\x8f\xbf\xbf\"}]",
  };
  for (const char* t : exacts) verifierAccord(t, true);
}

TEST(TexteExact, AutresFormesLaisseesALaLectureGenerale) {
  // Every one is refused by the scanner; the general rule decides (most are
  // not exact, some are exact but not proven by the scanner).
  const char* autres[] = {
      "", "[", "]", "[ ]", "[]x", "{}", "[1]", R"(["a"])", R"([{"id":1}])", R"([{}])",
      R"([{"id":"a"} ])", R"([ {"id":"a"}])", R"([{"id": "a"}])", R"([{"id":"a"},])",
      R"([{"id":"a"},{"id":"b"}]])", R"([{"id":"a","id":"b"}])", R"([{"id":"a","o":{"k":1,"k":2}}])",
      R"([{"id":"a","n":1.0}])", R"([{"id":"a","n":-0}])", R"([{"id":"a","n":01}])", R"([{"id":"a","n":1E5}])",
      R"([{"id":"a","n":1e5}])", R"([{"id":"a","n":1.50}])", R"([{"id":"a","n":1e999}])", R"([{"id":"a","n":.5}])",
      R"([{"id":"a","n":12345678901234567890}])", R"([{"id":"\u0061"}])", R"([{"id":"a\/b"}])",
      R"([{"id":"a","t":"\u000a"}])", R"([{"id":"a","t":"\u001F"}])", R"([{"id":"a","t":"\x"}])",
      "[{\"id\":\"a\",\"t\":\"\x01\"}]", "[{\"id\":\"\xc3\"}]", "[{\"id\":\"\xc0\xaf\"}]",
      "[{\"id\":\"\xed\xa0\x80\"}]", "[{\"id\":\"\xf4\x90\x80\x80\"}]", R"([{"id":"a","b":tru}])",
      R"([{"id":"a","b":True}])", R"([{"id":"a")",
  };
  for (const char* t : autres) {
    EXPECT_FALSE(decouperCollectionExacte(t).has_value()) << t;
    verifierAccord(t, false);
  }
}

TEST(TexteExact, ProfondeurLimiteCommeLeLecteur) {
  auto imbrique = [](int niveaux) {  // the collection's array counts as one level
    std::string t = R"([{"id":"a","v":)";
    for (int i = 2; i < niveaux; ++i) t += "[";
    t += "0";
    for (int i = 2; i < niveaux; ++i) t += "]";
    return t + "}]";
  };
  EXPECT_TRUE(decouperCollectionExacte(imbrique(PROFONDEUR_MAX_JSON)).has_value());
  verifierAccord(imbrique(PROFONDEUR_MAX_JSON), true);
  EXPECT_FALSE(decouperCollectionExacte(imbrique(PROFONDEUR_MAX_JSON + 1)).has_value());
  EXPECT_FALSE(reference(imbrique(PROFONDEUR_MAX_JSON + 1)).has_value());
}

TEST(TexteExact, ChampsDemandesLusCommeLeLecteur) {
  std::vector<std::string> champs = {"articleId", "date", "quantite", "absent"};
  std::vector<Json> objets;
  auto r = decouperCollectionExacte(
      R"([{"id":"m1","articleId":"a\"1","date":"2026-01-01T00:00:00.000Z","quantite":2.5,"autre":1},{"id":"m2","articleId":7}])",
      &champs, &objets);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(objets.size(), 2u);
  EXPECT_EQ(versJson(objets[0]), R"({"articleId":"a\"1","date":"2026-01-01T00:00:00.000Z","quantite":2.5})");
  EXPECT_EQ(versJson(objets[1]), R"({"articleId":7})");
}

// Random records written by versJson are always proven exact; the same texts
// with one byte changed are either refused or split as the general rule does.
TEST(TexteExact, AuHasardAccordAvecLaLectureGenerale) {
  std::mt19937 g(7);
  const std::vector<std::string> morceaux = {"a", "é", "😀", "\"", "\\", "\n", "\t", "\x01", "\x1f", "/", " ", "\x7f", "id"};
  auto texte = [&] {
    std::string s;
    for (int n = g() % 4; n > 0; --n) s += morceaux[g() % morceaux.size()];
    return s;
  };
  std::function<Json(int)> valeur = [&](int p) -> Json {
    switch (g() % (p > 3 ? 5 : 7)) {
      case 0: return texte();
      case 1: return static_cast<int64_t>(g()) - static_cast<int64_t>(g());
      case 2: return std::ldexp(static_cast<double>(g()), static_cast<int>(g() % 80) - 60);
      case 3: return g() % 2 == 0;
      case 4: return nullptr;
      case 5: {
        Json a = Json::array();
        for (int n = g() % 3; n > 0; --n) a.push_back(valeur(p + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        for (int n = g() % 3; n > 0; --n) o[texte()] = valeur(p + 1);
        return o;
      }
    }
  };
  const std::string octets = " ,:[]{}\"\\0.e-1a\xc3";
  for (int essai = 0; essai < 400; ++essai) {
    std::string t = "[";
    for (int n = g() % 4; n > 0; --n) {
      Json o = Json::object();
      o["id"] = texte();
      for (int k = g() % 4; k > 0; --k) o[texte() + "_"] = valeur(1);
      if (t.size() > 1) t += ',';
      t += versJson(o);
    }
    t += ']';
    verifierAccord(t, true);
    for (int k = 0; k < 5; ++k) {
      std::string m = t;
      size_t i = g() % m.size();
      if (g() % 2) m[i] = octets[g() % octets.size()];
      else m.insert(i, 1, octets[g() % octets.size()]);
      verifierAccord(m, false);
    }
  }
}

}  // namespace
}  // namespace kobel
