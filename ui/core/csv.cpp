/*
 * Turns typed cells into the text of a semicolon-separated file, and hands such a text to the host
 * or the browser. construireCsv goes through the rows, and each cell gives its own text before
 * quotes are put around it. enregistrerCsv writes the text it receives unchanged, so the layout
 * must be complete before it is called.
 */
#include "ui/core/csv.hpp"

#include <cmath>

#include "ui/core/localisation.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/pont.hpp"

namespace kobel {

namespace {
void ajouterCellule(std::string& s, const CelluleCsv& c) {
  s += '"';
  for (char ch : c.texte()) {
    // An inner quote is doubled so that it cannot close the cell: a"b is written "a""b".
    if (ch == '"') s += '"';
    s += ch;
  }
  s += '"';
}

void ajouterLigne(std::string& s, const LigneCsv& ligne) {
  for (size_t i = 0; i < ligne.size(); ++i) {
    if (i) s += ';';
    ajouterCellule(s, ligne[i]);
  }
}
}  // namespace

CelluleCsv CelluleCsv::depuisJson(const Json& j) {
  if (j.is_string()) return CelluleCsv(j.get<std::string>());
  if (j.is_number()) return CelluleCsv(j.get<double>());
  return CelluleCsv();
}

std::string CelluleCsv::texte() const {
  if (const double* x = std::get_if<double>(&valeur_)) return std::isfinite(*x) ? nombreJs(*x) : std::string();
  if (const std::string* t = std::get_if<std::string>(&valeur_)) {
    const std::string debut = rogner(*t);
    // The trimmed copy only decides; the original text, white space included, follows the
    // apostrophe. Numbers have already returned above, so -300 keeps its bare sign.
    if (!debut.empty() && (debut[0] == '=' || debut[0] == '+' || debut[0] == '-' || debut[0] == '@')) return "'" + *t;
    return *t;
  }
  return {};
}

std::string construireCsv(const LigneCsv& entetes, const std::vector<LigneCsv>& lignes) {
  std::string s = "\uFEFF";
  ajouterLigne(s, entetes);
  for (const auto& l : lignes) {
    s += "\r\n";
    ajouterLigne(s, l);
  }
  return s;
}

std::optional<std::string> enregistrerCsv(Contexte& ctx, const std::string& nomFichier, const std::string& texte) {
  std::string lieu;
  if (estSousHote(ctx.env)) {
    try {
      Json r = appelerHote(ctx.env, "save_report_csv", Json{{"filename", nomFichier}, {"content", texte}});
      // A reply that is not a string still counts as success, with the file name as the place.
      lieu = r.is_string() ? r.get<std::string>() : nomFichier;
    } catch (const ErreurMetier& e) {
      // Returning here skips the notice below.
      ctx.alerte(e.what());
      return std::nullopt;
    }
  } else {
    telechargerDansNavigateur(ctx, nomFichier, "text/csv;charset=utf-8", texte);
    lieu = traduire("Téléchargements du navigateur / {1}"_fr, {{"1", nomFichier}});
  }
  ctx.notifier(traduire("CSV enregistré : {1}"_fr, {{"1", lieu}}));
  return lieu;
}

}  // namespace kobel
