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
class Stockage;

// The number of a new record of a numbered collection (sales, payments,
// quotes, purchases, inventories, write-offs, money operations…): its prefix,
// the local year of the record's instant, and one more than the highest
// counter of that prefix and year among the stored records, at least six
// digits. "FAC" at an instant of 2026 with FAC-2025-000041 and FAC-2026-000002
// stored gives FAC-2026-000003; each prefix restarts at 000001 every year.
// A collection declared numbered (DeclarationCollection::numerotee) answers
// through its counter index; any other is read record by record.
std::string numeroSuivant(const Stockage& stockage, std::string_view cle, std::string_view prefixe,
                          int64_t instantMs);

// Whole units, halves upward (2.5 -> 3, -2.5 -> -2); not a finite number -> 0; beyond
// the 64-bit range, the nearest value of that range (never INT64_MIN).
int64_t arrondiMontant(double valeur);
int64_t arrondiMontant(const Json& valeur);
// A stored amount as a record's reading gives it (a column read beside the
// row): a finite number within MONTANT_MAXIMUM, rounded; anything else 0.
int64_t montantStocke(double valeur);

// Audit trail: newest first, 5000 kept.
inline constexpr size_t EVENEMENTS_GARDES = 5000;
void noterEvenement(Environnement& env, std::string_view action, std::string_view detail);

}  // namespace kobel
