#include "ui/core/lecteur_json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

// Random values as records hold them: texts made of `morceaux`, integers,
// doubles, booleans, nulls (with `grandsEntiers`, unsigned ones beyond
// int64's half too), arrays and objects, nested a few levels.
struct Hasard {
  std::mt19937 g;
  std::vector<std::string> morceaux;
  bool grandsEntiers;
  Hasard(unsigned graine, std::vector<std::string> m, bool grands)
      : g(graine), morceaux(std::move(m)), grandsEntiers(grands) {}

  std::string texte() {
    std::string s;
    for (int n = g() % 4; n > 0; --n) s += morceaux[g() % morceaux.size()];
    return s;
  }
  Json valeur(int p) {
    const unsigned scalaires = grandsEntiers ? 6 : 5;
    const unsigned k = g() % (p > 3 ? scalaires : scalaires + 2);
    switch (k) {
      case 0: return texte();
      case 1: return static_cast<int64_t>(g()) - static_cast<int64_t>(g());
      case 2: return std::ldexp(static_cast<double>(g()), static_cast<int>(g() % 80) - 60);
      case 3: return g() % 2 == 0;
      case 4: return nullptr;
      default: break;
    }
    if (k < scalaires) return static_cast<uint64_t>(g()) << 33 | g();
    if (k == scalaires) {
      Json a = Json::array();
      for (int n = g() % 3; n > 0; --n) a.push_back(valeur(p + 1));
      return a;
    }
    Json o = Json::object();
    for (int n = g() % 3; n > 0; --n) o[texte()] = valeur(p + 1);
    return o;
  }
};

// Random records written by versJson are always proven exact; the same texts
// with one byte changed are either refused or split as the general rule does.
TEST(TexteExact, AuHasardAccordAvecLaLectureGenerale) {
  Hasard h(7, {"a", "é", "😀", "\"", "\\", "\n", "\t", "\x01", "\x1f", "/", " ", "\x7f", "id"}, false);
  std::mt19937& g = h.g;
  auto texte = [&] { return h.texte(); };
  auto valeur = [&](int p) { return h.valeur(p); };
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

// ---- the field reading and the tree reading agree with the general reader ----

constexpr std::string_view NOMS[] = {"id", "nom", "montant", "actif", "lignes", "note"};
constexpr size_t N_NOMS = std::size(NOMS);

// A field's value as the general reader gives it, in the fast reader's terms.
struct Attendu {
  ValeurBrute::Genre genre = ValeurBrute::Genre::Absente;
  std::string texte;
  double nombre = 0;
  bool booleen = false;
};
Attendu attenduDe(const Json& o, std::string_view nom) {
  Attendu a;
  auto it = o.find(std::string(nom));
  if (it == o.end()) return a;
  if (it->is_string()) a.genre = ValeurBrute::Genre::Texte, a.texte = it->get<std::string>();
  else if (it->is_number()) a.genre = ValeurBrute::Genre::Nombre, a.nombre = it->get<double>();
  else if (it->is_boolean()) a.genre = ValeurBrute::Genre::Booleen, a.booleen = it->get<bool>();
  else if (it->is_null()) a.genre = ValeurBrute::Genre::Nul;
  else a.genre = ValeurBrute::Genre::Autre;
  return a;
}

// Whenever the field reading answers, it gives what lireJson gives; `lu`:
// it must answer (the text is a plain record).
void verifierChamps(const std::string& texte, bool lu, OptionsChamps options = {}) {
  ValeurBrute v[N_NOMS];
  LectureTexte l = lireChampsObjet(texte, NOMS, N_NOMS, v, options);
  if (lu) {
    ASSERT_EQ(l, LectureTexte::Lu) << texte;
  }
  if (l == LectureTexte::General) return;
  auto j = lireJson(texte);
  ASSERT_TRUE(j && j->is_object()) << "read a text the general reader refuses: " << texte;
  EXPECT_EQ(l == LectureTexte::Lu, estTexte(*j, "id")) << texte;
  for (size_t k = 0; k < N_NOMS; ++k) {
    Attendu a = attenduDe(*j, NOMS[k]);
    ASSERT_EQ(v[k].genre, a.genre) << texte << " / " << NOMS[k];
    if (a.genre == ValeurBrute::Genre::Texte) {
      EXPECT_EQ(v[k].texte, a.texte) << texte;
    }
    if (a.genre == ValeurBrute::Genre::Booleen) {
      EXPECT_EQ(v[k].booleen, a.booleen) << texte;
    }
    if (a.genre == ValeurBrute::Genre::Nombre) {
      EXPECT_EQ(v[k].nombre, a.nombre) << texte;
      EXPECT_EQ(std::signbit(v[k].nombre), std::signbit(a.nombre)) << texte;  // "-0" is the integer 0
    }
  }
}

// Whenever the tree reading answers, it gives lireJson's tree, number types
// included; when it says the text is exact, writing the tree gives it back.
void verifierArbre(const std::string& texte, bool lu) {
  LecteurJson l(texte, LecteurJson::Exactitude::Suivie);
  Json v;
  l.blancs();
  bool ok = l.valeur(v, 0);
  l.blancs();
  ok = ok && l.auBout();
  if (lu) {
    ASSERT_TRUE(ok) << texte;
  }
  if (!ok) return;
  auto j = lireJson(texte);
  ASSERT_TRUE(j.has_value()) << "read a text the general reader refuses: " << texte;
  EXPECT_EQ(v.dump(), j->dump()) << texte;  // dump tells 1 from 1.0
  EXPECT_EQ(versJson(v), versJson(*j)) << texte;
  if (l.exact()) {
    EXPECT_EQ(versJson(*j), texte) << "said exact: " << texte;
  }
}

// Every reading on one text, none required to answer.
void verifierTout(const std::string& texte) {
  verifierChamps(texte, false);
  verifierChamps(texte, false, OptionsChamps{false, false});
  verifierArbre(texte, false);
  verifierAccord("[" + texte + "]", false);
}

TEST(LecteurJson, LecturesCommeLaLectureGenerale) {
  // Valid JSON, read by the tree reading; `champs`: by the field reading too.
  struct Cas {
    const char* texte;
    bool champs;
  };
  const Cas valides[] = {
      {R"({"id":"v1","nom":"Dépôt 😀","montant":1500,"actif":true,"note":null})", true},
      {R"({"id":"v1","montant":-2.5,"lignes":[{"a":1,"b":[true,null,"x\"y"]},{}],"autre":{"id":3}})", true},
      {R"({"id":"m1","montant":12345678901234567890,"q":1e3,"r":1E-2,"s":-0,"t":-0.0,"u":0.1})", true},
      {R"({"id":"m1","montant":-0})", true},
      {R"({"id":"m1","montant":-0.0})", true},
      {R"({"id":"m1","montant":-1.5E+2})", true},
      {R"({"id":"x","note":"plain","z":"a\/b\u0041\t\uD83D\uDE00"})", true},
      {R"({"id":"x","nom":"a","nom":"b"})", true},
      {R"({"id":7,"id":"x"})", true},
      {" { \"id\" : \"m1\" ,\n\t\"montant\" : 3 } ", true},
      {"{\"id\":\"ctl\",\"nom\":\"\x7f \xef\xbf\xbd \xf4\x8f\xbf\xbf\"}", true},
      {R"({"id":"a\"b\\c\u00e9\ud83d\ude00","nom":"x"})", false},  // a read text with escapes
      {R"({"id":"x","nom":"a\u00e9"})", false},
      {R"({"\u0069d":"x"})", false},  // a key with escapes may name a field
      {R"({"id":"x","montant":1e-400})", false},  // 0 for the general reader; not proven here
  };
  for (const auto& c : valides) {
    verifierChamps(c.texte, c.champs);
    verifierArbre(c.texte, true);
    verifierTout(c.texte);
  }
  // Left to the general reader or read as it reads them, never otherwise.
  const char* autres[] = {
      "", "{", "}", "{}", "[]", R"([{"id":"a"}])", R"("id")", "12", R"({"id":"x"} x)", R"({"id":"x",})",
      R"({,"id":"x"})", R"({"id":"x""nom":"y"})", R"({"id" "x"})", R"({"id":"x","nom":})", R"({"id":"x","nom"})",
      R"({"id":"x","id":7})", R"({"id":null})", R"({"nom":"x"})", R"({"n\u006fm":"y","id":"x"})",
      R"({"id":"x","note":"\ud800"})", R"({"id":"x","z":"\udc00x"})",
      R"({"id":"x","z":"\ud83d\u0041"})", R"({"id":"x","z":"\u12"})", R"({"id":"x","z":"\q"})", R"({"id":"x","z":"\)",
      "{\"id\":\"x\",\"z\":\"a\x01\"}", "{\"id\":\"x\",\"z\":\"\xc3\"}", "{\"id\":\"x\",\"z\":\"\xc0\xaf\"}",
      "{\"id\":\"x\",\"z\":\"\xed\xa0\x80\"}", "{\"id\":\"x\",\"z\":[\"\xf4\x90\x80\x80\"]}", "\xef\xbb\xbf{\"id\":\"x\"}",
      R"({"id":"x","montant":1e400})", R"({"id":"x","z":[1e400]})", R"({"id":"x","z":-1e400})",
      R"({"id":"x","z":{"a":1e-400}})", R"({"id":"x","z":1.5e400})",
      R"({"id":"x","montant":01})", R"({"id":"x","z":-})", R"({"id":"x","z":1.})", R"({"id":"x","z":.5})",
      R"({"id":"x","z":1e})", R"({"id":"x","z":+1})", R"({"id":"x","z":0x10})", R"({"id":"x","z":1-2})",
      R"({"id":"x","z":NaN})", R"({"id":"x","z":Infinity})", R"({"id":"x","actif":tru})", R"({"id":"x","actif":True})",
      R"({"id":"x","z":[1,]})", R"({"id":"x","z":[,1]})", R"({"id":"x","z":[1 2]})", R"({"id":"x","z":{"a"}})",
      R"({"id":"x","z":{"a":1,}})", R"({"id":"x","z":[}})", R"({"id":"x","z":{]})", R"({"id":"x","lignes":[[[]]})",
      R"({"id":"x","z":{"k":1,"k":2}})", R"({"id":"x"}})",
  };
  for (const char* t : autres) verifierTout(t);
  // A long integer part without exponent is finite only up to about 308 digits.
  for (size_t chiffres : {300u, 308u, 309u, 400u}) verifierTout(R"({"id":"x","z":)" + std::string(chiffres, '9') + "}");
}

TEST(LecteurJson, TextesTronquesOuImbriques) {
  // Every prefix of a record: refused by every reading, as the general reader refuses it.
  const std::string complet =
      R"({"id":"a\"é😀","nom":"x","montant":-12.5e-1,"actif":false,"lignes":[{"q":[1,{"r":null}]},"\u00e9\n"],"note":true})";
  for (size_t n = 0; n < complet.size(); ++n) verifierTout(complet.substr(0, n));
  verifierArbre(complet, true);
  // The depth limit holds in a skipped field, a read one and a tree alike.
  auto imbrique = [](int niveaux, const char* cle) {  // the record counts as one level
    std::string t = R"({"id":"a",")" + std::string(cle) + "\":";
    for (int i = 1; i < niveaux; ++i) t += "[";
    t += "0";
    for (int i = 1; i < niveaux; ++i) t += "]";
    return t + "}";
  };
  for (const char* cle : {"z", "lignes"}) {
    verifierChamps(imbrique(PROFONDEUR_MAX_JSON, cle), true);
    verifierArbre(imbrique(PROFONDEUR_MAX_JSON, cle), true);
    const std::string trop = imbrique(PROFONDEUR_MAX_JSON + 1, cle);
    ValeurBrute v[N_NOMS];
    EXPECT_EQ(lireChampsObjet(trop, NOMS, N_NOMS, v), LectureTexte::General) << cle;
    LecteurJson l(trop, LecteurJson::Exactitude::Ignoree);
    Json j;
    EXPECT_FALSE(l.valeur(j, 0));
    EXPECT_FALSE(lireJson(trop).has_value());
  }
}

TEST(LecteurJson, OptionsDesLecteurs) {
  ValeurBrute v[N_NOMS];
  // Spaces refused where a record is kept as it was written.
  EXPECT_EQ(lireChampsObjet(R"({"id": "a"})", NOMS, N_NOMS, v, OptionsChamps{false, true}), LectureTexte::General);
  EXPECT_EQ(lireChampsObjet(R"({"id": "a"})", NOMS, N_NOMS, v), LectureTexte::Lu);
  // Fields of its own: left to the general reading by the types that keep them.
  EXPECT_EQ(lireChampsObjet(R"({"id":"a","lot":1})", NOMS, N_NOMS, v, OptionsChamps{true, false}), LectureTexte::General);
  EXPECT_EQ(lireChampsObjet(R"({"id":"a","nom":1})", NOMS, N_NOMS, v, OptionsChamps{true, false}), LectureTexte::Lu);
  EXPECT_EQ(lireChampsObjet(R"({"id":1,"nom":1})", NOMS, N_NOMS, v), LectureTexte::SansId);
  // Exactness: followed, each departure from versJson's form noticed.
  struct Cas {
    const char* texte;
    bool exact;
  };
  const Cas cas[] = {
      {R"({"a":[1,1.5,-2,1e+21,"x\"\n\u0001"],"b":{}})", true}, {R"({"a":1.0})", false}, {R"({"a":1E5})", false},
      {R"({"a":-0})", false}, {R"({"a":"\/"})", false}, {R"({"a":"\u0041"})", false}, {R"({"a":"\u000a"})", false},
      {R"({"a":"\u001F"})", false}, {R"({"a":"\ud83d\ude00"})", false}, {R"({"a":1,"a":2})", false},
      {R"({"a": 1})", false}, {R"({"a":123456789012345678})", true}, {R"({"a":"\u00e9"})", false},
  };
  for (const auto& c : cas) {
    LecteurJson l(c.texte, LecteurJson::Exactitude::Suivie);
    Json j;
    ASSERT_TRUE(l.valeur(j, 0)) << c.texte;
    EXPECT_EQ(l.exact(), c.exact) << c.texte;
    EXPECT_EQ(versJson(j) == c.texte, c.exact) << c.texte;
  }
}

// Random records written by versJson are read by every reading; the same
// texts with bytes changed are refused or read as the general reader reads them.
TEST(LecteurJson, AuHasardCommeLaLectureGenerale) {
  Hasard h(11, {"a", "é", "😀", "\"", "\\", "\n", "\t", "\x01", "/", " ", "\x7f", "id", "nom"}, true);
  std::mt19937& g = h.g;
  auto texte = [&] { return h.texte(); };
  auto valeur = [&](int p) { return h.valeur(p); };
  const std::string octets = " ,:[]{}\"\\0.e-+1au\xc3\x80";
  for (int essai = 0; essai < 400; ++essai) {
    Json o = Json::object();
    o["id"] = g() % 5 ? Json("r" + std::to_string(essai)) : valeur(2);
    for (int k = g() % 5; k > 0; --k) o[k % 2 ? std::string(NOMS[g() % N_NOMS]) : "x" + texte()] = valeur(1);
    const std::string t = versJson(o);
    bool plat = o["id"].is_string();
    // Read unless a key, or a read text, has escapes.
    for (auto it = o.begin(); it != o.end(); ++it)
      plat = plat && versJson(Json(it.key())).find('\\') == std::string::npos &&
             !(it->is_string() && versJson(*it).find('\\') != std::string::npos &&
               std::find(std::begin(NOMS), std::end(NOMS), it.key()) != std::end(NOMS));
    verifierChamps(t, plat);
    verifierArbre(t, true);
    for (int k = 0; k < 6; ++k) {
      std::string m = t;
      size_t i = g() % m.size();
      if (g() % 3 == 0) m.erase(i, 1);
      else if (g() % 2) m[i] = octets[g() % octets.size()];
      else m.insert(i, 1, octets[g() % octets.size()]);
      verifierTout(m);
    }
  }
}

}  // namespace
}  // namespace kobel
