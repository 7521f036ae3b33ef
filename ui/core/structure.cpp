/*
 * Loads, cleans and saves the one company profile, and keeps the live copy that a session edits. A
 * single field table drives both reading and writing, so a field added there is handled in both
 * directions. Saving cleans the texts, checks them, then writes, so a refused text leaves the
 * store as it was. The session's copy is not touched by saving: the cleaned profile goes back to
 * the caller instead.
 */
#include "ui/core/structure.hpp"

#include <algorithm>

#include "ui/core/champs.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {

const std::vector<TexteFr> FORMES_JURIDIQUES = {
    "Projet en création"_fr, "Entreprenant"_fr, "Entreprise individuelle"_fr, "SARL"_fr, "SAS"_fr,
    "GIE"_fr,                "Coopérative"_fr,  "Association"_fr,             "Autre"_fr,
};

namespace {
// Every field once: read over the defaults, written in this order, the unknown
// ones kept after them.
const ChampsEnregistrement<Structure>& champsStructure() {
  static const ChampsEnregistrement<Structure> champs = {
      {"nom", &Structure::nom},         {"type", &Structure::type},
      {"region", &Structure::region},   {"commune", &Structure::commune},
      {"responsable", &Structure::responsable},
  };
  return champs;
}

struct EtatStructure {
  bool charge = false;
  Structure profil;
};
}  // namespace

Structure structureDepuisJson(const Json& j) {
  Structure s = lireEnregistrement(j, champsStructure());
  s.autres = champsInconnus(j, champsStructure());
  return s;
}

Structure lireStructure(const Stockage& stockage) {
  auto texte = stockage.lireTexte(CLE_STRUCTURE);
  if (!texte) return {};
  auto j = lireJson(*texte);
  return j ? structureDepuisJson(*j) : Structure{};
}

Json versJson(const Structure& s) {
  Json j = ecrireEnregistrement(s, champsStructure());
  // The reader put only names absent from the field table in autres, so this adds keys such as
  // "version" without replacing a known field.
  for (auto it = s.autres.begin(); it != s.autres.end(); ++it) j[it.key()] = *it;
  return j;
}

Structure enregistrerStructure(Stockage& stockage, const Structure& saisie) {
  Structure s = saisie;
  s.nom = texteLigne(saisie.nom);
  s.region = texteLigne(saisie.region);
  s.commune = texteLigne(saisie.commune);
  s.responsable = texteLigne(saisie.responsable);
  // Tested after the cleaning, so a name made only of blanks counts as empty.
  if (s.nom.empty()) throw ErreurChamp("nom", "Le nom de l'entreprise est obligatoire."_fr);
  verifierLongueur(s.nom, LONGUEUR_NOM, "nom", "Nom de l'entreprise"_fr);
  verifierLongueur(s.region, LONGUEUR_NOM, "region", "Région"_fr);
  verifierLongueur(s.commune, LONGUEUR_NOM, "commune", "Commune"_fr);
  verifierLongueur(s.responsable, LONGUEUR_NOM, "responsable", "Responsable"_fr);
  if (!stockage.ecrireTexte(CLE_STRUCTURE, versJson(versJson(s)))) throw ErreurStockage();
  return s;
}

Structure& structureCourante(Contexte& ctx) {
  auto& e = ctx.session.etat<EtatStructure>("structure");
  // The flag, not an empty name, tells whether the store was read: clearing the name in the draft
  // must not reload the stored profile over it.
  if (!e.charge) {
    e.profil = lireStructure(ctx.stockage());
    e.charge = true;
  }
  return e.profil;
}

std::string nomEntrepriseAffiche(Contexte& ctx) { return rogner(structureCourante(ctx).nom); }

}  // namespace kobel
