#pragma once
// Rights, checked in C++ on every event and used to draw the side bar.
#include <string_view>

namespace kobel {

class Contexte;

// A right an action may need. Only these constants exist: a right is never
// written as a raw string in a screen.
struct Droit {
  std::string_view nom;  // as the roles table names it; "" for any role that may open the module
  friend constexpr bool operator==(Droit a, Droit b) { return a.nom == b.nom; }
};
inline constexpr Droit OUVRIR_LE_MODULE{""};
inline constexpr Droit DROIT_ANNULER{"annuler"};
inline constexpr Droit DROIT_VOIR_MARGES{"voirMarges"};
inline constexpr Droit DROIT_VOIR_SALAIRES{"voirSalaires"};
inline constexpr Droit DROIT_SUPERVISER{"superviser"};
// What droitRequis answers for an action the screen does not have: no role
// holds it, so the dispatcher refuses the event.
inline constexpr Droit ACTION_INCONNUE{"action-inconnue"};

// May the current user open this module?
bool moduleAutorise(Contexte& ctx, std::string_view module);
// Does the current role hold this right? OUVRIR_LE_MODULE: always (the
// module's own access is moduleAutorise's question).
bool peutFaire(Contexte& ctx, Droit droit);
// Is the lock screen shown? Then only sign-in events are accepted.
bool verrouillageAffiche(Contexte& ctx);

}  // namespace kobel
