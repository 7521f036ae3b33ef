/*
 * Builds two printable pages for a sale, a receipt in "ticket" format and an invoice in "a4", each
 * headed by the escaped sale number, and opens them as commercial documents under that number.
 */
#include "ui/sales/documents.hpp"

#include "ui/core/pont.hpp"
#include "ui/sales/imprimables.hpp"

namespace kobel {

std::string pageRecu(Environnement&, const Vente& vente) {
  return pageImprimable(vente.numero, "<h1>" + echapperHtml(vente.numero) + "</h1>", "ticket");
}

std::string pageFacture(Environnement&, const Vente& vente) {
  return pageImprimable(vente.numero, "<h1>" + echapperHtml(vente.numero) + "</h1>", "a4");
}

void imprimerRecu(Contexte& ctx, const Vente& vente) {
  ouvrirDocumentCommercial(ctx, pageRecu(ctx.env, vente), vente.numero, "Reçu");
}

void imprimerFacture(Contexte& ctx, const Vente& vente) {
  ouvrirDocumentCommercial(ctx, pageFacture(ctx.env, vente), vente.numero, "Facture");
}

}  // namespace kobel
