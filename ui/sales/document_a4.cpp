/*
 * Builds the A4 HTML page of a sales document from a request and the company record, then opens
 * it. The body is assembled as one string in reading order, and the values placed in it are
 * escaped on the way; pageImprimable then wraps it for the "a4" format. Opening renders the whole
 * page first, refuses one over the size limit, and turns business errors into an alert.
 */
#include "ui/sales/document_a4.hpp"

#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/pont.hpp"
#include "ui/sales/imprimables.hpp"

namespace kobel {

namespace {
// What makes the page one A4 sheet wide, on screen and on paper: the padding
// counted inside the width, the sheet's own margins when printed, long words
// broken rather than pushing the table out.
constexpr std::string_view STYLE_FEUILLE =
    "<style>@page{size:A4;margin:12mm}"
    "*,*::before,*::after{box-sizing:border-box}"
    "body{max-width:210mm}"
    "img{max-width:100%}"
    "table{table-layout:auto}"
    "td,th{overflow-wrap:anywhere;vertical-align:top}"
    "th.montant,td.montant{white-space:nowrap}"
    ".societe h2{margin:6px 0 2px}"
    ".document{text-align:right}"
    ".etat{color:#b00;font-weight:bold;margin-top:4px}"
    "@media print{body{padding:0;max-width:none}}"
    "</style>";

// Short name because it wraps every value put in the body: a raw & or < in a customer's name would
// be read as markup. The second overload translates first and escapes the result, so translated
// text is covered too.
std::string e(const std::string& t) { return echapperHtml(t); }
std::string e(TexteFr t) { return echapperHtml(tr(t)); }
}  // namespace

std::string pageDocument(const DemandeDocument& d, const Structure& entreprise) {
  std::string corps(STYLE_FEUILLE);
  // 1. The header: the company on the left, the document on the right.
  corps += "<div class=\"entete\"><div class=\"societe\"><img class=\"logo\" src=\"" + e(logoDocument()) +
           "\" alt=\"\"><h2>" + e(entreprise.nom) + "</h2>";
  std::string lieu = entreprise.commune;
  // The comma appears only between two known parts; a region alone is printed without a leading
  // separator.
  if (!entreprise.region.empty()) lieu += (lieu.empty() ? "" : ", ") + entreprise.region;
  corps += "<div>" + e(lieu) + "</div></div>";
  corps += "<div class=\"document\"><h1>" + e(d.titre) + "</h1><div>" + e("N°"_fr) + " <strong>" + e(d.numero) +
           "</strong></div><div>" + e("Date"_fr) + " : " + e(formatDate(d.date)) + "</div>";
  if (!d.etat.empty()) corps += "<div class=\"etat\">" + e(d.etat) + "</div>";
  corps += "</div></div>";
  // 2. The other party.
  corps += "<p><strong>" + e(d.tiers) + "</strong>";
  if (!d.tiersDetail.empty()) corps += "<br>" + e(d.tiersDetail);
  corps += "</p>";
  // 3. The lines.
  corps += "<table><thead><tr><th>" + e("Désignation"_fr) + "</th><th class=\"montant\">" + e("Quantité"_fr) +
           "</th><th class=\"montant\">" + e("Prix unitaire"_fr) + "</th><th class=\"montant\">" + e("Montant"_fr) +
           "</th></tr></thead><tbody>";
  for (const auto& l : d.lignes) {
    // The amount is worked out again from quantity, price and line discount. The discount has no
    // column of its own, so the amount can differ from quantity times price.
    corps += "<tr><td>" + e(l.libelle) + "</td><td class=\"montant\">" + e(formatNombre(l.quantite)) +
             "</td><td class=\"montant\">" + e(formatMontant(l.prixUnitaire)) + "</td><td class=\"montant\">" +
             e(formatMontant(static_cast<double>(montantLigne(l.quantite, l.prixUnitaire, l.remise)))) + "</td></tr>";
  }
  // 4. The totals.
  if (d.remise > 0)
    corps += "<tr class=\"total\"><td colspan=\"3\" class=\"montant\">" + e("Remise sur le total"_fr) +
             "</td><td class=\"montant\">− " + e(formatMontant(d.remise)) + "</td></tr>";
  // Printed as the request gives it, not summed from the rows above, so the caller must keep
  // total, lines and discount consistent.
  corps += "<tr class=\"total\"><td colspan=\"3\" class=\"montant\">" + e("TOTAL"_fr) + "</td><td class=\"montant\">" +
           e(formatMontant(static_cast<double>(d.total))) + "</td></tr></tbody></table>";
  // 5. Mentions, 6. the footer.
  for (const auto& m : d.mentions) corps += "<p>" + e(m) + "</p>";
  corps += "<p class=\"pied\">" +
           e("Document établi avec ZAMBU KOLI. Les montants s'entendent sans taxe, sauf mention contraire."_fr) + "</p>";
  return pageImprimable(d.titre + " " + d.numero, corps, "a4");
}

void imprimerDocument(Contexte& ctx, const DemandeDocument& d, const Structure& entreprise) {
  std::string page = pageDocument(d, entreprise);
  // size() counts bytes, not characters, so an accented letter in UTF-8 weighs two. A page exactly
  // at the limit still passes.
  if (page.size() > TAILLE_MAX_DOCUMENT) {
    ctx.alerte(tr("Ce document est trop long pour être ouvert (2 Mo au plus)."_fr));
    return;
  }
  try {
    // Only ErreurMetier becomes an alert; any other exception goes on to the caller.
    ouvrirDocumentCommercial(ctx, page, d.numero, d.kind);
  } catch (const ErreurMetier& err) {
    ctx.alerte(err.what());
  }
}

}  // namespace kobel
