#pragma once
// The built-in legal fiches, the source block drawn under every fiche (and
// under the legal forms and the creation steps) and the list of professionals.
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/ecran.hpp"
#include "ui/core/html.hpp"
#include "ui/creation/juridique/juridique.hpp"

namespace kobel {

struct FicheJuridique {
  std::string_view id;
  TexteFr titre, resume;
  SourceFiche source;
  std::vector<TexteFr> paragraphes;
};
const std::vector<FicheJuridique>& fichesJuridiques();
const FicheJuridique* ficheJuridique(std::string_view id);

// The outdated line (when it is), the country, date, source and review line,
// the warning and the button that sends `<module>.professionnels`.
Noeud blocSource(const SourceFiche& source, std::string_view aujourdhui, std::string_view module);
// The dialog listing the professionals to consult.
Noeud dialogueProfessionnels(std::string_view actionFermer);
// The fiches tab: the grid of cards, or the fiche `ouverte` with its source block.
Noeud panneauFiches(Contexte& ctx, std::string_view ouverte, std::string_view module);

}  // namespace kobel
