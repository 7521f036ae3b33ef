/*
 * Walks UTF-8 text one code point at a time to change case, trim, drop control characters, count
 * characters and strip accents. Nearly everything rests on one decoder that reports a length of at
 * least one byte, even for invalid input, so loops that advance by that length always end. Invalid
 * bytes are carried through as they are.
 */
#include "ui/core/outils_texte.hpp"

#include <utf8proc.h>

namespace kobel {

// i must be below s.size(). On bad input the result is -1 with length 1, so the caller steps over
// one byte and resumes.
int32_t lireCaractere(std::string_view s, size_t i, size_t& longueur) {
  utf8proc_int32_t c = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &c);
  longueur = n > 0 ? static_cast<size_t>(n) : 1;
  return n > 0 ? c : -1;
}

namespace {
template <class F>
std::string convertir(std::string_view t, F f) {
  std::string r;
  // Only a first estimate: a case mapping may change the number of bytes a character takes.
  r.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    size_t n;
    utf8proc_int32_t c = lireCaractere(t, i, n);
    if (c < 0) {
      r += t[i];  // not UTF-8: the byte stays
    } else {
      utf8proc_uint8_t buf[4];
      utf8proc_ssize_t m = utf8proc_encode_char(f(c), buf);
      r.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(m));
    }
    i += n;
  }
  return r;
}

}  // namespace

bool estEspace(int32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      // -1, the mark of an invalid byte, falls through to here and is not a space, so trimming
      // stops at it.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string minuscules(std::string_view t) { return convertir(t, utf8proc_tolower); }
std::string majuscules(std::string_view t) { return convertir(t, utf8proc_toupper); }

std::string rogner(std::string_view t) { return std::string(rognerVue(t)); }

// The result points into t and must not outlive its storage. For " ab ", debut is 1 and fin ends
// at 3, giving "ab"; a blank text leaves fin equal to debut, giving an empty view.
std::string_view rognerVue(std::string_view t) {
  size_t debut = 0;
  while (debut < t.size()) {
    size_t n;
    if (!estEspace(lireCaractere(t, debut, n))) break;
    debut += n;
  }
  // Forward, so that multi-byte characters are read whole.
  size_t fin = debut;
  for (size_t i = debut; i < t.size();) {
    size_t n;
    bool espace = estEspace(lireCaractere(t, i, n));
    i += n;
    if (!espace) fin = i;
  }
  return t.substr(debut, fin - debut);
}

bool estControle(int32_t c) { return (c >= 0 && c < 0x20) || (c >= 0x7F && c <= 0x9F); }

namespace {
// Controls out; those `garder` accepts stay, the other white-space controls
// become one space (so that "Awa\tDiallo" does not read "AwaDiallo").
template <class F>
std::string sansControles(std::string_view t, F garder) {
  std::string r;
  r.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    size_t n;
    int32_t c = lireCaractere(t, i, n);
    // garder is consulted only for control characters. Each white-space control becomes its own
    // space, so CR LF gives two.
    if (!estControle(c) || garder(c)) r.append(t.substr(i, n));
    else if (estEspace(c)) r += ' ';
    i += n;
  }
  // Trimming comes last because removing a leading or trailing control can expose spaces behind
  // it.
  return rogner(r);
}
}  // namespace

std::string texteLigne(std::string_view t) {
  return sansControles(t, [](int32_t) { return false; });
}

std::string texteNote(std::string_view t) {
  return sansControles(t, [](int32_t c) { return c == '\n' || c == '\r' || c == '\t'; });
}

std::string premierCaractere(std::string_view t) {
  if (t.empty()) return {};
  size_t n;
  lireCaractere(t, 0, n);
  return std::string(t.substr(0, n));
}

size_t longueurTexte(std::string_view t) {
  size_t total = 0;
  for (size_t i = 0; i < t.size(); ++total) {
    size_t n;
    lireCaractere(t, i, n);
    i += n;
  }
  return total;
}

std::string sansMarquesCombinantes(std::string_view texte) {
  utf8proc_uint8_t* sortie = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(texte.data()),
                                    static_cast<utf8proc_ssize_t>(texte.size()), &sortie, UTF8PROC_DECOMPOSE);
  // A negative count is an error code, not a length, so the text is returned untouched.
  if (n < 0) return std::string(texte);
  std::string nfd(reinterpret_cast<char*>(sortie), static_cast<size_t>(n));
  std::free(sortie);
  std::string r;
  for (size_t i = 0; i < nfd.size();) {
    size_t l = 1;
    int32_t c = lireCaractere(nfd, i, l);
    // "É" decomposes into E and U+0301, and the second is dropped. Marks outside this range stay,
    // and the result is not recomposed.
    if (!(c >= 0x300 && c <= 0x36f)) r.append(nfd, i, l);
    i += l;
  }
  return r;
}

}  // namespace kobel
