// Rendering the catalogue and stocks screens on a large shop (5 000 articles,
// 300 000 movements): each should take well under 50 ms once the typed views
// are loaded, including the first render after a new movement.
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <unistd.h>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/stock/stock.hpp"

namespace {

using namespace kobel;

// Memory in use in the heap, in MB (glibc).
double memoireMo() { return static_cast<double>(mallinfo2().uordblks) / (1024 * 1024); }

// The shop in a store file (WAL, synchronous=FULL), as the program keeps it.
// KOBEL_BANC_GRANDE names a file made before by `kobel_bench
// --generer-grande=FILE`: the benchmarks of a first opening then use it as it
// is instead of generating the shop again (about a minute).
const char* fichierDonne() {
  const char* p = std::getenv("KOBEL_BANC_GRANDE");
  return p && *p && std::filesystem::exists(p) ? p : nullptr;
}

std::string fichierGrande() {
  static const std::string chemin = [] {
    std::string p = (std::filesystem::temp_directory_path() / ("kobel-bench-grande-" + std::to_string(::getpid()) + ".sqlite3")).string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    return p;
  }();
  return chemin;
}

struct Grande {
  essai::Banc banc{1774944900000, false, fichierGrande()};
  banc::Boutique boutique;
  double memoireAvant = 0, memoireStockage = 0, memoireVues = 0;
  Grande() {
    memoireAvant = memoireMo();
    boutique = banc::genererBoutique(banc.stockage);
    memoireStockage = memoireMo();
    syntheseStock(banc.env);
    lireArticles(banc.env);
    memoireVues = memoireMo();
  }
  std::string rendre() {
    Contexte ctx(banc.env, banc.session);
    return banc.session.rendre(ctx).html();
  }
};

Grande& grande() {
  static auto g = std::make_unique<Grande>();
  return *g;
}

void ouvrir(Grande& g, const std::string& module) {
  g.banc.envoyer("demarrer");
  g.banc.envoyer("coquille.ouvrir", Json::object(), module);
}

void RenduEcran(benchmark::State& etat, const std::string& module) {
  Grande& g = grande();
  ouvrir(g, module);
  size_t taille = 0;
  for (auto _ : etat) {
    std::string h = g.rendre();
    taille = h.size();
    benchmark::DoNotOptimize(h);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}

void BM_RenduCatalogue(benchmark::State& etat) { RenduEcran(etat, "catalogue"); }
void BM_RenduStocks(benchmark::State& etat) { RenduEcran(etat, "stocks"); }

// Typing in the search field: the event and the new render.
void BM_RechercheCatalogue(benchmark::State& etat) {
  Grande& g = grande();
  ouvrir(g, "catalogue");
  const char* requetes[] = {"r", "ri", "riz", "riz 2", "riz", "ri", "r", ""};
  size_t i = 0;
  for (auto _ : etat) {
    auto r = g.banc.envoyer("catalogue.chercher", Json::object(), "", requetes[i++ % std::size(requetes)]);
    benchmark::DoNotOptimize(r);
  }
}

// An entry recorded on the stocks screen, then the screen drawn again: the
// views follow the write without reading the log again.
void BM_EntreePuisRenduStocks(benchmark::State& etat) {
  Grande& g = grande();
  ouvrir(g, "stocks");
  const std::string article = g.boutique.articleIds[g.boutique.articleIds.size() / 2];
  for (auto _ : etat) {
    g.banc.horloge.avancer(1000);
    g.banc.envoyer("stocks.entree", Json::object(), article);
    auto r = g.banc.envoyer("stocks.enregistrer", Json{{"quantite", "1"}, {"cout", "500"}, {"note", ""}});
    benchmark::DoNotOptimize(r);
  }
}

// The first reading of the run: the typed log, the catalogue and the synthesis.
void BM_PremiereLecture(benchmark::State& etat) {
  Grande& g = grande();
  for (auto _ : etat) {
    g.banc.memoire.clear();
    g.banc.stockage.oublierMemoire();
    auto s = syntheseStock(g.banc.env);
    auto a = lireArticles(g.banc.env);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(a);
  }
  etat.counters["Mo_stockage"] = g.memoireStockage - g.memoireAvant;  // the store's own copy of the texts
  etat.counters["Mo_vues"] = g.memoireVues - g.memoireStockage;      // typed log, catalogue, synthesis
}

// The one pass over the log alone.
void BM_SyntheseUnePasse(benchmark::State& etat) {
  Grande& g = grande();
  JournalMouvements j = lireMouvements(g.banc.env);
  for (auto _ : etat) benchmark::DoNotOptimize(SyntheseStock::calculer(j));
  etat.counters["mouvements"] = static_cast<double>(j.size());
}

// The whole log read row by row (plain rows through the fast reader).
void BM_LectureJournal(benchmark::State& etat) {
  Grande& g = grande();
  size_t n = 0;
  for (auto _ : etat) {
    JournalMouvements j = lireMouvements(g.banc.env);
    n = j.size();
    benchmark::DoNotOptimize(j);
  }
  etat.counters["mouvements"] = static_cast<double>(n);
}

// Resident memory of a process that opens the store file and draws the stocks
// screen, for an empty store and for the large one (each in a fresh process).
double residentMo(const std::string& chemin) {
  std::string commande = "'" + std::string(program_invocation_name) + "' --memoire-stocks='" + chemin + "'";
  FILE* f = popen(commande.c_str(), "r");
  if (!f) return -1;
  double ko = -1;
  if (std::fscanf(f, "%lf", &ko) != 1) ko = -1;
  pclose(f);
  return ko / 1024;
}

void BM_MemoireHoteStocks(benchmark::State& etat) {
  grande();  // the large store file exists
  std::string vide = fichierGrande() + "-vide";
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(vide + s);
  double moVide = 0, moGrande = 0;
  for (auto _ : etat) {
    moVide = residentMo(vide);
    moGrande = residentMo(fichierGrande());
  }
  etat.counters["Mo_vide"] = moVide;
  etat.counters["Mo_grande"] = moGrande;
  etat.counters["Mo_ecart"] = moGrande - moVide;
}

// The store side of a cold start: opening the large store file, the first
// render of the shell, then the first opening of each screen (the module "" is
// the home screen alone).
void BM_OuverturePremierRendu(benchmark::State& etat, const std::string& module) {
  std::string chemin = fichierDonne() ? fichierDonne() : (grande(), fichierGrande());
  for (auto _ : etat) {
    essai::Banc b{1774944900000, false, chemin};
    auto r = b.envoyer("demarrer");
    if (!module.empty()) r = b.envoyer("coquille.ouvrir", Json::object(), module);
    benchmark::DoNotOptimize(r);
  }
}
void BM_OuvertureAccueil(benchmark::State& etat) { BM_OuverturePremierRendu(etat, ""); }
void BM_OuvertureStocks(benchmark::State& etat) { BM_OuverturePremierRendu(etat, "stocks"); }
void BM_OuvertureCatalogue(benchmark::State& etat) { BM_OuverturePremierRendu(etat, "catalogue"); }
void BM_OuvertureParametres(benchmark::State& etat) { BM_OuverturePremierRendu(etat, "parametres"); }
void BM_OuvertureUtilisateurs(benchmark::State& etat) { BM_OuverturePremierRendu(etat, "utilisateurs"); }

}  // namespace

namespace kobel::banc {
// The large shop written into a new store file (the window's cold start is
// measured on it, see docs/hote.md).
int genererGrande(const std::string& chemin) {
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(chemin + s);
  {
    Stockage s(chemin);
    genererBoutique(s);
    // As a shop's file is after years of use: the stock figures kept beside
    // the log (the generator writes the log in bulk, not movement by movement).
    reconstruireAgregatsStock(s);
  }
  return 0;
}

int mesurerMemoireStocks(const std::string& chemin) {
  {
    essai::Banc b{1774944900000, false, chemin};
    b.envoyer("demarrer");
    b.envoyer("coquille.ouvrir", Json::object(), "stocks");
    Contexte ctx(b.env, b.session);
    std::string h = b.session.rendre(ctx).html();
    benchmark::DoNotOptimize(h);
    FILE* f = std::fopen("/proc/self/status", "r");
    char ligne[256];
    long ko = -1;
    while (f && std::fgets(ligne, sizeof ligne, f))
      if (std::sscanf(ligne, "VmRSS: %ld kB", &ko) == 1) break;
    if (f) std::fclose(f);
    std::printf("%ld\n", ko);
  }
  return 0;
}
}  // namespace kobel::banc

BENCHMARK(BM_OuvertureAccueil)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureStocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureParametres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureUtilisateurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoireHoteStocks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenduCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenduStocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RechercheCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntreePuisRenduStocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheseUnePasse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LectureJournal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PremiereLecture)->Unit(benchmark::kMillisecond)->Iterations(3);

