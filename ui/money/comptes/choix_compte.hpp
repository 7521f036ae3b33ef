#pragma once
// The account chooser of the payment forms (salaries, advances, loans, taxes).
#include <string_view>

#include "ui/core/environnement.hpp"
#include "ui/core/html.hpp"

namespace kobel {

// A <select name="nom"> of the accounts in use, in their stored order, with
// `choisi` selected; account names are user data (never translated).
Noeud choixCompte(Environnement& env, std::string_view nom, std::string_view choisi);

}  // namespace kobel
