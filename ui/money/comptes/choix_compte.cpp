/*
 * Builds a select element from lireComptes, which may itself write the default accounts; a chosen
 * account that is no longer in use gets no option.
 */
#include "ui/money/comptes/choix_compte.hpp"

#include <string>

#include "ui/money/comptes/comptes.hpp"

namespace kobel {

Noeud choixCompte(Environnement& env, std::string_view nom, std::string_view choisi) {
  Noeud comptes("select");
  comptes.attr("name", std::string(nom));
  for (const auto& c : lireComptes(env))
    if (c.actif)
      comptes << (Noeud("option").attr("value", c.id).attrSi(c.id == choisi, "selected").sansTraduction()
                  << nomCompte(c));
  return comptes;
}

}  // namespace kobel
