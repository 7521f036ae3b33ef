#pragma once
// Rights, checked in C++ on every event and used to draw the side bar.
#include <string_view>

namespace kobel {

class Contexte;

// May the current user open this module?
bool moduleAutorise(Contexte& ctx, std::string_view module);
// Does the current role hold this action right ("annuler", "voirMarges",
// "voirSalaires", "superviser")?
bool peutFaire(Contexte& ctx, std::string_view action);
// Is the lock screen shown? Then only sign-in events are accepted.
bool verrouillageAffiche(Contexte& ctx);

}  // namespace kobel
