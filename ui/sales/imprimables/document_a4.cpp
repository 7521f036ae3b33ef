#include "ui/sales/imprimables/document_a4.hpp"

#include "ui/core/codes.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {
std::string e(const std::string& t) { return echapperHtml(t); }
}  // namespace

// Built from the blocks the invoice uses (header band, table, footer), so every
// A4 page has one look and one width.
std::string pageDocument(const DemandeDocument& d, const Structure& entreprise) {
  // 1. The header: the company on the left, the document on the right.
  std::string gauche = imageLogo() + "<h2>" + e(rogner(entreprise.nom)) + "</h2>";
  const std::string lieu = joindreNonVides({rogner(entreprise.commune), rogner(entreprise.region)}, ", ");
  if (!lieu.empty()) gauche += "<p>" + e(lieu) + "</p>";
  std::string droite = blocDocumentA4(d.titre, d.numero, formatDate(d.date));
  if (!d.etat.empty()) droite += "<p class=\"annulee\">" + e(d.etat) + "</p>";
  std::string corps = enteteA4(gauche, droite);
  // 2. The other party.
  corps += "<p class=\"tiers\"><strong>" + e(d.tiers) + "</strong>";
  if (!d.tiersDetail.empty()) corps += "<br>" + e(d.tiersDetail);
  corps += "</p>";
  // 3. The lines, 4. the totals.
  const std::vector<ColonneImprimable> colonnes = {
      {tr("Désignation"_fr), false}, {tr("Quantité"_fr), true}, {tr("Prix unitaire"_fr), true}, {tr("Montant"_fr), true}};
  std::vector<std::vector<std::string>> lignes;
  lignes.reserve(d.lignes.size());
  for (const auto& l : d.lignes)
    lignes.push_back({l.libelle, formatNombre(l.quantite), formatMontant(arrondiMontant(l.prixUnitaire)),
                      formatMontant(montantLigne(l.quantite, l.prixUnitaire, l.remise))});
  std::vector<LigneTotal> totaux;
  if (d.remise > 0) totaux.push_back({tr("Remise sur le total"_fr), "− " + formatMontant(d.remise)});
  totaux.push_back({tr("TOTAL"_fr), formatMontant(d.total)});
  corps += tableauImprimable(colonnes, lignes, totaux);
  // 5. Mentions, 6. the footer.
  for (const auto& m : d.mentions) corps += "<p class=\"mention\">" + e(m) + "</p>";
  corps += piedA4();
  return pageImprimable(d.titre + " " + d.numero, corps, "a4");
}

void imprimerDocument(Contexte& ctx, const DemandeDocument& d, const Structure& entreprise) {
  ouvrirImprimable(ctx, pageDocument(d, entreprise), d.numero, d.kind);
}

}  // namespace kobel
