#pragma once
// Simplified double-entry accounting. Entries are never stored: they are
// derived from the sales, customer payments, written-off debts, purchases,
// supplier payments and money operations each time they are needed, on a
// small chart of accounts in the SYSCOHADA numbering. Pure functions of plain
// records (another company's data goes through them too), plus the one thing
// this file stores: the links of a bank or mobile-money reconciliation.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/journal.hpp"

namespace kobel {

// ---- chart of accounts ------------------------------------------------------------

struct CompteComptable {
  std::string_view numero;
  TexteFr intitule;
};
// The chart, by number as text.
const std::vector<CompteComptable>& planComptable();
// The title of the longest chart number that begins `numero` (57182 is
// "Tontine", 5712 "Caisse"); nullptr when none does.
const TexteFr* intituleCompte(std::string_view numero);
// The same, in French ("" when none) and in the interface language.
std::string_view intituleCompteFr(std::string_view numero);
std::string intituleCompteTraduit(std::string_view numero);

// Account id -> accounting number: per type in collection order, the first
// takes the base (571 caisse, 552 mobile, 521 banque, 5718 tontine), the n-th
// the base followed by n; cash accounts skip numbers beginning with 5718.
std::map<std::string, std::string> numerosComptesTresorerie(const std::vector<Compte>& comptes);
// "571" for an id that matches no account.
std::string numeroTresorerie(const std::map<std::string, std::string>& numeros, std::string_view compteId);

// ---- entries -------------------------------------------------------------------------

struct EcritureComptable {
  std::string date;     // local day of the source record, YYYY-MM-DD
  std::string journal;  // "VT", "AC", "TR", "OD"
  std::string piece;    // the source record's number
  std::string compte;
  std::string libelle;  // French, as this program wrote it (or the operation's label)
  int64_t debit = 0, credit = 0;
  // Salary and advance entries: shown summed per date and account to a role
  // that may not see salaries.
  bool salaire = false;
};

// Every entry of the records, sorted by date then piece (text order), entries
// of one date and piece in production order. Each record's entries balance,
// whatever is stored; the money accounts agree with the money journal.
std::vector<EcritureComptable> ecrituresComptables(const DonneesArgent& donnees, const std::set<std::string>& services);
// The ids of the catalogue's service articles.
std::set<std::string> articlesServices(Environnement& env);

// The records whose entries fall in [debut, fin) (local days, YYYY-MM-DD):
// the sales through their register, customer payments and purchases through
// their instant column, the operations through their view, supplier payments and write-offs row by row,
// each kept when its local day is in the period. Stock movements are not read.
// Its sales carry only what the entries take (number, date, amounts, mode,
// state, and their lines' article, quantity, price and discount).
DonneesArgent lireArgentPeriode(Environnement& env, const std::string& debut, const std::string& fin);
// Every record, as lireDonneesArgent reads them, the sales likewise with only those fields.
DonneesArgent lireArgentComptable(Environnement& env);
// The years that have an entry, with `anneeCourante`, newest first.
std::vector<int> anneesAvecEcritures(Environnement& env, int anneeCourante);

// The entries dated in [debut, fin) (YYYY-MM-DD, end excluded), by binary search
// on sorted entries.
struct Tranche {
  size_t debut = 0, fin = 0;
};
Tranche trancheEcritures(const std::vector<EcritureComptable>& ecritures, std::string_view debut, std::string_view fin);

// Salary and advance entries of a tranche summed per date and account
// ("Salaires", no names); other entries unchanged.
std::vector<EcritureComptable> masquerSalaires(const std::vector<EcritureComptable>& ecritures, Tranche t);

struct LigneBalance {
  std::string compte;
  std::string libelle;  // the chart title, French
  int64_t debit = 0, credit = 0, solde = 0;
};
std::vector<LigneBalance> balanceComptable(const std::vector<EcritureComptable>& ecritures);
std::vector<LigneBalance> balanceComptable(const std::vector<EcritureComptable>& ecritures, Tranche t);

struct TotauxEcritures {
  int64_t debit = 0, credit = 0;
};
TotauxEcritures totaux(const std::vector<EcritureComptable>& ecritures, Tranche t);

// The accounting CSV files (headers in the interface language, titles and labels in French).
std::string csvJournalComptable(const std::vector<EcritureComptable>& ecritures);
std::string csvBalance(const std::vector<LigneBalance>& lignes);

// ---- reconciliation ------------------------------------------------------------------------

// Whole days between the local days of a and b (instants or dates), absolute.
int64_t ecartJours(std::string_view a, std::string_view b);

struct PropositionRapprochement {
  size_t indice = 0;   // the statement line
  std::string fluxId;  // "" when nothing matches
  int64_t ecart = 0;   // days, 0 when nothing matches
};
// One proposal per statement line: a journal line of the same signed amount,
// not already linked, at most `tolerance` days away; closest pairs first.
std::vector<PropositionRapprochement> proposerRapprochements(const std::vector<LigneReleve>& releve,
                                                             const std::vector<FluxArgent>& lignes,
                                                             const std::set<std::string>& dejaLies,
                                                             int tolerance = 5);

struct Rapprochement {
  std::string id, compteId, fluxId, date, libelle;
  int64_t montant = 0;
  std::string valideLe;
  Json origine = Json::object();

  static Rapprochement lire(const Json& j);
  Json versJson() const;
};

// The stored links, newest batch first.
std::vector<Rapprochement> lireRapprochements(Environnement& env);

struct SaisieRapprochement {
  std::string compteId, fluxId, date, libelle;
  int64_t montant = 0;
};
// Stores the links as one batch at the head (each a new id, one common
// `valideLe`), all or nothing. Refuses an unknown account, a journal line
// already linked or named twice, an empty fluxId or a date that is no day.
std::vector<Rapprochement> validerRapprochements(Environnement& env, const std::vector<SaisieRapprochement>& liens);
// Fails with "Ce lien n'existe plus." when absent.
void defaireRapprochement(Environnement& env, std::string_view id);

// For each statement line: is it already reconciled? A line counts only as
// many times as stored links of the account share its date, amount and label.
std::vector<bool> lignesDejaRapprochees(const std::vector<LigneReleve>& releve,
                                        const std::vector<Rapprochement>& liensDuCompte);

}  // namespace kobel
