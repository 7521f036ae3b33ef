// The suppliers screen on the large shop extended with 5 000 purchases and
// 2 000 supplier payments: drawing the screen (goal: within 50 ms), and
// recording a three-line purchase, its commit and the screen drawn again
// (goal: within 30 ms).
//
// kobel_bench has one main(), in another benchmark file: this one only
// registers its benchmarks. KOBEL_BANC_GRANDE names a large shop made before
// by `kobel_bench --generer-grande=FILE`: it is copied and the purchases are
// added to the copy, instead of generating the shop again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "bench/generateur.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"

namespace {

using namespace kobel;

std::string fichierAchats() {
  static const std::string chemin = [] {
    std::string p = (std::filesystem::temp_directory_path() /
                     ("kobel-bench-achats-" + std::to_string(::getpid()) + ".sqlite3"))
                        .string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
    return p;
  }();
  return chemin;
}

struct Achats {
  std::unique_ptr<essai::Banc> banc;
  banc::Boutique boutique;
  std::vector<std::string> fournisseurs;
  Achats() {
    const char* donne = std::getenv("KOBEL_BANC_GRANDE");
    const std::string chemin = fichierAchats();
    if (donne && *donne && std::filesystem::exists(donne)) {
      std::filesystem::copy_file(donne, chemin, std::filesystem::copy_options::overwrite_existing);
      banc = std::make_unique<essai::Banc>(1774944900000, false, chemin);
      for (const auto& j : banc->stockage.lireCollection(cle::magasins)) boutique.magasinIds.push_back(texteDe(j, "id"));
    } else {
      banc = std::make_unique<essai::Banc>(1774944900000, false, chemin);
      boutique = banc::genererBoutique(banc->stockage);
    }
    fournisseurs = banc::genererAchats(banc->stockage, boutique);
    reconstruireAgregatsStock(banc->stockage);
    for (const auto& j : banc->stockage.lireCollection(cle::articles))
      if (texteDe(j, "type") == "article" && j.value("actif", false)) stockes.push_back(texteDe(j, "id"));
  }
  std::vector<std::string> stockes;
  std::string rendre() {
    Contexte ctx(banc->env, banc->session);
    return banc->session.rendre(ctx).html();
  }
};

Achats& achats() {
  static auto a = std::make_unique<Achats>();
  return *a;
}

void ouvrir(Achats& a) {
  a.banc->envoyer("demarrer");
  a.banc->envoyer("coquille.ouvrir", Json::object(), "fournisseurs");
}

// The screen drawn again (figures, suppliers, the first 100 purchases).
void BM_RenduFournisseurs(benchmark::State& etat) {
  Achats& a = achats();
  ouvrir(a);
  size_t taille = 0;
  for (auto _ : etat) {
    std::string h = a.rendre();
    taille = h.size();
    benchmark::DoNotOptimize(h);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
  etat.counters["achats"] = static_cast<double>(nombreAchats(a.banc->env));
}

// The screen after a purchase or a payment: the debts are read again through
// the declared columns, then the screen is drawn.
void BM_RenduFournisseursApresEcriture(benchmark::State& etat) {
  Achats& a = achats();
  ouvrir(a);
  for (auto _ : etat) {
    a.banc->stockage.oublierMemoire();
    std::string h = a.rendre();
    benchmark::DoNotOptimize(h);
  }
}

// The first opening on a new store object (the store's own first readings).
void BM_OuvertureFournisseurs(benchmark::State& etat) {
  Achats& a = achats();
  for (auto _ : etat) {
    essai::Banc b{1774944900000, false, fichierAchats()};
    b.envoyer("demarrer");
    auto r = b.envoyer("coquille.ouvrir", Json::object(), "fournisseurs");
    benchmark::DoNotOptimize(r);
  }
  (void)a;
}

// A purchase of three lines with landing costs and a part paid: the save, its
// commit (the purchase and three movements with their stock figures) and the
// screen drawn again. Opening the dialog and adding the lines is not timed.
void BM_AchatTroisLignesPuisRendu(benchmark::State& etat) {
  Achats& a = achats();
  ouvrir(a);
  const auto& s = a.stockes;
  size_t n = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    a.banc->horloge.avancer(1000);
    a.banc->envoyer("fournisseurs.nouvel-achat");
    a.banc->envoyer("fournisseurs.ajouter-ligne");
    a.banc->envoyer("fournisseurs.ajouter-ligne");
    Json v{{"fournisseur", a.fournisseurs[n % a.fournisseurs.size()]}, {"frais", "1500"}, {"mode", "Crédit"}, {"paye", "5000"}};
    for (int i = 0; i < 3; ++i) {
      v["article-" + std::to_string(i)] = s[(n * 3 + static_cast<size_t>(i) * 977) % s.size()];
      v["quantite-" + std::to_string(i)] = std::to_string(5 + i);
      v["prix-" + std::to_string(i)] = std::to_string(1000 + 250 * i);
    }
    ++n;
    etat.ResumeTiming();
    auto r = a.banc->envoyer("fournisseurs.enregistrer-achat", v);
    benchmark::DoNotOptimize(r);
  }
  etat.counters["achats"] = static_cast<double>(nombreAchats(a.banc->env));
}

// A supplier payment and the screen drawn again.
void BM_PaiementPuisRendu(benchmark::State& etat) {
  Achats& a = achats();
  ouvrir(a);
  size_t n = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    a.banc->horloge.avancer(1000);
    a.banc->envoyer("fournisseurs.payer", Json::object(), a.fournisseurs[n++ % a.fournisseurs.size()]);
    etat.ResumeTiming();
    auto r = a.banc->envoyer("fournisseurs.enregistrer-paiement", Json{{"montant", "1000"}, {"mode", "Espèces"}});
    benchmark::DoNotOptimize(r);
  }
}

// Choosing an article in one line of an open three-line purchase dialog on
// the large catalogue: the event and the dialog drawn again (its size tells
// how much the page has to take in; each line lists at most the first
// articles found, the search narrows them).
void BM_ChoixArticleDialogueAchat(benchmark::State& etat) {
  Achats& a = achats();
  ouvrir(a);
  a.banc->envoyer("fournisseurs.nouvel-achat");
  a.banc->envoyer("fournisseurs.ajouter-ligne");
  a.banc->envoyer("fournisseurs.ajouter-ligne");
  const auto& s = a.stockes;
  size_t n = 0, taille = 0;
  for (auto _ : etat) {
    const std::string champ = "article-" + std::to_string(n % 3);
    auto r = a.banc->envoyer("fournisseurs.saisie-achat", Json{{champ, s[(n * 977) % s.size()]}}, champ);
    ++n;
    taille = essai::Banc::html(r).size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["html_Ko"] = static_cast<double>(taille) / 1024;
  etat.counters["articles"] = static_cast<double>(s.size());
}

}  // namespace

BENCHMARK(BM_RenduFournisseurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenduFournisseursApresEcriture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureFournisseurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AchatTroisLignesPuisRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaiementPuisRendu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChoixArticleDialogueAchat)->Unit(benchmark::kMillisecond);
