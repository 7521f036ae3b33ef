// Money, counts and dates as a browser's Intl writes them for fr-FR and en-GB:
// fr-FR groups thousands with U+202F and writes decimals with a comma, en-GB
// groups with a comma and writes a decimal point; both write dates 31/03/2026.
#include "ui/core/formats.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "ui/core/codes.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

namespace {

bool enAnglais() { return localeCourante() == "en-GB"; }
std::string_view separateurMilliers() { return enAnglais() ? "," : "\u202F"; }
std::string_view separateurDecimal() { return enAnglais() ? "." : ","; }

// Digits of a whole number, grouped by three.
std::string grouper(std::string_view chiffres) {
  std::string r;
  std::string_view sep = separateurMilliers();
  r.reserve(chiffres.size() + chiffres.size() / 3 * sep.size());
  for (size_t i = 0; i < chiffres.size(); ++i) {
    if (i && (chiffres.size() - i) % 3 == 0) r += sep;
    r += chiffres[i];
  }
  return r;
}

std::string grouperEntier(int64_t n) {
  std::string s = std::to_string(n);
  if (n < 0) return "-" + grouper(std::string_view(s).substr(1));
  return grouper(s);
}

std::string dateCourte(const std::tm& tm) {
  char b[48];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return b;
}

}  // namespace

std::string monnaieCourante() { return std::string(paysCourant().monnaie); }

std::string formatMontant(int64_t m) { return grouperEntier(m) + " " + monnaieCourante(); }
std::string formatMontant(const Json& m) { return formatMontant(m.is_number() ? arrondiMontant(m.get<double>()) : 0); }

// At most three decimals, rounded half away from zero on the number's shortest
// decimal form (what Intl does: 1.0005 gives 1,001).
std::string formatNombre(double v) {
  if (!std::isfinite(v) || v == 0) return "0";
  char buf[64];
  auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(fin - buf));
  bool negatif = sci.front() == '-';
  if (negatif) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string chiffres;
  for (char c : sci.substr(0, e))
    if (c != '.') chiffres += c;
  int exposant = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exposant);
  // value = 0.chiffres × 10^(exposant + 1): split into a whole part and three decimals.
  const int n = static_cast<int>(chiffres.size());
  const int point = exposant + 1;
  std::string entier = point <= 0 ? "0"
                       : point >= n ? chiffres + std::string(static_cast<size_t>(point - n), '0')
                                    : chiffres.substr(0, static_cast<size_t>(point));
  // Three decimals, and the fourth digit that decides the rounding.
  auto chiffre = [&](int i) { return (i >= 0 && i < n) ? chiffres[static_cast<size_t>(i)] : '0'; };
  std::string decimales{chiffre(point), chiffre(point + 1), chiffre(point + 2)};
  bool arrondirHaut = chiffre(point + 3) >= '5';
  if (arrondirHaut) {
    std::string tout = entier + decimales;
    int k = static_cast<int>(tout.size()) - 1;
    while (k >= 0 && tout[static_cast<size_t>(k)] == '9') tout[static_cast<size_t>(k--)] = '0';
    if (k < 0) tout.insert(tout.begin(), '1');
    else ++tout[static_cast<size_t>(k)];
    entier = tout.substr(0, tout.size() - 3);
    decimales = tout.substr(tout.size() - 3);
  }
  while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
  size_t z = entier.find_first_not_of('0');
  entier = z == std::string::npos ? "0" : entier.substr(z);
  if (entier == "0" && decimales.empty()) return "0";  // never "-0"
  std::string r = negatif ? "-" : "";
  r += grouper(entier);
  if (!decimales.empty()) {
    r += separateurDecimal();
    r += decimales;
  }
  return r;
}

std::string formatDate(const std::string& v) {
  int64_t ms = 0;
  if (!(v.size() == 10 ? midiLocal(v, ms) : lireInstant(v, ms))) return v;
  return dateCourte(partiesLocales(ms));
}

std::string formatDateHeure(const std::string& v) {
  int64_t ms = 0;
  if (!lireInstant(v, ms)) return v;
  std::tm tm = partiesLocales(ms);
  char b[32];
  std::snprintf(b, sizeof b, "%s%02d:%02d", enAnglais() ? ", " : " ", tm.tm_hour, tm.tm_min);
  return dateCourte(tm) + b;
}

}  // namespace kobel
