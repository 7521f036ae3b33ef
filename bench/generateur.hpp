#pragma once
// A realistic shop for the benchmarks: a catalogue (goods and a few services,
// some archived), several stores, a long stock-movement log spread over two
// years (purchases, sales, transfers, losses, adjustments), customers, sales
// with their lines (about 2.5 each, some on credit, a few cancelled) and
// customer payments, written into a store exactly as the program writes them.
// Deterministic for a given seed.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/stockage.hpp"

namespace kobel::banc {

struct OptionsBoutique {
  size_t articles = 5000;
  size_t mouvements = 300000;
  size_t magasins = 3;
  size_t clients = 2000;
  size_t ventes = 100000;         // about 2.5 lines each
  size_t encaissements = 30000;
  uint32_t graine = 20260331;
  int64_t finMs = 1774944900000;  // the newest movement: 2026-03-31T08:15:00.000Z
};

struct Boutique {
  std::vector<std::string> articleIds;  // in stored order
  std::vector<std::string> magasinIds;  // "principal" first
  std::vector<std::string> clientIds;   // in stored order
};

Boutique genererBoutique(Stockage& stockage, const OptionsBoutique& options = {});

// The money side of the shop, added to a store made by genererBoutique (which
// it leaves as it is): money operations of every kind over the same two years
// (expenses, withdrawals, contributions, transfers, other receipts, cash-count
// gaps, loan instalments, taxes, salaries, a few cancelled), and purchases and
// supplier payments when the store has none yet.
struct OptionsArgent {
  size_t operations = 10000;
  size_t achats = 5000;
  size_t paiementsFournisseurs = 3000;
  uint32_t graine = 20260401;
  int64_t finMs = 1774944900000;
};
void genererArgent(Stockage& stockage, const Boutique& boutique, const OptionsArgent& options = {});

// Suppliers, purchases (1 to 4 lines of stocked articles, landing costs on
// some, a third on credit with a part paid, a few cancelled) and supplier
// payments over the same two years, added to a shop made by genererBoutique
// (its stock log is left as it is).
struct OptionsAchats {
  size_t fournisseurs = 60;
  size_t achats = 5000;
  size_t paiements = 2000;
  uint32_t graine = 20260401;
  int64_t finMs = 1774944900000;
};
std::vector<std::string> genererAchats(Stockage& stockage, const Boutique& boutique, const OptionsAchats& options = {});

// A store file of its own in the temporary folder ("kobel-bench-<nom>-<pid>.sqlite3",
// emptied first): a copy of the file KOBEL_BANC_GRANDE names when it exists,
// else a shop generated in it. Returns its path.
std::string copieOuBoutique(const std::string& nom);

}  // namespace kobel::banc
