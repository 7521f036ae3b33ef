#pragma once
// Business plan: one plan per company (investments, financing, twelve months of
// expected sales, charges, a bank loan), its figures computed live (first-year
// result and cash month by month, break-even, self-financing, years 2 and 3),
// and the list of financing files prepared from it. Amounts are whole units;
// rates are percents.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"

namespace kobel {

struct LigneInvestissement {
  std::string libelle;
  int64_t montant = 0;  // 0 or more
  int dureeAns = 5;     // useful life, 1 to 30
};

struct LigneMontant {
  std::string libelle;
  int64_t montant = 0;  // any sign
};

struct PretPlan {
  int64_t montant = 0;
  double tauxAnnuel = 12;  // % per year, 0 or more
  int dureeMois = 24;      // 1 to 360
};

// Bounds of the stored plan, so that no sum of its figures overflows.
inline constexpr size_t LIGNES_PLAN_MAX = 100;
inline constexpr size_t LONGUEUR_NOM_PLAN = 120;
inline constexpr size_t LONGUEUR_DESCRIPTION_PLAN = 2000;

struct PlanAffaires {
  std::string nom, description;
  std::string debut;  // YYYY-MM
  std::vector<LigneInvestissement> investissements;
  int64_t stockDepart = 0, apport = 0, subvention = 0;
  PretPlan pret;
  std::array<int64_t, 12> ventes{};
  double tauxAchat = 60;  // 0 to 100
  std::vector<LigneMontant> chargesFixes;
  int64_t salaires = 0;
  double partCredit = 0;  // 0 to 100
  double croissance = 10;  // -50 to 200
  Json origine = Json::object();  // fields of another version, kept

  // The defaults, starting in the given month (YYYY-MM).
  static PlanAffaires parDefaut(std::string_view debut);
  // A stored object laid over the defaults, read leniently: a field of the
  // wrong kind keeps its default, a number out of its range is brought into it;
  // `ventes` is always twelve amounts (missing or non-number entries are 0).
  static PlanAffaires lire(const Json& j, std::string_view moisCourant);
  Json versJson() const;
};

// The stored plan (defaults when absent, unreadable or not an object); an
// invalid `debut` reads as the current local month.
PlanAffaires lirePlan(Environnement& env);
// Brings the plan into its bounds (the reading's rules, texts trimmed) and
// stores it whole; ErreurStockage when the store refuses.
PlanAffaires enregistrerPlan(Environnement& env, const PlanAffaires& plan);

// ---- the loan schedule ------------------------------------------------------------

struct EcheancePret {
  int64_t capital = 0, interet = 0;
};
// Constant instalments: n = max(1, duration) months, r = rate / 1200; the
// instalment is amount / n (r = 0) or amount·r / (1 − (1 + r)^−n), interest
// round(remaining·r), capital round(instalment) − interest, all the remaining
// in the last month. Computed only up to `moisMax` months.
std::vector<EcheancePret> echeancierPret(int64_t montant, double tauxAnnuel, int dureeMois, int moisMax = 360);

// ---- the plan figures -------------------------------------------------------------

struct MoisPlan {
  int mois = 0;
  int64_t ventes = 0, achats = 0, marge = 0, charges = 0, salaires = 0, amortissements = 0, interets = 0,
          resultat = 0, encaissements = 0, decaissements = 0, tresorerie = 0;
};

struct AnneePlan {
  int64_t ventes = 0, resultat = 0;
};

struct ChiffresPlan {
  std::vector<MoisPlan> mois;  // 12
  int64_t depart = 0, totalInvestissements = 0, besoinTotal = 0, financement = 0, ventes = 0, resultat = 0, caf = 0;
  std::optional<int64_t> seuil;     // none: the contribution rate is 0 or less
  std::optional<int> moisPointMort;  // none: not reached within the year
  int64_t chargesFixesAn = 0, chargesMois = 0, amortissementsAn = 0, interetsAn = 0, tresorerieMin = 0;
  std::vector<int> moisNegatifs;
  int64_t capitalAn1 = 0;
  std::optional<double> couvertureRemboursement;  // none when no capital is repaid in year 1
  std::array<AnneePlan, 3> annees{};
};

ChiffresPlan calculerPlan(const PlanAffaires& plan);

// The month labels of the plan: month k (0-based) from `debut`, as YYYY-MM.
std::string moisDuPlan(std::string_view debut, int k);

// "Three months ago": the same local day and time, the day clamped to the end
// of a shorter month.
int64_t ilYATroisMois(int64_t maintenantMs);
// The average monthly sales of the non-cancelled sales since three months
// ago: their total divided by the time from the oldest to now in units of
// 30.4 days, kept between 1 and 3; none when there is no such sale. Read
// through the sales figures of the store (no sale read whole).
std::optional<int64_t> moyenneVentesReelles(Environnement& env);

// ---- prepared financing files -------------------------------------------------------

inline constexpr size_t PARTAGES_PLAN_GARDES = 200;
inline constexpr size_t LONGUEUR_DESTINATAIRE = 120;

// The sections of the financing file, in their fixed order.
struct RubriquePlan {
  std::string_view id, titre;  // titre in French, shown through the translator
};
const std::vector<RubriquePlan>& rubriquesPlan();

struct PartagePlan {
  std::string id, date;
  std::vector<std::string> rubriques;
  std::string destinataire;

  static PartagePlan lire(const Json& j);
  Json versJson() const;
};

struct SaisiePartagePlan {
  std::vector<std::string> rubriques;
  std::string destinataire;
};

// Newest first.
std::vector<PartagePlan> lirePartagesPlan(Environnement& env);
// Prepends a record (known section ids only, in the fixed order; the recipient
// trimmed to one line); 200 kept. A refused write is ignored (nothing recorded).
PartagePlan noterPartagePlan(Environnement& env, const SaisiePartagePlan& saisie);

}  // namespace kobel

namespace kobel {
struct Structure;
class Contexte;

// The A4 financing file of the plan with the chosen sections (known ids, in
// their fixed order), for the company, with the real sales average when known;
// `date` is today's local date (YYYY-MM-DD). Every text escaped.
std::string pageDossierFinancement(const PlanAffaires& plan, const std::vector<std::string>& rubriques,
                                   const Structure& entreprise, std::optional<int64_t> moyenne, const std::string& date);
// Builds the file and opens it (reference PLA-YYYYMMDD, kind "Dossier de
// financement"); records the prepared file only once the page was opened.
bool preparerDossierFinancement(Contexte& ctx, const SaisiePartagePlan& saisie);
}  // namespace kobel
