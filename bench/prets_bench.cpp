// The loans and taxes screens on the large shop plus 30 loans (6 to 360
// months, a third of their instalments paid) and the five tax obligations
// ticked. Goals: the banque screen, a 360-line schedule and its CSV, the
// impots screen (estimates from the kept journal) and a payment, within 50 ms.
//
// KOBEL_BANC_GRANDE names a store file made before by `kobel_bench
// --generer-grande=FILE`; it is copied.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/impots/impots.hpp"
#include "ui/money/prets/prets.hpp"

namespace {

using namespace kobel;

std::string fichierPrets() {
  static const std::string chemin = banc::copieOuBoutique("prets");
  return chemin;
}

struct Prets {
  essai::Banc banc{1774944900000, true, fichierPrets()};  // 2026-03-31
  std::vector<Pret> prets;
  Prets() {
    lireComptes(banc.env);
    for (int i = 0; i < 30; ++i) {
      SaisiePret s;
      s.preteur = "Banque " + std::to_string(i);
      s.montant = 500000 + 100000 * i;
      s.tauxAnnuel = 8 + i % 7;
      s.dureeMois = i == 0 ? 360 : 6 + 12 * (i % 30);
      s.premiereEcheance = "2024-01-31";
      s.methode = i % 2 ? "capital-constant" : "annuites";
      s.frais = 10000;
      s.compteId = "banque";
      prets.push_back(enregistrerPret(banc.env, s));
      const int payer = static_cast<int>(s.dureeMois) / 3;
      for (int n = 1; n <= payer; ++n) payerEcheance(banc.env, prets.back().id, "banque");
    }
    auto liste = lireObligations(banc.env);
    for (auto& o : liste) {
      o.actif = true;
      o.depuis = "2025-01-01";
    }
    enregistrerObligations(banc.env, liste);
    banc.envoyer("demarrer");
  }
  std::string rendre() {
    Contexte ctx(banc.env, banc.session);
    return banc.session.rendre(ctx).html();
  }
};

Prets& prets() {
  static auto p = std::make_unique<Prets>();
  return *p;
}

void Rendu(benchmark::State& etat, const char* module) {
  Prets& p = prets();
  p.banc.envoyer("coquille.ouvrir", Json::object(), module);
  size_t taille = 0;
  for (auto _ : etat) {
    std::string h = p.rendre();
    taille = h.size();
    benchmark::DoNotOptimize(h);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}
// The 30 loans, each with its state from its own operations.
void BM_BanqueEcran(benchmark::State& etat) { Rendu(etat, "banque"); }
// The five obligations' calendar, estimates from the kept journal.
void BM_ImpotsEcran(benchmark::State& etat) { Rendu(etat, "impots"); }

// The 360-month schedule dialog drawn.
void BM_BanqueEcheancier360(benchmark::State& etat) {
  Prets& p = prets();
  p.banc.envoyer("coquille.ouvrir", Json::object(), "banque");
  p.banc.envoyer("banque.detail", Json::object(), p.prets[0].id);
  for (auto _ : etat) {
    std::string h = p.rendre();
    benchmark::DoNotOptimize(h);
  }
  p.banc.envoyer("banque.fermer");
}

// The schedule and its CSV text.
void BM_EcheancierCsv360(benchmark::State& etat) {
  Prets& p = prets();
  for (auto _ : etat) {
    std::string csv = csvEcheancier(echeancierPret(termesDe(p.prets[0])));
    benchmark::DoNotOptimize(csv);
  }
}

// One instalment paid from the screen, reply included.
void BM_BanquePaiement(benchmark::State& etat) {
  Prets& p = prets();
  p.banc.envoyer("coquille.ouvrir", Json::object(), "banque");
  for (auto _ : etat) {
    auto r = p.banc.envoyer("banque.payer", Json::object(), p.prets[0].id);
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

BENCHMARK(BM_BanqueEcran)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BanqueEcheancier360)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcheancierCsv360)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BanquePaiement)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ImpotsEcran)->Unit(benchmark::kMillisecond);
