// Sales on the large shop (100 000 sales, 30 000 payments, 300 000 movements):
// recording a sale of three lines, commit included, against one bare durable
// commit on the same disk; the register drawn for "jour" and "tout"; a search
// keystroke; the figures of the month. Goals: recording within 2x a bare
// commit, each screen and keystroke within 50 ms.
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "bench/generateur.hpp"
#include "bench/sqlite_outils.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace {

using namespace kobel;
namespace fs = std::filesystem;

// A private copy of the file KOBEL_BANC_GRANDE names (made by `kobel_bench
// --generer-grande=FILE`), else a shop generated here (about a minute).
std::string fichierVentes() {
  static const std::string chemin = [] {
    fs::path p = fs::temp_directory_path() / ("kobel-bench-ventes-" + std::to_string(::getpid()) + ".sqlite3");
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
    if (const char* donne = std::getenv("KOBEL_BANC_GRANDE"); donne && *donne && fs::exists(donne))
      fs::copy_file(donne, p);
    return p.string();
  }();
  return chemin;
}

struct Boutique {
  bool copiee = fs::exists(fichierVentes());
  essai::Banc banc{1774944900000, false, fichierVentes()};
  std::vector<std::string> articles;
  Boutique() {
    if (!copiee) banc::genererBoutique(banc.stockage);
    for (const auto& a : *lireArticles(banc.env))
      if (a.estStocke() && a.actif && articles.size() < 50) articles.push_back(a.id);
    syntheseStock(banc.env);
  }
  ~Boutique() {
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(fichierVentes() + s);
  }
};

Boutique& boutique() {
  static auto b = std::make_unique<Boutique>();
  return *b;
}

Vente venteTroisLignes(Boutique& b, size_t i) {
  Vente v;
  for (size_t k = 0; k < 3; ++k) {
    LigneVente l;
    l.articleId = b.articles[(i * 3 + k) % b.articles.size()];
    l.libelle = "Article " + std::to_string(k);
    l.quantite = 1 + static_cast<double>(k);
    l.prixUnitaire = 1250;
    v.lignes.push_back(l);
  }
  v.total = totalVente(v.lignes);
  v.paye = v.total;
  v.mode = "Espèces";
  v.vendeur = "Awa Sow";
  return v;
}

// One sale with three stocked lines: the record, three movements with their
// stock figures, the audit event, one commit.
void BM_VenteTroisLignes(benchmark::State& etat) {
  Boutique& b = boutique();
  size_t i = 0;
  for (auto _ : etat) {
    b.banc.horloge.avancer(1000);
    Vente s = enregistrerVente(b.banc.env, saisieVente(venteTroisLignes(b, i++)));
    benchmark::DoNotOptimize(s);
  }
  etat.counters["ventes"] = static_cast<double>(b.banc.stockage.compter(cle::ventes));
}

// One bare durable insert and commit, on the same disk, side by side.
void BM_CommitNuVentes(benchmark::State& etat) {
  fs::path p = fs::temp_directory_path() / ("kobel-bench-nu-" + std::to_string(::getpid()) + ".sqlite3");
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  banc::ouvrirTableNue(p.c_str(), db, st);
  const std::string texte(600, 'x');
  size_t i = 0;
  for (auto _ : etat) {
    std::string id = "v-" + std::to_string(i++);
    banc::ecrireNu(db, st, id, texte);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
}

// A bare durable commit that writes N pages, as many as a sale writes
// (BM_PagesVente/4): N rows of a bare table, each alone on its page, written
// again in one transaction. The pages counter is counted before the timed
// loop, on a second connection that checkpoints after each commit.
void BM_CommitNuPages(benchmark::State& etat) {
  const int pages = static_cast<int>(etat.range(0));
  fs::path p = fs::temp_directory_path() / ("kobel-bench-nu-pages-" + std::to_string(::getpid()) + ".sqlite3");
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
  sqlite3* db = nullptr;
  sqlite3_open(p.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE t(id INTEGER PRIMARY KEY, texte TEXT NOT NULL)", nullptr, nullptr, nullptr);
  // 64 rows per page written, of 3 500 bytes: one row per leaf.
  const int lignes = 64 * pages;
  const std::string texte(3500, 'x');
  sqlite3_stmt* st = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO t(id, texte) VALUES(?,?)", -1, &st, nullptr);
  for (int i = 0; i < lignes; ++i) {
    sqlite3_bind_int(st, 1, i);
    sqlite3_bind_text(st, 2, texte.data(), static_cast<int>(texte.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "UPDATE t SET texte=? WHERE id=?", -1, &st, nullptr);
  std::string nouveau = texte;
  size_t tour = 0;
  auto ecrire = [&] {
    ++tour;
    nouveau[tour % nouveau.size()] = static_cast<char>('a' + tour % 26);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int k = 0; k < pages; ++k) {
      sqlite3_bind_text(st, 1, nouveau.data(), static_cast<int>(nouveau.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st, 2, static_cast<int64_t>((tour * 7 + static_cast<size_t>(k) * 64) % lignes));
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  };
  sqlite3* temoin = nullptr;
  sqlite3_open(p.c_str(), &temoin);
  banc::framesApres(temoin);
  int64_t frames = 0;
  for (int i = 0; i < 20; ++i) {
    ecrire();
    frames += banc::framesApres(temoin);
  }
  sqlite3_close(temoin);
  for (auto _ : etat) ecrire();
  etat.counters["pages"] = static_cast<double>(frames) / 20;
  sqlite3_finalize(st);
  sqlite3_close(db);
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
}

void ouvrirRegistre(Boutique& b, const std::string& periode) {
  b.banc.envoyer("demarrer");
  b.banc.envoyer("coquille.ouvrir", Json::object(), "ventes-achats");
  b.banc.envoyer("ventes-achats.chercher", Json::object(), "", "");
  b.banc.envoyer("ventes-achats.periode", Json::object(), periode);
}

// The period button pressed: the event and the whole page drawn.
void Registre(benchmark::State& etat, const std::string& periode) {
  Boutique& b = boutique();
  ouvrirRegistre(b, periode);
  size_t taille = 0;
  for (auto _ : etat) {
    auto r = b.banc.envoyer("ventes-achats.periode", Json::object(), periode);
    taille = r["html"].get_ref<const std::string&>().size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
}
void BM_RegistreJour(benchmark::State& etat) { Registre(etat, "jour"); }
void BM_RegistreTout(benchmark::State& etat) { Registre(etat, "tout"); }

// Typing in the search field, one keystroke per iteration (the event and the page).
void Recherche(benchmark::State& etat, const std::string& periode) {
  Boutique& b = boutique();
  ouvrirRegistre(b, periode);
  const char* frappes[] = {"r", "ri", "riz", "riz ", "riz", "ri", "r", ""};
  size_t i = 0;
  for (auto _ : etat) {
    auto r = b.banc.envoyer("ventes-achats.chercher", Json::object(), "", frappes[i++ % std::size(frappes)]);
    benchmark::DoNotOptimize(r);
  }
  b.banc.envoyer("ventes-achats.chercher", Json::object(), "", "");
}
void BM_RechercheJour(benchmark::State& etat) { Recherche(etat, "jour"); }
void BM_RechercheTout(benchmark::State& etat) { Recherche(etat, "tout"); }

void BM_StatistiquesMois(benchmark::State& etat) {
  Boutique& b = boutique();
  Periode p = periodeCourante("mois", b.banc.env.maintenantMs());
  for (auto _ : etat) {
    auto s = statistiquesVentes(b.banc.env, p.debut, p.fin);
    benchmark::DoNotOptimize(s);
    etat.counters["ventes_du_mois"] = static_cast<double>(s.nombre);
  }
}

}  // namespace

BENCHMARK(BM_CommitNuVentes)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_VenteTroisLignes)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_CommitNuPages)->Arg(2)->Arg(18)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RegistreJour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistreTout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RechercheJour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RechercheTout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatistiquesMois)->Unit(benchmark::kMillisecond);

namespace {
// The figures of the whole history (the register's "Tout").
void BM_StatistiquesTout(benchmark::State& etat) {
  Boutique& b = boutique();
  for (auto _ : etat) {
    auto s = statistiquesVentes(b.banc.env, "0000", "9999");
    benchmark::DoNotOptimize(s);
  }
}

// One part of a recorded sale in its own transaction: 0 the record alone
// (with its columns), 1 its three movements with their stock figures, 2 the
// audit event, 3 an empty transaction, 4 the whole sale (enregistrerVente).
void partieVente(Boutique& b, int part, size_t i) {
  b.banc.horloge.avancer(1000);
  Vente v = venteTroisLignes(b, i);
  if (part == 4) {
    benchmark::DoNotOptimize(enregistrerVente(b.banc.env, saisieVente(v)));
    return;
  }
  b.banc.stockage.transaction([&] {
    if (part == 0) {
      v.id = b.banc.env.nouvelId();
      v.numero = "REC-2026-9" + std::to_string(i);
      v.date = b.banc.env.maintenantIso();
      b.banc.stockage.ajouterEnTete(cle::ventes, v.versJson());
    } else if (part == 1) {
      v.numero = "REC-2026-9" + std::to_string(i);
      ajouterMouvements(b.banc.env, mouvementsVente(b.banc.env, VenteAStocker::lire(v.versJson()), +1));
    } else if (part == 2) {
      noterEvenement(b.banc.env, "vente", "REC-2026-000001 1000 F");
    } else {
      Stockage::Requete q(b.banc.stockage, "SELECT 1");
      q.ligne();
    }
  });
}

void BM_PartVente(benchmark::State& etat) {
  Boutique& b = boutique();
  size_t i = 0;
  for (auto _ : etat) partieVente(b, static_cast<int>(etat.range(0)), ++i);
}

// WAL frames (pages) each part of a sale adds on the large shop (the parts
// as BM_PartVente numbers them; 4 the whole sale), read on a second
// connection that checkpoints after each write so that each write starts a
// fresh log. A count: it does not vary with the machine's load.
// KOBEL_PAGES_DETAIL=1 names the table or index of each page of a few writes.
using banc::framesApres;

void BM_PagesVente(benchmark::State& etat) {
  Boutique& b = boutique();
  sqlite3* temoin = nullptr;
  sqlite3_open(fichierVentes().c_str(), &temoin);
  framesApres(temoin);
  const int part = static_cast<int>(etat.range(0));
  int64_t total = 0, n = 0;
  size_t i = 1000000;
  for (auto _ : etat) {
    partieVente(b, part, ++i);
    if (std::getenv("KOBEL_PAGES_DETAIL") && n < 2) {
      std::map<std::string, int> parTable;
      FILE* f = std::fopen((fichierVentes() + "-wal").c_str(), "rb");
      std::vector<unsigned char> w(1 << 22);
      size_t lu = f ? std::fread(w.data(), 1, w.size(), f) : 0;
      if (f) std::fclose(f);
      for (size_t o = 32; o + 24 + 4096 <= lu; o += 24 + 4096) {
        uint32_t page = (w[o] << 24) | (w[o + 1] << 16) | (w[o + 2] << 8) | w[o + 3];
        uint32_t fin = (w[o + 4] << 24) | (w[o + 5] << 16) | (w[o + 6] << 8) | w[o + 7];
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(temoin, "SELECT name FROM dbstat WHERE pageno=?", -1, &q, nullptr);
        sqlite3_bind_int64(q, 1, page);
        ++parTable[sqlite3_step(q) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "?"];
        sqlite3_finalize(q);
        if (fin) break;
      }
      for (const auto& [t, k] : parTable) std::fprintf(stderr, "%d %s\n", k, t.c_str());
      std::fprintf(stderr, "--\n");
    }
    total += framesApres(temoin);
    ++n;
  }
  etat.counters["pages"] = n ? static_cast<double>(total) / static_cast<double>(n) : 0;
  sqlite3_close(temoin);
}
}  // namespace
BENCHMARK(BM_StatistiquesTout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartVente)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PagesVente)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->Iterations(200);
