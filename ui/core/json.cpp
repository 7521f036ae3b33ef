/*
 * Writes JSON values as JSON.stringify does and reads text back without throwing. For writing,
 * versJson passes one growing string to ajouterJson, which recurses through arrays and objects and
 * leaves numbers to nombreJs and strings to ajouterEchappe. For reading, lireJson has the raw text
 * scanned for depth before the parser builds anything. That bounds the recursion for values read
 * here; a value built in code gets no such check. The field readers answer with a default instead
 * of an error.
 */
#include "ui/core/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kobel {

// Takes the shortest digits that read back as the same double, then places the decimal point by
// JavaScript's rules. 1500 arrives as "1.5e+03": digits "15", k = 2, n = 4, so two zeros are
// appended. 1500.5 has k = 5 and n = 4, so the point goes after the fourth digit.
std::string nombreJs(double x) {
  if (!std::isfinite(x)) return "null";
  // Also catches -0.0, which equals 0 and so loses its sign.
  if (x == 0) return "0";
  char buf[64];
  auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(fin - buf));
  std::string signe;
  if (sci.front() == '-') {
    signe = "-";
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string chiffres;
  for (char c : sci.substr(0, e))
    if (c != '.') chiffres += c;
  // stoi accepts the sign and the leading zero of exponents such as "+03" or "-07".
  int exposant = std::stoi(std::string(sci.substr(e + 1)));
  const int k = static_cast<int>(chiffres.size());
  const int n = exposant + 1;  // position of the decimal point
  std::string r;
  if (k <= n && n <= 21) {
    r = chiffres + std::string(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    r = chiffres.substr(0, static_cast<size_t>(n)) + "." + chiffres.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.000001 has n = -5: five zeros, then "1". At 1.5e-7, n is -6 and the exponent form takes
    // over.
    r = "0." + std::string(static_cast<size_t>(-n), '0') + chiffres;
  } else {
    r = chiffres.substr(0, 1);
    if (k > 1) r += "." + chiffres.substr(1);
    r += (n - 1 >= 0) ? "e+" : "e-";
    r += std::to_string(std::abs(n - 1));
  }
  return signe + r;
}

// Copies whole runs of plain bytes and stops only at those needing an escape. Bytes from 0x80 up
// pass unchanged and unchecked, so a UTF-8 sequence split between two calls comes out intact.
void ajouterEchappe(std::string& s, std::string_view t) {
  static const char* hex = "0123456789abcdef";
  size_t debut = 0;  // the run of bytes written as they are
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    s.append(t.data() + debut, i - debut);
    debut = i + 1;
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\b': s += "\\b"; break;
      case '\f': s += "\\f"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default: {
        char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        s.append(u, 6);
      }
    }
  }
  s.append(t.data() + debut, t.size() - debut);
}

namespace {
void ajouterTexte(std::string& s, const std::string& t) {
  s += '"';
  ajouterEchappe(s, t);
  s += '"';
}
}  // namespace

void ajouterJson(std::string& s, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: s += "null"; break;
    case Json::value_t::boolean: s += v.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: s += std::to_string(v.get<int64_t>()); break;
    // Kept apart from the signed case so that values above the int64_t maximum are not turned
    // negative.
    case Json::value_t::number_unsigned: s += std::to_string(v.get<uint64_t>()); break;
    // A double without a fraction loses its point (2.0 gives 2), so reading the text back yields
    // an integer type.
    case Json::value_t::number_float: s += nombreJs(v.get<double>()); break;
    case Json::value_t::string: ajouterTexte(s, v.get_ref<const std::string&>()); break;
    case Json::value_t::binary: s += "null"; break;
    case Json::value_t::array: {
      s += '[';
      bool premier = true;
      for (const auto& e : v) {
        if (!premier) s += ',';
        premier = false;
        ajouterJson(s, e);
      }
      s += ']';
      break;
    }
    case Json::value_t::object: {
      s += '{';
      bool premier = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!premier) s += ',';
        premier = false;
        ajouterTexte(s, it.key());
        s += ':';
        ajouterJson(s, it.value());
      }
      s += '}';
      break;
    }
  }
}

std::string versJson(const Json& v) {
  std::string s;
  ajouterJson(s, v);
  return s;
}

// Counts open brackets without matching their kinds: "[}" counts as closed and is left for the
// parser to refuse.
bool depasseProfondeur(std::string_view texte, int maximum) {
  int profondeur = 0;
  bool dansTexte = false;
  for (size_t i = 0; i < texte.size(); ++i) {
    char c = texte[i];
    if (dansTexte) {
      if (c == '\\') ++i;
      else if (c == '"') dansTexte = false;
    } else if (c == '"') {
      dansTexte = true;
    } else if (c == '[' || c == '{') {
      // Stops at the first bracket too many, without reading the rest. Text that is both too deep
      // and malformed further on is thus reported as tropProfond, not illisible.
      if (++profondeur > maximum) return true;
    } else if ((c == ']' || c == '}') && profondeur > 0) {
      --profondeur;
    }
  }
  return false;
}

std::optional<Json> lireJson(std::string_view texte, ErreurJson* erreur) {
  if (erreur) *erreur = ErreurJson::aucune;
  // Checked before parsing: the parser itself does not recurse, but the value
  // it would build could not be copied or written without recursing.
  if (depasseProfondeur(texte)) {
    if (erreur) *erreur = ErreurJson::tropProfond;
    return std::nullopt;
  }
  Json j = Json::parse(texte.begin(), texte.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    if (erreur) *erreur = ErreurJson::illisible;
    return std::nullopt;
  }
  return j;
}

std::string texteDe(const Json& o, std::string_view champ, std::string_view defaut) {
  if (!o.is_object()) return std::string(defaut);
  auto it = o.find(champ);
  if (it == o.end() || !it->is_string()) return std::string(defaut);
  return it->get<std::string>();
}

double nombreDe(const Json& o, std::string_view champ, double defaut) {
  if (!o.is_object()) return defaut;
  auto it = o.find(champ);
  if (it == o.end() || !it->is_number()) return defaut;
  double v = it->get<double>();
  // The parser yields no infinity or NaN, but a value built in code can hold one.
  return std::isfinite(v) ? v : defaut;
}

bool boolDe(const Json& o, std::string_view champ, bool defaut) {
  if (!o.is_object()) return defaut;
  auto it = o.find(champ);
  if (it == o.end() || !it->is_boolean()) return defaut;
  return it->get<bool>();
}

// Tells a missing field from an empty text, which texteDe with its usual default cannot.
bool estTexte(const Json& o, std::string_view champ) {
  if (!o.is_object()) return false;
  auto it = o.find(champ);
  return it != o.end() && it->is_string();
}

}  // namespace kobel
