#include "ui/core/codes.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <limits>
#include <cstdio>

namespace kobel {

namespace {
// The run of decimal digits at the very end of a text, as a number (none: 0).
uint64_t chiffresFinaux(const std::string& t) {
  size_t i = t.size();
  while (i > 0 && t[i - 1] >= '0' && t[i - 1] <= '9') --i;
  uint64_t n = 0;
  for (size_t k = i; k < t.size(); ++k) {
    if (n > 1'000'000'000'000'000ULL) break;  // absurdly long runs stop growing
    n = n * 10 + static_cast<uint64_t>(t[k] - '0');
  }
  return n;
}
std::string compleTe(uint64_t n, size_t largeur) {
  std::string s = std::to_string(n);
  if (s.size() < largeur) s.insert(0, largeur - s.size(), '0');
  return s;
}
}  // namespace

std::string prochainCode(const std::vector<Json>& liste, std::string_view prefixe) {
  uint64_t max = 0;
  for (const auto& r : liste) max = std::max(max, chiffresFinaux(texteDe(r, "code")));
  return std::string(prefixe) + "-" + compleTe(max + 1, 4);
}

std::string numeroSuivant(const Stockage& s, std::string_view cle, std::string_view prefixe, int64_t instantMs) {
  const std::string debut = std::string(prefixe) + "-" + dateLocale(instantMs).substr(0, 4) + "-";
  std::optional<int64_t> plusGrand = s.plusGrandCompteur(cle, debut);
  if (!plusGrand) {
    // The same reading as the counter index: the rest after the year, a
    // decimal of 1 to 18 digits, anything else 0.
    int64_t max = 0;
    s.pourChaque(cle, [&](Enregistrement&& e) {
      auto j = lireJson(e.texte);
      const std::string numero = j ? texteDe(*j, "numero") : std::string();
      if (numero.rfind(debut, 0) != 0) return true;
      const std::string_view reste = std::string_view(numero).substr(debut.size());
      if (reste.empty() || reste.size() > 18 ||
          reste.find_first_not_of("0123456789") != std::string_view::npos)
        return true;
      max = std::max<int64_t>(max, std::stoll(std::string(reste)));
      return true;
    });
    plusGrand = max;
  }
  return debut + compleTe(static_cast<uint64_t>(*plusGrand) + 1, 6);
}

int64_t arrondiMontant(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::floor(v + 0.5);
  // Beyond what 64 bits hold, the nearest value they hold (never INT64_MIN, which has no opposite).
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775807.0) return -std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(r);
}

int64_t arrondiMontant(const Json& v) { return v.is_number() ? arrondiMontant(v.get<double>()) : 0; }

int64_t montantStocke(double v) {
  return std::isfinite(v) && std::fabs(v) <= MONTANT_MAXIMUM ? arrondiMontant(v) : 0;
}

namespace {
// The audit trail in a table of its own: each event is appended at its end and
// the oldest one dropped, without an index (it is read newest first, by pages).
const bool journalDeclare =
    inscrireCollection(DeclarationCollection{std::string(cle::journal), {}, "", false});
}  // namespace

void noterEvenement(Environnement& env, std::string_view action, std::string_view detail) {
  Json e = Json::object();
  e["id"] = env.nouvelId();
  e["date"] = env.maintenantIso();
  e["action"] = std::string(action);
  e["detail"] = std::string(detail);
  auto cle = cle::journal;
  // Inside the event's transaction: a refusal undoes the whole event.
  env.stockage.ajouterEnTete(cle, e);
  env.stockage.tronquer(cle, EVENEMENTS_GARDES);
}

}  // namespace kobel
