#pragma once
// Payroll: the contribution scale, each month's pay of an employee computed
// from the staff records, the payslips and their "salaire" money operation,
// and the printed payslip. Every amount is in whole units, computed exactly:
// rates are exact decimals (at most four decimals of a percent), products are
// made in integers and rounded half up only where a pay is rounded.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/champs.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/structure.hpp"
#include "ui/money/personnel/personnel.hpp"

namespace kobel {

// ---- the scale ----------------------------------------------------------------------

struct TranchePaie {
  std::optional<int64_t> jusqua;  // upper bound of the yearly income, included; none: the open bracket
  double taux = 0;                // percent
};

struct BaremePaie {
  std::string pays, date, source, relecteur;
  double cnssSalarie = 0, cnssEmployeur = 0;  // percent of the contribution base
  int64_t plafondCnss = 0;                    // monthly ceiling of that base; 0: none
  std::vector<TranchePaie> tranchesImpot;     // ascending, the open bracket last
  int64_t joursOuvres = 26;                   // working days of a month (at least 1)
  Json origine = Json::object();              // fields of another version, kept

  Json versJson() const;
};

// The indicative values for Niger.
BaremePaie baremeNiger();
// The stored scale laid over the Niger values field by field (read leniently:
// a field of the wrong kind or out of its range keeps the default value).
// Nothing stored: the Niger values, with the country's name and the advice to
// complete them when the country of activity is not Niger.
BaremePaie lireBareme(Environnement& env);
// Checks and stores the scale with `date` set to today. Fails with one message
// at its field: rates 0 to 100 ("cnssSalarie", "cnssEmployeur", "taux-<i>"),
// ceiling 0 to 10^12 ("plafondCnss"), working days 1 to 31 ("joursOuvres"),
// bounds increasing with only the last bracket open ("jusqua-<i>"); or the storage message.
BaremePaie enregistrerBareme(Environnement& env, const BaremePaie& bareme);
// The checks of enregistrerBareme alone.
void validerBareme(const BaremePaie& bareme);

// A rate as an exact decimal: percent × 10 000 (16.4 -> 164 000); the rate is
// rounded to four decimals of a percent.
int64_t tauxExact(double pourcent);
// The salary tax of a yearly income, by brackets, in millionths of a unit
// (exact); never negative, a bracket holding its upper bound.
__int128 impotProgressifExact(int64_t revenuAnnuel, const std::vector<TranchePaie>& tranches);
// The same in units, not rounded.
double impotProgressif(int64_t revenuAnnuel, const std::vector<TranchePaie>& tranches);

// ---- the computed pay -------------------------------------------------------------------

struct CalculPaie {
  int64_t base = 0;
  std::string detailBase;  // "mensuel", "mensuel − 2.5 j d'absence", "21.5 j × 2500", "12 pièces × 300"
  int64_t primes = 0, brut = 0, cnssSalarie = 0, imposable = 0, impot = 0, avanceDeduite = 0, net = 0,
          cnssEmployeur = 0, coutEmployeur = 0;
  int presents = 0, absents = 0, demis = 0;  // the month's attendance marks
};

// One employee's pay for a month (YYYY-MM) from its attendance, piece-work,
// bonus, the deduct-absences choice, the proposed advance and the scale.
CalculPaie calculerPaie(const Employe& employe, std::string_view mois, const Presences& presences,
                        const std::vector<Tache>& taches, int64_t primes, bool retenirAbsences,
                        int64_t avanceProposee, const BaremePaie& bareme);

// ---- payslips -----------------------------------------------------------------------------

struct Bulletin : CalculPaie {
  std::string id, numero, employeId, periode;
  bool retenirAbsences = false;
  std::string statut = "paye";  // "paye" or "annule"
  std::string payeLe, compteId, operationId, motifAnnulation;
  Json origine = Json::object();

  static Bulletin lire(const Json& j);
  Json versJson() const;
};
std::shared_ptr<const std::vector<Bulletin>> lireBulletins(Environnement& env);  // newest first

// The employee's paid payslip of that month, if any.
const Bulletin* bulletinPaye(const std::vector<Bulletin>& bulletins, std::string_view employeId,
                             std::string_view mois);

struct TotauxPaie {
  int64_t nombre = 0, brut = 0, net = 0, chargesPatronales = 0, coutTotal = 0, aReverser = 0, avances = 0;
};
// Over the paid payslips of the month.
TotauxPaie totauxPaieMois(const std::vector<Bulletin>& bulletins, std::string_view mois);

// The pay of an employee as the screen shows it before paying: computed from
// the stored records (advance proposed over every payslip), with the stored
// scale or the one given (the scale being edited on the screen).
CalculPaie paieDuMois(Environnement& env, const Employe& employe, std::string_view mois, int64_t primes,
                      bool retenirAbsences, const BaremePaie* bareme = nullptr);

struct SaisiePaie {
  std::string employeId, mois;
  int64_t primes = 0;
  bool retenirAbsences = false;
  std::string compteId;
  std::optional<BaremePaie> bareme;  // the scale shown (being edited); none: the stored one
};
// Computes the pay from the stored records and records the "salaire"
// operation and the payslip (BUL-<year of the month>-NNNNNN), both or neither.
// A pay wholly taken by an advance is paid with a net of 0 (an operation of 0
// that moves no money). Fails with "Employé introuvable.", "Choisissez le
// mois.", "Indiquez un montant." (a bonus below 0 or above 10^12),
// "Le salaire de ce mois est déjà payé pour cet employé.", "Choisissez le
// compte." (an account in use), "Rien à payer pour ce mois." (gross 0), or a
// message of the scale given.
Bulletin payerSalaire(Environnement& env, const SaisiePaie& saisie);
// Cancels a paid payslip and its operation, both or neither. Fails with
// "Bulletin introuvable ou déjà annulé.", "Indiquez le motif de l'annulation."
// or the reason's length (one line, controls removed, at most LONGUEUR_NOTE).
void annulerBulletin(Environnement& env, const SaisieAnnulation& saisie);

// ---- the printed payslip ----------------------------------------------------------------

// The A4 page of a payslip (a preview: a Bulletin built from a CalculPaie with
// the number "BUL-<month>-PROJET").
std::string pageBulletin(const Employe& employe, const Bulletin& bulletin, const BaremePaie& bareme,
                         const Structure& entreprise);
// Builds the page and opens it (reference: the number, ASCII letters, digits and "-").
void imprimerBulletin(Contexte& ctx, const Employe& employe, const Bulletin& bulletin, const BaremePaie& bareme,
                      const Structure& entreprise);
// The preview's payslip for an unpaid month.
Bulletin bulletinProjet(const Employe& employe, std::string_view mois, const CalculPaie& calcul,
                        bool retenirAbsences);

}  // namespace kobel
