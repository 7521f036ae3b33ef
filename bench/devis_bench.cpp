// Quotes and orders on a shop that has made many of them (20 000 documents in
// a store file): recording one (its next number through the number index),
// invoicing one, and drawing the tab, none of which reads every document.
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "bench/generateur.hpp"

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/sales/devis/devis.hpp"
#include "ui/sales/devis/devis_onglet.hpp"
#include "ui/sales/stock/stock.hpp"

namespace {

using namespace kobel;

constexpr int DOCUMENTS = 20000;

// The lambda runs once, on the first call, so later calls return the same path. The process id in
// the name keeps two simultaneous runs apart.
std::string fichier() {
  static const std::string chemin = [] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("kobel-bench-devis-" + std::to_string(::getpid()) + ".sqlite3")).string();
    // A file left by an earlier process with the same id would bring its documents back, and
    // SQLite's -wal and -shm companions must go with the main file.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    return p;
  }();
  return chemin;
}

struct Boutique {
  essai::Banc banc{1774944900000, false, fichier()};
  Boutique() {
    banc.stockage.enregistrerCollection(cle::clients, {{{"id", "c1"}, {"code", "CLI-0001"}, {"nom", "Awa Maïga"}}});
    std::vector<Json> docs;
    docs.reserve(DOCUMENTS);
    // Counts down, so the saved list starts with d20000 and ends with d1.
    for (int i = DOCUMENTS; i >= 1; --i) {
      char numero[32];
      // Two documents in three are quotes. The year comes from the same remainder, so orders all
      // carry 2024 and quotes 2025 or 2026: 20000 gives DEV-2026-020000, 3 gives BC-2024-000003.
      const bool devis = i % 3 != 0;
      std::snprintf(numero, sizeof numero, "%s-%d-%06d", devis ? "DEV" : "BC", 2024 + i % 3, i);
      DocumentCommercial d;
      d.id = "d" + std::to_string(i);
      d.type = devis ? "devis" : "commande";
      d.numero = numero;
      d.date = "2026-01-01T10:00:00.000Z";
      d.clientId = i % 2 ? "c1" : "";
      LigneVente l;
      l.libelle = "Riz 25 kg";
      l.quantite = 2;
      l.prixUnitaire = 12500;
      d.lignes = {l, l};
      // Two identical lines of 2 x 12500 make 50000; the total is written by hand and must follow
      // any change to the lines.
      d.total = 50000;
      d.validite = devis ? "2026-02-01" : "";
      // Each fifth document is already converted: 4000 converted, 16000 open.
      d.statut = i % 5 ? "ouvert" : "converti";
      docs.push_back(d.versJson());
    }
    banc.stockage.enregistrerCollection(cle::documents, docs);
    banc.ouvrir("ventes-achats");
  }
  // Refers to c1, the customer the constructor stores.
  SaisieDocument nouveau() const {
    SaisieDocument n;
    n.type = "devis";
    n.clientId = "c1";
    LigneVente l;
    l.libelle = "Riz 25 kg";
    l.quantite = 1;
    l.prixUnitaire = 12500;
    n.lignes = {l};
    return n;
  }
};

// Built on first use, before the caller's timed loop starts, then shared by the three small-shop
// benchmarks: documents recorded by one stay in the store for the next.
Boutique& boutique() {
  static Boutique b;
  return b;
}

void BM_EnregistrerDevis(benchmark::State& state) {
  Boutique& b = boutique();
  for (auto _ : state) benchmark::DoNotOptimize(enregistrerDocument(b.banc.env, b.nouveau()));
}
BENCHMARK(BM_EnregistrerDevis)->Unit(benchmark::kMillisecond);

void BM_FacturerDevis(benchmark::State& state) {
  Boutique& b = boutique();
  for (auto _ : state) {
    // Each iteration invoices a fresh quote, and recording it must stay out of the measured time.
    state.PauseTiming();
    auto d = enregistrerDocument(b.banc.env, b.nouveau());
    state.ResumeTiming();
    benchmark::DoNotOptimize(facturerDocument(b.banc.env, {d.id, std::nullopt}));
  }
}
BENCHMARK(BM_FacturerDevis)->Unit(benchmark::kMillisecond);

void BM_DessinerOngletDevis(benchmark::State& state) {
  Boutique& b = boutique();
  for (auto _ : state) {
    // Calls the tab's drawing directly, without sending an event; the context, the tree and its
    // conversion to HTML are all timed.
    Contexte ctx(b.banc.env, b.banc.session);
    Noeud page = Noeud::fragment();
    dessinerOngletDevis(ctx, page);
    benchmark::DoNotOptimize(page.html());
  }
}
BENCHMARK(BM_DessinerOngletDevis)->Unit(benchmark::kMillisecond);

// The same on the large shop (100 000 sales, 300 000 movements, 2 000
// customers): a private copy of the file KOBEL_BANC_GRANDE names (made by
// `kobel_bench --generer-grande=FILE`), else one generated here (about a
// minute). A quote of three stocked lines is invoiced: the sale's number, its
// movements and stock figures, the customer's credit.
struct GrandeBoutique {
  std::string chemin = [] {
    namespace fs = std::filesystem;
    fs::path p = fs::temp_directory_path() / ("kobel-bench-devis-grande-" + std::to_string(::getpid()) + ".sqlite3");
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
    // An unset, empty or nonexistent path leaves no file here, and the constructor then generates
    // the shop. The removal above must come first, since copy_file fails when its target exists.
    if (const char* donne = std::getenv("KOBEL_BANC_GRANDE"); donne && *donne && fs::exists(donne)) fs::copy_file(donne, p);
    return p.string();
  }();
  // Members initialise in declaration order, so this must stay between chemin and banc: it has to
  // test for the copy before a store is opened on that path.
  bool copiee = std::filesystem::exists(chemin);
  essai::Banc banc{1774944900000, false, chemin};
  // Holds at most 30 ids; nouveau() takes a remainder by its size, so it must not be empty.
  std::vector<std::string> articles;
  std::string client;
  GrandeBoutique() {
    if (!copiee) banc::genererBoutique(banc.stockage);
    for (const auto& a : *lireArticles(banc.env))
      if (a.estStocke() && a.actif && articles.size() < 30) articles.push_back(a.id);
    auto clients = banc.stockage.page(cle::clients, 0, 1);
    if (!clients.empty()) client = clients[0].id;
    syntheseStock(banc.env);
    banc.ouvrir("ventes-achats");
  }
  ~GrandeBoutique() {
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(chemin + s);
  }
  SaisieDocument nouveau(size_t i) const {
    SaisieDocument n;
    n.type = "devis";
    n.clientId = client;
    for (size_t k = 0; k < 3; ++k) {
      LigneVente l;
      // With 30 articles, quote 0 takes articles 0 to 2, quote 9 takes 27 to 29, and quote 10
      // starts again at 0.
      l.articleId = articles[(i * 3 + k) % articles.size()];
      l.libelle = "Article " + std::to_string(k);
      l.quantite = 1;
      l.prixUnitaire = 1250;
      n.lignes.push_back(l);
    }
    return n;
  }
};

GrandeBoutique& grandeBoutique() {
  static auto b = std::make_unique<GrandeBoutique>();
  return *b;
}

void BM_FacturerDevisGrandeBoutique(benchmark::State& state) {
  GrandeBoutique& b = grandeBoutique();
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto d = enregistrerDocument(b.banc.env, b.nouveau(i++));
    state.ResumeTiming();
    // The quote comes to 3 x 1250 = 3750; 1000 is passed where the small-shop benchmark passes no
    // value.
    benchmark::DoNotOptimize(facturerDocument(b.banc.env, {d.id, 1000}));
  }
}
BENCHMARK(BM_FacturerDevisGrandeBoutique)->Unit(benchmark::kMillisecond);

void BM_DessinerOngletDevisGrandeBoutique(benchmark::State& state) {
  GrandeBoutique& b = grandeBoutique();
  for (auto _ : state) {
    Contexte ctx(b.banc.env, b.banc.session);
    Noeud page = Noeud::fragment();
    dessinerOngletDevis(ctx, page);
    benchmark::DoNotOptimize(page.html());
  }
}
BENCHMARK(BM_DessinerOngletDevisGrandeBoutique)->Unit(benchmark::kMillisecond);

}  // namespace
