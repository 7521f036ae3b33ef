/*
 * Reads one compact JSON object of plain values in a single pass and hands back the listed fields
 * without building a tree. One index moves through the text, shared by small parsers that each
 * step past what they accept. False means the text lies outside this narrow form, which valid JSON
 * can do too, and the outputs may then be partly filled.
 */
#include "ui/core/enregistrement.hpp"

#include <charconv>

#include "ui/core/texte_exact.hpp"

namespace kobel {

// The texts put in valeurs are views into t, so t must outlive them. noms and valeurs run in
// parallel, n entries each.
bool scannerObjetPlat(std::string_view t, const std::string_view* noms, size_t n, ValeurBrute* valeurs,
                      bool& idTexte) {
  idTexte = false;
  bool idVu = false;
  size_t i = 0;
  // A text without escapes or control characters, in valid UTF-8.
  auto texte = [&](std::string_view& v) {
    if (i >= t.size() || t[i] != '"') return false;
    size_t debut = ++i;
    while (i < t.size()) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      if (c == '"') {
        v = t.substr(debut, i - debut);
        ++i;
        return true;
      }
      if (c == '\\' || c < 0x20) return false;
      if (c < 0x80) {
        ++i;
        continue;
      }
      size_t k = sequenceUtf8(t, i);
      if (!k) return false;
      i += k;
    }
    return false;
  };
  auto chiffres = [&] {
    size_t d = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > d;
  };
  // JSON's number grammar; the value as the reader gives it as a double.
  auto nombre = [&](double& v) {
    size_t debut = i;
    if (i < t.size() && t[i] == '-') ++i;
    // A leading 0 ends the whole part: in 01 the scan stops before the 1, which the main loop then
    // refuses as neither comma nor brace.
    if (i < t.size() && t[i] == '0') ++i;
    else if (!chiffres()) return false;
    bool entier = true;
    if (i < t.size() && t[i] == '.') {
      entier = false;
      ++i;
      if (!chiffres()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      entier = false;
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      if (!chiffres()) return false;
    }
    auto [fin, ec] = std::from_chars(t.data() + debut, t.data() + i, v);
    if (ec != std::errc() || fin != t.data() + i || !std::isfinite(v)) return false;
    if (entier && v == 0) v = 0;  // "-0" is the integer 0
    return true;
  };
  auto litteral = [&](std::string_view mot) {
    if (t.compare(i, mot.size(), mot) != 0) return false;
    i += mot.size();
    return true;
  };
  for (size_t k = 0; k < n; ++k) valeurs[k] = ValeurBrute();
  if (t.empty() || t[0] != '{') return false;
  i = 1;
  if (i < t.size() && t[i] == '}') return i + 1 == t.size();
  while (true) {
    std::string_view cle;
    // The last test guarantees that t[i] exists when the value's first character is read.
    if (!texte(cle) || i >= t.size() || t[i++] != ':' || i >= t.size()) return false;
    ValeurBrute v;
    char c = t[i];
    if (c == '"') {
      v.genre = ValeurBrute::Genre::Texte;
      if (!texte(v.texte)) return false;
    } else if (c == 't' || c == 'f') {
      v.genre = ValeurBrute::Genre::Booleen;
      v.booleen = c == 't';
      if (!litteral(c == 't' ? "true" : "false")) return false;
    } else if (c == 'n') {
      v.genre = ValeurBrute::Genre::Nul;
      if (!litteral("null")) return false;
    } else {
      // Arrays, nested objects and spaces land here too, and fail for want of a digit.
      v.genre = ValeurBrute::Genre::Nombre;
      if (!nombre(v.nombre)) return false;
    }
    if (cle == "id") {
      if (idVu) return false;  // repeated: the last one counts, left to the reader
      idVu = true;
      idTexte = v.genre == ValeurBrute::Genre::Texte;
    }
    // An unlisted key finds no slot: its value has been checked, then is dropped.
    for (size_t k = 0; k < n; ++k)
      if (noms[k] == cle) {
        if (valeurs[k].genre != ValeurBrute::Genre::Absente) return false;  // repeated
        valeurs[k] = v;
        break;
      }
    if (i >= t.size()) return false;
    if (t[i] == ',') {
      ++i;
      continue;
    }
    return t[i] == '}' && i + 1 == t.size();
  }
}

}  // namespace kobel
