// The staff and payroll screens on the large shop plus 30 employees (ten of
// each pay type) with two years of attendance (the map holds about 12 500
// marks), 5 000 piece-work records, 120 advances and 720 paid payslips with
// their salary operations. Goals: each screen, an attendance click (the map is
// read and written whole) and a month's pay for all thirty, within 50 ms.
//
// KOBEL_BANC_GRANDE names a store file made before by `kobel_bench
// --generer-grande=FILE`; it is copied.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/paie/paie.hpp"
#include "ui/money/personnel/personnel.hpp"

namespace {

using namespace kobel;

std::string fichierPaie() {
  static const std::string chemin = banc::copieOuBoutique("paie");
  return chemin;
}

struct Equipe {
  essai::Banc banc{1774944900000, false, fichierPaie()};  // 2026-03-31
  std::vector<std::string> ids;
  Equipe() {
    lireComptes(banc.env);
    const char* types[] = {"mensuel", "journalier", "tache"};
    std::vector<Json> employes;
    for (int i = 0; i < 30; ++i) {
      const std::string id = "emp-" + std::to_string(i);
      ids.push_back(id);
      char code[16];
      std::snprintf(code, sizeof code, "EMP-%04d", i + 1);
      employes.push_back(Json{{"id", id}, {"code", code}, {"nom", "Employé " + std::to_string(i)}, {"poste", "Vendeur"},
                              {"telephone", ""}, {"typePaie", types[i % 3]},
                              {"montantBase", i % 3 == 0 ? 80000 + 1000 * i : i % 3 == 1 ? 2500 : 300},
                              {"uniteTache", i % 3 == 2 ? "pièces" : ""}, {"dateEntree", "2024-04-01"},
                              {"numeroCnss", ""}, {"actif", true}, {"note", ""}});
    }
    banc.stockage.enregistrerCollection(cle::employes, employes);
    // Two years of working days, April 2024 to March 2026.
    Json presences = Json::object();
    std::vector<Json> taches, bulletins, avances;
    std::vector<std::string> jours;
    for (int m = 0; m < 24; ++m) {
      const std::string mois = moisDecale("2024-04", m);
      for (const auto& j : joursDuMois(mois))
        if (jourDeSemaine(j) != 0) jours.push_back(j);
    }
    int n = 0;
    for (const auto& j : jours)
      for (int i = 0; i < 30; ++i) {
        if (i % 3 == 2) continue;  // the piece workers have tasks instead
        ++n;
        presences[ids[i] + "|" + j] = n % 17 == 0 ? "absent" : n % 23 == 0 ? "demi" : "present";
      }
    banc.stockage.ecrireTexte(cle::presences, presences.dump());
    for (size_t k = 0; k < 5000; ++k) {
      const std::string& j = jours[jours.size() - 1 - (k % jours.size())];
      taches.push_back(Json{{"id", "t-" + std::to_string(k)}, {"employeId", ids[2 + 3 * (k % 10)]}, {"date", j},
                            {"quantite", 5 + static_cast<double>(k % 7)}, {"note", ""}});
    }
    banc.stockage.enregistrerCollection(cle::taches, taches);
    for (int k = 0; k < 120; ++k)
      avances.push_back(Json{{"id", "a-" + std::to_string(k)}, {"numero", "AVA-2025-" + std::to_string(100000 + k)},
                             {"date", "2025-06-01T09:00:00.000Z"}, {"employeId", ids[k % 30]}, {"montant", 5000},
                             {"mode", k % 2 ? "tranches" : "totalite"}, {"tranche", k % 2 ? 1000 : 0},
                             {"compteId", "caisse"}, {"note", ""}, {"operationId", ""}});
    banc.stockage.enregistrerCollection(cle::avances, avances);
    // 24 months paid for all, through the payment itself (salary operations included).
    for (int m = 0; m < 24; ++m) {
      const std::string mois = moisDecale("2024-04", m);
      for (const auto& id : ids) payerSalaire(banc.env, {id, mois, 0, false, "caisse"});
    }
    banc.envoyer("demarrer");
  }
  std::string rendre() {
    Contexte ctx(banc.env, banc.session);
    return banc.session.rendre(ctx).html();
  }
};

Equipe& equipe() {
  static auto e = std::make_unique<Equipe>();
  return *e;
}

void RenduPersonnel(benchmark::State& etat, const char* onglet) {
  Equipe& e = equipe();
  e.banc.envoyer("coquille.ouvrir", Json::object(), "personnel");
  e.banc.envoyer("personnel.onglet", Json::object(), onglet);
  size_t taille = 0;
  for (auto _ : etat) {
    std::string h = e.rendre();
    taille = h.size();
    benchmark::DoNotOptimize(h);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}
void BM_PersonnelEmployes(benchmark::State& etat) { RenduPersonnel(etat, "employes"); }
void BM_PersonnelPresences(benchmark::State& etat) { RenduPersonnel(etat, "presences"); }
void BM_PersonnelAvances(benchmark::State& etat) { RenduPersonnel(etat, "avances"); }
void BM_PersonnelTaches(benchmark::State& etat) { RenduPersonnel(etat, "taches"); }

// One click on a cell: the stored map read, the mark changed, the whole map
// written, and the reply with the new page.
void BM_PersonnelClicPresence(benchmark::State& etat) {
  Equipe& e = equipe();
  e.banc.envoyer("coquille.ouvrir", Json::object(), "personnel");
  e.banc.envoyer("personnel.onglet", Json::object(), "presences");
  for (auto _ : etat) {
    auto r = e.banc.envoyer("personnel.presence", Json::object(), e.ids[0] + "|2026-03-30");
    benchmark::DoNotOptimize(r);
  }
}

void RenduPaie(benchmark::State& etat, bool moisPaye) {
  Equipe& e = equipe();
  e.banc.envoyer("coquille.ouvrir", Json::object(), "paie");
  if (!moisPaye) e.banc.envoyer("paie.mois-suivant");
  size_t taille = 0;
  for (auto _ : etat) {
    std::string h = e.rendre();
    taille = h.size();
    benchmark::DoNotOptimize(h);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
  if (!moisPaye) e.banc.envoyer("paie.mois-precedent");
}
// A paid month: the thirty stored payslips.
void BM_PaieEcranMoisPaye(benchmark::State& etat) { RenduPaie(etat, true); }
// A month not paid yet: the pay of all thirty computed live (attendance,
// piece-work, advances and every payslip read).
void BM_PaieEcranMoisAPayer(benchmark::State& etat) { RenduPaie(etat, false); }

// A month's pay for all thirty, one "Payer" at a time as the screen sends it,
// each reply carrying the new page (a new month at each iteration).
void BM_PaieMoisPourTous(benchmark::State& etat) {
  Equipe& e = equipe();
  e.banc.envoyer("coquille.ouvrir", Json::object(), "paie");
  for (auto _ : etat) {
    e.banc.envoyer("paie.mois-suivant");
    for (const auto& id : e.ids) {
      auto r = e.banc.envoyer("paie.payer", Json{{"primes", "0"}}, id);
      benchmark::DoNotOptimize(r);
    }
  }
  etat.counters["bulletins"] = static_cast<double>(lireBulletins(e.banc.env)->size());
}

// One payment alone, reply included.
void BM_PaieUnPaiement(benchmark::State& etat) {
  Equipe& e = equipe();
  e.banc.envoyer("coquille.ouvrir", Json::object(), "paie");
  size_t i = 0;
  for (auto _ : etat) {
    if (i % e.ids.size() == 0) e.banc.envoyer("paie.mois-suivant");
    auto r = e.banc.envoyer("paie.payer", Json{{"primes", "0"}}, e.ids[i++ % e.ids.size()]);
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

BENCHMARK(BM_PersonnelEmployes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonnelPresences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonnelAvances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonnelTaches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonnelClicPresence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaieEcranMoisPaye)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaieEcranMoisAPayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaieUnPaiement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaieMoisPourTous)->Unit(benchmark::kMillisecond)->Iterations(5);
