// Inventory counts on the large shop (5 000 articles, 300 000 movements, 3
// stores): opening a count of every stocked article (goal 300 ms), one scan
// with the screen drawn again (goal 15 ms), validating a count whose 5 000
// lines all differ (goal 1 s).
//
// The benchmarks change the store: they work on their own copy of the shop
// (of the file KOBEL_BANC_GRANDE names when given, else one generated here).
// kobel_bench has one main(), in another benchmark file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/inventaire/inventaire.hpp"
#include "ui/sales/stock/stock.hpp"

namespace {

using namespace kobel;

const std::string CLE_INVENTAIRES = "kobel-durim-inventaires-v1";

std::string fichierInventaire() {
  static const std::string chemin = [] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("kobel-bench-inventaire-" + std::to_string(::getpid()) + ".sqlite3"))
            .string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    const char* donne = std::getenv("KOBEL_BANC_GRANDE");
    if (donne && *donne && std::filesystem::exists(donne)) {
      // A consistent copy through the store itself (its WAL may hold recent pages).
      Stockage source(donne);
      Stockage::Requete q(source, "VACUUM INTO ?");
      q.lier(1, std::string_view(p));
      q.executer();
    } else {
      Stockage s(p);
      banc::genererBoutique(s);
    }
    // Some of the shop's 5 000 articles are services or archived: new ones
    // make up a count of 5 000 lines.
    Stockage s(p);
    size_t stockes = 0;
    s.pourChaque("kobel-durim-articles-v1", [&](Enregistrement&& e) {
      if (auto a = Article::lireTexte(e.texte)) stockes += a->actif && a->estStocke();
      return true;
    });
    s.transaction([&] {
      for (size_t i = stockes; i < 5000; ++i)
        s.ajouterEnFin("kobel-durim-articles-v1",
                       Json{{"id", "inv-" + std::to_string(i)}, {"code", "INV-" + std::to_string(i)},
                            {"nom", "Article compté " + std::to_string(i)}, {"type", "article"}, {"unite", "pièce"},
                            {"prixVente", 500}, {"prixAchat", 300}, {"codeBarres", ""}, {"actif", true},
                            {"creeLe", "2026-03-01T08:00:00.000Z"}});
    });
    return p;
  }();
  return chemin;
}

struct BancInventaire {
  essai::Banc banc{1774944900000, false, fichierInventaire()};
  BancInventaire() {
    banc.envoyer("demarrer");
    banc.envoyer("coquille.ouvrir", Json::object(), "inventaire");
  }
  // Closes the open count of the main store, if any, without counting anything.
  void fermer() {
    if (auto inv = inventaireEnCours(banc.env, "principal")) {
      banc.stockage.transaction([&] { validerInventaire(banc.env, {inv->id}); });
    }
  }
};

BancInventaire& magasin() {
  static auto m = std::make_unique<BancInventaire>();
  return *m;
}

// "Commencer un inventaire" on the screen: the count of every active stocked
// article with its level, stored, and the screen drawn with it.
void BM_CommencerInventaire(benchmark::State& etat) {
  BancInventaire& m = magasin();
  size_t lignes = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    m.fermer();
    m.banc.horloge.avancer(1000);
    etat.ResumeTiming();
    auto r = m.banc.envoyer("inventaire.commencer");
    benchmark::DoNotOptimize(r);
    etat.PauseTiming();
    lignes = inventaireEnCours(m.banc.env, "principal")->lignes.size();
    etat.ResumeTiming();
  }
  etat.counters["lignes"] = static_cast<double>(lignes);
}

// The screen with an open count drawn again (no change).
void BM_RenduComptage(benchmark::State& etat) {
  BancInventaire& m = magasin();
  if (!inventaireEnCours(m.banc.env, "principal")) m.banc.envoyer("inventaire.commencer");
  for (auto _ : etat) {
    Contexte ctx(m.banc.env, m.banc.session);
    std::string h = m.banc.session.rendre(ctx).html();
    benchmark::DoNotOptimize(h);
  }
}

// One scan in the field: the line counted, the whole count stored again, the
// screen drawn again (as the page receives it).
void BM_ScanEtRendu(benchmark::State& etat) {
  BancInventaire& m = magasin();
  if (!inventaireEnCours(m.banc.env, "principal")) m.banc.envoyer("inventaire.commencer");
  auto articles = lireArticles(m.banc.env);
  std::vector<std::string> codes;
  for (const auto& a : *articles)
    if (a.actif && a.estStocke()) codes.push_back(a.codeBarres.empty() ? a.code : a.codeBarres);
  size_t i = 0, taille = 0, texte = 0;
  for (auto _ : etat) {
    auto r = m.banc.envoyer("inventaire.scanner", Json::object(), "", codes[(i++ * 7919) % codes.size()]);
    taille = r.value("html", std::string()).size();
    benchmark::DoNotOptimize(r);
  }
  auto inv = inventaireEnCours(m.banc.env, "principal");
  texte = m.banc.stockage.chercher(CLE_INVENTAIRES, inv->id)->texte.size();
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
  etat.counters["comptage_Ko"] = static_cast<double>(texte) / 1024;
}

// Validating a count of 5 000 lines, every one different from its level: 5 000
// adjustments and the validated count, in one transaction (the event's).
void BM_Valider5000Lignes(benchmark::State& etat) {
  BancInventaire& m = magasin();
  size_t mouvements = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    m.fermer();
    m.banc.horloge.avancer(1000);
    Inventaire inv = commencerInventaire(m.banc.env, {"principal"});
    // Every line counted one more than expected (written as one record).
    Json j = *lireJson(m.banc.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte);
    for (auto& l : j["lignes"]) l["compte"] = l["attendu"].get<double>() + 1;
    m.banc.stockage.remplacer(CLE_INVENTAIRES, j);
    inventaireEnCours(m.banc.env, "principal");  // read once, as the screen would have
    const size_t avant = m.banc.stockage.compter("kobel-durim-mouvements-v1");
    etat.ResumeTiming();
    m.banc.stockage.transaction([&] { validerInventaire(m.banc.env, {inv.id}); });
    etat.PauseTiming();
    mouvements = m.banc.stockage.compter("kobel-durim-mouvements-v1") - avant;
    etat.ResumeTiming();
  }
  etat.counters["ajustements"] = static_cast<double>(mouvements);
}

// One typed line stored, against the size of the count (the whole record is
// written again: the cost grows with the number of lines, at the rate of
// writing its text once).
void BM_LigneComptee(benchmark::State& etat) {
  const size_t n = static_cast<size_t>(etat.range(0));
  std::string chemin = (std::filesystem::temp_directory_path() /
                        ("kobel-bench-lignes-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".sqlite3"))
                           .string();
  {
    essai::Banc b{1774944900000, false, chemin};
    std::vector<Json> articles;
    for (size_t i = 0; i < n; ++i)
      articles.push_back(Json{{"id", b.env.nouvelId()}, {"code", "ART-" + std::to_string(i)}, {"nom", "Article"},
                              {"type", "article"}, {"actif", true}});
    b.stockage.enregistrerCollection("kobel-durim-articles-v1", articles);
    Inventaire inv = commencerInventaire(b.env, {"principal"});
    size_t i = 0;
    for (auto _ : etat) {
      auto r = enregistrerComptage(b.env, {inv.id, inv.lignes[(i * 7919) % n].articleId, static_cast<double>(i % 50)});
      ++i;
      benchmark::DoNotOptimize(r);
    }
    etat.counters["comptage_Ko"] = static_cast<double>(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte.size()) / 1024;
  }
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(chemin + s);
}

}  // namespace

BENCHMARK(BM_LigneComptee)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_CommencerInventaire)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenduComptage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEtRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Valider5000Lignes)->Unit(benchmark::kMillisecond)->Iterations(3);
