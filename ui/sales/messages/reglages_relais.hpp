#pragma once
// The relay settings record (one JSON object under cle::relais): the prepared
// batches, newest first, the excluded customers and the relay's own fields,
// kept as they are.
#include <string>
#include <vector>

#include "ui/core/json.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {

inline constexpr size_t LOTS_RELAIS_MAX = 200;
// Old batches beyond this size of the written record are dropped too, newest
// kept, so that the record stays well below the store's limits.
inline constexpr size_t TAILLE_RELAIS_MAX = 2 * 1024 * 1024;

struct ReglagesRelais {
  Json lots = Json::array();  // LotSms, newest first
  std::vector<std::string> exclus;
  Json recusPrepares = Json::array();
  std::string nomCourt;
  bool sansAccents = true;
  Json origine = Json::object();  // the stored object, unknown fields kept
  bool illisible = false;         // a stored value that is not a JSON object
};

ReglagesRelais lireReglagesRelais(const Stockage& stockage);
// False when the write failed, or when the stored value was unreadable (it is
// reported, never overwritten).
bool enregistrerReglagesRelais(Stockage& stockage, const ReglagesRelais& reglages);
// The batch put first; the oldest dropped beyond LOTS_RELAIS_MAX.
void ajouterLotSms(ReglagesRelais& reglages, Json lot);

}  // namespace kobel
