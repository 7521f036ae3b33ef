#pragma once
// Printable commercial pages: self-contained HTML (styles inline, logo as a
// data URL, a print button hidden when printing), handed to the host, which
// opens them in the default browser.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/ecran.hpp"
#include "ui/core/json.hpp"

namespace kobel {

// & < > " ' written as &amp; &lt; &gt; &quot; &#39;. Every piece of data put in
// a page goes through it. A missing (null) value gives an empty text; a number
// is written as JavaScript writes it.
std::string echapperHtml(std::string_view texte);
inline std::string echapperHtml(const std::string& texte) { return echapperHtml(std::string_view(texte)); }
inline std::string echapperHtml(const char* texte) { return echapperHtml(std::string_view(texte ? texte : "")); }
std::string echapperHtml(const Json& valeur);

// The compact logo as a data URL (read once for the run); empty when unavailable.
const std::string& logoDocument();

// A complete page: the chosen style ("ticket" for 80 mm receipt printers,
// "a4" otherwise), the body (HTML, already escaped), and an "Imprimer" button.
std::string pageImprimable(std::string_view titre, std::string_view corps, std::string_view style);

// The largest page the host opens (bytes).
inline constexpr size_t TAILLE_MAX_IMPRIMABLE = 2'000'000;

// Hands a printable page over (ouvrirDocumentCommercial). A page above
// TAILLE_MAX_IMPRIMABLE is not sent: a message box says it is too large,
// followed by `conseil` (how to make it smaller) when given. A refusal of the
// host is shown in a message box too. Neither throws, so what the caller did
// before (a sale just recorded) stays. True when the page was handed over.
bool ouvrirImprimable(Contexte& ctx, const std::string& page, const std::string& reference, const std::string& type,
                      const std::string& conseil = {});

// ---- blocks of the A4 pages (invoice, statement, quotes, purchase orders) ----
// Texts given to these are escaped here; parameters named HTML are not.

// <img class="logo" ...> with the embedded logo (an empty image when missing).
std::string imageLogo();
// The non-empty parts joined by the separator ("Niamey · Niamey").
std::string joindreNonVides(std::initializer_list<std::string_view> parties, std::string_view separateur);
// The header band: the company block on the left, the document block on the
// right (both HTML), underlined by the four-colour bar.
std::string enteteA4(std::string_view gaucheHtml, std::string_view droiteHtml);
// The document block: the title as main heading, "N°" and the number in bold,
// "Date : " and the date (already formatted).
std::string blocDocumentA4(std::string_view titre, std::string_view numero, std::string_view date);

struct ColonneImprimable {
  std::string titre;
  bool montant = false;  // right-aligned, never wrapped
};
struct LigneTotal {
  std::string libelle;
  std::string valeur;
};
// A full-width table: the header cells, one row per entry (texts, one per
// column) and the bold total rows, whose label spans every column but the last.
std::string tableauImprimable(const std::vector<ColonneImprimable>& colonnes,
                              const std::vector<std::vector<std::string>>& lignes,
                              const std::vector<LigneTotal>& totaux = {});
// The closing line of the A4 documents.
std::string piedA4();

// One kind of shelf label.
struct DemandeEtiquette {
  std::string nom;
  int64_t prix = 0;  // whole units
  std::string code;  // the text under the bars
  std::string svg;   // the barcode drawing
  double nombre = 1;  // labels wanted: 1 to 200 are printed
};
// The label sheet: max(1, min(200, nombre)) labels per request, in order, on a
// grid of three columns.
std::string pageEtiquettes(const std::vector<DemandeEtiquette>& demandes);
// Builds the sheet and opens it (reference "REC-ETIQUETTES", kind "Reçu").
void imprimerEtiquettes(Contexte& ctx, const std::vector<DemandeEtiquette>& demandes);

}  // namespace kobel
