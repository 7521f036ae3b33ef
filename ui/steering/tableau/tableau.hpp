#pragma once
// The dashboard's figures: the day's and the week's sales, what customers owe,
// the week's best sellers, the money in the active accounts and the month's
// profit, all read through the maintained figures and indexed queries of the
// sales and money modules (never the whole history).
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

struct SoldeCompte {
  std::string nom;
  int64_t solde = 0;
};

struct ChiffresTableau {
  std::string aujourdhui;  // YYYY-MM-DD
  StatistiquesVentes jour;
  int64_t ventesSemaine = 0;
  int64_t aRecevoir = 0;  // Σ du of every credit position
  int64_t clientsEnRetard = 0;
  std::vector<MeilleurArticle> meilleurs;  // of the week, largest amount first, at most 5
  // Only when asked for (a role that may see the money figures):
  bool avecArgent = false;
  int64_t disponible = 0;               // Σ balances of the active accounts
  std::vector<SoldeCompte> comptes;     // the active accounts, in list order
  int64_t benefice = 0, ventesMois = 0, depensesMois = 0;
};

// Everything for now; the money figures only when `avecArgent`.
ChiffresTableau chiffresTableau(Environnement& env, bool avecArgent);

// Each best seller's bar width in percent of the first one's amount, at least 4.
std::vector<double> largeursBarres(const std::vector<MeilleurArticle>& meilleurs);

// "mardi 16 juin 2026" in the interface language.
std::string dateLongue(const std::string& date);

}  // namespace kobel
