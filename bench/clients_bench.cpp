// The customers screen on a large shop (2 000 customers, 100 000 sales, 30 000
// payments): its first drawing, a search keystroke, and a payment recorded
// with the screen drawn again. Goal: each within 50 ms.
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks. KOBEL_BANC_GRANDE names a file made by
// `kobel_bench --generer-grande=FILE`; it is copied, never changed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/sales/clients/clients.hpp"

namespace {

using namespace kobel;

std::string fichierClients() {
  static const std::string chemin = banc::copieOuBoutique("clients");
  return chemin;
}

struct Boutique {
  essai::Banc banc{1774944900000, false, fichierClients()};
  std::string clientLePlusEndette;
  std::string clientAuxPlusDeVentes;
  Boutique() {
    banc.envoyer("demarrer");
    banc.envoyer("coquille.ouvrir", Json::object(), "clients");
    int64_t max = 0;
    for (const auto& p : positionsClients(banc.env)->liste())
      if (p.du > max) {
        max = p.du;
        clientLePlusEndette = p.clientId;
      }
    Stockage::Requete q(banc.stockage, "SELECT client FROM " + tableCollection(cle::ventes) +
                                           " WHERE client<>'' GROUP BY client ORDER BY COUNT(*) DESC LIMIT 1");
    if (q.ligne()) clientAuxPlusDeVentes = q.texte(0);
  }
};

Boutique& boutique() {
  static auto b = std::make_unique<Boutique>();
  return *b;
}

// The screen drawn with nothing kept from before (positions, customers' view):
// what opening the module costs after a restore or at start.
void BM_ClientsPremierRendu(benchmark::State& etat) {
  Boutique& b = boutique();
  for (auto _ : etat) {
    b.banc.stockage.oublierMemoire();
    auto r = b.banc.envoyer("coquille.ouvrir", Json::object(), "clients");
    benchmark::DoNotOptimize(r);
  }
  etat.counters["positions"] = static_cast<double>(positionsClients(b.banc.env)->liste().size());
}

// The screen drawn again (an event that changes nothing recorded).
void BM_ClientsRendu(benchmark::State& etat) {
  Boutique& b = boutique();
  b.banc.envoyer("coquille.ouvrir", Json::object(), "clients");
  size_t taille = 0;
  for (auto _ : etat) {
    auto r = b.banc.envoyer("clients.filtre", Json::object(), "", "tous");
    taille = essai::Banc::html(r).size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}

// Typing in the search field: the event and the new drawing.
void BM_ClientsRecherche(benchmark::State& etat) {
  Boutique& b = boutique();
  b.banc.envoyer("coquille.ouvrir", Json::object(), "clients");
  const char* requetes[] = {"a", "aw", "awa", "awa m", "awa", "aw", "a", ""};
  size_t i = 0;
  for (auto _ : etat) {
    auto r = b.banc.envoyer("clients.chercher", Json::object(), "", requetes[i++ % std::size(requetes)]);
    benchmark::DoNotOptimize(r);
  }
}

// A payment of the most indebted customer, through the dialog: the amount
// owed recomputed in the event, the payment written, the screen drawn again.
void BM_ClientsPaiementPuisRendu(benchmark::State& etat) {
  Boutique& b = boutique();
  b.banc.envoyer("coquille.ouvrir", Json::object(), "clients");
  for (auto _ : etat) {
    b.banc.horloge.avancer(1000);
    b.banc.envoyer("clients.encaisser", Json::object(), b.clientLePlusEndette);
    auto r = b.banc.envoyer("clients.payer", Json{{"montant", "1"}, {"mode", "Espèces"}});
    benchmark::DoNotOptimize(r);
  }
}

// One customer's position read now from his own records (what a payment, a
// write-off and the till's ceiling check against), for the customer with the
// most sales.
void BM_PositionClient(benchmark::State& etat) {
  Boutique& b = boutique();
  size_t ventes = 0;
  for (auto _ : etat) {
    ventes = ventesDuClient(b.banc.env, b.clientAuxPlusDeVentes).size();
    auto p = positionClient(b.banc.env, b.clientAuxPlusDeVentes);
    benchmark::DoNotOptimize(p);
  }
  etat.counters["ventes"] = static_cast<double>(ventes);
}

// The history dialog of that customer opened and drawn.
void BM_ClientsDetail(benchmark::State& etat) {
  Boutique& b = boutique();
  b.banc.envoyer("coquille.ouvrir", Json::object(), "clients");
  for (auto _ : etat) {
    auto r = b.banc.envoyer("clients.detail", Json::object(), b.clientAuxPlusDeVentes);
    benchmark::DoNotOptimize(r);
    b.banc.envoyer("clients.fermer");
  }
}

}  // namespace

BENCHMARK(BM_ClientsPremierRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientsRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientsRecherche)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientsPaiementPuisRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionClient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientsDetail)->Unit(benchmark::kMillisecond);
