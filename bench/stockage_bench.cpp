// Writing one record at the head of a collection of 1 000, 10 000 and 100 000
// records, against one bare SQLite insert and commit on the same kind of file
// (WAL, synchronous=FULL) in the same run: the store's own cost is the
// difference, and it must not grow with the history.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <any>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/generateur.hpp"
#include "bench/sqlite_outils.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/json.hpp"
#include "ui/core/stockage.hpp"
#include "ui/sales/stock/stock.hpp"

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
  sqlite3_stmt* st = nullptr;
  banc::ouvrirTableNue(p.c_str(), db, st);
  size_t i = 0;
  for (auto _ : etat) {
    std::string id = "m-" + std::to_string(i), texte = texteMouvement(i++);
    banc::ecrireNu(db, st, id, texte);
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
  mouvementManuel(env, {boutique.articleIds[7], "principal", 1, "initial", 100, ""});  // first reading of the run
  for (auto _ : etat) {
    b.horloge.avancer(1000);
    s.transaction([&] { mouvementManuel(env, {boutique.articleIds[7], "principal", 1, "initial", 100, ""}); });
  }
  etat.counters["mouvements"] = static_cast<double>(n);
}
BENCHMARK(BM_EnregistrementMouvement)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// WAL frames (pages) one durable write adds, read on a second connection
// that checkpoints after each write (so the next write starts a fresh log):
// the bare insert and commit (Arg 0), and one stock movement with its figures,
// on a log of 100 000 (Args 1 and 2) or 1 000 (Arg 3). A count, not a time: it does not vary with the machine.
// KOBEL_PAGES_DETAIL=1 prints, for a few writes, each page written and the
// table or index it belongs to (SQLite's dbstat).
using banc::framesApres;

void BM_PagesParEcriture(benchmark::State& etat) {
  const bool mouvement = etat.range(0) != 0;
  fs::path p = fichier(mouvement ? "pages-mouvement.sqlite3" : "pages-nu.sqlite3");
  std::unique_ptr<Stockage> s;
  std::unique_ptr<essai::Banc> b;
  std::unique_ptr<Environnement> env;
  std::map<std::string, std::string> session;
  std::map<std::string, std::any> memoire;
  banc::Boutique boutique;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (mouvement) {
    b = std::make_unique<essai::Banc>();
    s = std::make_unique<Stockage>(p.string());
    banc::OptionsBoutique o;
    o.articles = 500;
    o.mouvements = etat.range(0) == 3 ? 1000 : 100000;
    o.clients = o.ventes = o.encaissements = 0;
    boutique = banc::genererBoutique(*s, o);
    env = std::make_unique<Environnement>(Environnement{*s, b->horloge, b->source, nullptr, session, memoire, {}});
    mouvementManuel(*env, {boutique.articleIds[7], "principal", 1, "initial", 100, ""});
  } else {
    banc::ouvrirTableNue(p.c_str(), db, st);
  }
  sqlite3* temoin = nullptr;
  sqlite3_open(p.c_str(), &temoin);
  framesApres(temoin);
  int64_t total = 0, n = 0;
  size_t i = 0;
  for (auto _ : etat) {
    if (mouvement) {
      b->horloge.avancer(1000);
      // Articles in turn, as a day of sales moves them (Arg 1), or always the
      // same one, as BM_EnregistrementMouvement does (Arg 2; Arg 3: the same
      // on a log of 1 000).
      const std::string& article =
          boutique.articleIds[etat.range(0) >= 2 ? 7 : i++ % boutique.articleIds.size()];
      s->transaction([&] { mouvementManuel(*env, {article, "principal", 1, "initial", 100, ""}); });
    } else {
      std::string id = "m-" + std::to_string(i), texte = texteMouvement(i++);
      banc::ecrireNu(db, st, id, texte);
    }
    if (std::getenv("KOBEL_PAGES_DETAIL") && (n < 3 || n % 100 == 99)) {
      FILE* f = std::fopen((p.string() + "-wal").c_str(), "rb");
      std::vector<unsigned char> w(1 << 20);
      size_t lu = std::fread(w.data(), 1, w.size(), f);
      std::fclose(f);
      for (size_t o = 32; o + 24 + 4096 <= lu; o += 24 + 4096) {
        uint32_t page = (w[o] << 24) | (w[o + 1] << 16) | (w[o + 2] << 8) | w[o + 3];
        uint32_t fin = (w[o + 4] << 24) | (w[o + 5] << 16) | (w[o + 6] << 8) | w[o + 7];
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(temoin, "SELECT name, pagetype FROM dbstat WHERE pageno=?", -1, &q, nullptr);
        sqlite3_bind_int64(q, 1, page);
        std::fprintf(stderr, "%u %s %s%s\n", page, sqlite3_step(q) == SQLITE_ROW ? (const char*)sqlite3_column_text(q, 0) : "?",
                     sqlite3_column_text(q, 1) ? (const char*)sqlite3_column_text(q, 1) : "", fin ? " (commit)" : "");
        sqlite3_finalize(q);
        if (fin) break;
      }
      std::fprintf(stderr, "--\n");
    }
    total += framesApres(temoin);
    ++n;
  }
  etat.counters["pages"] = n ? static_cast<double>(total) / static_cast<double>(n) : 0;
  sqlite3_close(temoin);
  if (st) sqlite3_finalize(st);
  if (db) sqlite3_close(db);
}
BENCHMARK(BM_PagesParEcriture)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
}  // namespace kobel
