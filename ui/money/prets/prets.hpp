#pragma once
// Loans taken by the business (bank, microfinance, private lender) and their
// repayment schedule. A loan is stored once with its terms; its schedule is
// never stored but computed again from them; each instalment paid is an
// "echeance-pret" money operation carrying its principal and interest, so
// that only the interest lowers the profit.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/money/comptes/comptes.hpp"

namespace kobel {

inline constexpr int DUREE_PRET_MAXIMUM = 360;  // months

struct Pret {
  std::string id, numero, date, preteur, compteId;
  int64_t montant = 0;
  double tauxAnnuel = 0;  // percent
  double dureeMois = 0;   // also the number of instalments (rounded, 1 to 360)
  std::string premiereEcheance;  // YYYY-MM-DD
  std::string methode = "annuites";  // or "capital-constant"
  int64_t frais = 0;
  std::string note;
  bool annule = false;
  Json origine = Json::object();

  static Pret lire(const Json& j);
  Json versJson() const;
};

// One computed instalment.
struct Echeance {
  int n = 0;
  std::string date;  // YYYY-MM-DD
  int64_t capital = 0, interets = 0, total = 0, restant = 0;
};

// What a schedule is computed from (a stored loan, or the form being filled).
struct TermesPret {
  int64_t montant = 0;
  double tauxAnnuel = 0;
  double dureeMois = 0;
  std::string premiereEcheance;
  std::string methode = "annuites";
};
TermesPret termesDe(const Pret& pret);

// The schedule, in whole units. The interest of a month is the remaining
// principal × the monthly rate, rounded half up, computed in integers (the
// rate taken to a hundredth of a percent); "annuites": principal = the
// rounded constant instalment − that interest; "capital-constant": principal
// = amount / N rounded. The last instalment, or one whose principal would
// exceed what remains, takes what remains; once nothing remains the schedule
// stops (a tiny amount over many months has fewer instalments), and an
// instalment never totals 0 while principal remains (it takes 1 unit of it).
// Due dates: the first due date plus k − 1 months, the day kept within the
// month (a 31st falls on the 30th or the 28th, then on the 31st again).
// N = the duration rounded, within 1 to 360; an amount of 0 or less, or a
// first due date that is no date, gives no instalment.
std::vector<Echeance> echeancierPret(const TermesPret& termes);

struct EtatPret {
  std::vector<Echeance> echeances;
  std::set<int> payees;  // numbers of the paid instalments
  int64_t restantDu = 0;  // amount − principal of the paid instalments
  std::optional<Echeance> prochaine;  // the first unpaid instalment
  int64_t coutTotal = 0;  // total interest + fees
  int64_t totalInterets = 0;
};
// From the loan and the operations (any: those of other loans, of other
// types or cancelled are ignored).
EtatPret etatPret(const Pret& pret, const std::vector<Operation>& operations);
// The same with the loan's own operations read through the store's index.
EtatPret etatPret(Environnement& env, const Pret& pret);

// The loans, newest first.
std::vector<Pret> lirePrets(Environnement& env);
std::optional<Pret> chercherPret(Environnement& env, std::string_view id);

struct SaisiePret {
  std::string preteur;
  int64_t montant = 0;  // whole units
  double tauxAnnuel = 0;
  double dureeMois = 0;
  std::string premiereEcheance;
  std::string methode = "annuites";
  int64_t frais = 0;
  std::string compteId;
  std::string note;
  bool argentArrive = true;  // record the receipt (and the fees) now
};
// Checks, in this order, each an ErreurChamp at its field: "Indiquez la
// banque ou le prêteur." (and its length); "Indiquez le montant et la
// durée." (amount a whole 1 to 10^12, duration a whole 1 to 360 months);
// "Indiquez un taux entre 0 et 100 %."; "Indiquez des frais de 0 ou plus.";
// "Indiquez la date de la première échéance." (a real date);
// "Choisissez le mode de remboursement."; "Choisissez le compte." (an account
// in use); the note's length. Then stores the loan (PRT-<year>-NNNNNN) and,
// when the money has arrived, its "pret-recu" operation and its fee
// ("depense", category "frais-bancaires"): all of them or nothing.
Pret enregistrerPret(Environnement& env, const SaisiePret& saisie);

// Pays the loan's next instalment from the account as an "echeance-pret"
// operation (principal and interest). `numero`: the instalment the user sees
// ("Payer l'échéance" of instalment 4); when it is already paid the payment is
// refused with "Cette échéance est déjà payée." (a second click pays nothing);
// 0 pays the next one. Fails with "Prêt introuvable.", "Toutes les échéances
// sont déjà payées.", or the messages of the operation ("Choisissez le compte.").
Operation payerEcheance(Environnement& env, std::string_view pretId, std::string_view compteId, int numero = 0);

// The schedule as a CSV text (N°, Date, Capital, Intérêts, Échéance, Restant dû après).
std::string csvEcheancier(const std::vector<Echeance>& echeances);
// "echeancier-prt-2025-000001.csv".
std::string nomFichierEcheancier(const Pret& pret);

}  // namespace kobel
