// Until users and roles exist, the program runs as the owner: every module and
// every action is open and nothing is locked.
#include "ui/core/droits.hpp"

namespace kobel {

bool moduleAutorise(Contexte&, std::string_view) { return true; }
bool peutFaire(Contexte&, std::string_view) { return true; }
bool verrouillageAffiche(Contexte&) { return false; }

}  // namespace kobel
