// Backup and restore of a shop's store of 100 000 records (sales with their
// lines, stock movements, money operations, customers, articles, audit trail):
// building the document (clear and encrypted), reading and checking it back,
// restoring it into a fresh store file, and counting the records for the
// settings screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <unistd.h>
#include <string>

#include "host/commandes.hpp"
#include "host/plateforme.hpp"
#include "ui/core/banc_essai.hpp"
#include "ui/core/crypto.hpp"
#include "ui/core/json.hpp"
#include "ui/core/sauvegarde.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {
namespace {

namespace fs = std::filesystem;

std::string nomAuHasard(std::mt19937& g) {
  static const char* prenoms[] = {"Awa", "Ali", "Moussa", "Aïcha", "Fatouma", "Ibrahim", "Mariama", "Oumarou"};
  static const char* noms[] = {"Maïga", "Issoufou", "Diallo", "Traoré", "Souley", "Abdou", "Hamani", "Garba"};
  return std::string(prenoms[g() % 8]) + " " + noms[g() % 8];
}

// The collections of a busy shop, as their stored texts (100 000 records in all).
std::map<std::string, std::string> magasinGenere() {
  std::mt19937 g(42);
  auto instant = [&](int i) { return instantIso(1767225600000LL + int64_t(i) * 600000); };
  std::map<std::string, std::string> r;
  auto collection = [&](const std::string& cle, int n, auto&& fabrique) {
    std::string t = "[";
    for (int i = 0; i < n; ++i) {
      if (i) t += ',';
      t += versJson(fabrique(i));
    }
    r[cle] = t + "]";
  };
  collection("kobel-durim-articles-v1", 3000, [&](int i) {
    return Json{{"id", "art-" + std::to_string(i)}, {"code", "ART-" + std::to_string(10000 + i)},
                {"nom", "Riz parfumé « " + std::to_string(i) + " » 25 kg"}, {"prixVente", 15000 + i}, {"prixAchat", 12500},
                {"codeBarres", std::to_string(6000000000000LL + i)}, {"actif", true}};
  });
  collection("kobel-durim-clients-v1", 2000, [&](int i) {
    return Json{{"id", "cli-" + std::to_string(i)}, {"code", "CLI-" + std::to_string(1000 + i)}, {"nom", nomAuHasard(g)},
                {"telephone", "+227 90 " + std::to_string(100000 + i)}, {"plafondCredit", 50000}, {"creeLe", instant(i)}};
  });
  collection("kobel-durim-ventes-v1", 40000, [&](int i) {
    Json lignes = Json::array();
    for (int k = 0; k < 3; ++k)
      lignes.push_back({{"articleId", "art-" + std::to_string(g() % 3000)}, {"quantite", 1 + g() % 5}, {"prixUnitaire", 1500.5}});
    return Json{{"id", "v-" + std::to_string(i)}, {"numero", "REC-2026-" + std::to_string(100000 + i)}, {"date", instant(i)},
                {"clientId", "cli-" + std::to_string(g() % 2000)}, {"lignes", lignes}, {"mode", "especes"},
                {"montantPaye", 4500}, {"statut", "validee"}};
  });
  collection("kobel-durim-mouvements-v1", 35000, [&](int i) {
    return Json{{"id", "m-" + std::to_string(i)}, {"date", instant(i)}, {"articleId", "art-" + std::to_string(g() % 3000)},
                {"magasinId", "mag-1"}, {"type", "sortie"}, {"quantite", 2}, {"coutUnitaire", 1250.25},
                {"reference", "REC-2026-" + std::to_string(100000 + i)}};
  });
  collection("kobel-durim-operations-v1", 15000, [&](int i) {
    return Json{{"id", "op-" + std::to_string(i)}, {"date", instant(i)}, {"compteId", "caisse"}, {"sens", "entree"},
                {"montant", 4500}, {"categorie", "vente"}, {"libelle", "Vente comptant\tcaisse n°1"}};
  });
  collection("kobel-durim-journal-v1", 5000, [&](int i) {
    return Json{{"id", "e-" + std::to_string(i)}, {"date", instant(i)}, {"action", "vente"},
                {"detail", "REC-2026-" + std::to_string(100000 + i) + " — 4 500 FCFA"}};
  });
  r["kobel-durim-structure"] = R"({"nom":"Boutique Aïcha","ville":"Niamey"})";
  r["kobel-durim-langue"] = "fr";
  r["kobel-durim-pays-v1"] = "NE";
  return r;
}

const std::map<std::string, std::string>& magasin() {
  static const auto m = magasinGenere();
  return m;
}

struct Fichiers {
  std::string clair, chiffre;
};
const Fichiers& fichiers() {
  static const Fichiers f = [] {
    essai::SourceSuite s;
    return Fichiers{construireSauvegarde(donneesSauvegardables(magasin()), "2026-03-31T08:15:00.000Z", "", nullptr).texte,
                    construireSauvegarde(donneesSauvegardables(magasin()), "2026-03-31T08:15:00.000Z",
                                         "mot de passe sûr", &s)
                        .texte};
  }();
  return f;
}

fs::path fichierStockage(const char* nom) {
  fs::path d = fs::temp_directory_path() / ("kobel-bench-sauvegarde-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d / nom;
}

// A store file holding the generated shop.
fs::path stockageRempli() {
  static const fs::path chemin = [] {
    fs::path p = fichierStockage("rempli.sqlite3");
    fs::remove(p);
    Stockage s(p.string());
    s.remplacerTout(magasin());
    return p;
  }();
  return chemin;
}

void compteurs(benchmark::State& etat, size_t octets) {
  etat.counters["enregistrements"] = 100000;
  etat.counters["Mo"] = static_cast<double>(octets) / 1e6;
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * octets));
}

// Picture of the store, document built (what runs before the host writes it).
void BM_SauvegardeClaire(benchmark::State& etat) {
  Stockage s(stockageRempli().string());
  size_t taille = 0;
  for (auto _ : etat) {
    auto doc = construireSauvegarde(donneesSauvegardables(s.instantane()), "2026-03-31T08:15:00.000Z", "", nullptr);
    taille = doc.texte.size();
    benchmark::DoNotOptimize(doc.texte.data());
  }
  compteurs(etat, taille);
}
BENCHMARK(BM_SauvegardeClaire)->Unit(benchmark::kMillisecond);

void BM_SauvegardeChiffree(benchmark::State& etat) {
  Stockage s(stockageRempli().string());
  essai::SourceSuite source;
  size_t taille = 0;
  for (auto _ : etat) {
    auto doc = construireSauvegarde(donneesSauvegardables(s.instantane()), "2026-03-31T08:15:00.000Z",
                                    "mot de passe sûr", &source);
    taille = doc.texte.size();
    benchmark::DoNotOptimize(doc.texte.data());
  }
  compteurs(etat, taille);
}
BENCHMARK(BM_SauvegardeChiffree)->Unit(benchmark::kMillisecond);

// The whole manual backup as the section runs it, the host being a fake.
void BM_SauvegarderParLaSection(benchmark::State& etat) {
  essai::Banc b(1774944900000, true);
  b.stockage.remplacerTout(magasin());
  Contexte ctx(b.env, b.session);
  for (auto _ : etat) {
    b.hote.appels.clear();
    benchmark::DoNotOptimize(sauvegarder(ctx, "manuelle", "").enregistrements);
  }
  compteurs(etat, fichiers().clair.size());
}
BENCHMARK(BM_SauvegarderParLaSection)->Unit(benchmark::kMillisecond);

// The files are made before the clock runs.
void BM_LectureClaire(benchmark::State& etat) {
  const std::string& texte = fichiers().clair;
  for (auto _ : etat) benchmark::DoNotOptimize(lireSauvegarde(texte).enregistrements);
  compteurs(etat, texte.size());
}
BENCHMARK(BM_LectureClaire)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LectureChiffree(benchmark::State& etat) {
  const std::string& texte = fichiers().chiffre;
  for (auto _ : etat) benchmark::DoNotOptimize(lireSauvegarde(texte, "mot de passe sûr").enregistrements);
  compteurs(etat, texte.size());
}
BENCHMARK(BM_LectureChiffree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files through the general JSON reader only (0 clear, 1 encrypted):
// what the fast reader saves.
void BM_LectureGenerale(benchmark::State& etat) {
  const bool chiffree = etat.range(0) == 1;
  const std::string& texte = chiffree ? fichiers().chiffre : fichiers().clair;
  for (auto _ : etat)
    benchmark::DoNotOptimize(
        (chiffree ? lireSauvegardeGenerale(texte, "mot de passe sûr") : lireSauvegardeGenerale(texte)).enregistrements);
  compteurs(etat, texte.size());
}
BENCHMARK(BM_LectureGenerale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the time of reading an encrypted backup goes, one stage at a time
// over the same file (each stage from public pieces): 0 the outer document
// parsed by the general JSON reader, 1 its Base64 decoded, 2 the key derived
// (PBKDF2), 3 AES-GCM (in place), 4 the clear map parsed by the general
// reader, 5 the nesting check of each text, 6 the digest of the map written
// again, 7 the record count; 8 the clear file's document parsed by the
// general reader; 9 the digest of the map's own bytes (what the reader does
// when the map is written as versJson writes it).
struct Etapes {
  std::string base64, sel, iv, chiffre, cle, clair;
  Json carte;
};
const Etapes& etapes() {
  static const Etapes e = [] {
    Etapes r;
    Json doc = *lireJson(fichiers().chiffre);
    r.base64 = doc["donneesChiffrees"].get<std::string>();
    r.sel = *depuisBase64(doc["chiffrement"]["sel"].get<std::string>());
    r.iv = *depuisBase64(doc["chiffrement"]["iv"].get<std::string>());
    r.chiffre = *depuisBase64(r.base64);
    r.cle = deriverCle("mot de passe sûr", r.sel, ITERATIONS_SAUVEGARDE);
    r.clair = *dechiffrerAesGcm(r.cle, r.iv, r.chiffre);
    r.carte = *lireJson(r.clair);
    return r;
  }();
  return e;
}

void BM_LectureChiffreeEtapes(benchmark::State& etat) {
  static const char* noms[] = {"document", "base64",  "pbkdf2",         "aes-gcm",         "carte",
                               "imbrication", "controle", "comptes", "document-clair", "controle-direct"};
  const Etapes& e = etapes();
  const int etape = static_cast<int>(etat.range(0));
  for (auto _ : etat) {
    switch (etape) {
      case 0: benchmark::DoNotOptimize(lireJson(fichiers().chiffre)); break;
      case 1: benchmark::DoNotOptimize(depuisBase64(e.base64)); break;
      case 2: benchmark::DoNotOptimize(deriverCle("mot de passe sûr", e.sel, ITERATIONS_SAUVEGARDE)); break;
      case 3: {
        etat.PauseTiming();
        std::string tampon = e.chiffre;
        etat.ResumeTiming();
        benchmark::DoNotOptimize(dechiffrerAesGcmSurPlace(e.cle, e.iv, tampon));
        break;
      }
      case 4: benchmark::DoNotOptimize(lireJson(e.clair)); break;
      case 5: {
        bool profond = false;
        for (const auto& [cle, v] : e.carte.items()) profond |= depasseProfondeur(v.get_ref<const std::string&>());
        benchmark::DoNotOptimize(profond);
        break;
      }
      case 6: benchmark::DoNotOptimize(sha256Hex(versJson(e.carte))); break;
      case 7: {
        int64_t n = 0;
        for (const auto& [cle, v] : e.carte.items()) n += enregistrementsDe(v.get_ref<const std::string&>());
        benchmark::DoNotOptimize(n);
        break;
      }
      case 8: benchmark::DoNotOptimize(lireJson(fichiers().clair)); break;
      case 9: benchmark::DoNotOptimize(sha256Hex(e.clair)); break;
    }
  }
  etat.SetLabel(noms[etape]);
}
BENCHMARK(BM_LectureChiffreeEtapes)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// The backup document of the large shop (KOBEL_BANC_GRANDE=FILE, made by
// `kobel_bench --generer-grande=FILE`; skipped without it): its size against
// the largest file a backup may be (TAILLE_MAX_SAUVEGARDE), and the time of
// its picture and document.
void BM_SauvegardeGrandeBoutique(benchmark::State& etat) {
  const char* fichier = std::getenv("KOBEL_BANC_GRANDE");
  if (!fichier || !fs::exists(fichier)) {
    etat.SkipWithError("KOBEL_BANC_GRANDE non donné");
    return;
  }
  Stockage s(fichier);
  size_t taille = 0;
  for (auto _ : etat) {
    auto doc = construireSauvegarde(donneesSauvegardables(s.instantane()), "2026-03-31T08:15:00.000Z", "", nullptr);
    taille = doc.texte.size();
    benchmark::DoNotOptimize(doc.texte.data());
  }
  etat.counters["Mo"] = static_cast<double>(taille) / 1e6;
  etat.counters["Mo_permis"] = static_cast<double>(TAILLE_MAX_SAUVEGARDE) / 1e6;
}
BENCHMARK(BM_SauvegardeGrandeBoutique)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same shop written as the program writes it now: in pieces from one read
// transaction, handed to a host that only counts them (no disk), clear (0)
// and encrypted (1).
class HoteQuiCompte : public Hote {
 public:
  size_t octets = 0;
  ResultatHote appeler(const std::string&, const Json&) override { return ResultatHote::echec("inattendu"); }
  ResultatHote enregistrerSauvegardeEnFlux(const std::string&, const std::string&,
                                           const RedacteurSauvegarde& rediger) override {
    octets = 0;
    rediger([&](std::string_view m) {
      octets += m.size();
      return true;
    });
    return ResultatHote::succes(Json{{"path", "x"}, {"dossier", "d"}});
  }
};

void BM_SauvegardeGrandeBoutiqueEnMorceaux(benchmark::State& etat) {
  const char* fichier = std::getenv("KOBEL_BANC_GRANDE");
  if (!fichier || !fs::exists(fichier)) {
    etat.SkipWithError("KOBEL_BANC_GRANDE non donné");
    return;
  }
  essai::Banc b(1774944900000, true, fichier);
  HoteQuiCompte h;
  b.env.hote = &h;
  Contexte ctx(b.env, b.session);
  for (auto _ : etat) benchmark::DoNotOptimize(sauvegarder(ctx, "manuelle", etat.range(0) ? "mot de passe sûr" : "").enregistrements);
  etat.counters["Mo"] = static_cast<double>(h.octets) / 1e6;
  etat.counters["Mo_permis"] = static_cast<double>(TAILLE_MAX_SAUVEGARDE) / 1e6;
}
BENCHMARK(BM_SauvegardeGrandeBoutiqueEnMorceaux)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Restore into a store file that holds other data (one transaction, durable).
void BM_Restauration(benchmark::State& etat) {
  LectureSauvegarde lecture = lireSauvegarde(fichiers().clair);
  std::map<std::string, std::string> nouvelles;
  for (const auto& [cle, v] : lecture.sauvegarde["donnees"].items()) nouvelles[cle] = v.get<std::string>();
  for (auto _ : etat) {
    etat.PauseTiming();
    fs::path p = fichierStockage("cible.sqlite3");
    fs::remove(p);
    fs::remove(p.string() + "-wal");
    fs::remove(p.string() + "-shm");
    auto s = std::make_unique<Stockage>(p.string());
    s->ecrireTexte("kobel-durim-ventes-v1", R"([{"id":"ancienne"}])");
    etat.ResumeTiming();
    s->remplacerTout(nouvelles);
    etat.PauseTiming();
    s.reset();
    etat.ResumeTiming();
  }
  compteurs(etat, fichiers().clair.size());
}
BENCHMARK(BM_Restauration)->Unit(benchmark::kMillisecond)->Iterations(5);

// The figure of the "Données actuelles" card: first drawing, then a redraw
// after one sale (only the changed collection is counted again).
void BM_CompteEnregistrements(benchmark::State& etat) {
  essai::Banc b;
  b.stockage.remplacerTout(magasin());
  bool apresUneVente = etat.range(0) == 1;
  if (apresUneVente) enregistrementsActuels(b.env);
  int i = 0;
  for (auto _ : etat) {
    if (apresUneVente) {
      etat.PauseTiming();
      b.stockage.ajouterEnTete("kobel-durim-journal-v1", Json{{"id", "x" + std::to_string(i++)}});
      etat.ResumeTiming();
    } else {
      etat.PauseTiming();
      b.memoire.clear();
      etat.ResumeTiming();
    }
    benchmark::DoNotOptimize(enregistrementsActuels(b.env));
  }
}
BENCHMARK(BM_CompteEnregistrements)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- one operation per process, for its peak resident memory ----------------
// kobel_bench --mesurer-sauvegarde=OP:STORE:BACKUP runs one operation on the
// large shop's store file and prints its time and the process's peak resident
// memory (VmHWM) before and after. OP: ecrire, ecrire-chiffree (the manual
// backup through the real host into a temporary Documents folder, the file
// then moved to BACKUP), auto (the automatic backup, background thread),
// lire, lire-chiffree (BACKUP read and checked only; STORE unused),
// restaurer, restaurer-chiffree (BACKUP read, checked and restored into a new
// store file). Only public operations are used, so that the same code
// measures an older version of the program.
double memoireMo(const char* champ) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char ligne[256];
  double r = -1;
  size_t n = std::strlen(champ);
  while (std::fgets(ligne, sizeof ligne, f))
    if (std::strncmp(ligne, champ, n) == 0) r = std::atof(ligne + n + 1) / 1024.0;
  std::fclose(f);
  return r;
}

int mesurerSauvegarde(const std::string& arguments) {
  auto p1 = arguments.find(':'), p2 = arguments.find(':', p1 + 1);
  if (p1 == std::string::npos || p2 == std::string::npos) return 2;
  std::string op = arguments.substr(0, p1), stockage = arguments.substr(p1 + 1, p2 - p1 - 1),
              sauvegarde = arguments.substr(p2 + 1);
  fs::path maison = fichierStockage("maison");
  fs::remove_all(maison);
  fs::create_directories(maison / "Documents");
  ::setenv("HOME", maison.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (maison / ".config").c_str(), 1);
  auto plateforme = hote::plateformeSysteme();
  hote::CommandesHote commandes(*plateforme);
  const std::string motDePasse = op.find("chiffree") != std::string::npos ? "mot de passe sûr" : "";
  auto maintenant = [] { return std::chrono::steady_clock::now(); };
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  if (op.rfind("ecrire", 0) == 0 || op == "auto") {
    essai::Banc b(1774944900000, true, stockage);
    b.env.hote = &commandes;
    b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "oui");
    b.stockage.supprimer(CLE_DERNIERE_AUTO);
    double base = memoireMo("VmHWM");
    auto t0 = maintenant();
    if (op == "auto") {
      sauvegardeAutomatique(b.env);
      attendreSauvegardeAutomatique(b.env);
    } else {
      Contexte ctx(b.env, b.session);
      sauvegarder(ctx, "manuelle", motDePasse);
    }
    double duree = ms(t0, maintenant());
    uintmax_t taille = 0;
    for (const auto& e : fs::recursive_directory_iterator(maison / "Documents"))
      if (e.is_regular_file()) {
        taille = e.file_size();
        fs::rename(e.path(), sauvegarde);
      }
    std::printf("%s ms=%.0f Mo=%.1f pic_avant_Mo=%.0f pic_Mo=%.0f\n", op.c_str(), duree, taille / 1e6, base,
                memoireMo("VmHWM"));
    return taille ? 0 : 1;
  }
  if (op.rfind("lire", 0) == 0) {
    // The file read and checked only (what the section does before its panel).
    std::string texte;
    {
      std::ifstream in(sauvegarde, std::ios::binary);
      texte.assign(std::istreambuf_iterator<char>(in), {});
    }
    double base = memoireMo("VmHWM");
    auto t0 = maintenant();
    LectureSauvegarde lecture = motDePasse.empty() ? lireSauvegarde(texte) : lireSauvegarde(texte, motDePasse);
    double duree = ms(t0, maintenant());
    std::printf("%s controle_ms=%.0f Mo=%.1f enregistrements=%lld pic_avant_Mo=%.0f pic_Mo=%.0f\n", op.c_str(), duree,
                texte.size() / 1e6, static_cast<long long>(lecture.enregistrements), base, memoireMo("VmHWM"));
    return 0;
  }
  if (op.rfind("restaurer", 0) == 0) {
    fs::path cible = fichierStockage("restauree.sqlite3");
    for (const char* suffixe : {"", "-wal", "-shm"}) fs::remove(cible.string() + suffixe);
    essai::Banc b(1774944900000, false, cible.string());
    double base = memoireMo("VmHWM");
    auto t0 = maintenant();
    std::string texte;
    {
      std::ifstream in(sauvegarde, std::ios::binary);
      texte.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto t1 = maintenant();
    std::optional<LectureSauvegarde> lecture;
    lecture = motDePasse.empty() ? lireSauvegarde(texte) : lireSauvegarde(texte, motDePasse);
    texte = std::string();  // the page's copy is gone once read
    auto t2 = maintenant();
    Contexte ctx(b.env, b.session);
    long long enregistrements = static_cast<long long>(lecture->enregistrements);
    b.stockage.transaction([&] { restaurerSauvegarde(ctx, std::move(*lecture)); });  // as the section does
    auto t3 = maintenant();
    std::printf("%s lecture_fichier_ms=%.0f controle_ms=%.0f restauration_ms=%.0f enregistrements=%lld pic_avant_Mo=%.0f pic_Mo=%.0f\n",
                op.c_str(), ms(t0, t1), ms(t1, t2), ms(t2, t3), enregistrements, base,
                memoireMo("VmHWM"));
    return 0;
  }
  return 2;
}

}  // namespace
}  // namespace kobel

// kobel_bench links Google Benchmark without its main. With
// --generer-grande=FILE it writes the large shop into that store file and ends;
// with --memoire-stocks=FILE it only opens that store, draws the stocks screen and
// prints its resident memory (bench/stock_bench.cpp measures the host so).
namespace kobel::banc {
int mesurerMemoireStocks(const std::string& chemin);
int genererGrande(const std::string& chemin);
}

int main(int argc, char** argv) {
  const std::string option = "--memoire-stocks=";
  if (argc > 1 && std::string(argv[1]).rfind(option, 0) == 0)
    return kobel::banc::mesurerMemoireStocks(std::string(argv[1]).substr(option.size()));
  const std::string mesurer = "--mesurer-sauvegarde=";
  if (argc > 1 && std::string(argv[1]).rfind(mesurer, 0) == 0) {
    int r = kobel::mesurerSauvegarde(std::string(argv[1]).substr(mesurer.size()));
    std::error_code ec;
    std::filesystem::remove_all(kobel::fichierStockage("x").parent_path(), ec);  // its temporary files
    return r;
  }
  const std::string generer = "--generer-grande=";
  if (argc > 1 && std::string(argv[1]).rfind(generer, 0) == 0)
    return kobel::banc::genererGrande(std::string(argv[1]).substr(generer.size()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
