/*
 * Turns typed text and stored JSON values into bounded numbers, and computes line amounts from an
 * exact decimal product. Typed text goes through one strict parser; the money and quantity readers
 * then apply their own limit and turn an excess into an error message. JSON values take a lenient
 * path, where a bad value becomes the caller's default and no message is produced. The line amount
 * leaves floating point early: both factors become scaled integers, so the product is rounded only
 * once.
 */
#include "ui/core/nombres.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ui/core/codes.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

namespace {
// The length of the group separator at position i (space, U+00A0, U+202F), 0 when none.
size_t separateurGroupe(std::string_view t, size_t i) {
  // Where char is signed, the byte 0xC2 reads as a negative number and would never equal 0xC2,
  // hence the cast.
  auto u = [&](size_t k) { return static_cast<unsigned char>(t[k]); };
  if (t[i] == ' ') return 1;
  if (u(i) == 0xC2 && i + 1 < t.size() && u(i + 1) == 0xA0) return 2;
  if (u(i) == 0xE2 && i + 2 < t.size() && u(i + 1) == 0x80 && u(i + 2) == 0xAF) return 3;
  return 0;
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

LectureNombre illisible() {
  LectureNombre r;
  r.erreur = tr("Nombre illisible : écrivez par exemple 1 500 ou 2,5."_fr);
  return r;
}

// A reading that already failed passes through with its own message, and an empty one passes
// because its value is 0. The limit itself is accepted.
LectureNombre borner(LectureNombre l, double maximum, TexteFr message) {
  if (l && std::fabs(l.valeur) > maximum) {
    l.erreur = tr(message);
    l.valeur = 0;
  }
  return l;
}

// A stored number within its limit, else the default.
double nombreBorne(const Json& objet, std::string_view champ, double defaut, double maximum) {
  if (!objet.is_object()) return defaut;
  auto it = objet.find(champ);
  if (it == objet.end() || !it->is_number()) return defaut;
  double v = it->get<double>();
  return std::isfinite(v) && std::fabs(v) <= maximum ? v : defaut;
}

// floor(a / b) for b > 0.
__int128 divisionPlancher(__int128 a, __int128 b) {
  // Integer division truncates toward zero: -7 / 2 gives -3 with remainder -1, so q is lowered to
  // -4.
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// Saturates symmetrically: the lowest result is -max, which can still be negated without overflow.
int64_t versInt64(__int128 v) {
  if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (v < -std::numeric_limits<int64_t>::max()) return -std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(v);
}
}  // namespace

LectureNombre lireNombre(std::string_view brut) {
  const std::string texte = rogner(brut);
  LectureNombre r;
  if (texte.empty()) {
    r.vide = true;
    return r;
  }
  std::string propre;  // sign, digits and '.', for from_chars
  size_t i = 0;
  // from_chars accepts a leading minus but no plus, so '+' is skipped and not copied.
  if (texte[0] == '-' || texte[0] == '+') {
    if (texte[0] == '-') propre += '-';
    i = 1;
  }
  bool virgule = false, chiffres = false;
  while (i < texte.size()) {
    char c = texte[i];
    if (chiffre(c)) {
      propre += c;
      chiffres = true;
      ++i;
    } else if (c == ',' || c == '.') {
      // Comma and point share one flag, so "1.500,25" is refused and the point is never taken for
      // a group mark.
      if (virgule) return illisible();
      virgule = true;
      propre += '.';
      ++i;
    } else if (size_t n = separateurGroupe(texte, i)) {
      // Only between two digits of the whole part: "1 500", never "1, 5" or "1 ,5".
      size_t suite = i + n;
      while (suite < texte.size() && separateurGroupe(texte, suite)) suite += separateurGroupe(texte, suite);
      if (virgule || i == 0 || !chiffre(texte[i - 1]) || suite >= texte.size() || !chiffre(texte[suite]))
        return illisible();
      i = suite;
    } else {
      return illisible();
    }
  }
  if (!chiffres) return illisible();
  if (propre.back() == '.') propre.pop_back();  // "12," reads as 12
  const char* debut = propre.data();
  // Puts a digit before the point: ",5" became ".5" and ends as "0.5"; "-,5" ends as "-0.5".
  if (*debut == '-' && propre.size() > 1 && propre[1] == '.') propre.insert(1, "0");
  else if (*debut == '.') propre.insert(0, "0");
  double v = 0;
  auto [fin, ec] = std::from_chars(propre.data(), propre.data() + propre.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || fin != propre.data() + propre.size() || !std::isfinite(v)) {
    // Too long to be any amount or quantity: the limits below would refuse it.
    r.erreur = tr("Nombre trop grand."_fr);
    return r;
  }
  r.valeur = v == 0 ? 0 : v;  // no "-0"
  return r;
}

LectureNombre lireMontant(std::string_view texte) {
  return borner(lireNombre(texte), MONTANT_MAXIMUM, "Montant trop grand : au plus 1 000 000 000 000."_fr);
}

LectureNombre lireQuantite(std::string_view texte) {
  LectureNombre l = borner(lireNombre(texte), QUANTITE_MAXIMUM, "Quantité trop grande : au plus 1 000 000 000."_fr);
  // Rounding comes after the limit check: "1000000000,0001" is refused although it would round to
  // the limit.
  if (l) l.valeur = arrondiQuantite(l.valeur);
  return l;
}

double montantDe(const Json& objet, std::string_view champ, double defaut) {
  return nombreBorne(objet, champ, defaut, MONTANT_MAXIMUM);
}

double quantiteDe(const Json& objet, std::string_view champ, double defaut) {
  return arrondiQuantite(nombreBorne(objet, champ, defaut, QUANTITE_MAXIMUM));
}

int64_t montantEntierDe(const Json& objet, std::string_view champ, int64_t defaut) {
  if (!objet.is_object()) return defaut;
  auto it = objet.find(champ);
  if (it == objet.end() || !it->is_number()) return defaut;
  double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > MONTANT_MAXIMUM) return defaut;
  return arrondiMontant(v);
}

double arrondiQuantite(double x) {
  if (!std::isfinite(x)) return 0;
  double r = std::floor(x * 1000 + 0.5) / 1000;
  return r == 0 ? 0 : r;
}

int64_t montantLigne(double quantite, double prixUnitaire, double remise) {
  if (!std::isfinite(quantite) || !std::isfinite(prixUnitaire)) return std::max<int64_t>(0, -arrondiMontant(remise));
  // Quantities carry three decimals at most, prices six here: both become exact integers.
  constexpr double LIMITE = 1e15;  // far beyond any accepted value; keeps the products inside 128 bits
  // Converting a double outside the int64_t range is undefined, so both factors are clamped first:
  // q to 10^15, p to 10^18. Their product stays near 10^33 at most, well inside 128 bits.
  const double q = std::clamp(std::floor(quantite * 1000 + 0.5), -LIMITE, LIMITE);
  const double p = std::clamp(std::floor(prixUnitaire * 1e6 + 0.5), -LIMITE * 1e3, LIMITE * 1e3);
  __int128 produit = static_cast<__int128>(static_cast<int64_t>(q)) * static_cast<__int128>(static_cast<int64_t>(p));
  // ÷ 10^9, halves upward.
  const __int128 unite = 1000000000;
  // For 0.142 × 1250, q is 142 and p is 1250000000; the product 177500000000 plus half a unit
  // gives 178000000000, hence 178. The floor matters below zero: -2.6 must give -3, where
  // truncation would give -2.
  __int128 arrondi = divisionPlancher(produit + unite / 2, unite);
  __int128 montant = arrondi - arrondiMontant(remise);
  return montant < 0 ? 0 : versInt64(montant);
}

}  // namespace kobel
