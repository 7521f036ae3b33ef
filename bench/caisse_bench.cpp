// The quick till on the large shop (5 000 articles, 300 000 movements, 2 000
// customers, 100 000 sales, 30 000 payments): a scan with the till drawn again
// (goal: 15 ms), and a sale confirmed, committed and the till drawn again
// (goal: 30 ms), for a cash customer and for a customer on credit, whose debt
// and ceiling are read again in that event.
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/clients/clients.hpp"

namespace {

using namespace kobel;

// A store file of its own (sales are recorded in it): the file named by
// KOBEL_BANC_GRANDE copied, else a shop generated here.
std::string fichierCaisse() {
  static const std::string chemin = banc::copieOuBoutique("caisse");
  return chemin;
}

struct Caisse {
  essai::Banc banc{1774944900000, false, fichierCaisse()};
  std::vector<std::string> codes;  // active articles' codes, some of them
  std::string client;              // a customer without a ceiling
  Caisse() {
    banc.envoyer("demarrer");
    banc.envoyer("coquille.ouvrir", Json::object(), "caisse");
    auto articles = lireArticles(banc.env);
    for (const auto& a : *articles)
      if (a.actif && codes.size() < 40) codes.push_back(a.codeBarres.empty() ? a.code : a.codeBarres);
    for (const auto& c : *lireClients(banc.env))
      if (c.plafond == 0) {
        client = c.id;
        break;
      }
  }
  Json scan(size_t i) { return banc.envoyer("caisse.scanner", Json::object(), "", codes[i % codes.size()]); }
};

Caisse& caisse() {
  static auto c = std::make_unique<Caisse>();
  return *c;
}

// One scan: the lookup, the cart, the till drawn again (shell included). The
// cart holds up to 8 lines, as a real one does.
void BM_CaisseScan(benchmark::State& etat) {
  Caisse& c = caisse();
  size_t i = 0, taille = 0;
  for (auto _ : etat) {
    if (i % 24 == 0) {
      etat.PauseTiming();
      c.banc.envoyer("coquille.ouvrir", Json::object(), "dashboard");
      c.banc.envoyer("coquille.ouvrir", Json::object(), "caisse");
      etat.ResumeTiming();
    }
    Json r = c.scan(i++ % 8);
    taille = r.value("html", std::string()).size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}

// "Oui, valider": the checks again, the sale, its stock exits and its audit
// event committed, then the till drawn again.
void venteConfirmee(benchmark::State& etat, bool aCredit) {
  Caisse& c = caisse();
  size_t i = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    c.banc.horloge.avancer(1000);
    for (size_t k = 0; k < 3; ++k) c.scan(i * 3 + k);
    if (aCredit) {
      c.banc.envoyer("caisse.client", Json::object(), "", c.client);
      c.banc.envoyer("caisse.mode", Json::object(), "Crédit");
    }
    c.banc.envoyer("caisse.valider");
    ++i;
    etat.ResumeTiming();
    Json r = c.banc.envoyer("caisse.confirmer");
    benchmark::DoNotOptimize(r);
  }
  etat.counters["ventes"] = static_cast<double>(c.banc.stockage.compter(cle::ventes));
}
void BM_CaisseVenteComptant(benchmark::State& etat) { venteConfirmee(etat, false); }
void BM_CaisseVenteCredit(benchmark::State& etat) { venteConfirmee(etat, true); }

// Opening the till: the amounts every customer owes, the tiles, the selector;
// after a credit sale recorded elsewhere, every position is read again.
void ouverture(benchmark::State& etat, bool apresVente) {
  Caisse& c = caisse();
  size_t i = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    if (apresVente) {
      c.banc.horloge.avancer(1000);
      c.scan(i++);
      c.banc.envoyer("caisse.client", Json::object(), "", c.client);
      c.banc.envoyer("caisse.mode", Json::object(), "Crédit");
      c.banc.envoyer("caisse.valider");
      c.banc.envoyer("caisse.confirmer");
    }
    c.banc.envoyer("coquille.ouvrir", Json::object(), "dashboard");
    etat.ResumeTiming();
    Json r = c.banc.envoyer("coquille.ouvrir", Json::object(), "caisse");
    benchmark::DoNotOptimize(r);
  }
}
void BM_CaisseOuverture(benchmark::State& etat) { ouverture(etat, false); }
void BM_CaisseOuvertureApresVente(benchmark::State& etat) { ouverture(etat, true); }

}  // namespace

BENCHMARK(BM_CaisseOuverture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaisseOuvertureApresVente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaisseScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaisseVenteComptant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaisseVenteCredit)->Unit(benchmark::kMillisecond);
