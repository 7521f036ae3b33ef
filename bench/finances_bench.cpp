// The finances screen on the large shop with its money side (100 000 sales,
// 30 000 customer payments, 5 000 purchases, 3 000 supplier payments, 10 000
// money operations, 300 000 stock movements). Goals: the first journal build
// of a run within 1 s; the screen for "Ce mois" and "Tout", an expense
// recorded then drawn, and the profit over everything, each within 50 ms.
//
// KOBEL_BANC_GRANDE names a store file made before by `kobel_bench
// --generer-grande=FILE`; it is copied, and the money side added to the copy.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/journal.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace {

using namespace kobel;

double memoireMo() { return static_cast<double>(mallinfo2().uordblks) / (1024 * 1024); }

std::string fichier() {
  static const std::string chemin = [] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("kobel-bench-finances-" + std::to_string(::getpid()) + ".sqlite3"))
            .string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    const char* donne = std::getenv("KOBEL_BANC_GRANDE");
    if (donne && *donne && std::filesystem::exists(donne)) std::filesystem::copy_file(donne, p);
    return p;
  }();
  return chemin;
}

struct BoutiqueArgent {
  bool copie = std::filesystem::exists(fichier());
  essai::Banc banc{1774944900000, false, fichier()};
  double memoireAvant = 0, memoireJournal = 0;
  BoutiqueArgent() {
    banc::Boutique boutique;
    if (!copie) boutique = banc::genererBoutique(banc.stockage);
    else
      banc.stockage.pourChaque(cle::articles, [&](Enregistrement&& e) {
        boutique.articleIds.push_back(e.id);
        return true;
      });
    boutique.magasinIds = {"principal"};
    banc::genererArgent(banc.stockage, boutique);
    lireComptes(banc.env);
  }
  ~BoutiqueArgent() {
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(fichier() + s);
  }
  std::string rendre() {
    Contexte ctx(banc.env, banc.session);
    return banc.session.rendre(ctx).html();
  }
};

BoutiqueArgent& argent() {
  static auto m = std::make_unique<BoutiqueArgent>();
  return *m;
}

void ouvrirFinances(BoutiqueArgent& m, const char* periode) {
  m.banc.envoyer("demarrer");
  m.banc.envoyer("coquille.ouvrir", Json::object(), "finances");
  m.banc.envoyer("finances.periode", Json::object(), periode);
}

// The first build of the run: every part read from the store.
void BM_FinancesPremiereConstruction(benchmark::State& etat) {
  BoutiqueArgent& m = argent();
  size_t lignes = 0;
  for (auto _ : etat) {
    m.banc.stockage.oublierMemoire();
    const double avant = memoireMo();
    Tresorerie t = Tresorerie::lire(m.banc.env);
    etat.PauseTiming();
    m.memoireJournal = memoireMo() - avant;
    lignes = t.compter(lireComptes(m.banc.env), "0000", "9999", "");
    etat.ResumeTiming();
    benchmark::DoNotOptimize(t);
  }
  etat.counters["lignes"] = static_cast<double>(lignes);
  etat.counters["Mo_journal"] = m.memoireJournal;
}

void RenduFinances(benchmark::State& etat, const char* periode) {
  BoutiqueArgent& m = argent();
  ouvrirFinances(m, periode);
  size_t taille = 0;
  for (auto _ : etat) {
    std::string h = m.rendre();
    taille = h.size();
    benchmark::DoNotOptimize(h);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}
void BM_FinancesCeMois(benchmark::State& etat) { RenduFinances(etat, "mois"); }
void BM_FinancesTout(benchmark::State& etat) { RenduFinances(etat, "tout"); }

// An expense typed in the dialog and recorded; the reply carries the new page.
void BM_FinancesDepensePuisRendu(benchmark::State& etat) {
  BoutiqueArgent& m = argent();
  ouvrirFinances(m, "mois");
  for (auto _ : etat) {
    m.banc.horloge.avancer(1000);
    auto r = m.banc.envoyer("finances.operation", Json::object(), "depense");
    const std::string h = r.value("html", std::string());
    const std::string marque = "name=\"formulaire\" value=\"";
    size_t p = h.find(marque) + marque.size();
    auto e = m.banc.envoyer("finances.enregistrer-operation",
                            Json{{"formulaire", h.substr(p, h.find('"', p) - p)}, {"montant", "2 500"},
                                 {"date", "2026-03-31"}, {"categorie", "transport"}, {"compteId", "caisse"},
                                 {"libelle", ""}});
    benchmark::DoNotOptimize(e);
  }
}

// A sale and its stock exit recorded by another module (as the till writes
// them), then the finances screen drawn: the kept journal takes the new rows
// in place instead of reading the sales and the movements again.
void BM_FinancesVentePuisRendu(benchmark::State& etat) {
  BoutiqueArgent& m = argent();
  ouvrirFinances(m, "mois");
  (void)m.rendre();
  int n = 0;
  for (auto _ : etat) {
    m.banc.horloge.avancer(1000);
    const std::string id = "bench-vente-" + std::to_string(++n);
    const std::string date = m.banc.env.maintenantIso();
    m.banc.stockage.transaction([&] {
      m.banc.stockage.ajouterEnTete(cle::ventes, Json{{"id", id}, {"numero", "REC-B-" + std::to_string(n)},
                                                      {"date", date}, {"total", 2500}, {"paye", 2500},
                                                      {"mode", "Espèces"}, {"annulee", false}});
      m.banc.stockage.ajouterEnTete(cle::mouvements,
                                    Json{{"id", id + "-m"}, {"articleId", "a"}, {"magasinId", "principal"},
                                         {"quantite", -1}, {"type", "vente"}, {"coutUnitaire", 1800}, {"date", date}});
    });
    std::string h = m.rendre();
    benchmark::DoNotOptimize(h);
  }
}

// For comparison: a sale changed in place (cancelled), which no head
// insertion explains: the sales part is read again whole.
void BM_FinancesVenteAnnuleePuisRendu(benchmark::State& etat) {
  BoutiqueArgent& m = argent();
  ouvrirFinances(m, "mois");
  (void)m.rendre();
  auto tete = m.banc.stockage.tete(cle::ventes);
  if (!tete) return;
  Json vente = *lireJson(tete->texte);
  for (auto _ : etat) {
    vente["annulee"] = !vente.value("annulee", false);
    m.banc.stockage.remplacer(cle::ventes, vente);
    std::string h = m.rendre();
    benchmark::DoNotOptimize(h);
  }
}

void BM_BeneficeTout(benchmark::State& etat) {
  BoutiqueArgent& m = argent();
  (void)Tresorerie::lire(m.banc.env);
  for (auto _ : etat) {
    BeneficePeriode b = Tresorerie::lire(m.banc.env).benefice("0000", "9999");
    benchmark::DoNotOptimize(b);
  }
}

// For comparison: the pure functions on a snapshot read whole (what another
// company's backup goes through), reading included.
void BM_BeneficeToutFonctionsPures(benchmark::State& etat) {
  BoutiqueArgent& m = argent();
  for (auto _ : etat) {
    DonneesArgent d = lireDonneesArgent(m.banc.env);
    BeneficePeriode b = beneficePeriode(d, "0000", "9999");
    auto j = journalArgent(d);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(j);
  }
}

}  // namespace

BENCHMARK(BM_FinancesPremiereConstruction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FinancesCeMois)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinancesTout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinancesDepensePuisRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinancesVentePuisRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinancesVenteAnnuleePuisRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeneficeTout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeneficeToutFonctionsPures)->Unit(benchmark::kMillisecond)->Iterations(1);
