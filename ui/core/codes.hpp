#pragma once
// Storage keys, reference codes, document numbers, money rounding, audit trail.
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/cles.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"

namespace kobel {

// Next reference code: "ART" and [ART-0009, ART-A7] give ART-0010.
std::string prochainCode(const std::vector<Json>& liste, std::string_view prefixe);
// Next document number: "FAC", 2026 and [FAC-2025-000041, FAC-2026-000002] give FAC-2026-000003.
std::string prochainNumero(const std::vector<Json>& liste, std::string_view prefixe, int annee);

// Whole units, halves upward (2.5 -> 3, -2.5 -> -2); not a finite number -> 0; beyond
// the 64-bit range, the nearest value of that range (never INT64_MIN).
int64_t arrondiMontant(double valeur);
int64_t arrondiMontant(const Json& valeur);

// Audit trail: newest first, 5000 kept.
inline constexpr size_t EVENEMENTS_GARDES = 5000;
void noterEvenement(Environnement& env, std::string_view action, std::string_view detail);

}  // namespace kobel
