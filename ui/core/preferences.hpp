#pragma once
// The language and country pickers, as the settings screen shows them in its
// preferences section. Their events use the handler scope "preferences",
// reached only by a role that may open the settings.
#include <string_view>

#include "ui/core/ecran.hpp"

namespace kobel {

// A group labelled "Langue de l'interface": one button per language, the
// current one pressed (aria-pressed). Pressing another changes the language.
Noeud choixLangue(Contexte& ctx);
// "Pays d'activité" over the list of countries ("🇳🇪 Niger · FCFA"), then the
// note on what the country changes. Choosing another changes the country.
Noeud choixPays(Contexte& ctx);

// Store the code and reload the page (the choice applies from the next load).
// Unknown codes are ignored.
void changerLangue(Contexte& ctx, std::string_view code);
void changerPays(Contexte& ctx, std::string_view code);

}  // namespace kobel
