// The dashboard, the alert list (as the screen and as the menu count drawn at
// every redraw) and each report on the large shop (100 000 sales). Goals: the
// dashboard and the alerts screen within 50 ms warm, the count within 10 ms,
// each report built within 1 s.
//
// KOBEL_BANC_GRANDE names a store file made before by `kobel_bench
// --generer-grande=FILE`; it is copied.
#include <benchmark/benchmark.h>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/session.hpp"
#include "ui/steering/alertes/alertes.hpp"
#include "ui/steering/rapports/rapports.hpp"
#include "ui/steering/tableau/tableau.hpp"

namespace {

using namespace kobel;

essai::Banc& banc() {
  static essai::Banc b{1774944900000, false, banc::copieOuBoutique("pilotage")};  // 2026-03-31
  return b;
}

void BM_PilotageTableauEcran(benchmark::State& etat) {
  essai::Banc& b = banc();
  b.envoyer("demarrer");
  for (auto _ : etat) {
    // Leaving and entering again recomputes the figures, as each visit does.
    b.envoyer("coquille.ouvrir", Json::object(), "alertes");
    auto r = b.envoyer("coquille.ouvrir", Json::object(), "dashboard");
    benchmark::DoNotOptimize(r);
  }
}

void BM_PilotageTableauChiffres(benchmark::State& etat) {
  essai::Banc& b = banc();
  for (auto _ : etat) benchmark::DoNotOptimize(chiffresTableau(b.env, true));
}

void BM_PilotageAlertesEcran(benchmark::State& etat) {
  essai::Banc& b = banc();
  b.envoyer("demarrer");
  b.envoyer("coquille.ouvrir", Json::object(), "alertes");
  for (auto _ : etat) benchmark::DoNotOptimize(b.envoyer("coquille.ouvrir", Json::object(), "alertes"));
}

// What the menu count costs at each redraw.
void BM_PilotageAlertesCompte(benchmark::State& etat) {
  essai::Banc& b = banc();
  size_t n = 0;
  for (auto _ : etat) n = listeAlertes(b.env).size();
  etat.counters["alertes"] = static_cast<double>(n);
}

void BM_PilotageRapport(benchmark::State& etat, const char* id) {
  essai::Banc& b = banc();
  size_t taille = 0;
  for (auto _ : etat) {
    auto f = construireRapport(b.env, id, true);
    taille = f ? f->texte.size() : 0;
    benchmark::DoNotOptimize(f);
  }
  etat.counters["Ko"] = static_cast<double>(taille) / 1024;
}

}  // namespace

BENCHMARK(BM_PilotageTableauEcran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PilotageTableauChiffres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PilotageAlertesEcran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PilotageAlertesCompte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PilotageRapport, ventes, "ventes")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PilotageRapport, clients, "clients")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PilotageRapport, paiements, "paiements")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PilotageRapport, stocks, "stocks")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PilotageRapport, achats, "achats")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PilotageRapport, tresorerie, "tresorerie")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PilotageRapport, benefice, "benefice")->Unit(benchmark::kMillisecond)->Iterations(3);
