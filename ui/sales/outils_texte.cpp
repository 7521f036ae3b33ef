/*
 * Walks UTF-8 text byte by byte or character by character for the sales screens: case mapping,
 * trimming, reading typed numbers and taking the first character. Bad bytes are passed along, not
 * reported.
 */
#include "ui/sales/outils_texte.hpp"

#include <utf8proc.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kobel {

namespace {
// Decodes one code point at a time, applies f and encodes the result. The text may change length
// in bytes, so the reserved size is only a first estimate.
template <class F>
std::string convertir(std::string_view t, F f) {
  std::string r;
  r.reserve(t.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(t.data());
  utf8proc_ssize_t reste = static_cast<utf8proc_ssize_t>(t.size());
  while (reste > 0) {
    utf8proc_int32_t c;
    utf8proc_ssize_t n = utf8proc_iterate(p, reste, &c);
    if (n <= 0) {  // not UTF-8: the byte stays
      r += static_cast<char>(*p);
      ++p;
      --reste;
      continue;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t m = utf8proc_encode_char(f(c), buf);
    r.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(m));
    p += n;
    reste -= n;
  }
  return r;
}

bool estBlanc(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::string minuscules(std::string_view t) { return convertir(t, utf8proc_tolower); }
std::string majuscules(std::string_view t) { return convertir(t, utf8proc_toupper); }

std::string rogner(std::string_view t) {
  size_t debut = 0, fin = t.size();
  while (debut < fin && estBlanc(static_cast<unsigned char>(t[debut]))) ++debut;
  while (fin > debut && estBlanc(static_cast<unsigned char>(t[fin - 1]))) --fin;
  return std::string(t.substr(debut, fin - debut));
}

// " 1 500,5 " becomes "1500.5" before it is converted. A comma counts as a decimal point, so
// "1,234.5" becomes "1.234.5" and is refused.
std::optional<double> lireNombreSaisi(std::string_view t) {
  std::string propre;
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (estBlanc(c)) continue;
    // U+00A0 and U+202F, the no-break spaces of French digit grouping.
    if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
        static_cast<unsigned char>(t[i + 2]) == 0xAF) {
      i += 2;
      continue;
    }
    propre += c == ',' ? '.' : static_cast<char>(c);
  }
  if (propre.empty()) return std::nullopt;
  // Without this filter strtod would also take words such as "inf" or "nan", and hexadecimal
  // numbers.
  for (char c : propre)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  errno = 0;
  char* fin = nullptr;
  double v = std::strtod(propre.c_str(), &fin);
  // The whole text must have been used: "12-3" stops after 12 and is refused.
  if (fin != propre.c_str() + propre.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string premierCaractere(std::string_view t) {
  if (t.empty()) return {};
  utf8proc_int32_t c;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(t.data()),
                                        static_cast<utf8proc_ssize_t>(t.size()), &c);
  // When the first byte does not begin a valid character, that single byte is returned.
  return std::string(t.substr(0, n > 0 ? static_cast<size_t>(n) : 1));
}

}  // namespace kobel
