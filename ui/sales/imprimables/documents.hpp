#pragma once
// The receipt (80 mm ticket) and the A4 invoice of a sale: self-contained
// pages handed to the host, which opens them for printing.
#include <string>

#include "ui/core/ecran.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// The pages themselves (escaped, styles inline), for tests and previews.
std::string pageRecu(Environnement& env, const Vente& vente);
std::string pageFacture(Environnement& env, const Vente& vente);

// Build the page, check its size and open it (reference: the sale's number).
// A page too large or a host refusal is shown as a notice in French.
void imprimerRecu(Contexte& ctx, const Vente& vente);
void imprimerFacture(Contexte& ctx, const Vente& vente);

// The events "documents.recu" and "documents.facture" (target: a stored sale's
// id) print that sale; they are accepted while this module is open and the
// role may open it. A button anywhere in the module can send them.
inline constexpr std::string_view MODULE_DOCUMENTS = "ventes-achats";

}  // namespace kobel
