// Quotes and orders on a shop that has made many of them (20 000 documents in
// a store file): recording one (its next number through the number index),
// invoicing one, and drawing the tab, none of which reads every document.
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/sales/devis.hpp"
#include "ui/sales/devis_onglet.hpp"

namespace {

using namespace kobel;

constexpr int DOCUMENTS = 20000;

std::string fichier() {
  static const std::string chemin = [] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("kobel-bench-devis-" + std::to_string(::getpid()) + ".sqlite3")).string();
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
    for (int i = DOCUMENTS; i >= 1; --i) {
      char numero[32];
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
      d.total = 50000;
      d.validite = devis ? "2026-02-01" : "";
      d.statut = i % 5 ? "ouvert" : "converti";
      docs.push_back(d.versJson());
    }
    banc.stockage.enregistrerCollection(cle::documents, docs);
    banc.ouvrir("ventes-achats");
  }
  NouveauDocument nouveau() const {
    NouveauDocument n;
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
    state.PauseTiming();
    auto d = enregistrerDocument(b.banc.env, b.nouveau());
    state.ResumeTiming();
    benchmark::DoNotOptimize(facturerDocument(b.banc.env, d.id, std::nullopt));
  }
}
BENCHMARK(BM_FacturerDevis)->Unit(benchmark::kMillisecond);

void BM_DessinerOngletDevis(benchmark::State& state) {
  Boutique& b = boutique();
  for (auto _ : state) {
    Contexte ctx(b.banc.env, b.banc.session);
    Noeud page = Noeud::fragment();
    dessinerOngletDevis(ctx, page);
    benchmark::DoNotOptimize(page.html());
  }
}
BENCHMARK(BM_DessinerOngletDevis)->Unit(benchmark::kMillisecond);

}  // namespace
