#pragma once
// Money, dates and counts in the interface locale and the country's currency.
#include <cstdint>
#include <string>
#include <type_traits>

#include "ui/core/json.hpp"

namespace kobel {

// 1235 -> "1 235 FCFA" (fr-FR groups with U+202F, en-GB with a comma).
std::string formatMontant(int64_t montant);
// A stored amount, rounded to the unit as a record reads it; not a number -> 0.
std::string formatMontant(const Json& montant);
// Amounts are whole units: a computed double is rounded first (arrondiMontant).
template <class T>
  requires std::is_floating_point_v<T>
std::string formatMontant(T) = delete;
// Plain counts and quantities, grouped by the locale (up to 3 decimals).
std::string formatNombre(double valeur);
// "31/03/2026"; a 10-character date is read at local noon.
std::string formatDate(const std::string& dateOuInstant);
// "31/03/2026 08:15" (fr-FR) or "31/03/2026, 08:15" (en-GB).
std::string formatDateHeure(const std::string& instant);
// The currency symbol of the current country ("FCFA", "₦", "GH₵").
std::string monnaieCourante();

}  // namespace kobel
