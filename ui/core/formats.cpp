// Provisional formats (French, FCFA) until the country table and locales land.
#include "ui/core/formats.hpp"

#include <cmath>
#include <cstdio>

#include "ui/core/codes.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

namespace {
std::string grouper(int64_t n) {
  std::string s = std::to_string(n < 0 ? -n : n), r;
  int k = 0;
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (k && k % 3 == 0) r.insert(0, "\u202F");
    r.insert(r.begin(), *it);
    ++k;
  }
  return (n < 0 ? "-" : "") + r;
}
}  // namespace

std::string monnaieCourante() { return "FCFA"; }
std::string formatMontant(double m) { return grouper(arrondiMontant(m)) + " " + monnaieCourante(); }
std::string formatMontant(const Json& m) { return formatMontant(m.is_number() ? m.get<double>() : 0.0); }
std::string formatNombre(double v) {
  double r = std::floor(v * 1000 + 0.5) / 1000;
  int64_t entier = static_cast<int64_t>(std::trunc(r));
  std::string s = grouper(entier);
  int64_t frac = static_cast<int64_t>(std::llround(std::fabs(r - static_cast<double>(entier)) * 1000));
  if (frac) {
    char b[24];
    std::snprintf(b, sizeof b, "%03lld", static_cast<long long>(frac));
    std::string f = b;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "," + f;
  }
  return s;
}
std::string formatDate(const std::string& v) {
  int64_t ms = 0;
  if (!(v.size() == 10 ? midiLocal(v, ms) : lireInstant(v, ms))) return v;
  std::string d = dateLocale(ms);
  return d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4);
}
std::string formatDateHeure(const std::string& v) {
  int64_t ms = 0;
  if (!lireInstant(v, ms)) return v;
  std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&s, &tm);
  char b[64];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour,
                tm.tm_min);
  return b;
}

}  // namespace kobel
