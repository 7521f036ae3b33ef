/*
 * Builds a customer's statement of account as a printable HTML page and opens it. Sales and
 * payments are first reduced to one common row type, then sorted by date and added up into a
 * running balance. The closing amount comes from the caller and is not taken from that balance.
 */
#include "ui/sales/clients/releve.hpp"

#include <algorithm>

#include "ui/core/formats.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {
// A sale fills both amounts, since part of it may be paid on the spot; a payment fills only paye.
struct Ligne {
  std::string date;
  std::string libelle;
  int64_t achete = 0;
  int64_t paye = 0;
};

// Zero gives an empty cell, so a payment shows nothing under "Acheté". The balance column does not
// use this and prints its zero.
std::string montantOuVide(int64_t m) {
  return m == 0 ? std::string() : echapperHtml(formatMontant(m));
}
}  // namespace

std::string pageReleve(Environnement& env, const Client& client, const std::vector<Vente>& ventes,
                       const std::vector<Encaissement>& encaissements, int64_t du) {
  std::vector<Ligne> lignes;
  for (const Vente& v : ventes)
    if (!v.annulee && v.clientId == client.id) lignes.push_back({v.date, tr("Vente"_fr) + " " + v.numero, v.total, v.paye});
  for (const Encaissement& e : encaissements)
    if (!e.annule && e.clientId == client.id)
      lignes.push_back({e.date, tr("Paiement"_fr) + " " + e.numero, 0, e.montant});
  // The dates are compared as text, which follows time for ISO strings of one form. The sort must
  // be stable: sales were pushed first, and that is what keeps them ahead of payments with an
  // equal date.
  std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) { return a.date < b.date; });

  const Structure structure = lireStructure(env.stockage);
  // The invoice's header band: the company on the left, the document on the right.
  std::string corps = enteteA4(imageLogo() + "<h2>" + echapperHtml(structure.nom) + "</h2>",
                               "<h1>" + echapperHtml(tr("RELEVÉ DE COMPTE"_fr)) + "</h1><p><strong>" +
                                   echapperHtml(client.code + " · " + client.nom) + "</strong><br>" +
                                   echapperHtml(formatDate(env.aujourdhui())) + "</p>");
  corps += "<table><thead><tr><th>" + echapperHtml(tr("Date"_fr)) + "</th><th>" + echapperHtml(tr("Opération"_fr)) +
           "</th><th class=\"montant\">" + echapperHtml(tr("Acheté"_fr)) + "</th><th class=\"montant\">" +
           echapperHtml(tr("Payé"_fr)) + "</th><th class=\"montant\">" + echapperHtml(tr("Reste dû"_fr)) +
           "</th></tr></thead><tbody>";
  int64_t solde = 0;
  for (const Ligne& l : lignes) {
    // A sale of 10 000 with 4 000 paid brings the balance from 0 to 6 000; a later payment of 2
    // 500 brings it to 3 500. It goes below 0 when payments exceed purchases.
    solde += l.achete - l.paye;
    corps += "<tr><td>" + echapperHtml(formatDate(l.date)) + "</td><td>" + echapperHtml(l.libelle) +
             "</td><td class=\"montant\">" + montantOuVide(l.achete) + "</td><td class=\"montant\">" +
             montantOuVide(l.paye) + "</td><td class=\"montant\">" +
             echapperHtml(formatMontant(solde)) + "</td></tr>";
  }
  // Prints du as given. It can differ from the last balance above, for instance when du counts
  // write-offs that the payments passed in do not include.
  corps += "<tr class=\"total\"><td colspan=\"4\" class=\"montant\">" + echapperHtml(tr("Reste à payer"_fr)) +
           "</td><td class=\"montant\">" + echapperHtml(formatMontant(du)) + "</td></tr>";
  corps += "</tbody></table>";
  return pageImprimable(tr("Relevé"_fr) + " " + client.code, corps, "a4");
}

void imprimerReleve(Contexte& ctx, const Client& client, const std::vector<Vente>& ventes,
                    const std::vector<Encaissement>& encaissements, int64_t du) {
  // Years of sales can make a page above what the host opens: said in words, never sent.
  ouvrirImprimable(ctx, pageReleve(ctx.env, client, ventes, encaissements, du), "REL-" + client.code, "Facture");
}

}  // namespace kobel
