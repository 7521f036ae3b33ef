/*
 * Turns a sale into either a narrow receipt or an A4 invoice and hands the page to the host for
 * printing. Both page builders read the company and customer records from storage at print time,
 * so a reprint shows their current details, while lines and totals come from the sale itself. Each
 * builds an HTML body piece by piece, then wraps it with pageImprimable. A registration run during
 * static initialisation exposes both prints as "documents" actions, which load the sale by id and
 * then follow the same path.
 */
#include "ui/sales/imprimables/documents.hpp"

#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/json.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {

constexpr std::string_view PRODUIT = "ZAMBU KOLI";

// The customer of a sale as the pages show him; nullopt for a cash customer
// (or one no longer stored).
struct ClientImprime {
  std::string nom, telephone, adresse;
};
// An unreadable record, or one with an empty name, also counts as no customer: the receipt then
// leaves out the client line and the invoice prints "Client comptant", so printing goes on.
std::optional<ClientImprime> clientDe(Environnement& env, const Vente& vente) {
  if (vente.clientId.empty()) return std::nullopt;
  auto e = env.stockage.chercher(cle::clients, vente.clientId);
  if (!e) return std::nullopt;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object()) return std::nullopt;
  ClientImprime c{texteDe(*j, "nom"), texteDe(*j, "telephone"), texteDe(*j, "adresse")};
  if (c.nom.empty()) return std::nullopt;
  return c;
}

// An empty mode stays empty instead of going through translation; pageRecu relies on that to drop
// the parentheses.
std::string modeAffiche(const std::string& mode) { return mode.empty() ? std::string() : trTexte(mode); }

std::string e(std::string_view texte) { return echapperHtml(texte); }

// Right-aligned cell of an amount.
std::string cellule(std::string_view texte) { return "<td class=\"montant\">" + e(texte) + "</td>"; }

// Escaping comes before the strong tags are added; the other way round, the tags themselves would
// be printed as text.
std::string ligneTotalTicket(std::string_view libelle, std::string_view valeur, bool gras) {
  std::string l = e(libelle), v = e(valeur);
  if (gras) {
    l = "<strong>" + l + "</strong>";
    v = "<strong>" + v + "</strong>";
  }
  return "<tr><td>" + l + "</td><td class=\"montant\">" + v + "</td></tr>";
}

}  // namespace

std::string pageRecu(Environnement& env, const Vente& vente) {
  Structure s = lireStructure(env.stockage);
  auto client = clientDe(env, vente);
  std::string nom = rogner(s.nom);

  std::string corps = imageLogo();
  // A company name that is blank after trimming is replaced by PRODUIT, so the heading is never
  // empty.
  corps += "<h1>" + e(nom.empty() ? std::string(PRODUIT) : nom) + "</h1>";
  std::string lieu = joindreNonVides({rogner(s.commune), rogner(s.region)}, " · ");
  if (!lieu.empty()) corps += "<p class=\"centre\">" + e(lieu) + "</p>";

  corps += "<p>" + e(tr("Reçu n°"_fr)) + " <strong>" + e(vente.numero) + "</strong><br>" +
           e(formatDateHeure(vente.date));
  if (client) corps += "<br>" + e(tr("Client"_fr) + std::string(deuxPoints())) + e(client->nom);
  if (vente.annulee) corps += "<br><strong>*** " + e(tr("ANNULÉ"_fr)) + " ***</strong>";
  corps += "</p>";

  corps += "<table class=\"lignes\">";
  for (const auto& l : vente.lignes) {
    // The detail shows how the amount on the right came about: quantity 3 at 500 with a discount
    // of 100 reads "3 × 500 − 100". The amount comes from montantLigne, not from these rounded
    // figures.
    std::string detail = formatNombre(l.quantite) + " × " + formatNombre(static_cast<double>(arrondiMontant(l.prixUnitaire)));
    // The test is on the rounded discount, so one that rounds to zero prints nothing rather than
    // "− 0".
    if (arrondiMontant(l.remise) != 0) detail += " − " + formatNombre(static_cast<double>(arrondiMontant(l.remise)));
    corps += "<tr><td>" + e(l.libelle) + "<br>" + e(detail) + "</td>" +
             cellule(formatNombre(static_cast<double>(montantLigne(l)))) + "</tr>";
  }
  corps += "</table>";

  corps += "<div class=\"totaux\"><table>";
  if (vente.remise != 0)
    corps += ligneTotalTicket(tr("Remise"_fr), "− " + formatNombre(static_cast<double>(vente.remise)), false);
  corps += ligneTotalTicket(tr("TOTAL"_fr), formatMontant(vente.total), true);
  std::string mode = modeAffiche(vente.mode);
  // With a mode the label reads "Payé (mode)"; without one it is just "Payé".
  corps += ligneTotalTicket(tr("Payé"_fr) + (mode.empty() ? "" : " (" + mode + ")"),
                            formatMontant(vente.paye), false);
  // A fully paid sale gets neither of these two rows. With a balance, the due date row is printed
  // even when no date is set, its value left blank, and formatDate is not called on an empty
  // string.
  if (vente.reste() > 0) {
    corps += ligneTotalTicket(tr("Reste à payer"_fr), formatMontant(vente.reste()), true);
    corps += ligneTotalTicket(tr("Échéance"_fr), vente.echeance.empty() ? "" : formatDate(vente.echeance), false);
  }
  corps += "</table></div>";

  std::string merci = tr("Merci et à bientôt"_fr);
  if (!rogner(vente.vendeur).empty()) merci += " · " + rogner(vente.vendeur);
  corps += "<p class=\"fin centre\">" + e(merci) + "</p>";
  corps += "<p class=\"produit\">" + e(PRODUIT) + "</p>";

  return pageImprimable(tr("Reçu"_fr) + " " + vente.numero, corps, "ticket");
}

std::string pageFacture(Environnement& env, const Vente& vente) {
  Structure s = lireStructure(env.stockage);
  auto client = clientDe(env, vente);

  std::string gauche = imageLogo() + "<h2>" + e(rogner(s.nom)) + "</h2>";
  std::string forme = rogner(s.type).empty() ? std::string() : trTexte(rogner(s.type));
  std::string lieu = joindreNonVides({rogner(s.commune), rogner(s.region)}, ", ");
  // Two joins give two separators: type X, commune A and region B read "X · A, B". The paragraph
  // is skipped when all three are blank.
  std::string ligneForme = joindreNonVides({forme, lieu}, " · ");
  if (!ligneForme.empty()) gauche += "<p>" + e(ligneForme) + "</p>";
  if (!rogner(s.responsable).empty()) gauche += "<p>" + e(rogner(s.responsable)) + "</p>";

  std::string droite = blocDocumentA4(tr("FACTURE"_fr), vente.numero, formatDate(vente.date));
  if (vente.annulee) droite += "<p class=\"annulee\">" + e(tr("ANNULÉE"_fr)) + "</p>";

  std::string corps = enteteA4(gauche, droite);

  std::string_view deuxPointsGras = deuxPoints();
  // Needs a separator that is not empty and ends in a one-byte space: removing a suffix longer
  // than the view is undefined, and a multi-byte last character would be cut in the middle.
  deuxPointsGras.remove_suffix(1);  // the space after the colon goes after the bold label
  corps += "<p class=\"client\"><strong>" + e(tr("Client"_fr) + std::string(deuxPointsGras)) + "</strong> ";
  if (client) {
    corps += e(client->nom);
    if (!rogner(client->telephone).empty()) corps += " · " + e(rogner(client->telephone));
    if (!rogner(client->adresse).empty()) corps += "<br>" + e(rogner(client->adresse));
  } else {
    corps += e(tr("Client comptant"_fr));
  }
  corps += "</p>";

  // Each row pushed below must hold its cells in this same order, one per column.
  std::vector<ColonneImprimable> colonnes = {{tr("Désignation"_fr), false},
                                             {tr("Quantité"_fr), true},
                                             {tr("Prix unitaire"_fr), true},
                                             {tr("Remise"_fr), true},
                                             {tr("Montant"_fr), true}};
  std::vector<std::vector<std::string>> lignes;
  for (const auto& l : vente.lignes) {
    // A zero discount gives an empty cell, not a missing one, so the amount stays under its own
    // heading.
    int64_t remise = arrondiMontant(l.remise);
    lignes.push_back({l.libelle, formatNombre(l.quantite), formatMontant(arrondiMontant(l.prixUnitaire)),
                      remise == 0 ? std::string() : formatMontant(remise),
                      formatMontant(montantLigne(l))});
  }
  std::vector<LigneTotal> totaux;
  if (vente.remise != 0)
    totaux.push_back({tr("Remise sur le total"_fr), "− " + formatMontant(vente.remise)});
  totaux.push_back({tr("TOTAL"_fr), formatMontant(vente.total)});
  totaux.push_back({tr("Déjà payé"_fr), formatMontant(vente.paye)});
  // Unlike the receipt, the invoice states the balance even when it is zero.
  totaux.push_back({tr("Reste à payer"_fr), formatMontant(vente.reste())});
  corps += tableauImprimable(colonnes, lignes, totaux);

  // The reminder needs both a due date and an unpaid part: with a total of 10000, it appears when
  // 4000 is paid and disappears at 10000.
  if (!vente.echeance.empty() && vente.paye < vente.total)
    corps += "<p class=\"echeance\">" + e(traduire("À payer avant le {1}."_fr, {{"1", formatDate(vente.echeance)}})) +
             "</p>";
  corps += piedA4();

  return pageImprimable(tr("Facture"_fr) + " " + vente.numero, corps, "a4");
}

void imprimerRecu(Contexte& ctx, const Vente& vente) {
  // The kind is a fixed French word, not passed through tr, so the host receives the same value in
  // every interface language, while the page title is translated.
  ouvrirImprimable(ctx, pageRecu(ctx.env, vente), vente.numero, "Reçu");
}

void imprimerFacture(Contexte& ctx, const Vente& vente) {
  ouvrirImprimable(ctx, pageFacture(ctx.env, vente), vente.numero, "Facture");
}

namespace {

// "documents.recu" / "documents.facture" with the sale's id as target: any
// screen of the sales module can print a stored sale with a plain button.
void imprimerVenteStockee(Contexte& ctx, const Evenement& ev, bool facture) {
  // Called before the lookup so that it applies on both ways out, the alert as well as the print.
  ctx.sansRendu();
  auto enr = ctx.stockage().chercher(cle::ventes, ev.cible);
  // An unknown id and a record that cannot be parsed end in the same message, and nothing is
  // opened.
  auto j = enr ? lireJson(enr->texte) : std::nullopt;
  if (!j || !j->is_object()) {
    ctx.alerte(tr("Vente introuvable."_fr));
    return;
  }
  Vente v = Vente::lire(*j);
  if (facture) imprimerFacture(ctx, v);
  else imprimerRecu(ctx, v);
}

// The lambda runs once, when this constant is initialised; the boolean only gives the registration
// something to initialise.
const bool inscrit = [] {
  std::vector<ExtensionsCoquille::ActionCoquille> actions;
  actions.emplace_back("recu", OUVRIR_LE_MODULE,
                       [](Contexte& ctx, const Evenement& ev) { imprimerVenteStockee(ctx, ev, false); });
  actions.emplace_back("facture", OUVRIR_LE_MODULE,
                       [](Contexte& ctx, const Evenement& ev) { imprimerVenteStockee(ctx, ev, true); });
  // This assignment replaces any entry already held under "documents", so another registration
  // with that key would not be merged with this one.
  extensionsCoquille().gestionnaires["documents"] = {std::move(actions), false, std::string(MODULE_DOCUMENTS)};
  return true;
}();

}  // namespace

}  // namespace kobel
