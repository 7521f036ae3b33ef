#pragma once
// The company profile: it names the business on every receipt, invoice, report
// and screen header. One object under "kobel-durim-structure".
#include <string>
#include <vector>

#include "ui/core/cles.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

class Contexte;
class Stockage;

inline constexpr std::string_view CLE_STRUCTURE = cle::structure;

struct Structure {
  std::string nom;
  std::string type = "Entreprise individuelle";
  std::string region;
  std::string commune;
  std::string responsable;
  Json autres = Json::object();  // fields written by another version, kept as they are
};

// Legal forms, in display order.
extern const std::vector<TexteFr> FORMES_JURIDIQUES;

// The stored fields over the defaults; missing or unreadable gives the defaults.
Structure lireStructure(const Stockage& stockage);
Structure structureDepuisJson(const Json& j);
Json versJson(const Structure& s);
// Writes the whole profile and returns it as stored: the name, region,
// commune and manager as one-line texts (texteLigne). Fails with ErreurChamp
// "Le nom de l'entreprise est obligatoire." (field nom) or when a text is
// longer than LONGUEUR_NOM; raises ErreurStockage when the store refuses.
Structure enregistrerStructure(Stockage& stockage, const Structure& profil);

// The profile held by the shell for this page: read from the store when the
// page starts, then edited live by the company dialog (the draft is what the
// side bar and the headers show, even after "Annuler", until the next start).
Structure& structureCourante(Contexte& ctx);
// The shown company name, trimmed ("" when not set).
std::string nomEntrepriseAffiche(Contexte& ctx);

// The company dialog (entreprise_dialogue.cpp).
void ouvrirDialogueEntreprise(Contexte& ctx);
// May the current role change the profile? (the role that may open the settings)
bool peutModifierEntreprise(Contexte& ctx);

}  // namespace kobel
