#pragma once
// Sales for tests: one line of rice for the whole amount, on credit when
// nothing is paid, in cash otherwise.
#include <cstdint>
#include <string>
#include <utility>

#include "ui/sales/ventes/ventes.hpp"

namespace kobel::essai {

inline Vente venteACredit(std::string id, std::string client, std::string date, int64_t total, int64_t paye = 0,
                          std::string echeance = "", bool annulee = false) {
  Vente v;
  v.id = id;
  v.numero = "REC-2026-" + id;
  v.clientId = std::move(client);
  v.date = std::move(date);
  v.total = total;
  v.paye = paye;
  v.mode = std::string(paye == 0 ? MODE_CREDIT : MODE_ESPECES);
  v.echeance = std::move(echeance);
  v.annulee = annulee;
  v.lignes.push_back(LigneVente{"", "Riz", 1, static_cast<double>(total), 0, {}});
  return v;
}

}  // namespace kobel::essai
