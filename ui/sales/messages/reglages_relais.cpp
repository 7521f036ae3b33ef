/*
 * Reads the relay settings record into a struct and writes it back. A caller reads, changes the
 * struct, perhaps with ajouterLotSms, then saves; nothing reaches the store before that last step.
 */
#include "ui/sales/messages/reglages_relais.hpp"

#include "ui/core/cles.hpp"

namespace kobel {

// An absent record gives the defaults and may be saved. A field of the wrong type is ignored and
// keeps its default.
ReglagesRelais lireReglagesRelais(const Stockage& stockage) {
  ReglagesRelais r;
  auto texte = stockage.lireTexte(cle::relais);
  if (!texte) return r;
  auto j = lireJson(*texte);
  if (!j || !j->is_object()) {
    r.illisible = true;
    return r;
  }
  r.origine = *j;
  if (auto it = j->find("lots"); it != j->end() && it->is_array()) r.lots = *it;
  if (auto it = j->find("exclus"); it != j->end() && it->is_array())
    for (const auto& e : *it)
      if (e.is_string()) r.exclus.push_back(e.get<std::string>());
  if (auto it = j->find("recusPrepares"); it != j->end() && it->is_array()) r.recusPrepares = *it;
  r.nomCourt = texteDe(*j, "nomCourt");
  if (auto it = j->find("sansAccents"); it != j->end() && it->is_boolean()) r.sansAccents = it->get<bool>();
  return r;
}

bool enregistrerReglagesRelais(Stockage& stockage, const ReglagesRelais& reglages) {
  if (reglages.illisible) return false;
  // Starting from the object that was read carries its unknown fields through the save.
  Json o = reglages.origine.is_object() ? reglages.origine : Json::object();
  Json exclus = Json::array();
  for (const auto& e : reglages.exclus) exclus.push_back(e);
  o["exclus"] = exclus;
  o["recusPrepares"] = reglages.recusPrepares;
  o["nomCourt"] = reglages.nomCourt;
  o["sansAccents"] = reglages.sansAccents;
  Json lots = Json::array();
  size_t taille = versJson(o).size();
  for (const auto& l : reglages.lots) {
    if (lots.size() >= LOTS_RELAIS_MAX) break;
    const size_t t = versJson(l).size() + 1;
    // The newest batch is kept whatever its size. Stopping at the first that does not fit leaves
    // no gap in the history.
    if (!lots.empty() && taille + t > TAILLE_RELAIS_MAX) break;
    taille += t;
    lots.push_back(l);
  }
  o["lots"] = lots;
  return stockage.ecrireTexte(cle::relais, versJson(o));
}

void ajouterLotSms(ReglagesRelais& reglages, Json lot) {
  if (!reglages.lots.is_array()) reglages.lots = Json::array();
  reglages.lots.insert(reglages.lots.begin(), std::move(lot));
  while (reglages.lots.size() > LOTS_RELAIS_MAX) reglages.lots.erase(reglages.lots.end() - 1);
}

}  // namespace kobel
