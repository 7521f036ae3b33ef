#include "ui/core/codes.hpp"

#include <cmath>
#include <limits>
#include <cstdio>

namespace kobel {

const std::vector<CleStockage> CLES_STOCKAGE = {
    {"structure", "kobel-durim-structure"},
    {"utilisateurs", "kobel-durim-utilisateurs-v1"},
    {"articles", "kobel-durim-articles-v1"},
    {"clients", "kobel-durim-clients-v1"},
    {"ventes", "kobel-durim-ventes-v1"},
    {"encaissements", "kobel-durim-encaissements-v1"},
    {"journal", "kobel-durim-journal-v1"},
    {"magasins", "kobel-durim-magasins-v1"},
    {"mouvements", "kobel-durim-mouvements-v1"},
    {"fournisseurs", "kobel-durim-fournisseurs-v1"},
    {"achats", "kobel-durim-achats-v1"},
    {"paiementsFournisseurs", "kobel-durim-paiements-fournisseurs-v1"},
    {"inventaires", "kobel-durim-inventaires-v1"},
    {"documents", "kobel-durim-documents-v1"},
    {"comptes", "kobel-durim-comptes-v1"},
    {"operations", "kobel-durim-operations-v1"},
    {"creancesPerdues", "kobel-durim-creances-perdues-v1"},
    {"prets", "kobel-durim-prets-v1"},
    {"obligations", "kobel-durim-obligations-fiscales-v1"},
    {"rapprochements", "kobel-durim-rapprochements-v1"},
    {"projet", "kobel-durim-projet-v1"},
    {"demarches", "kobel-durim-demarches-v1"},
    {"planAffaires", "kobel-durim-plan-affaires-v1"},
    {"partagesPlan", "kobel-durim-plan-partages-v1"},
    {"coffre", "kobel-durim-coffre-v1"},
    {"fichesLues", "kobel-durim-fiches-lues-v1"},
    {"employes", "kobel-durim-employes-v1"},
    {"presences", "kobel-durim-presences-v1"},
    {"taches", "kobel-durim-taches-v1"},
    {"avances", "kobel-durim-avances-v1"},
    {"bulletins", "kobel-durim-bulletins-v1"},
    {"bareme", "kobel-durim-bareme-paie-v1"},
    {"entites", "kobel-durim-entites-v1"},
    {"evenementsPrevision", "kobel-durim-previsions-evenements-v1"},
    {"importsTelephone", "kobel-durim-imports-telephone-v1"},
};

std::string_view cleDe(std::string_view nom) {
  for (const auto& c : CLES_STOCKAGE)
    if (c.nom == nom) return c.cle;
  return {};
}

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

std::string prochainNumero(const std::vector<Json>& liste, std::string_view prefixe, int annee) {
  char an[8];
  std::snprintf(an, sizeof an, "%04d", annee);
  std::string debut = std::string(prefixe) + "-" + an + "-";
  uint64_t max = 0;
  for (const auto& r : liste) {
    std::string numero = texteDe(r, "numero");
    if (numero.rfind(debut, 0) != 0) continue;
    std::string reste = numero.substr(debut.size());
    // Read as a decimal number; anything unreadable counts 0.
    bool lisible = !reste.empty() && reste.size() <= 18;
    uint64_t n = 0;
    for (char c : reste) {
      if (c < '0' || c > '9') {
        lisible = false;
        break;
      }
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (lisible) max = std::max(max, n);
  }
  return debut + compleTe(max + 1, 6);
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

void noterEvenement(Environnement& env, std::string_view action, std::string_view detail) {
  Json e = Json::object();
  e["id"] = env.nouvelId();
  e["date"] = env.maintenantIso();
  e["action"] = std::string(action);
  e["detail"] = std::string(detail);
  auto cle = cleDe("journal");
  // Inside the event's transaction: a refusal undoes the whole event.
  env.stockage.ajouterEnTete(cle, e);
  env.stockage.tronquer(cle, EVENEMENTS_GARDES);
}

}  // namespace kobel
