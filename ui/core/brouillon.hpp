#pragma once
// What a form holds between two events: the texts as typed, by field name,
// the message of each field refused, and a message of the whole form. Every
// screen keeps its form's draft in one of these (`brouillon_`), reads the
// event's fields into it, draws the fields from it and puts each refusal at
// its field:
//
//   brouillon_.lire(e, {"nom", "telephone"});
//   grille << champ("Nom"_fr, saisie("text", "nom", b["nom"]), b.erreurDe("nom"));
//
// Numbers stay texts here; they are read with the number reader on save.
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "ui/core/ecran.hpp"

namespace kobel {

// The error of one field of a form (empty when it has none).
inline const std::string& erreurDuChamp(const std::map<std::string, std::string>& erreurs, std::string_view champ) {
  static const std::string aucune;
  auto it = erreurs.find(std::string(champ));
  return it == erreurs.end() ? aucune : it->second;
}

struct Brouillon {
  std::map<std::string, std::string, std::less<>> champs;   // name -> as typed
  std::map<std::string, std::string> erreurs;               // name -> its message
  std::string erreur;                                       // a message of the whole form

  Brouillon() = default;
  Brouillon(std::initializer_list<std::pair<const std::string, std::string>> valeurs) : champs(valeurs) {}

  // The text of a field ("" when nothing was typed or set).
  const std::string& operator[](std::string_view nom) const {
    static const std::string vide;
    auto it = champs.find(nom);
    return it == champs.end() ? vide : it->second;
  }
  void fixer(std::string_view nom, std::string valeur) { champs.insert_or_assign(std::string(nom), std::move(valeur)); }
  const std::string& erreurDe(std::string_view nom) const { return erreurDuChamp(erreurs, nom); }
  void refuser(std::string_view nom, std::string message) {
    erreurs.insert_or_assign(std::string(nom), std::move(message));
  }
  bool sansErreur() const { return erreurs.empty() && erreur.empty(); }
  void effacerErreurs() {
    erreurs.clear();
    erreur.clear();
  }

  // Takes, among `noms`, the fields the event carries: a field it does not
  // carry keeps its text (an event of one field, a form drawn without it).
  void lire(const Evenement& e, std::initializer_list<std::string_view> noms) { lireNoms(e, noms); }
  // The same with the names in a table of the screen (std::array of string_view).
  template <class Noms>
  void lire(const Evenement& e, const Noms& noms) {
    lireNoms(e, noms);
  }
  // A checkbox the event carries, kept as "1" or "".
  void lireCoche(const Evenement& e, std::string_view nom) {
    if (e.valeurs.contains(nom)) fixer(nom, e.coche(nom) ? "1" : "");
  }
  bool coche(std::string_view nom) const { return !(*this)[nom].empty(); }

 private:
  template <class Noms>
  void lireNoms(const Evenement& e, const Noms& noms) {
    for (std::string_view n : noms)
      if (e.valeurs.contains(n)) fixer(n, e.champ(n));
  }
};

inline const std::string& erreurDuChamp(const Brouillon& b, std::string_view champ) { return b.erreurDe(champ); }

}  // namespace kobel
