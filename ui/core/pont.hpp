#pragma once
// The interface side of the host bridge: one operation per command family. Under
// the host they call the named command; in a plain browser they fall back to
// what a browser can do (downloads, new tabs), as each operation says.
#include <string>

#include "ui/core/ecran.hpp"
#include "ui/core/hote.hpp"

namespace kobel {

// True when a host answers commands (the window, or the development server with --hote).
bool estSousHote(const Environnement& env);
// Calls a command; a failure raises ErreurMetier with the host's French text.
// Without a host it raises "Commande indisponible hors de l'application : NAME".
Json appelerHote(Environnement& env, const std::string& commande, const Json& arguments);
// "linux / x86_64" under the host; "Navigateur de développement" otherwise or on failure.
std::string nomPlateforme(Environnement& env);

// Opens a printable page: under the host through open_commercial_document; in
// a plain browser in a new tab (kept 60 s), or as a download named
// kind-reference.html when no tab can be opened.
void ouvrirDocumentCommercial(Contexte& ctx, const std::string& page, const std::string& reference,
                              const std::string& type);

// In a plain browser: a download under the given name, released after 30 s.
void telechargerDansNavigateur(Contexte& ctx, const std::string& nom, const std::string& type,
                               const std::string& contenu);

}  // namespace kobel
