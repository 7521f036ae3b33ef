#pragma once
// The customer's statement of account: an A4 page with each sale and payment
// in date order, the running balance and what he still has to pay.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/ecran.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// The page itself: the customer's sales not cancelled, then his payments not
// cancelled, sorted by date (equal dates: sales first, then stored order);
// the running balance starts at 0; "Reste à payer" is the amount given (his
// position's, which also counts write-offs). Records of other customers are
// left out.
std::string pageReleve(Environnement& env, const Client& client, const std::vector<Vente>& ventes,
                       const std::vector<Encaissement>& encaissements, int64_t du);

// Builds the page and opens it (title "Relevé CLI-0001", reference
// "REL-CLI-0001", kind "Facture").
void imprimerReleve(Contexte& ctx, const Client& client, const std::vector<Vente>& ventes,
                    const std::vector<Encaissement>& encaissements, int64_t du);

}  // namespace kobel
