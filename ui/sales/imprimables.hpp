#pragma once
// Printable commercial pages: self-contained HTML (styles inline, logo as a
// data URL, a print button hidden when printing), handed to the host, which
// opens them in the default browser.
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

// One kind of shelf label.
struct DemandeEtiquette {
  std::string nom;
  double prix = 0;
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
