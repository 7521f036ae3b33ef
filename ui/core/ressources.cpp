/*
 * Maps a URL path to an embedded file and a file name to its MIME type. A request loses its query,
 * passes the path check, then goes through exact lookups from the most direct to the folder form.
 * What matches nothing gets the root page, so callers always receive a page or an exception when
 * that page is absent.
 */
#include "ui/core/ressources.hpp"

#include <stdexcept>

namespace kobel {

const Ressource* trouverRessource(std::string_view chemin) {
  for (const auto& r : ressourcesEmbarquees())
    if (chemin == r.chemin) return &r;
  return nullptr;
}

namespace {
bool cheminSur(std::string_view c) {
  if (c.empty() || c.front() != '/') return false;
  if (c.find('\\') != std::string_view::npos || c.find('\0') != std::string_view::npos) return false;
  // Reject any ".." segment; "//" (an absolute path after the root) too.
  if (c.find("//") != std::string_view::npos) return false;
  // Whole segments are compared: "/a/../b" is refused at its second one, while "/a..b" passes.
  size_t debut = 1;
  while (debut <= c.size()) {
    size_t fin = c.find('/', debut);
    if (fin == std::string_view::npos) fin = c.size();
    if (c.substr(debut, fin - debut) == "..") return false;
    debut = fin + 1;
  }
  return true;
}
}  // namespace

const Ressource& resoudreRessource(std::string_view chemin) {
  // Cut before the check, so a "//" or ".." inside the query does not refuse the path.
  auto q = chemin.find_first_of("?#");
  if (q != std::string_view::npos) chemin = chemin.substr(0, q);
  const Ressource* racine = trouverRessource("/index.html");
  if (!racine) throw std::logic_error("index.html absent des ressources embarquées");
  if (!cheminSur(chemin)) return *racine;
  std::string c(chemin);
  if (auto r = trouverRessource(c)) return *r;
  if (auto r = trouverRessource(c + ".html")) return *r;
  // "/aide" is tried as "/aide", "/aide.html" and "/aide/index.html". back() needs a non-empty
  // text, which cheminSur ensures.
  std::string dossier = c.back() == '/' ? c : c + "/";
  if (auto r = trouverRessource(dossier + "index.html")) return *r;
  return *racine;
}

std::string typeMime(std::string_view chemin) {
  auto finit = [&](std::string_view ext) {
    // The size test comes first: for a path shorter than the extension the subtraction would wrap
    // around. Case counts, so ".PNG" ends as octet-stream.
    return chemin.size() >= ext.size() && chemin.substr(chemin.size() - ext.size()) == ext;
  };
  if (finit(".html")) return "text/html; charset=utf-8";
  if (finit(".js")) return "text/javascript; charset=utf-8";
  if (finit(".css")) return "text/css; charset=utf-8";
  if (finit(".json")) return "application/json; charset=utf-8";
  if (finit(".png")) return "image/png";
  if (finit(".svg")) return "image/svg+xml";
  if (finit(".ico")) return "image/x-icon";
  return "application/octet-stream";
}

}  // namespace kobel
