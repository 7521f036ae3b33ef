#include "ui/core/lecteur_json.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kobel {

size_t sequenceUtf8(std::string_view t, size_t i) {
  auto o = [&](size_t k) { return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0; };
  auto suite = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  unsigned char a = o(0);
  if (a >= 0xC2 && a <= 0xDF) return suite(o(1)) ? 2 : 0;
  if (a >= 0xE0 && a <= 0xEF) {
    unsigned char b = o(1);
    bool ok = a == 0xE0 ? (b >= 0xA0 && b <= 0xBF) : a == 0xED ? (b >= 0x80 && b <= 0x9F) : suite(b);
    return ok && suite(o(2)) ? 3 : 0;
  }
  if (a >= 0xF0 && a <= 0xF4) {
    unsigned char b = o(1);
    bool ok = a == 0xF0 ? (b >= 0x90 && b <= 0xBF) : a == 0xF4 ? (b >= 0x80 && b <= 0x8F) : suite(b);
    return ok && suite(o(2)) && suite(o(3)) ? 4 : 0;
  }
  return 0;
}

namespace {

// The body of premierSpecial, inlined in the reader's loops.
[[gnu::always_inline]] inline const char* special(const char* p, const char* fin) {
#if defined(__SSE2__)
  const __m128i guillemet = _mm_set1_epi8('"'), barre = _mm_set1_epi8('\\'), espace = _mm_set1_epi8(0x20);
  for (; fin - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A signed comparison: the bytes above 0x7F are negative, so "below 0x20" too.
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, guillemet), _mm_cmpeq_epi8(v, barre)),
                             _mm_cmplt_epi8(v, espace));
    if (int bits = _mm_movemask_epi8(m)) return p + std::countr_zero(static_cast<unsigned>(bits));
  }
#endif
  for (; p < fin; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c > 0x7F) return p;
  }
  return fin;
}

// sequenceUtf8 on [p, fin).
[[gnu::always_inline]] inline size_t utf8(const char* p, const char* fin) {
  return sequenceUtf8(std::string_view(p, static_cast<size_t>(fin - p)), 0);
}

}  // namespace

const char* premierSpecial(const char* p, const char* fin) { return special(p, fin); }

const char* finNombreJson(const char* p, const char* fin) {
  auto chiffres = [&] {
    const char* d = p;
    while (p < fin && *p >= '0' && *p <= '9') ++p;
    return p > d;
  };
  if (p < fin && *p == '-') ++p;
  if (p < fin && *p == '0') ++p;
  else if (!chiffres()) return nullptr;
  if (p < fin && *p == '.') {
    ++p;
    if (!chiffres()) return nullptr;
  }
  if (p < fin && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < fin && (*p == '+' || *p == '-')) ++p;
    if (!chiffres()) return nullptr;
  }
  return p;
}

namespace {

int chiffreHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int hexa4(const char* h) {
  int v = 0;
  for (int k = 0; k < 4; ++k) {
    int c = chiffreHexa(h[k]);
    if (c < 0) return -1;
    v = v << 4 | c;
  }
  return v;
}

// Field names are short: compared in place, without a call.
[[gnu::always_inline]] inline bool egales(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The keys of the objects being checked: each object's own are dropped when it ends.
struct PileCles {
  std::vector<std::string_view>& v;
  size_t n;
  ~PileCles() { v.resize(n); }
};

}  // namespace

void LecteurJson::sauterBlancs() {
  while (p_ < fin_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) {
    ++p_;
    exact_ = false;
  }
}

LecteurJson::LecteurJson(std::string_view texte, Exactitude exactitude, bool blancs)
    : p_(texte.data()),
      fin_(texte.data() + texte.size()),
      suivi_(exactitude),
      // A space is never exact: where exactness is required, it stops the reading.
      blancs_(blancs && exactitude != Exactitude::Exigee) {}

bool LecteurJson::mot(std::string_view m) {
  if (static_cast<size_t>(fin_ - p_) < m.size() || std::string_view(p_, m.size()) != m) return false;
  p_ += m.size();
  return true;
}

// ---- numbers ----

// Written as versJson gives it back: an integer without sign of zero or
// leading zero (short enough to stay an integer), or a decimal exactly as
// nombreJs writes its double.
bool LecteurJson::nombreExact(const char* d, const char* f) {
  std::string_view s(d, static_cast<size_t>(f - d));
  size_t chiffres = s.front() == '-' ? 1 : 0;
  if (s.find_first_of(".eE") == std::string_view::npos) {
    if (s[chiffres] == '0' && chiffres == 1) return false;  // "-0"
    return s.size() - chiffres <= 18;
  }
  double v;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v) && nombreJs(v) == s;
}

namespace {

// The digits of a number's integer part from p: their count, and their value
// while it fits (at most 18 of them).
[[gnu::always_inline]] inline size_t chiffres(const char*& p, const char* fin, uint64_t& valeur) {
  const char* d = p;
  valeur = 0;
  while (p < fin && static_cast<unsigned char>(*p - '0') < 10) {
    valeur = valeur * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  return static_cast<size_t>(p - d);
}

// An integer part that ends the number: no fraction or exponent follows.
[[gnu::always_inline]] inline bool finit(const char* p, const char* fin) {
  return p == fin || (*p != '.' && *p != 'e' && *p != 'E');
}

}  // namespace

[[gnu::always_inline]] inline bool LecteurJson::nombre(double& v) {
  const char* d = p_;
  // Most numbers are short integers: their value is exact without a conversion.
  const char* q = p_;
  const bool negatif = q < fin_ && *q == '-';
  if (negatif) ++q;
  const char* premier = q;
  uint64_t x;
  const size_t n = chiffres(q, fin_, x);
  if (n > 0 && n <= 18 && (*premier != '0' || n == 1) && finit(q, fin_)) {
    v = static_cast<double>(negatif ? -static_cast<int64_t>(x) : static_cast<int64_t>(x));  // "-0" is the integer 0
    if (negatif && x == 0 && suivre() && !inexact()) return false;
    p_ = q;
    return true;
  }
  const char* f = finNombreJson(p_, fin_);
  if (!f) return false;
  // Out of range either way (1e999, 1e-999) is left to the general reader.
  auto [fin, ec] = std::from_chars(d, f, v);
  if (ec != std::errc() || fin != f || !std::isfinite(v)) return false;
  if (v == 0 && std::find_if(d, f, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == f)
    v = 0;  // "-0" is the integer 0
  if (suivre() && !nombreExact(d, f) && !inexact()) return false;
  p_ = f;
  return true;
}

// A number checked and skipped. The general reader refuses a number only when
// it is not finite: one without exponent and with fewer than 300 digits
// before its point never is.
bool LecteurJson::nombreSaute() {
  const char* q = p_;
  if (q < fin_ && *q == '-') ++q;
  const char* premier = q;
  uint64_t x;
  const size_t n = chiffres(q, fin_, x);
  if (n == 0 || (*premier == '0' && n > 1)) return false;
  if (n <= 300 && finit(q, fin_)) {
    p_ = q;
    return true;
  }
  const char* f = finNombreJson(p_, fin_);
  if (!f) return false;
  const bool exposant = std::find_if(q, f, [](char c) { return c == 'e' || c == 'E'; }) != f;
  if (exposant || n > 300) {
    double v;
    auto [fin, ec] = std::from_chars(p_, f, v);
    if (ec != std::errc() || fin != f || !std::isfinite(v)) return false;
  }
  p_ = f;
  return true;
}

// ---- texts ----

// One escape at p_ (a backslash), its bytes written at o + n (at most 4).
bool LecteurJson::echappement(char* o, size_t& n) {
  if (fin_ - p_ < 2) return false;
  char e = p_[1];
  char simple = 0;
  switch (e) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/':  // versJson writes it as it is
      if (!inexact()) return false;
      simple = '/';
      break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: return false;
  }
  if (e != 'u') {
    o[n++] = simple;
    p_ += 2;
    return true;
  }
  if (fin_ - p_ < 6) return false;
  int cp = hexa4(p_ + 2);
  if (cp < 0) return false;
  // versJson writes \u00xx (lowercase) for the control characters without a short form only.
  bool forme = p_[2] == '0' && p_[3] == '0' && (p_[4] == '0' || p_[4] == '1') &&
               ((p_[5] >= '0' && p_[5] <= '9') || (p_[5] >= 'a' && p_[5] <= 'f'));
  if ((!forme || cp == '\b' || cp == '\t' || cp == '\n' || cp == '\f' || cp == '\r') && !inexact()) return false;
  p_ += 6;
  if (cp >= 0xD800 && cp <= 0xDBFF) {  // a pair, or nothing
    if (fin_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
    int bas = hexa4(p_ + 2);
    if (bas < 0xDC00 || bas > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (bas - 0xDC00);
    p_ += 6;
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return false;
  }
  auto u = static_cast<unsigned>(cp);
  if (u < 0x80) {
    o[n++] = static_cast<char>(u);
  } else if (u < 0x800) {
    o[n++] = static_cast<char>(0xC0 | u >> 6);
    o[n++] = static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    o[n++] = static_cast<char>(0xE0 | u >> 12);
    o[n++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
    o[n++] = static_cast<char>(0x80 | (u & 0x3F));
  } else {
    o[n++] = static_cast<char>(0xF0 | u >> 18);
    o[n++] = static_cast<char>(0x80 | (u >> 12 & 0x3F));
    o[n++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
    o[n++] = static_cast<char>(0x80 | (u & 0x3F));
  }
  return true;
}

[[gnu::always_inline]] inline bool LecteurJson::texteBrut(std::string_view& brut, bool& echappee) {
  echappee = false;
  if (!car('"')) return false;
  const char* debut = p_;
  for (;;) {
    p_ = special(p_, fin_);
    if (p_ == fin_) return false;
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') break;
    if (c == '\\') {
      char decode[4];
      size_t n = 0;
      echappee = true;
      if (!echappement(decode, n)) return false;
    } else if (c < 0x20) {
      return false;
    } else {
      size_t k = utf8(p_, fin_);
      if (!k) return false;
      p_ += k;
    }
  }
  brut = std::string_view(debut, static_cast<size_t>(p_ - debut));
  ++p_;
  return true;
}

bool LecteurJson::texte(std::string& out) {
  ++p_;
  const char* q = special(p_, fin_);
  if (q < fin_ && *q == '"') {  // nothing to decode
    out.assign(p_, q);
    p_ = q + 1;
    return true;
  }
  // A text never grows when decoded (an escape is longer than what it stands
  // for): a buffer as long as the rest of the text holds every text still to
  // come, with room for the 16 bytes stored at a time. Only the pages written
  // are taken (at most the longest text).
  if (!tampon_) tampon_.reset(new char[static_cast<size_t>(fin_ - p_) + 32]);
  char* o = tampon_.get();
  size_t n = static_cast<size_t>(q - p_);
  std::memcpy(o, p_, n);
  p_ = q;
  for (;;) {
    // p_ is on a byte to look at (or at the end).
    if (p_ == fin_) return false;
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') break;
    if (c == '\\') {
      if (!echappement(o, n)) return false;
    } else if (c < 0x20) {
      return false;
    } else {
      size_t k = utf8(p_, fin_);
      if (!k) return false;
      for (size_t i = 0; i < k; ++i) o[n + i] = p_[i];
      n += k;
      p_ += k;
    }
    // The plain bytes up to the next one to look at.
#if defined(__SSE2__)
    const __m128i guillemet = _mm_set1_epi8('"'), barre = _mm_set1_epi8('\\'), espace = _mm_set1_epi8(0x20);
    bool trouve = false;
    while (fin_ - p_ >= 16) {
      // Stored whole, then only the plain ones are kept.
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), v);
      __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, guillemet), _mm_cmpeq_epi8(v, barre)),
                               _mm_cmplt_epi8(v, espace));
      if (int bits = _mm_movemask_epi8(m)) {
        int k = std::countr_zero(static_cast<unsigned>(bits));
        p_ += k;
        n += static_cast<size_t>(k);
        trouve = true;
        break;
      }
      p_ += 16;
      n += 16;
    }
    if (trouve) continue;
#endif
    q = special(p_, fin_);
    std::memcpy(o + n, p_, static_cast<size_t>(q - p_));
    n += static_cast<size_t>(q - p_);
    p_ = q;
  }
  ++p_;
  out.assign(o, n);
  return true;
}

// ---- values checked and skipped ----

bool LecteurJson::cleNouvelle(size_t premiere, std::string_view cle) {
  if (!suivre()) return true;
  // Texts written as versJson writes them are equal exactly when their values are.
  for (size_t k = premiere; k < cles_.size(); ++k)
    if (cles_[k] == cle) return inexact();
  cles_.push_back(cle);
  return true;
}

bool LecteurJson::sauter(int profondeur) {
  if (p_ == fin_) return false;
  switch (*p_) {
    case '"': {
      std::string_view t;
      bool e;
      return texteBrut(t, e);
    }
    case '{': return objetSaute(profondeur + 1);
    case '[': return tableauSaute(profondeur + 1);
    case 't': return mot("true");
    case 'f': return mot("false");
    case 'n': return mot("null");
    default: {
      if (suivre()) {
        double v;
        return nombre(v);
      }
      return nombreSaute();
    }
  }
}

bool LecteurJson::tableauSaute(int profondeur) {
  if (profondeur > PROFONDEUR_MAX_JSON) return false;
  ++p_;
  blancs();
  if (car(']')) return true;
  for (;;) {
    blancs();
    if (!sauter(profondeur)) return false;
    blancs();
    if (car(',')) continue;
    return car(']');
  }
}

bool LecteurJson::objetSaute(int profondeur) {
  if (profondeur > PROFONDEUR_MAX_JSON) return false;
  ++p_;
  blancs();
  if (car('}')) return true;
  PileCles pile{cles_, cles_.size()};
  for (;;) {
    blancs();
    std::string_view cle;
    bool e;
    if (!texteBrut(cle, e) || !cleNouvelle(pile.n, cle)) return false;
    blancs();
    if (!car(':')) return false;
    blancs();
    if (!sauter(profondeur)) return false;
    blancs();
    if (car(',')) continue;
    return car('}');
  }
}

// ---- the named fields of an object ----

[[gnu::always_inline]] inline bool LecteurJson::valeurBrute(ValeurBrute& v, int profondeur) {
  // Only what the kind says is read: the other members are left as they are.
  const char* d = p_;
  if (p_ == fin_) return false;
  bool ok;
  switch (*p_) {
    case '"':
      v.genre = ValeurBrute::Genre::Texte;
      ok = texteBrut(v.texte, v.echappee);
      break;
    case 't':
    case 'f':
      v.genre = ValeurBrute::Genre::Booleen;
      v.booleen = *p_ == 't';
      ok = mot(v.booleen ? "true" : "false");
      break;
    case 'n':
      v.genre = ValeurBrute::Genre::Nul;
      ok = mot("null");
      break;
    case '{':
    case '[':
      v.genre = ValeurBrute::Genre::Autre;
      ok = sauter(profondeur);
      break;
    default:
      v.genre = ValeurBrute::Genre::Nombre;
      ok = nombre(v.nombre);
  }
  v.brut = std::string_view(d, static_cast<size_t>(p_ - d));
  return ok;
}

bool LecteurJson::objetChamps(int profondeur, Champs& c) {
  for (size_t k = 0; k < c.n; ++k) c.valeurs[k].genre = ValeurBrute::Genre::Absente;
  c.idTexte = false;
  c.id = {};
  c.idEchappe = false;
  c.autres = 0;
  if (profondeur > PROFONDEUR_MAX_JSON || !car('{')) return false;
  blancs();
  if (car('}')) return true;
  PileCles pile{cles_, cles_.size()};
  ValeurBrute v;
  for (;;) {
    blancs();
    std::string_view cle;
    bool echappee;
    if (!texteBrut(cle, echappee) || !cleNouvelle(pile.n, cle)) return false;
    // A key with escapes may name a field; only written as versJson writes it
    // (it then holds a character no field's name has) is it surely none.
    if (echappee && suivi_ != Exactitude::Exigee) return false;
    blancs();
    if (!car(':')) return false;
    blancs();
    size_t k = c.n;
    if (!echappee && !cle.empty())
      for (size_t i = 0; i < c.n; ++i)
        if (egales(c.noms[i], cle)) {
          k = i;
          break;
        }
    const bool id = !echappee && cle == "id";
    // Repeated, the last one counts (as the general reader keeps it).
    if (ValeurBrute* cible = k < c.n ? &c.valeurs[k] : id ? &v : nullptr) {
      if (!valeurBrute(*cible, profondeur)) return false;
      if (id) {
        c.idTexte = cible->genre == ValeurBrute::Genre::Texte;
        c.id = cible->texte;
        c.idEchappe = cible->echappee;
      }
    } else {
      ++c.autres;
      if (!sauter(profondeur)) return false;
    }
    blancs();
    if (car(',')) continue;
    return car('}');
  }
}

LectureTexte lireChampsObjet(std::string_view texte, const std::string_view* noms, size_t n, ValeurBrute* valeurs,
                             OptionsChamps options) {
  LecteurJson l(texte, LecteurJson::Exactitude::Ignoree, options.blancs);
  LecteurJson::Champs c{noms, n, valeurs};
  l.blancs();
  if (!l.objetChamps(1, c)) return LectureTexte::General;
  l.blancs();
  if (!l.auBout() || (!options.autresChamps && c.autres)) return LectureTexte::General;
  for (size_t k = 0; k < n; ++k)
    if (valeurs[k].genre == ValeurBrute::Genre::Texte && valeurs[k].echappee) return LectureTexte::General;
  return c.idTexte ? LectureTexte::Lu : LectureTexte::SansId;
}

// ---- whole trees ----

bool LecteurJson::valeur(Json& v, int profondeur) {
  if (p_ == fin_) return false;
  switch (*p_) {
    case '{': return objet(v, profondeur + 1);
    case '[': return tableau(v, profondeur + 1);
    case '"':
      v = Json::string_t();
      return texte(v.get_ref<std::string&>());
    case 't':
      v = true;
      return mot("true");
    case 'f':
      v = false;
      return mot("false");
    case 'n':
      v = nullptr;
      return mot("null");
    default: {
      // The grammar's extent here; the value as the general reader types it.
      const char* d = p_;
      const char* f = finNombreJson(p_, fin_);
      if (!f) return false;
      Json j = Json::parse(d, f, nullptr, /*allow_exceptions=*/false);
      if (j.is_discarded()) return false;
      if (suivre() && !nombreExact(d, f) && !inexact()) return false;
      v = std::move(j);
      p_ = f;
      return true;
    }
  }
}

bool LecteurJson::tableau(Json& v, int profondeur) {
  if (profondeur > PROFONDEUR_MAX_JSON) return false;
  ++p_;
  v = Json::array();
  auto& a = v.get_ref<Json::array_t&>();
  blancs();
  if (car(']')) return true;
  for (;;) {
    blancs();
    a.emplace_back();
    if (!valeur(a.back(), profondeur)) return false;
    blancs();
    if (car(',')) continue;
    return car(']');
  }
}

bool LecteurJson::objet(Json& v, int profondeur) {
  if (profondeur > PROFONDEUR_MAX_JSON) return false;
  ++p_;
  v = Json::object();
  auto& o = v.get_ref<Json::object_t&>();
  blancs();
  if (car('}')) return true;
  std::string cle;
  for (;;) {
    blancs();
    if (!sur('"') || !texte(cle)) return false;
    blancs();
    if (!car(':')) return false;
    blancs();
    Json lu;
    if (!valeur(lu, profondeur)) return false;
    // A repeated name keeps its first place and takes the last value, as
    // the general reader does (and as versJson would not write it).
    auto [it, neuve] = o.emplace(std::move(cle), std::move(lu));
    if (!neuve) {
      it->second = std::move(lu);
      if (!inexact()) return false;
    }
    blancs();
    if (car(',')) continue;
    return car('}');
  }
}

// ---- a collection split into its records ----

namespace {

// A record's field, as the JSON reader gives it.
Json valeurDe(const ValeurBrute& v) {
  if (v.genre == ValeurBrute::Genre::Texte && !v.echappee) return Json(std::string(v.texte));
  auto j = lireJson(v.brut);
  return j ? std::move(*j) : Json();
}

}  // namespace

std::optional<std::vector<RecordExact>> decouperCollectionExacte(std::string_view texte,
                                                                 const std::vector<std::string>* champs,
                                                                 std::vector<Json>* objets) {
  if (texte.size() < 2 || texte.front() != '[') return std::nullopt;
  LecteurJson l(texte, LecteurJson::Exactitude::Exigee);
  std::vector<RecordExact> r;
  if (objets) objets->clear();
  l.car('[');
  if (l.car(']')) {
    if (!l.auBout()) return std::nullopt;
    return r;
  }
  std::vector<std::string_view> noms;
  if (objets && champs)
    for (const auto& c : *champs) noms.push_back(c);
  std::vector<ValeurBrute> valeurs(noms.size());
  LecteurJson::Champs c{noms.data(), noms.size(), valeurs.data()};
  while (true) {
    const char* debut = l.position();
    if (!l.objetChamps(2, c) || !c.idTexte) return std::nullopt;
    RecordExact e{std::string_view(debut, static_cast<size_t>(l.position() - debut)), {}};
    if (c.idEchappe) {
      auto id = lireJson(std::string_view(c.id.data() - 1, c.id.size() + 2));
      if (!id || !id->is_string()) return std::nullopt;
      e.id = id->get<std::string>();
    } else {
      e.id.assign(c.id);
    }
    r.push_back(std::move(e));
    if (objets) {
      Json o = Json::object();
      for (size_t k = 0; k < noms.size(); ++k)
        if (valeurs[k].genre != ValeurBrute::Genre::Absente) o[std::string(noms[k])] = valeurDe(valeurs[k]);
      objets->push_back(std::move(o));
    }
    if (l.car(',')) continue;
    if (l.sur(']') && l.position() + 1 == l.finTexte()) return r;
    return std::nullopt;
  }
}

}  // namespace kobel
