#pragma once
// Stock movements for tests: an article, a signed quantity, a type, a unit
// cost, a date ("" for now) and a store (the default one unless given).
#include <string>
#include <utility>

#include "ui/sales/stock/stock.hpp"

namespace kobel::essai {

inline Mouvement mouvement(std::string article, double quantite, std::string type, double cout = 0,
                           std::string date = "", std::string magasin = "principal") {
  Mouvement m;
  m.articleId = std::move(article);
  m.magasinId = std::move(magasin);
  m.quantite = quantite;
  m.type = std::move(type);
  m.coutUnitaire = cout;
  m.date = std::move(date);
  return m;
}

}  // namespace kobel::essai
