// Accounting and statements on the large shop with its money side (100 000
// sales, 300 000 stock movements, 10 000 money operations). Goals: a year's
// journal, the trial balance, the "Cette année" statements and a 500-line
// statement matched within 1 s each; a month's journal, a tick and a tab
// change within 50 ms.
//
// KOBEL_BANC_GRANDE names a store file made before by `kobel_bench
// --generer-grande=FILE`; it is copied, and the money side added to the copy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptabilite/comptabilite.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/etats/etats.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace {

using namespace kobel;

struct BoutiqueComptable {
  std::string chemin = banc::copieOuBoutique("comptabilite");
  essai::Banc banc{1774944900000, false, chemin};
  BoutiqueComptable() {
    banc::Boutique boutique;
    banc.stockage.pourChaque(cle::articles, [&](Enregistrement&& e) {
      boutique.articleIds.push_back(e.id);
      return true;
    });
    boutique.magasinIds = {"principal"};
    banc::genererArgent(banc.stockage, boutique);
    lireComptes(banc.env);
    banc.envoyer("demarrer");
    banc.envoyer("coquille.ouvrir", Json::object(), "comptabilite");
  }
  ~BoutiqueComptable() {
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(chemin + s);
  }
  std::string rendre() {
    Contexte ctx(banc.env, banc.session);
    return banc.session.rendre(ctx).html();
  }
};

BoutiqueComptable& boutique() {
  static auto m = std::make_unique<BoutiqueComptable>();
  return *m;
}

// A year's or a month's journal read from the store and drawn (the screen
// keeps the entries of its period: each iteration changes the period away and back).
void Journal(benchmark::State& etat, const char* mois) {
  BoutiqueComptable& m = boutique();
  m.banc.envoyer("comptabilite.onglet", Json::object(), "journal");
  m.banc.envoyer("comptabilite.periode", Json::object(), "annee", "2026");
  size_t taille = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    m.banc.envoyer("comptabilite.periode", Json::object(), "annee", "2020");  // a year without records
    m.banc.envoyer("comptabilite.periode", Json::object(), "mois", mois);
    etat.ResumeTiming();
    auto r = m.banc.envoyer("comptabilite.periode", Json::object(), "annee", "2025");
    taille = r.value("html", std::string()).size();
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}
void BM_ComptabiliteJournalAnnee(benchmark::State& etat) { Journal(etat, "0"); }
void BM_ComptabiliteJournalMois(benchmark::State& etat) { Journal(etat, "6"); }

// The trial balance of a year from the store, pure functions included.
void BM_ComptabiliteBalanceAnnee(benchmark::State& etat) {
  BoutiqueComptable& m = boutique();
  size_t lignes = 0;
  for (auto _ : etat) {
    const DonneesArgent d = lireArgentPeriode(m.banc.env, "2025-01-01", "2026-01-01");
    auto b = balanceComptable(ecrituresComptables(d, articlesServices(m.banc.env)));
    lignes = b.size();
    benchmark::DoNotOptimize(b);
  }
  etat.counters["comptes"] = static_cast<double>(lignes);
}

// A tab changed when the period's entries are already computed.
void BM_ComptabiliteOnglet(benchmark::State& etat) {
  BoutiqueComptable& m = boutique();
  m.banc.envoyer("comptabilite.periode", Json::object(), "annee", "2026");
  m.banc.envoyer("comptabilite.periode", Json::object(), "mois", "3");
  bool balance = false;
  for (auto _ : etat) {
    balance = !balance;
    auto r = m.banc.envoyer("comptabilite.onglet", Json::object(), balance ? "balance" : "journal");
    benchmark::DoNotOptimize(r);
  }
}

// "Cette année" statements from a snapshot read whole.
void BM_EtatsCetteAnnee(benchmark::State& etat) {
  BoutiqueComptable& m = boutique();
  for (auto _ : etat) {
    EtatsFinanciers x = etatsFinanciers(m.banc.env, "2026-01-01", "2027-01-01");
    benchmark::DoNotOptimize(x);
  }
}

// The same pure functions on a snapshot read once (what the multi-company
// view runs on another company's data): the computation without the reading.
void BM_EtatsFonctionsPures(benchmark::State& etat) {
  BoutiqueComptable& m = boutique();
  const DonneesArgent d = lireDonneesArgent(m.banc.env);
  const auto services = articlesServices(m.banc.env);
  for (auto _ : etat) {
    EtatsFinanciers x = etatsFinanciers(d, services, "2026-01-01", "2027-01-01");
    benchmark::DoNotOptimize(x);
  }
}

// A 500-line statement of the bank account matched against its journal
// lines, then a tick on the reconciliation tab.
std::string releve500(BoutiqueComptable& m) {
  auto lignes = Tresorerie::lire(m.banc.env).lignes(lireComptes(m.banc.env), "0000", "9999", "banque", 500);
  std::string t = "Date;Libellé;Montant\n";
  for (const auto& l : lignes) {
    const std::string d = l.date.substr(0, 10);
    t += d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4) + ";" + l.reference + ";" + std::to_string(l.montant) + "\n";
  }
  return t;
}
void BM_RapprochementReleve500(benchmark::State& etat) {
  BoutiqueComptable& m = boutique();
  m.banc.envoyer("comptabilite.onglet", Json::object(), "rapprochement");
  const std::string texte = releve500(m);
  for (auto _ : etat) {
    auto r = m.banc.envoyer("comptabilite.importer", Json{{"nom", "r.csv"}, {"contenu", texte}});
    benchmark::DoNotOptimize(r);
  }
}
void BM_RapprochementCoche(benchmark::State& etat) {
  BoutiqueComptable& m = boutique();
  m.banc.envoyer("comptabilite.onglet", Json::object(), "rapprochement");
  m.banc.envoyer("comptabilite.importer", Json{{"nom", "r.csv"}, {"contenu", releve500(m)}});
  for (auto _ : etat) {
    auto r = m.banc.envoyer("comptabilite.cocher", Json::object(), "0");
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

BENCHMARK(BM_ComptabiliteJournalAnnee)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComptabiliteJournalMois)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComptabiliteBalanceAnnee)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComptabiliteOnglet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtatsCetteAnnee)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EtatsFonctionsPures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RapprochementReleve500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RapprochementCoche)->Unit(benchmark::kMillisecond);
