/*
 * Builds self-contained HTML pages for printing and hands them to the host. A caller assembles a
 * body from the A4 blocks below or from its own markup, wraps it with pageImprimable, then passes
 * the page to ouvrirImprimable, which checks the size and turns a refusal into an alert. Label
 * sheets follow the same way out but have their own page and styles. Escaping is done where plain
 * text enters the markup, so functions that take ready-made HTML insert it untouched and rely on
 * their caller for that.
 */
#include "ui/sales/imprimables/imprimables.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "ui/core/formats.hpp"
#include "ui/core/html.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/ressources.hpp"

namespace kobel {

// Uses the attribute escaping, quotes included, so the result fits both between tags and inside a
// quoted attribute such as the logo's src.
std::string echapperHtml(std::string_view texte) { return echapperAttribut(texte); }

// Null gives an empty text rather than "null". Numbers and booleans cannot contain markup and skip
// the escaping, whereas arrays and objects are serialised first and then escaped, because their
// JSON is full of quotes.
std::string echapperHtml(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return echapperHtml(v.get_ref<const std::string&>());
  if (v.is_number()) return nombreJs(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return echapperHtml(versJson(v));
}

// Encoded on first use and kept for the life of the process, since each page embeds the image. A
// resource that is absent or empty gives an empty string.
const std::string& logoDocument() {
  static const std::string logo = [] {
    const Ressource* r = trouverRessource("/logo-compact.png");
    if (!r || r->taille == 0) return std::string();
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock also
    // writes a final NUL, hence the + 1. For 10 bytes: 4 × 4 + 1 = 17.
    std::string b64(4 * ((r->taille + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                            reinterpret_cast<const unsigned char*>(r->octets), static_cast<int>(r->taille));
    // The returned length leaves out the NUL, so resizing to it drops that byte. Otherwise it
    // would end up inside the page.
    b64.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return "data:image/png;base64," + b64;
  }();
  return logo;
}

namespace {
// Widths include the inner margin (border-box): the ticket is 76 mm on 80 mm
// paper, the A4 content at most 190 mm. Long words wrap anywhere; amounts never.
constexpr std::string_view STYLE_COMMUN =
    "*,*::before,*::after{box-sizing:border-box}"
    "body{overflow-wrap:anywhere;-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    ".montant{text-align:right;white-space:nowrap;overflow-wrap:normal}";

// The 4 mm padding is counted in the 76 mm, which leaves 68 mm for text. The @page height is a
// starting value that the script below overrides with a rule added later in the head.
constexpr std::string_view STYLE_TICKET =
    "@page{size:80mm 297mm;margin:0}"
    "body{font-family:ui-monospace,'DejaVu Sans Mono',Consolas,monospace;width:76mm;max-width:100%;margin:0 auto;"
    "padding:4mm;font-size:12px;color:#111}"
    "h1{font-size:15px;text-align:center;margin:4px 0}"
    "p{margin:6px 0}"
    "table{width:100%;border-collapse:collapse}"
    "td{vertical-align:top;padding:2px 0}"
    "td.montant{padding-left:6px}"
    ".totaux,.fin{border-top:1px dashed #555;margin-top:6px;padding-top:6px}"
    ".centre{text-align:center}"
    ".logo{display:block;margin:0 auto;width:28mm}"
    ".produit{font-size:10px;color:#666;text-align:center;margin-top:4px}";

// On screen the body's padding stands for the paper's margin. In print the @page margin takes
// over, so the padding is removed to avoid counting it twice.
constexpr std::string_view STYLE_A4 =
    "@page{size:A4;margin:12mm}"
    "body{font-family:system-ui,'Segoe UI',Roboto,Arial,sans-serif;max-width:190mm;margin:0 auto;padding:12mm;"
    "font-size:13px;color:#1b2129}"
    ".entete{display:flex;justify-content:space-between;align-items:flex-start;gap:16px;padding-bottom:12px;"
    "border-bottom:4px solid;"
    "border-image:linear-gradient(90deg,#0180cb 0 25%,#fb8d1a 25% 50%,#047036 50% 75%,#8e4711 75% 100%) 1}"
    ".entete>div{min-width:0}"
    ".entete .document{text-align:right;flex:none;max-width:50%}"
    ".entete p{margin:2px 0}"
    ".logo{width:34mm}"
    "h1{color:#016aa8;margin:0 0 6px}"
    "h2{margin:6px 0 4px;font-size:17px}"
    ".annulee{color:#b00;font-weight:bold}"
    "table{width:100%;border-collapse:collapse;margin-top:14px}"
    "th{background:#eef1f5;text-align:left}"
    "th,td{padding:7px;border-bottom:1px solid #e3e1d8;vertical-align:top}"
    "tr.total td{font-weight:bold;border-bottom:none;text-align:right}"
    ".pied{margin-top:24px;font-size:11px;color:#5f6773}"
    "@media print{body{padding:0;max-width:none}}";

constexpr std::string_view STYLE_IMPRESSION = "@media print{button{display:none}}";

// The ticket's page is as long as what it prints, so a receipt printer feeds
// no blank paper: measured once the page (and its logo) is drawn, and again
// just before printing. Without scripts the page stays 297 mm long.
constexpr std::string_view SCRIPT_LONGUEUR_TICKET =
    "<script>(function(){function ajuster(){var p=document.body&&document.body.lastElementChild,"
    "d=p&&p.previousElementSibling;if(!d)return;"
    "var px=d.getBoundingClientRect().bottom+window.scrollY+(parseFloat(getComputedStyle(d).marginBottom)||0),"
    "mm=Math.max(60,Math.ceil(px*25.4/96)+12),s=document.getElementById('longueur-ticket');"
    "if(!s){s=document.createElement('style');s.id='longueur-ticket';document.head.appendChild(s);}"
    "s.textContent='@page{size:80mm '+mm+'mm;margin:0}';}"
    "addEventListener('load',ajuster);addEventListener('beforeprint',ajuster);})();</script>";

std::string boutonImprimer() {
  return "<button type=\"button\" onclick=\"window.print()\">" + echapperHtml(tr("Imprimer"_fr)) + "</button>";
}

// A label sheet repeats each drawing: it is defined once as a symbol and each
// label refers to it, which keeps large sheets small. A drawing that is not in
// the expected form is repeated as it is.
struct Dessin {
  std::string symbole;    // <symbol ...>...</symbol>, or empty
  std::string reference;  // what each label shows
};
// Splits a drawing into a symbol holding its content and a light <svg> that refers to it. With
// rank 2, the content goes into a symbol named "cb-2" carrying the same viewBox, and the reference
// keeps the original opening tag with its attributes and contains only a <use> of "#cb-2".
Dessin dessinPartage(const std::string& svg, size_t rang) {
  static const std::regex ouverture(R"(^<svg\b[^>]*>)");
  static const std::regex cadre(R"(viewBox="[^"]*")");
  std::smatch o, c;
  const std::string fin = "</svg>";
  // The length is compared before the subtraction, which is unsigned and would wrap on a text
  // shorter than "</svg>".
  if (!std::regex_search(svg, o, ouverture) || svg.size() < fin.size() ||
      svg.compare(svg.size() - fin.size(), fin.size(), fin) != 0)
    return {"", svg};
  std::string entete = o.str(0);
  if (!std::regex_search(entete, c, cadre)) return {"", svg};
  std::string contenu = svg.substr(entete.size(), svg.size() - entete.size() - fin.size());
  // With a second <svg> inside, the first opening tag and the last closing tag may not belong
  // together, so the drawing is left whole.
  if (contenu.find("<svg") != std::string::npos) return {"", svg};
  // The rank is the request's position in the sheet, which keeps ids distinct within the page. Two
  // requests with the same drawing still get one symbol each.
  std::string id = "cb-" + std::to_string(rang);
  // Drops the final ">" so that another attribute can be added to the opening tag.
  std::string debut = entete.substr(0, entete.size() - 1);
  return {"<symbol id=\"" + id + "\" " + c.str(0) + ">" + contenu + "</symbol>",
          debut + " preserveAspectRatio=\"none\"><use href=\"#" + id + "\"/></svg>"};
}
}  // namespace

// The title is escaped here, but the body is inserted as it is and must already be escaped HTML. A
// style other than "ticket" gives the A4 layout.
std::string pageImprimable(std::string_view titre, std::string_view corps, std::string_view style) {
  std::string page = "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>";
  page += echapperHtml(titre);
  page += "</title><style>";
  page += STYLE_COMMUN;
  page += style == "ticket" ? STYLE_TICKET : STYLE_A4;
  page += STYLE_IMPRESSION;
  page += "</style>";
  // The script turns the content's height into millimetres at 96 pixels per inch, adds 12 and
  // keeps at least 60. For 400 px: 105.8, rounded up to 106, so 118 mm. For 100 px: 27 + 12 = 39,
  // raised to 60.
  if (style == "ticket") page += SCRIPT_LONGUEUR_TICKET;
  page += "</head><body>";
  page += corps;
  // This paragraph must stay the last element of the body: the ticket script takes it for the
  // button and measures down to the element just before it.
  page += "<p style=\"text-align:center\">" + boutonImprimer() + "</p></body></html>";
  return page;
}

std::string pageEtiquettes(const std::vector<DemandeEtiquette>& demandes) {
  std::string symboles, etiquettes;
  for (size_t k = 0; k < demandes.size(); ++k) {
    const auto& d = demandes[k];
    Dessin dessin = dessinPartage(d.svg, k);
    symboles += dessin.symbole;
    std::string une = "<div class=\"etiquette\"><div class=\"nom\">" + echapperHtml(d.nom) +
                      "</div><div class=\"prix\">" + echapperHtml(formatMontant(d.prix)) + "</div>" +
                      dessin.reference + "<div class=\"code\">" + echapperHtml(d.code) + "</div></div>";
    // The count may be fractional or not finite. It is rounded up and held between 1 and 200
    // before the conversion, which would be undefined for a value out of int's range: 2.3 gives 3,
    // 0 gives 1, 1 000 gives 200 and NaN gives 1.
    double n = std::isfinite(d.nombre) ? d.nombre : 1;
    int nombre = static_cast<int>(std::max(1.0, std::min(200.0, std::ceil(n))));
    for (int i = 0; i < nombre; ++i) etiquettes += une;
  }
  std::string page = "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>";
  page += echapperHtml(tr("Étiquettes"_fr));
  page +=
      "</title><style>"
      "body{font-family:Arial,Helvetica,sans-serif;margin:8mm}"
      ".grille{display:grid;grid-template-columns:repeat(3,1fr);gap:3mm}"
      ".etiquette{border:1px dashed #999;padding:2mm;display:flex;flex-direction:column;align-items:center;gap:1mm;"
      "text-align:center;break-inside:avoid;page-break-inside:avoid}"
      ".etiquette>div{max-width:100%;overflow-wrap:anywhere}"
      ".nom{font-weight:bold;font-size:11px}"
      ".prix{font-weight:bold}"
      ".etiquette svg{max-width:100%;height:12mm}"
      ".code{font-family:'Courier New',monospace;font-size:11px}"
      "@media print{button{display:none}.etiquette{border-color:#ddd}}"
      "</style></head><body><p>";
  page += boutonImprimer();
  page += "</p>";
  // The symbols draw nothing by themselves. Their holder has no size and is out of the flow, so it
  // takes no room above the grid.
  if (!symboles.empty())
    page += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\" style=\"position:absolute\" "
            "aria-hidden=\"true\">" + symboles + "</svg>";
  page += "<div class=\"grille\">" + etiquettes + "</div></body></html>";
  return page;
}

// The result is ignored because ouvrirImprimable has already shown the reason for a failure. The
// advice fits a page that grows with the number of labels.
void imprimerEtiquettes(Contexte& ctx, const std::vector<DemandeEtiquette>& demandes) {
  ouvrirImprimable(ctx, pageEtiquettes(demandes), "REC-ETIQUETTES", "Reçu",
                   tr("Imprimez moins d'étiquettes à la fois."_fr));
}

// Returns true once the page has been handed over. On failure exactly one alert is added and false
// returned. Only ErreurMetier is caught, so other exceptions go on to the caller.
bool ouvrirImprimable(Contexte& ctx, const std::string& page, const std::string& reference, const std::string& type,
                      const std::string& conseil) {
  if (page.size() > TAILLE_MAX_IMPRIMABLE) {
    // Rounded up to a tenth, so that a page just over the limit does not read as "2 Mo, au plus 2
    // Mo": 2 050 000 bytes give 20.5, then 21, shown as 2,1.
    double mo = std::ceil(static_cast<double>(page.size()) / 100'000.0) / 10.0;
    std::string message = traduire("Ce document est trop volumineux pour être ouvert ({1} Mo, au plus 2 Mo)."_fr,
                                   {{"1", formatNombre(mo)}});
    if (!conseil.empty()) message += " " + conseil;
    ctx.alerte(message);
    return false;
  }
  try {
    ouvrirDocumentCommercial(ctx, page, reference, type);
  } catch (const ErreurMetier& e) {
    ctx.alerte(traduire("Le document n'a pas pu être ouvert : {1}"_fr, {{"1", e.what()}}));
    return false;
  }
  return true;
}

// ---- blocks of the A4 pages ----------------------------------------------------

std::string imageLogo() { return "<img class=\"logo\" alt=\"\" src=\"" + echapperHtml(logoDocument()) + "\">"; }

// The separator goes only between parts that have text: "SARL", an empty part and "Niamey" joined
// with " · " give "SARL · Niamey", with no stray dot.
std::string joindreNonVides(std::initializer_list<std::string_view> parties, std::string_view separateur) {
  std::string r;
  for (auto p : parties) {
    if (p.empty()) continue;
    if (!r.empty()) r += separateur;
    r += p;
  }
  return r;
}

// Both sides are HTML, inserted without escaping. blocDocumentA4 yields a right side that is ready
// to use.
std::string enteteA4(std::string_view gauche, std::string_view droite) {
  std::string h = "<header class=\"entete\"><div class=\"entreprise\">";
  h += gauche;
  h += "</div><div class=\"document\">";
  h += droite;
  h += "</div></header>";
  return h;
}

// Takes plain text and escapes it, unlike enteteA4. The date is printed as received, so the caller
// formats it.
std::string blocDocumentA4(std::string_view titre, std::string_view numero, std::string_view date) {
  return "<h1>" + echapperHtml(titre) + "</h1><p>" + echapperHtml(tr("N°"_fr)) + " <strong>" + echapperHtml(numero) +
         "</strong></p><p>" + echapperHtml(tr("Date"_fr) + std::string(deuxPoints())) + echapperHtml(date) + "</p>";
}

// Headings, cells and totals are plain text and are escaped here. A column marked as an amount
// aligns its heading and its cells alike.
std::string tableauImprimable(const std::vector<ColonneImprimable>& colonnes,
                              const std::vector<std::vector<std::string>>& lignes,
                              const std::vector<LigneTotal>& totaux) {
  auto classe = [&](size_t i) {
    // A row may have more cells than there are headings, so the index is checked first. Extra
    // cells get no class.
    return i < colonnes.size() && colonnes[i].montant ? std::string(" class=\"montant\"") : std::string();
  };
  std::string t = "<table><thead><tr>";
  for (size_t i = 0; i < colonnes.size(); ++i) t += "<th" + classe(i) + ">" + echapperHtml(colonnes[i].titre) + "</th>";
  t += "</tr></thead><tbody>";
  for (const auto& ligne : lignes) {
    t += "<tr>";
    for (size_t i = 0; i < ligne.size(); ++i) t += "<td" + classe(i) + ">" + echapperHtml(ligne[i]) + "</td>";
    t += "</tr>";
  }
  t += "</tbody>";
  if (!totaux.empty()) {
    // The label of a total covers every column but the last: 4 out of 5. With a single column the
    // span stays at 1 and the amount goes into a second one.
    std::string portee = std::to_string(colonnes.size() > 1 ? colonnes.size() - 1 : 1);
    t += "<tfoot>";
    for (const auto& l : totaux)
      t += "<tr class=\"total\"><td colspan=\"" + portee + "\">" + echapperHtml(l.libelle) +
           "</td><td class=\"montant\">" + echapperHtml(l.valeur) + "</td></tr>";
    t += "</tfoot>";
  }
  t += "</table>";
  return t;
}

std::string piedA4() {
  return "<p class=\"pied\">" +
         echapperHtml(tr("Document établi avec ZAMBU KOLI. Les montants s'entendent sans taxe, sauf mention contraire."_fr)) +
         "</p>";
}

}  // namespace kobel
