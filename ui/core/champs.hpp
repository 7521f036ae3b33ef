#pragma once
// The checks every operation applies to what it is given: the error tied to a
// field, and the length limits of each kind of text field.
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/core/texte.hpp"

namespace kobel {

// A refused value: the message (in the interface language) and the name of the
// form field it belongs to, so that a screen shows it under that field.
class ErreurChamp : public ErreurMetier {
 public:
  ErreurChamp(std::string champ, TexteFr message) : ErreurMetier(message), champ_(std::move(champ)) {}
  ErreurChamp(std::string champ, const std::string& messageTraduit)
      : ErreurMetier(messageTraduit), champ_(std::move(champ)) {}
  const std::string& champ() const { return champ_; }

 private:
  std::string champ_;
};

// A cancellation: the stored record's id and the reason typed in the prompt
// (a one-line text, required).
struct SaisieAnnulation {
  std::string id;
  std::string motif;
};
// What deleting a record takes (records that are removed rather than cancelled).
struct SaisieSuppression {
  std::string id;
};

// Longest text, in characters, of each kind of field.
inline constexpr size_t LONGUEUR_NOM = 120;          // article, store, person, company names
inline constexpr size_t LONGUEUR_LIBELLE = 60;       // categories, units, job titles, short labels
inline constexpr size_t LONGUEUR_CODE = 40;          // reference codes, login names
inline constexpr size_t LONGUEUR_CODE_BARRES = 64;   // barcodes as scanned or typed
inline constexpr size_t LONGUEUR_NOTE = 500;         // notes and comments

// Fails with "<Libellé> : <n> caractères au plus." (ErreurChamp on `champ`)
// when the text is longer than `maximum` characters.
void verifierLongueur(std::string_view texte, size_t maximum, std::string champ, TexteFr libelle);

}  // namespace kobel
