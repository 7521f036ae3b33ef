// Rights of the current role, and whether the lock screen stands in front of
// everything. The dispatcher asks these before any screen sees an event.
#include "ui/core/droits.hpp"

#include "ui/core/ecran.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/core/vues.hpp"

namespace kobel {

namespace {

// The manager's salaries switch, read once per change of its key: the side
// bar asks for every module at every render.
bool salairesDuGerant(Contexte& ctx) {
  return *valeurDerivee<bool>(ctx.env, "droits:gerant-salaires", {CLE_GERANT_SALAIRES},
                              [&] { return gerantVoitSalaires(ctx.stockage()); });
}

}  // namespace

bool moduleAutorise(Contexte& ctx, std::string_view module) {
  return moduleAutorisePour(roleCourant(ctx), module, salairesDuGerant(ctx));
}

bool peutFaire(Contexte& ctx, Droit droit) {
  if (droit == OUVRIR_LE_MODULE) return true;
  return peutFairePour(roleCourant(ctx), droit, salairesDuGerant(ctx));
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
