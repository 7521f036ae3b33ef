#pragma once
// Pieces the staff and payroll screens share.
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/html.hpp"
#include "ui/money/comptes/comptes.hpp"

namespace kobel {

// The month chooser: "‹" (Mois précédent), the month's long name, "›" (Mois
// suivant), sending "<module>.mois-precedent" and "<module>.mois-suivant".
Noeud choixMois(std::string_view module, std::string_view mois);
// The account proposed to pay from: the first in use of type caisse, else the first in use.
std::string compteParDefaut(const std::vector<Compte>& comptes);

}  // namespace kobel
