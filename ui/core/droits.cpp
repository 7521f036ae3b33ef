// Rights of the current role, and whether the lock screen stands in front of
// everything. The dispatcher asks these before any screen sees an event.
#include "ui/core/droits.hpp"

#include "ui/core/ecran.hpp"
#include "ui/core/utilisateurs.hpp"

namespace kobel {

bool moduleAutorise(Contexte& ctx, std::string_view module) {
  return moduleAutorisePour(roleCourant(ctx), module, gerantVoitSalaires(ctx.stockage()));
}

bool peutFaire(Contexte& ctx, Droit droit) {
  if (droit == OUVRIR_LE_MODULE) return true;
  return peutFairePour(roleCourant(ctx), droit, gerantVoitSalaires(ctx.stockage()));
}

bool verrouillageAffiche(Contexte& ctx) {
  bool demande = verrouillageDemande(ctx);  // sets the page's flag on first use
  if (!connexionActivee(ctx.env)) return false;
  auto it = ctx.env.session.find(std::string(CLE_SESSION));
  // A signed-in id whose user is gone or suspended signs nobody in: locked.
  if (it != ctx.env.session.end() && !it->second.empty()) return !lireSession(ctx.env).has_value();
  return demande;
}

}  // namespace kobel
