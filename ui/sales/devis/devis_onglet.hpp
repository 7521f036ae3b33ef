#pragma once
// The tab "Devis et bons de commande" of the sales module: its toolbar, its
// table, the edit dialog, the invoicing dialog and the printing.
//
// The module's screen draws the tab; the tab's events ("devis.nouveau",
// "devis.facturer"...) come to this file on their own, through the event
// scope "devis", accepted only while the module is open and allowed, each
// with the right it needs ("devis.annuler" needs "annuler"). The tab keeps its
// state (open dialog, drafts) in the session. So plugging it into the screen
// is drawing it when it is the selected tab:
//
//   if (onglet_ == "devis") dessinerOngletDevis(ctx, page);
//
// Escape closes the tab's open dialog (handled here too).
#include <string_view>

#include "ui/core/ecran.hpp"
#include "ui/core/html.hpp"

namespace kobel {

// The module the tab belongs to, and the scope of its events.
inline constexpr std::string_view MODULE_DEVIS = "ventes-achats";
inline constexpr std::string_view PORTEE_DEVIS = "devis";

// Appends the tab's content (toolbar, table, the open dialog) to `page`.
void dessinerOngletDevis(Contexte& ctx, Noeud& page);
// True while one of the tab's dialogs is open.
bool dialogueDevisOuvert(Contexte& ctx);

}  // namespace kobel
