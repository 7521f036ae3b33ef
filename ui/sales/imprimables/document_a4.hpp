#pragma once
// The generic A4 document: quotes, purchase orders and purchase vouchers share
// one page (the company in the header, the document's title, number and date,
// the other party, the lines and the total, mentions, the footer).
#include <cstddef>
#include <string>
#include <vector>

#include "ui/core/ecran.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

struct DemandeDocument {
  std::string titre;   // the heading, already in the interface language ("BON D'ACHAT")
  std::string numero;  // also the reference handed to the host
  std::string date;    // ISO instant or YYYY-MM-DD
  std::string tiers;   // the other party's name
  std::string tiersDetail;         // a second line, or empty
  std::vector<LigneVente> lignes;  // label, quantity, unit price, line discount
  int64_t remise = 0;              // discount on the whole document (shown when above 0)
  int64_t total = 0;
  std::vector<std::string> mentions;  // paragraphs under the table, in the interface language
  std::string etat;                   // shown in red under the date ("ANNULÉ"), or empty
  std::string kind;                   // the document kind for the host: "Devis", "Bon de commande", "Bon d'achat"
};

// The page (self-contained HTML, every value escaped).
std::string pageDocument(const DemandeDocument& demande, const Structure& entreprise);
// Builds the page and opens it (page title: title, a space, number). A page
// above TAILLE_MAX_IMPRIMABLE, or a refusal of the host, is shown in a message box.
void imprimerDocument(Contexte& ctx, const DemandeDocument& demande, const Structure& entreprise);

}  // namespace kobel
