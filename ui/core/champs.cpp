#include "ui/core/champs.hpp"

#include "ui/core/formats.hpp"
#include "ui/core/outils_texte.hpp"

namespace kobel {

void verifierLongueur(std::string_view texte, size_t maximum, std::string champ, TexteFr libelle) {
  // Bytes bound characters from above: most texts are checked without counting.
  if (texte.size() <= maximum || longueurTexte(texte) <= maximum) return;
  throw ErreurChamp(std::move(champ), traduire("{1} : {2} caractères au plus."_fr,
                                               {{"1", tr(libelle)}, {"2", formatNombre(static_cast<double>(maximum))}}));
}

}  // namespace kobel
