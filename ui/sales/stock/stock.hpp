#pragma once
// Stores and stock. Stock is the sum of one append-only log of signed
// movements for all stores. Levels, weighted average costs and last dates are
// kept in an aggregate table written in the same transaction as each movement
// (stock_articles: one row per article, its levels per store in it), so
// screens never read the whole log; the functions over a JournalMouvements
// compute the same figures from the log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/texte.hpp"
#include "ui/sales/catalogue/catalogue.hpp"

namespace kobel {

inline constexpr std::string_view ID_MAGASIN_PRINCIPAL = "principal";

struct Magasin {
  std::string id;
  std::string code;  // MAG-01
  std::string nom;
  bool actif = true;
  Json origine = Json::object();  // fields this version does not know stay in it

  static Magasin lire(const Json& j);
  Json versJson() const;
};

struct Mouvement {
  std::string id;
  std::string articleId;
  std::string magasinId;
  double quantite = 0;  // > 0 goods in, < 0 goods out
  std::string type;     // one of TYPES_MOUVEMENT
  double coutUnitaire = 0;
  std::string reference;  // document number or transfer reference; empty for manual movements
  std::string note;
  std::string date;  // ISO instant (UTC)
  // Movements are never rewritten, and the log can be long: instead of the
  // whole original object, only the fields this version does not know are kept
  // (null when there are none), and written back after the known ones.
  Json autres;

  static Mouvement lire(const Json& j);
  Json versJson() const;
};
// One stored row of the log, as the collection is read: nullopt unless it is
// an object whose id is a text (plain rows are read without a JSON tree).
std::optional<Mouvement> lireLigneMouvement(std::string_view texte);

struct TypeMouvement {
  std::string_view type;
  TexteFr libelle;
  int signe;  // +1, -1, or 0 when either
};
// Every movement type, in the order of their labels.
extern const std::vector<TypeMouvement> TYPES_MOUVEMENT;
// The manual exit reasons offered on the stocks screen, in order.
extern const std::vector<std::string_view> MOTIFS_SORTIE;
// The label of a type in the interface language; an unknown type is shown as it is.
std::string libelleMouvement(std::string_view type);

// Stock states.
struct EtatStockLibelle {
  std::string_view etat;  // "rupture", "a-racheter", "trop", "ok"
  TexteFr libelle;
  std::string_view couleur;  // badge colour: rouge, orange, bleu, vert
};
extern const std::vector<EtatStockLibelle> LIBELLES_ETAT_STOCK;
const EtatStockLibelle& libelleEtatStock(std::string_view etat);

// The log in stored order (newest first), read-only and cheap to copy: it
// shares the list it was made from.
class JournalMouvements {
 public:
  JournalMouvements();
  // From movements given newest first, as stored.
  explicit JournalMouvements(std::vector<Mouvement> plusRecentsDabord);
  // From movements given oldest first (the internal order).
  static JournalMouvements depuisChronologique(std::shared_ptr<const std::vector<Mouvement>> plusAnciensDabord);

  size_t size() const { return chrono_->size(); }
  bool empty() const { return chrono_->empty(); }
  // 0 is the newest movement.
  const Mouvement& operator[](size_t i) const { return (*chrono_)[chrono_->size() - 1 - i]; }
  std::vector<Mouvement>::const_reverse_iterator begin() const { return chrono_->rbegin(); }
  std::vector<Mouvement>::const_reverse_iterator end() const { return chrono_->rend(); }
  // Oldest first: the reverse of the stored order.
  const std::vector<Mouvement>& chronologique() const { return *chrono_; }

 private:
  std::shared_ptr<const std::vector<Mouvement>> chrono_;
};

// ---- computations on the log ------------------------------------------------

// Sum of the article's quantities (in that store only when one is given), rounded to thousandths.
double niveauStock(const JournalMouvements& mouvements, std::string_view articleId,
                   std::optional<std::string_view> magasinId = std::nullopt);
// Weighted average unit cost over all stores, to the hundredth: only purchases
// and opening or manual entries change it; it restarts at the cost of the
// next entry once the running quantity has fallen to 0 or below.
double coutMoyen(const JournalMouvements& mouvements, std::string_view articleId);
// Σ max(0, level) × average cost over the articles, rounded to a whole unit.
int64_t valeurStock(const JournalMouvements& mouvements, const std::vector<std::string>& articleIds,
                    std::optional<std::string_view> magasinId = std::nullopt);
// "rupture", "a-racheter", "trop" or "ok".
std::string_view etatStock(double niveau, double stockMin, double stockMax);
// Suggested quantity to order (0 when none).
double quantiteACommander(double niveau, double stockMin, double stockMax);

// Levels and average costs of every article, computed in one pass over the
// log, grouped by article. Gives exactly what the functions above give.
class SyntheseStock {
 public:
  static SyntheseStock calculer(const JournalMouvements& mouvements);
  double niveau(std::string_view articleId, std::optional<std::string_view> magasinId = std::nullopt) const;
  double coutMoyen(std::string_view articleId) const;
  int64_t valeur(const std::vector<std::string>& articleIds,
                 std::optional<std::string_view> magasinId = std::nullopt) const;
  // One store looked up once for many articles (all stores when none is given).
  struct Portee {
    bool tous = true;
    std::optional<uint32_t> indice;  // the store's index; none when it has no movement
  };
  Portee portee(std::optional<std::string_view> magasinId) const;
  // The level and average cost of one article in one lookup: exactly what
  // niveau and coutMoyen give.
  struct Chiffres {
    double niveau = 0, cout = 0;
  };
  Chiffres chiffres(std::string_view articleId, const Portee& portee) const;
  // Takes into account the movement chrono[i], just added as the newest of the log.
  void ajouter(const std::vector<Mouvement>& chrono, size_t i);
  // The date of the article's last movement in date order ("" when none).
  std::string_view derniereDate(std::string_view articleId) const;

  // The figures of one article as the aggregate tables keep them (raw sums, before rounding).
  struct Agregat {
    std::string article;
    double niveau = 0, quantite = 0, moyenne = 0;
    std::string derniereDate;
    std::vector<std::pair<std::string, double>> magasins;
  };
  std::vector<Agregat> agregats() const;
  // Replaces the article's figures.
  void fixer(const Agregat& a);

 private:
  struct Hachage {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, uint32_t, Hachage, std::equal_to<>>;
  struct ParArticle {
    double niveau = 0;                                // Σ quantities, oldest first
    std::vector<std::pair<uint32_t, double>> parMagasin;  // store index -> Σ quantities
    double quantite = 0;                              // running quantity, in date order
    double moyenne = 0;                               // running average, in date order
    uint32_t dernier = 0;                             // the movement last in date order
    std::string derniereDate;                         // its date
    std::vector<uint32_t> indices;                    // its movements, oldest first
  };
  ParArticle& article(std::string_view id);
  const ParArticle* trouver(std::string_view id) const;
  uint32_t magasin(std::string_view id);
  void compter(ParArticle& a, const Mouvement& m, uint32_t i);
  static void rejouer(ParArticle& a, const std::vector<Mouvement>& chrono);

  Index indexArticles_;
  std::vector<ParArticle> articles_;
  Index indexMagasins_;
};

// ---- store calls --------------------------------------------------------------

// The stores in creation order. When there is none, the default store
// ("principal", MAG-01, "Magasin principal") is written and returned (it is
// returned even when the write is refused).
std::vector<Magasin> lireMagasins(Environnement& env);
// The name shown for a store (the default store's name in the interface language).
std::string nomMagasin(const Magasin& magasin);
// Fails with "Donnez un nom au magasin." or "Un magasin porte déjà ce nom.".
struct SaisieMagasin {
  std::string nom;
};
Magasin creerMagasin(Environnement& env, const SaisieMagasin& saisie);

// The whole log, read from the store at each call (tests, checks, exports:
// screens read pages with derniersMouvements).
JournalMouvements lireMouvements(Environnement& env);
// Movements in stored order (newest first), from `debut`, in one store or all.
std::vector<Mouvement> derniersMouvements(Environnement& env, size_t nombre,
                                          std::optional<std::string_view> magasinId = std::nullopt, size_t debut = 0);
// Levels and costs of every article, read from the aggregate tables (rebuilt
// first when they do not follow the log, after a restore for instance); kept
// in the store until the log changes, brought up to date by every write.
// Readers holding one keep it unchanged (copy on write).
std::shared_ptr<const SyntheseStock> syntheseStock(Environnement& env);
// Compares the aggregate tables with a full computation over the log: the
// ids of the articles whose figures differ (empty when consistent).
std::vector<std::string> verifierAgregatsStock(Stockage& stockage);
// Rebuilds the aggregate tables from the log.
void reconstruireAgregatsStock(Stockage& stockage);

// Stores a batch: each movement gets a new id and, when it has no date, one
// date taken once for the batch; the batch is put in front of the log, in
// batch order. An empty batch does nothing. Returns the stored movements.
std::vector<Mouvement> ajouterMouvements(Environnement& env, std::vector<Mouvement> lot);

// What a sale needs to move stock: its number, its store and its lines.
struct LigneAStocker {
  std::string articleId;  // empty for a free line
  double quantite = 0;
};
struct VenteAStocker {
  std::string numero;
  std::string magasinId;  // empty: the default store
  std::vector<LigneAStocker> lignes;
  // From a stored sale record (numero, magasinId, lignes[].articleId, lignes[].quantite).
  static VenteAStocker lire(const Json& vente);
};
// The movements of a sale (direction +1) or of its cancellation (−1): one per
// line of a stocked article, at the average cost of the log before them.
std::vector<Mouvement> mouvementsVente(const VenteAStocker& vente, const std::vector<Article>& articles,
                                       int direction, const SyntheseStock& stock);
std::vector<Mouvement> mouvementsVente(Environnement& env, const VenteAStocker& vente, int direction);

// A manual movement (entry when the quantity is above 0, exit otherwise). Fails
// with "Indiquez une quantité." when the quantity is 0. An exit is valued at
// the current average cost, an entry at the cost given.
struct SaisieMouvement {
  std::string articleId, magasinId;
  double quantite = 0;  // above 0: an entry; below: an exit
  std::string type;     // the movement type ("initial", "perte"...)
  double coutUnitaire = 0;  // an entry's unit cost (may carry decimals)
  std::string note;
};
Mouvement mouvementManuel(Environnement& env, const SaisieMouvement& saisie);

// Moves stock between two stores in one batch (reference TRF- and the time in
// base 36). Fails with "Choisissez deux magasins différents.", "Indiquez une
// quantité." or "Stock insuffisant dans le magasin de départ.".
struct SaisieTransfert {
  std::string articleId;
  std::string source, cible;  // the stores
  double quantite = 0;
  std::string note;
};
std::vector<Mouvement> transfererStock(Environnement& env, const SaisieTransfert& saisie);

}  // namespace kobel
