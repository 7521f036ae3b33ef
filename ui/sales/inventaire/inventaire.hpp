#pragma once
// Inventory counts: the stock of one store checked against a physical count,
// filled in by hand or with a barcode scanner, then validated into one batch
// of "ajustement" movements at the average cost. At most one count is open per
// store. A count is one record of the collection `inventaires` (newest first)
// holding one line per stocked article; it is changed one line at a time, and
// each change checks the stored record first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/sales/catalogue/catalogue.hpp"

namespace kobel {

inline constexpr std::string_view STATUT_EN_COURS = "en cours";
inline constexpr std::string_view STATUT_VALIDE = "validé";

struct LigneInventaire {
  std::string articleId;
  double attendu = 0;            // the level expected in the store, to the thousandth
  std::optional<double> compte;  // the quantity counted; none = not counted yet
  Json autres;                   // fields this version does not know (null when none)
};

struct Inventaire {
  std::string id;
  std::string numero;     // INV-2026-000001
  std::string date;       // ISO instant of opening
  std::string magasinId;  // the store counted
  std::string statut = std::string(STATUT_EN_COURS);
  std::vector<LigneInventaire> lignes;  // in catalogue order
  std::string valideLe;                 // ISO instant of validation; empty while open
  Json origine = Json::object();        // the object read: unknown fields stay

  bool enCours() const { return statut == STATUT_EN_COURS; }
  // Lenient: a missing field or one of another type reads as its default; a
  // line without a text articleId is kept as read but counts for nothing.
  static Inventaire lire(const Json& j);
  Json versJson() const;
  // The same record as text, exactly as versJson(versJson()) writes it, but
  // written straight (a count of 5 000 lines is rewritten at each scan).
  std::string texte() const;
  // How many lines have a count.
  size_t comptees() const;
};

// Differences of the counted lines: compte − attendu rounded to the thousandth, when not 0.
struct EcartInventaire {
  std::string articleId;
  double ecart = 0;
};
std::vector<EcartInventaire> ecartsInventaire(const Inventaire& inventaire);
// compte − attendu rounded to the thousandth (0 for a line not counted).
double ecartLigne(const LigneInventaire& ligne);
// The value of a difference at a unit cost, in whole units: the decimal
// product rounded (halves away from zero, the same for a surplus as for a shortfall).
int64_t valeurEcart(double ecart, double cout);

// ---- store calls ------------------------------------------------------------

// Opens a count of the store: one line per active stocked article, in
// catalogue order, expecting its current level in that store. Fails with
// "Un inventaire est déjà en cours pour ce magasin." or "Magasin introuvable.".
struct SaisieInventaire {
  std::string magasinId;
};
Inventaire commencerInventaire(Environnement& env, const SaisieInventaire& saisie);

// The open count of a store, if any (read through the store's columns; the
// lines of the count last read are kept until the collection changes).
std::shared_ptr<const Inventaire> inventaireEnCours(Environnement& env, std::string_view magasinId);
// The count with this id as stored (nullptr when none).
std::shared_ptr<const Inventaire> lireInventaire(Environnement& env, std::string_view id);

// Sets the count of one line (none: back to not counted) and stores the count
// at once. The stored record is read again first: it must exist and be "en
// cours" ("Inventaire introuvable ou déjà validé."); only that line changes.
// Refuses a negative or too large count ("compte" field) and an article that
// has no line ("Cet article ne fait pas partie de l'inventaire.").
struct SaisieComptage {
  std::string inventaireId;
  std::string articleId;
  std::optional<double> compte;  // a quantity; none: not counted
};
std::shared_ptr<const Inventaire> enregistrerComptage(Environnement& env, const SaisieComptage& saisie);

// The article a scanned text names: the first of the whole catalogue
// (archived articles included) whose barcode, code or internal label code
// equals the trimmed, upper-cased text; nullptr when none.
const Article* articleScanne(Environnement& env, std::string_view texte);
// One scan: the article's line gets one more unit and the count is stored.
// An empty text (trimmed) counts nothing and gives nullopt. Fails with "Code
// inconnu ou article non stocké : {1}" (the upper-cased text) when no article
// or no line of the count matches. Gives the line as counted now.
struct SaisieScan {
  std::string inventaireId;
  std::string texte;  // as the scanner typed it
};
std::optional<LigneInventaire> compterScan(Environnement& env, const SaisieScan& saisie);

// Validates an open count, in one transaction: every counted line expects the
// level of now, each difference becomes one movement "ajustement" at the
// current average cost (reference = the number), then the count is "validé"
// with valideLe = now. Fails with "Inventaire introuvable ou déjà validé.".
struct SaisieValidationInventaire {
  std::string inventaireId;
};
Inventaire validerInventaire(Environnement& env, const SaisieValidationInventaire& saisie);

// One validated count as the panel shows it.
struct ResumeInventaire {
  std::string id, numero, date, valideLe, magasinId;
  size_t ecarts = 0;  // counted lines whose count differs from the expected level
};
// The validated counts, newest first, from `debut` (summaries kept until the
// collection changes otherwise than through the line changes above).
std::vector<ResumeInventaire> inventairesValides(Environnement& env, size_t nombre, size_t debut = 0);
size_t nombreInventairesValides(Environnement& env);

}  // namespace kobel
