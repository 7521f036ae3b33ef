// Writing one record at the head of a collection of 1 000, 10 000 and 100 000
// records, against one bare SQLite insert and commit on the same kind of file
// (WAL, synchronous=FULL) in the same run: the store's own cost is the
// difference, and it must not grow with the history.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/json.hpp"
#include "ui/core/stockage.hpp"
#include "ui/sales/stock.hpp"

namespace kobel {
namespace {

namespace fs = std::filesystem;

fs::path fichier(const std::string& nom) {
  fs::path d = fs::temp_directory_path() / ("kobel-bench-stockage-" + std::to_string(::getpid()));
  fs::create_directories(d);
  fs::path p = d / nom;
  for (const char* suffixe : {"", "-wal", "-shm"}) fs::remove(p.string() + suffixe);
  return p;
}

std::string texteMouvement(size_t i) {
  return versJson(Json{{"id", "m-" + std::to_string(i)}, {"articleId", "art-" + std::to_string(i % 3000)},
                       {"magasinId", "principal"}, {"quantite", -2}, {"type", "vente"}, {"coutUnitaire", 1250},
                       {"reference", "REC-2026-" + std::to_string(100000 + i)}, {"note", ""},
                       {"date", instantIso(1767225600000LL + static_cast<int64_t>(i) * 60000)}});
}

// One bare durable insert and commit (the floor of any durable write).
void BM_SqliteNu(benchmark::State& etat) {
  fs::path p = fichier("nu.sqlite3");
  sqlite3* db = nullptr;
  sqlite3_open(p.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE t(id TEXT PRIMARY KEY, texte TEXT NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t(id, texte) VALUES(?,?)", -1, &st, nullptr);
  size_t i = 0;
  for (auto _ : etat) {
    std::string id = "m-" + std::to_string(i), texte = texteMouvement(i++);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(st, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, texte.data(), static_cast<int>(texte.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteNu)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Stockage::ajouterEnTete in its own transaction, on a collection of N records.
void BM_EnregistrementEnTete(benchmark::State& etat) {
  const size_t n = static_cast<size_t>(etat.range(0));
  fs::path p = fichier("tete-" + std::to_string(n) + ".sqlite3");
  Stockage s(p.string());
  {
    std::string t = "[";
    for (size_t i = 0; i < n; ++i) {
      if (i) t += ',';
      t += texteMouvement(n - 1 - i);
    }
    s.ecrireTexte("kobel-durim-journal-v1", t + "]");
  }
  size_t i = n;
  for (auto _ : etat) {
    auto j = lireJson(texteMouvement(i++));
    s.ajouterEnTete("kobel-durim-journal-v1", *j);
  }
  etat.counters["enregistrements"] = static_cast<double>(n);
}
BENCHMARK(BM_EnregistrementEnTete)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// One stock movement recorded through the stock operations (log and derived
// figures), on a file store whose log holds N movements.
void BM_EnregistrementMouvement(benchmark::State& etat) {
  const size_t n = static_cast<size_t>(etat.range(0));
  fs::path p = fichier("mouvements-" + std::to_string(n) + ".sqlite3");
  essai::Banc b;
  Stockage s(p.string());
  banc::OptionsBoutique o;
  o.articles = 500;
  o.mouvements = n;
  o.clients = o.ventes = o.encaissements = 0;
  banc::Boutique boutique = banc::genererBoutique(s, o);
  std::map<std::string, std::string> session;
  std::map<std::string, std::any> memoire;
  Environnement env{s, b.horloge, b.source, nullptr, session, memoire, {}};
  mouvementManuel(env, boutique.articleIds[7], "principal", 1, "initial", 100, "");  // first reading of the run
  for (auto _ : etat) {
    b.horloge.avancer(1000);
    s.transaction([&] { mouvementManuel(env, boutique.articleIds[7], "principal", 1, "initial", 100, ""); });
  }
  etat.counters["mouvements"] = static_cast<double>(n);
}
BENCHMARK(BM_EnregistrementMouvement)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace kobel
