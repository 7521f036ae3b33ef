#pragma once
// Tax obligations: the five taxes a small business may owe, their periods and
// due dates, an indicative estimate of each period, and the payment recorded
// as an "impot" money operation. The proposed rates follow the country of
// activity; every date here is a local calendar date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/money/comptes/comptes.hpp"

namespace kobel {

struct ObligationFiscale {
  std::string id;         // "tva", "synthetique", "patente", "is", "salaires"
  std::string nom;        // French, translated when shown
  std::string frequence;  // "mensuelle", "trimestrielle", "annuelle"
  int64_t jour = 15;      // day of the deadline (clamped to the month)
  int64_t moisAnnuel = 4; // yearly: month of the deadline in the next year (0: April)
  std::string base;       // "chiffre-affaires", "benefice", "fixe"
  double taux = 0;        // percent
  int64_t montantFixe = 0;
  std::string compte;     // "64", "891" (profit tax), "43" (payroll remittance)
  bool actif = false;
  std::string note;       // French, translated when shown
  std::string depuis;     // YYYY-MM-DD, set when first ticked; "" until then
  Json origine = Json::object();

  static ObligationFiscale lire(const Json& j);
  Json versJson() const;
};

// The five ids, in their order.
extern const std::vector<std::string_view> IDS_OBLIGATIONS;

struct TauxPays {
  double tva = 18, benefice = 30;
};
TauxPays tauxParPays(std::string_view codePays);
// The five obligations of a country, in order, none ticked.
std::vector<ObligationFiscale> obligationsParDefaut(std::string_view codePays);

// The stored list when it is not empty, else the defaults of the current
// country (not written). Always the five in their order: a stored list that
// lacks one (or holds others) gets the missing default in its place.
std::vector<ObligationFiscale> lireObligations(Environnement& env);
// Writes the whole list. Checks first, each an ErreurChamp at "<field>-<id>":
// the five ids once each in their order ("Liste des impôts invalide."), a
// known frequency and basis, `jour` 1 to 31 ("Indiquez un jour entre 1 et
// 31."), `moisAnnuel` 1 to 12 ("Choisissez le mois."), the rate 0 to 100
// ("Indiquez un taux entre 0 et 100 %."), the fixed amount a whole 0 to 10^12
// ("Indiquez un montant de 0 ou plus."); or the storage message, the stored
// list unchanged.
void enregistrerObligations(Environnement& env, const std::vector<ObligationFiscale>& liste);
// The ids of the obligations booked to the profit-tax account "891" (what
// beneficePeriode takes to tell the profit tax from other taxes).
std::vector<std::string> obligationsSurBenefice(const std::vector<ObligationFiscale>& liste);
// The same over what lireObligations gives: for every screen that shows the profit.
std::vector<std::string> obligationsSurBenefice(Environnement& env);

struct PeriodeFiscale {
  std::string obligationId;
  std::string periode;  // "2025-03", "2025-T2", "2025"
  std::string debut, fin, echeance;  // YYYY-MM-DD; `fin` excluded
};
// YYYY-MM-DD with the day clamped to 1 .. the month's length.
std::string dateLimite(int annee, int mois, int jour);
// The periods from the month of `premier` to the month of `dernier` (dates,
// YYYY-MM or YYYY-MM-DD). A period is left out when the obligation has
// `depuis` and: monthly or quarterly, its `fin` is not after `depuis`; yearly,
// its due date is not after `depuis` (last year's tax, still due, stays).
std::vector<PeriodeFiscale> periodesObligation(const ObligationFiscale& o, std::string_view premier,
                                               std::string_view dernier);
// Fixed basis: montantFixe; otherwise sales, or profit floored at 0, × taux / 100, rounded.
int64_t estimerImpot(const ObligationFiscale& o, int64_t ventes, int64_t benefice);

// One row of the tax calendar.
struct LigneCalendrier {
  size_t obligation = 0;  // index in the list given
  PeriodeFiscale periode;
  int64_t estimation = 0;
  enum class Etat { Paye, AVenir, EnRetard, APayer } etat = Etat::APayer;
  int64_t paye = 0;  // the amount paid
};
// The ticked obligations' periods around today (a year back for yearly
// taxes; four months back and two ahead otherwise) that have begun, sorted by
// due date; estimates from the kept journal and the payslips. Without
// `avecSalaires` (a role that may not see salaries) the payroll remittance is
// estimated at 0: its amount would tell the payroll.
std::vector<LigneCalendrier> calendrierImpots(Environnement& env, const std::vector<ObligationFiscale>& liste,
                                              bool avecSalaires = true);

struct SaisieImpot {
  std::string obligationId;
  std::string periode;
  int64_t montant = 0;
  std::string compteId;
};
// Records the "impot" operation: category "43" for "salaires", the
// obligation's account otherwise; label the name, an en dash and the period.
// Fails with "Impôt introuvable.", "Choisissez la période." (a label that is
// not one of the obligation's), "Cette période est déjà payée.", "Indiquez un
// montant.", "Choisissez le compte." (an account in use); the check and the
// write in one transaction.
Operation payerImpot(Environnement& env, const std::vector<ObligationFiscale>& liste, const SaisieImpot& saisie);

}  // namespace kobel
