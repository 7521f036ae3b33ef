// The loans and taxes screens on the large shop plus 30 loans (6 to 360
// months, a third of their instalments paid) and the five tax obligations
// ticked. Goals: the banque screen, a 360-line schedule and its CSV, the
// impots screen (estimates from the kept journal) and a payment, within 50 ms.
//
// KOBEL_BANC_GRANDE names a store file made before by `kobel_bench
// --generer-grande=FILE`; it is copied.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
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
    // The records written as the operations would, with ids of their own
    // (the test clock's random source repeats after a few ids).
    for (int i = 0; i < 30; ++i) {
      Pret p;
      p.id = "pret-banc-" + std::to_string(i);
      char numero[32];
      std::snprintf(numero, sizeof numero, "PRT-2024-%06d", i + 1);
      p.numero = numero;
      p.date = "2024-01-02T09:00:00.000Z";
      p.preteur = "Banque " + std::to_string(i);
      p.compteId = "banque";
      p.montant = 500000 + 100000 * i;
      p.tauxAnnuel = 8 + i % 7;
      p.dureeMois = i == 0 ? 360 : 6 + 12 * i;
      p.premiereEcheance = "2024-01-31";
      p.methode = i % 2 ? "capital-constant" : "annuites";
      p.frais = 10000;
      banc.stockage.ajouterEnTete(cle::prets, p.versJson());
      prets.push_back(p);
      const auto echeances = echeancierPret(termesDe(p));
      for (size_t n = 0; n < echeances.size() / 3; ++n) {
        SaisieOperation o;
        o.type = "echeance-pret";
        o.compteId = "banque";
        o.montant = echeances[n].total;
        o.capital = echeances[n].capital;
        o.interets = echeances[n].interets;
        o.pretId = p.id;
        o.numeroEcheance = echeances[n].n;
        o.libelle = "Échéance";
        enregistrerOperation(banc.env, o);
      }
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
// The 30 loans, each with its state from its own operations (found through their index).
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
