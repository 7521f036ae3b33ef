/*
 * Cuts the text of a JSON array of objects into one view per record plus its id, in a single walk,
 * and gives up at the first byte it cannot prove canonical. decouperCollectionExacte steps through
 * the array and lets a Scanner read each record; objet and valeur call each other for nested
 * content. They all share the cursor i_, which each reader moves past what it accepted. After a
 * false the cursor may stand anywhere, so the failure is passed straight up and nothing is
 * retried. The views returned point into the input, which must outlive them.
 */
#include "ui/core/texte_exact.hpp"

#include <charconv>
#include <cmath>

namespace kobel {

// Answers 0 for plain ASCII as well as for invalid bytes, so callers deal with bytes below 0x80
// first. The bytes C3 A9 give 2; a C3 at the very end of the text gives 0.
size_t sequenceUtf8(std::string_view t, size_t i) {
  // Past the end this reads as 0, which is no continuation byte, so a cut sequence fails without
  // separate bounds checks.
  auto o = [&](size_t k) { return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0; };
  auto suite = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  unsigned char a = o(0);
  // C0 and C1 could only encode ASCII in two bytes, an overlong form, so two-byte leads start at
  // C2.
  if (a >= 0xC2 && a <= 0xDF) return suite(o(1)) ? 2 : 0;
  if (a >= 0xE0 && a <= 0xEF) {
    unsigned char b = o(1);
    // After E0 a second byte below A0 would be overlong (under U+0800); after ED one above 9F
    // would be a surrogate, since U+D800 is ED A0 80.
    bool ok = a == 0xE0 ? (b >= 0xA0 && b <= 0xBF) : a == 0xED ? (b >= 0x80 && b <= 0x9F) : suite(b);
    return ok && suite(o(2)) ? 3 : 0;
  }
  if (a >= 0xF0 && a <= 0xF4) {
    unsigned char b = o(1);
    // After F0 a second byte below 90 would be overlong; after F4 the limit is 8F, because F4 8F
    // BF BF is U+10FFFF.
    bool ok = a == 0xF0 ? (b >= 0x90 && b <= 0xBF) : a == 0xF4 ? (b >= 0x80 && b <= 0x8F) : suite(b);
    return ok && suite(o(2)) && suite(o(3)) ? 4 : 0;
  }
  return 0;
}

namespace {

// Checks one value written exactly as versJson writes it; `t` and `i` walk the
// text. Every "false" means "not proven": the caller falls back.
class Scanner {
 public:
  explicit Scanner(std::string_view t) : t_(t) {}

  std::string_view t_;
  size_t i_ = 0;

  bool fin() const { return i_ >= t_.size(); }
  // Reads without a bounds check: call it only when fin() is false.
  char c() const { return t_[i_]; }

  // A text: raw bytes from 0x20 (valid UTF-8), and only the escapes versJson writes.
  bool texte(bool& echappements) {
    echappements = false;
    if (fin() || c() != '"') return false;
    ++i_;
    while (i_ < t_.size()) {
      unsigned char x = static_cast<unsigned char>(t_[i_]);
      if (x == '"') {
        ++i_;
        return true;
      }
      if (x < 0x20) return false;
      if (x == '\\') {
        echappements = true;
        if (i_ + 1 >= t_.size()) return false;
        char e = t_[i_ + 1];
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          i_ += 2;
          continue;
        }
        // \u00XX in lower case, only for the control characters without a short form.
        if (e != 'u' || i_ + 6 > t_.size() || t_[i_ + 2] != '0' || t_[i_ + 3] != '0') return false;
        char h = t_[i_ + 4], l = t_[i_ + 5];
        int v;
        if (h == '0') v = 0;
        else if (h == '1') v = 16;
        else return false;
        if (l >= '0' && l <= '9') v += l - '0';
        else if (l >= 'a' && l <= 'f') v += l - 'a' + 10;
        else return false;
        if (v == '\b' || v == '\f' || v == '\n' || v == '\r' || v == '\t') return false;
        i_ += 6;
        continue;
      }
      if (x < 0x80) {
        ++i_;
        continue;
      }
      if (!utf8()) return false;
    }
    return false;
  }

  bool utf8() {
    size_t n = sequenceUtf8(t_, i_);
    i_ += n;
    return n != 0;
  }

  // A number in the form versJson gives it back: an integer without sign of
  // zero or leading zero (short enough to stay an integer), or a decimal
  // exactly as nombreJs writes its double.
  bool nombre() {
    size_t debut = i_;
    if (!fin() && c() == '-') ++i_;
    size_t chiffres = i_;
    while (!fin() && c() >= '0' && c() <= '9') ++i_;
    size_t n = i_ - chiffres;
    if (n == 0) return false;
    bool entier = fin() || (c() != '.' && c() != 'e' && c() != 'E');
    if (entier) {
      if (t_[chiffres] == '0' && (n > 1 || chiffres != debut)) return false;  // "01", "-0"
      // Eighteen digits stay below 2^63 (about 9.2e18), so the integer cannot overflow 64 bits;
      // longer ones are left to the general path.
      return n <= 18;
    }
    if (!fin() && c() == '.') {
      ++i_;
      size_t d = i_;
      while (!fin() && c() >= '0' && c() <= '9') ++i_;
      if (i_ == d) return false;
    }
    if (!fin() && (c() == 'e' || c() == 'E')) {
      ++i_;
      if (!fin() && (c() == '+' || c() == '-')) ++i_;
      size_t d = i_;
      while (!fin() && c() >= '0' && c() <= '9') ++i_;
      if (i_ == d) return false;
    }
    std::string_view s = t_.substr(debut, i_ - debut);
    double v;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
    // Writing the double back must give the same bytes, so of two spellings of one value, such as
    // 1.5 and 1.50, at most one passes.
    return nombreJs(v) == s;
  }

  bool litteral(std::string_view mot) {
    // compare stops at the end of the text, so a cut "tru" is simply unequal.
    if (t_.compare(i_, mot.size(), mot) != 0) return false;
    i_ += mot.size();
    return true;
  }

  // Any value at nesting `profondeur` (the collection's array is 1).
  bool valeur(int profondeur) {
    if (fin()) return false;
    switch (c()) {
      case '"': {
        bool e;
        return texte(e);
      }
      case '{': return objet(profondeur + 1, nullptr);
      case '[': {
        // `profondeur` is the level of the enclosing container: an array in a record's field
        // (record at 2) counts as 3. Objects make the same check on entering objet, which also
        // bounds the recursion.
        if (profondeur + 1 > PROFONDEUR_MAX_JSON) return false;
        ++i_;
        if (!fin() && c() == ']') {
          ++i_;
          return true;
        }
        while (true) {
          // A value must follow each comma: in "[1,]" the bracket reaches nombre, which finds no
          // digit and refuses.
          if (!valeur(profondeur + 1)) return false;
          if (fin()) return false;
          if (c() == ',') {
            ++i_;
            continue;
          }
          if (c() == ']') {
            ++i_;
            return true;
          }
          return false;
        }
      }
      case 't': return litteral("true");
      case 'f': return litteral("false");
      case 'n': return litteral("null");
      default: return nombre();
    }
  }

  // The top-level fields of a record that the caller asked for.
  struct Membres {
    std::string_view id;
    bool idAvecEchappements = false;
    bool idTrouve = false;
    const std::vector<std::string>* champs = nullptr;
    std::vector<std::pair<std::string_view, std::string_view>> trouves;  // field, value text
  };

  // An object at nesting `profondeur`, its keys all different.
  bool objet(int profondeur, Membres* membres) {
    if (profondeur > PROFONDEUR_MAX_JSON || fin() || c() != '{') return false;
    ++i_;
    if (!fin() && c() == '}') {
      ++i_;
      return true;
    }
    // cles_ works as a stack: this object's keys start here, and those of nested objects are
    // removed before its next key is compared. An inner "id" therefore never clashes with the
    // outer one.
    size_t premiereCle = cles_.size();
    struct Nettoyage {
      std::vector<std::string_view>& v;
      size_t n;
      ~Nettoyage() { v.resize(n); }
    } nettoyage{cles_, premiereCle};
    while (true) {
      size_t debutCle = i_;
      bool echappee;
      if (!texte(echappee)) return false;
      std::string_view cle = t_.substr(debutCle, i_ - debutCle);  // with its quotes
      // Canonical texts are equal exactly when their values are.
      for (size_t k = premiereCle; k < cles_.size(); ++k)
        if (cles_[k] == cle) return false;
      cles_.push_back(cle);
      if (fin() || c() != ':') return false;
      ++i_;
      size_t debutValeur = i_;
      if (!valeur(profondeur)) return false;
      if (membres) {
        std::string_view v = t_.substr(debutValeur, i_ - debutValeur);
        std::string_view nom = cle.substr(1, cle.size() - 2);
        // A numeric id leaves idTrouve false, and the whole collection is then refused.
        if (!echappee && nom == "id" && !v.empty() && v.front() == '"') {
          membres->idTrouve = true;
          membres->id = v.substr(1, v.size() - 2);
          membres->idAvecEchappements = v.find('\\') != std::string_view::npos;
        }
        if (membres->champs && !echappee)
          for (const auto& ch : *membres->champs)
            if (ch == nom) membres->trouves.emplace_back(nom, v);
      }
      if (fin()) return false;
      if (c() == ',') {
        ++i_;
        continue;
      }
      if (c() == '}') {
        ++i_;
        return true;
      }
      return false;
    }
  }

 private:
  std::vector<std::string_view> cles_;  // keys of the objects being read, innermost last
};

// A value of a record's field, as the JSON reader gives it.
Json valeurDe(std::string_view v) {
  // Without a backslash the bytes between the quotes are the value itself, so no parser is needed.
  if (v.size() >= 2 && v.front() == '"' && v.find('\\') == std::string_view::npos)
    return Json(std::string(v.substr(1, v.size() - 2)));
  auto j = lireJson(v);
  return j ? std::move(*j) : Json();
}

}  // namespace

std::optional<std::vector<RecordExact>> decouperCollectionExacte(std::string_view texte,
                                                                 const std::vector<std::string>* champs,
                                                                 std::vector<Json>* objets) {
  Scanner s(texte);
  if (texte.size() < 2 || texte.front() != '[') return std::nullopt;
  std::vector<RecordExact> r;
  // After a nullopt this list may still hold the records read before the stop; use it only with a
  // result.
  if (objets) objets->clear();
  s.i_ = 1;
  if (texte[1] == ']') {
    if (texte.size() != 2) return std::nullopt;
    return r;
  }
  Scanner::Membres m;
  m.champs = objets ? champs : nullptr;
  while (true) {
    size_t debut = s.i_;
    // The same Membres serves every record, so without this reset a record lacking an id would
    // pass with its predecessor's.
    m.idTrouve = false;
    m.trouves.clear();
    if (!s.objet(2, &m) || !m.idTrouve) return std::nullopt;
    RecordExact e{texte.substr(debut, s.i_ - debut), {}};
    if (m.idAvecEchappements) {
      // The id's view lies inside `texte`: the pointer difference gives its offset, and one byte
      // more on each side takes in the quotes lireJson needs.
      auto id = lireJson(texte.substr(m.id.data() - 1 - texte.data(), m.id.size() + 2));
      if (!id || !id->is_string()) return std::nullopt;
      e.id = id->get<std::string>();
    } else {
      e.id.assign(m.id);
    }
    r.push_back(std::move(e));
    if (objets) {
      Json o = Json::object();
      for (const auto& [nom, v] : m.trouves) o[std::string(nom)] = valeurDe(v);
      objets->push_back(std::move(o));
    }
    if (s.fin()) return std::nullopt;
    if (s.c() == ',') {
      ++s.i_;
      continue;
    }
    // The closing bracket must be the last byte, so even a final newline is refused.
    if (s.c() == ']' && s.i_ + 1 == texte.size()) return r;
    return std::nullopt;
  }
}

}  // namespace kobel
