#pragma once
// The staff of the business: employees and how each is paid, the daily
// attendance marks, the piece-work done and the salary advances given. Payroll
// (ui/money/paie) reads these records; nothing here computes a pay.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/champs.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

// ---- employees ------------------------------------------------------------------

struct TypePaie {
  std::string_view type;  // "mensuel", "journalier", "tache"
  TexteFr libelle;        // "Salaire mensuel"...
};
extern const std::vector<TypePaie> TYPES_PAIE;
bool estTypePaie(std::string_view type);
// The pay label in the interface language (an unknown type as it is).
std::string libelleTypePaie(std::string_view type);

struct Employe {
  std::string id, code, nom, poste, telephone;
  std::string typePaie = "mensuel";
  int64_t montantBase = 0;  // monthly gross, daily wage or price of one unit, by typePaie
  std::string uniteTache, dateEntree, numeroCnss;
  bool actif = true;
  std::string note;
  Json origine = Json::object();

  static Employe lire(const Json& j);
  Json versJson() const;
};

// What the employee form gives; `id` empty or unknown: a new employee.
struct SaisieEmploye {
  std::string id, nom, poste, telephone;
  std::string typePaie = "mensuel";
  int64_t montantBase = 0;
  std::string uniteTache, dateEntree, numeroCnss;
  bool actif = true;
  std::string note;
};
// Creates (EMP-0001...) or updates an employee, keeping its id and code. Fails
// with "Le nom de l'employé est obligatoire.", "Indiquez le salaire." (0 to
// 10^12), "Choisissez comment il est payé.", "Choisissez une date valide.",
// a length or control-character message, or the storage message.
Employe enregistrerEmploye(Environnement& env, const SaisieEmploye& saisie);

// Every employee in creation order (a view kept between changes).
std::shared_ptr<const std::vector<Employe>> lireEmployes(Environnement& env);
const Employe* trouverEmploye(const std::vector<Employe>& employes, std::string_view id);

// ---- attendance -----------------------------------------------------------------

// "employeId|YYYY-MM-DD" -> "present", "absent" or "demi". A day without an
// entry is not noted.
using Presences = std::map<std::string, std::string>;

// The stored map; a value that is not an object reads as empty, and an entry
// whose state is none of the three is left out. Parsed once per change of the
// key (a derived value of the store), shared by every reader until then.
std::shared_ptr<const Presences> lirePresences(Environnement& env);
// Sets the mark (state "" removes it) and writes the whole map. Fails with
// "Employé introuvable.", "Choisissez une date valide." or "État de présence
// inconnu.", or the storage message.
struct SaisiePresence {
  std::string employeId;
  std::string jour;  // YYYY-MM-DD
  std::string etat;  // "present", "absent", "demi" or "" (no mark)
};
void noterPresence(Environnement& env, const SaisiePresence& saisie);
// The state after `etat` in the cycle none -> present -> absent -> demi -> none.
std::string_view presenceSuivante(std::string_view etat);

struct ComptePresences {
  int presents = 0, absents = 0, demis = 0, saisis = 0;
  // presents + demis / 2, in halves (2 × days) so that it stays exact.
  int64_t demiJoursTravailles() const { return 2 * presents + demis; }
};
ComptePresences compterPresences(std::string_view employeId, std::string_view mois, const Presences& presences);
// The days of a YYYY-MM month, first to last (empty for a text that is no month).
std::vector<std::string> joursDuMois(std::string_view mois);
// True for a real YYYY-MM month.
bool estMois(std::string_view mois);
// Sets "present" for every employee in service and every day of the month
// that is not a Sunday, not after today (local) and not noted yet; writes the
// map once. Returns how many marks were set.
// Fails with "Choisissez le mois." for a text that is no YYYY-MM month.
struct SaisieMoisPresences {
  std::string mois;  // YYYY-MM
};
int marquerPresentsPasses(Environnement& env, const SaisieMoisPresences& saisie);
// "mars 2026" (the interface language's month names).
std::string moisLong(std::string_view mois);
// The month n months after a YYYY-MM month (n may be negative).
std::string moisDecale(std::string_view mois, int n);
// Day of the week of a YYYY-MM-DD date, 0 for Sunday.
int jourDeSemaine(std::string_view jour);

// ---- piece-work -----------------------------------------------------------------

struct Tache {
  std::string id, employeId, date;
  double quantite = 0;
  std::string note;
  Json origine = Json::object();
  static Tache lire(const Json& j);
  Json versJson() const;
};
struct SaisieTache {
  std::string employeId, date;
  double quantite = 0;
  std::string note;
};
// Stores the record at the head (newest first). Fails with "Choisissez
// l'employé." (an employee in service paid by the piece), "Choisissez une date
// valide.", "Indiquez une quantité." (finite, above 0, at most 10^9) or the
// note's length or control-character message.
Tache ajouterTache(Environnement& env, const SaisieTache& saisie);
// Deletes the record (an unknown id does nothing).
void supprimerTache(Environnement& env, const SaisieSuppression& saisie);
std::shared_ptr<const std::vector<Tache>> lireTaches(Environnement& env);

// ---- advances -------------------------------------------------------------------

struct Avance {
  std::string id, numero, date, employeId;
  int64_t montant = 0;
  std::string mode = "totalite";  // "totalite" or "tranches"
  int64_t tranche = 0;
  std::string compteId, note, operationId;
  Json origine = Json::object();
  static Avance lire(const Json& j);
  Json versJson() const;
};
struct SaisieAvance {
  std::string employeId;
  int64_t montant = 0;
  std::string mode = "totalite";
  int64_t tranche = 0;
  std::string compteId, note;
};
// Records the "avance" money operation and the advance (AVA-<local year>-NNNNNN),
// both or neither, dated now. Fails with "Choisissez l'employé." (in service),
// "Indiquez un montant.", "Choisissez le mode de remboursement.", "Indiquez le
// montant retenu à chaque paie.", "Choisissez le compte." (an account in use),
// or the note's messages.
Avance donnerAvance(Environnement& env, const SaisieAvance& saisie);
std::shared_ptr<const std::vector<Avance>> lireAvances(Environnement& env);  // newest first

// Sum of the advance deducted on the employee's paid payslips (any record with
// employeId, statut and avanceDeduite: the payslips of ui/money/paie).
template <class B>
int64_t avancesRetenues(std::string_view employeId, const std::vector<B>& bulletins) {
  int64_t r = 0;
  for (const auto& b : bulletins)
    if (b.employeId == employeId && b.statut == "paye") r += b.avanceDeduite;
  return r;
}
// max(0, sum of the employee's advances − already deducted).
int64_t resteAvance(std::string_view employeId, const std::vector<Avance>& avances, int64_t dejaDeduit);
// The deduction proposed for the next pay. What was already deducted repays
// the employee's advances oldest first; only advances not yet covered count:
// the whole remaining when one of them is "totalite", otherwise the smaller of
// the remaining and their largest instalment (the whole remaining when that is 0).
int64_t avanceProposee(std::string_view employeId, const std::vector<Avance>& avances, int64_t dejaDeduit);

}  // namespace kobel
