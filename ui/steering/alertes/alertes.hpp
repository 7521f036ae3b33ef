#pragma once
// The alert list: what needs doing now, computed from the records every time
// it is asked for and never stored. Each rule is a pure function of plain
// records and today's local date (YYYY-MM-DD) appending its alerts, with its
// texts already in the interface language; listeAlertes reads the store and
// runs the eight rules in their fixed order (no sorting by level afterwards).
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/paie/paie.hpp"
#include "ui/money/personnel/personnel.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

struct Alerte {
  std::string id;      // rule and record: "retard-<client>", "rupture-<article>"...
  std::string niveau;  // "urgent" or "attention"
  std::string module;  // the module holding the detail ("Voir" opens it)
  std::string texte;   // translated and filled in
  bool operator==(const Alerte&) const = default;
};
using Alertes = std::vector<Alerte>;

// ---- what the rules read from the loans, the taxes and the vault ------------------
// Each is read through its module; nothing recorded gives nothing, so that its
// rule stays silent.

// The next unpaid instalment of a loan not cancelled.
struct EcheancePret {
  std::string pretId, preteur;
  std::string date;   // due date, YYYY-MM-DD
  int64_t total = 0;  // capital plus interest
};
// One period of a tax obligation (label 2026, 2026-03 or 2026-T1; `fin` the
// first day after it; `echeance` its deadline).
struct PeriodeImpot {
  std::string periode, fin, echeance;
};
// An active tax obligation with the periods of its look-back window.
struct ObligationImpot {
  std::string id, nom, frequence;  // "mensuelle", "trimestrielle", "annuelle"
  std::string depuis;              // start date, YYYY-MM-DD; empty: none
  std::vector<PeriodeImpot> periodes;
};
// A document of the vault with its end of validity (YYYY-MM-DD, or empty).
struct DocumentEcheance {
  std::string id, titre, expireLe;
  static DocumentEcheance lire(const Json& j);
};

std::vector<EcheancePret> lireEcheancesPrets(Environnement& env);
// The active obligations; the country's defaults are inactive.
std::vector<ObligationImpot> lireObligationsActives(Environnement& env);
std::vector<DocumentEcheance> lireDocumentsCoffre(Environnement& env);

// ---- the rules, in list order ------------------------------------------------------

// 1. Customers late (urgent beyond 30 days) then over their ceiling; positions
// sorted by days late, largest first, equal days in the given order. A
// position whose customer is unknown or who owes nothing raises nothing.
void reglesClients(Alertes& a, const std::vector<PositionCredit>& positions,
                   const VueIndexee<Client>& clients);
// 2. Active stocked articles with a minimum: out of stock, or to reorder
// (level over every store).
void reglesStock(Alertes& a, const std::vector<Article>& articles, const SyntheseStock& stock);
// 3. Supplier debts whose oldest unpaid due date is past.
void reglesFournisseurs(Alertes& a, const std::vector<PositionFournisseur>& dettes,
                        const std::vector<Fournisseur>& fournisseurs, std::string_view aujourdhui);
// 4. Active accounts whose balance is below 0 (in the account list's order).
void reglesSoldes(Alertes& a, const std::vector<Compte>& comptes, const std::map<std::string, int64_t>& soldes);
// 5. Loan instalments late, or due within three days.
void reglesPrets(Alertes& a, const std::vector<EcheancePret>& echeances, std::string_view aujourdhui);
// 6. Tax periods over and unpaid whose deadline is past or within seven days.
// `payes`: the (obligation id, period) pairs of the "impot" operations not cancelled.
void reglesImpots(Alertes& a, const std::vector<ObligationImpot>& obligations,
                  const std::set<std::pair<std::string, std::string>>& payes, std::string_view aujourdhui);
// 7. Vault documents expired, or expiring within 30 days.
void reglesDocuments(Alertes& a, const std::vector<DocumentEcheance>& documents, std::string_view aujourdhui);
// 8. From the 6th of the month: active employees who started last month or
// earlier and have no paid payslip for last month, in one alert.
void reglesSalaires(Alertes& a, const std::vector<Employe>& employes, const std::vector<Bulletin>& bulletins,
                    std::string_view aujourdhui);

// Every rule over the store, for today. `avecSoldes` false leaves out the
// account balances (a role that may not see the money figures).
Alertes listeAlertes(Environnement& env, bool avecSoldes = true);

}  // namespace kobel
