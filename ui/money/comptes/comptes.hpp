#pragma once
// Money accounts (till, mobile-money wallets, banks, tontines) and the money
// operations recorded on them (expenses, personal withdrawals and
// contributions, transfers, other receipts, cash-count gaps, and the
// operations that loans, taxes and payroll write). Balances are never stored:
// the money journal (journal.hpp) computes them from these records and from the
// sales, payments, purchases and supplier payments.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/champs.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

// ---- accounts -----------------------------------------------------------------

struct TypeCompte {
  std::string_view type;  // "caisse", "mobile", "banque", "tontine"
  TexteFr libelle;
};
extern const std::vector<TypeCompte> TYPES_COMPTE;
bool estTypeCompte(std::string_view type);
// The type's label in the interface language (an unknown type is shown as it is).
std::string libelleTypeCompte(std::string_view type);

struct Compte {
  std::string id;    // "caisse", "mobile", "banque" for the defaults; a UUID otherwise
  std::string code;  // CPT-0001
  std::string nom;
  std::string type;  // one of TYPES_COMPTE
  int64_t soldeOuverture = 0;
  bool actif = true;
  Json origine = Json::object();  // fields this version does not know stay in it

  static Compte lire(const Json& j);
  Json versJson() const;
};
// The name shown for an account (the defaults' names in the interface language).
std::string nomCompte(const Compte& compte);

// The accounts in creation order. When the collection is absent or an empty
// list, the three default accounts are written (silently kept in memory only
// when the write is refused) and returned. A stored value that cannot be read
// as a list of accounts is never replaced: the defaults are returned without
// being written, and `illisible` tells so.
struct LectureComptes {
  std::vector<Compte> comptes;
  bool illisible = false;
};
LectureComptes lireComptesDetail(Environnement& env);
std::vector<Compte> lireComptes(Environnement& env);
// The same list for a screen that writes nothing: the defaults are returned
// when none is stored, never written.
std::vector<Compte> comptesSansEcrire(Environnement& env);
// Is there an account in use with this id? (What a payment may come from.)
bool compteEnService(Environnement& env, std::string_view id);

// What the account form gives. `id` empty or unknown: a new account.
struct SaisieCompte {
  std::string id;
  std::string nom;
  std::string type;
  int64_t soldeOuverture = 0;  // whole units
  bool actif = true;
};
// Fails with "Donnez un nom au compte.", "Un compte porte déjà ce nom.", or
// "Choisissez le type du compte." (one of the four types only).
Compte enregistrerCompte(Environnement& env, const SaisieCompte& donnees);

// The account a payment mode lands on: "Mobile money" the first mobile account
// in use (else the first mobile one), "Banque" likewise for banks, every other
// mode the till; with no account of that type, the first account; "" when none.
std::string compteDuMode(const std::vector<Compte>& comptes, std::string_view mode);

// ---- operations ---------------------------------------------------------------

struct TypeOperation {
  std::string_view type;
  TexteFr libelle;
  int signe;  // +1, -1; 0 for a cash-count gap (its own `sens`) and a transfer (both)
};
// The eleven operation types, in the order of their table.
extern const std::vector<TypeOperation> TYPES_OPERATION;
// The label of an operation type or of a journal nature ("vente", "encaissement",
// "achat", "paiement-fournisseur"), in the interface language; anything else as it is.
std::string libelleNature(std::string_view nature);
// The same label in French (what records and files keep).
std::string_view libelleNatureFr(std::string_view nature);

inline constexpr int64_t ABSENT = std::numeric_limits<int64_t>::min();

struct Operation {
  std::string id, numero, date, type, compteId;
  int64_t montant = 0;
  std::string libelle;
  bool annulee = false;
  std::string motifAnnulation, versCompteId, categorie;
  int64_t sens = 1;  // cash-count gaps: 1 surplus, -1 shortage (1 when absent)
  std::string pretId;
  int64_t numeroEcheance = 0, capital = 0, interets = 0;
  std::string obligationId, periode, employeId;
  int64_t brut = ABSENT;  // salaries: ABSENT when the record has none
  int64_t avanceDeduite = 0, retenuesSociales = 0, chargesPatronales = 0;
  // The object as stored, every field kept (empty when read from the text alone).
  Json objet = Json::object();

  static Operation lire(const Json& j);
  // nullopt unless the stored text is an object whose id is a text.
  static std::optional<Operation> lireTexte(std::string_view texte);
};

// +1 for "apport", "autre-recette", "pret-recu"; `sens` for "ecart-caisse";
// −1 for every other type.
int signeOperation(const Operation& operation);

// What a money operation is recorded from: the finances screen, the cash
// count, and the modules that pay or receive (loans, taxes, payroll).
struct SaisieOperation {
  std::string type;  // one of TYPES_OPERATION
  std::string compteId;
  int64_t montant = 0;  // whole units, above 0
  std::string libelle;
  std::string date;          // an instant; empty: now
  std::string versCompteId;  // transfers: the receiving account
  std::string categorie;     // expenses
  int64_t sens = 0;          // cash-count gaps: 1 surplus, -1 shortage
  // The fields of the loans, taxes and payroll.
  std::string pretId;
  int64_t numeroEcheance = 0, capital = 0, interets = 0;
  std::string obligationId, periode, employeId;
  int64_t brut = ABSENT;
  int64_t avanceDeduite = 0, retenuesSociales = 0, chargesPatronales = 0;
};
// Validates and stores a new operation, newest first: `id`, `numero` (OPE,
// the local year of its date, a six-digit counter), the date, type, account,
// amount, label, `annulee` false, and each other field only when set (a text
// not empty, a number not 0, `brut` not ABSENT). Checks, in this order, each
// an ErreurChamp on its field: "Indiquez un montant." (not above 0 or beyond
// 10^12); "Choisissez le type de l'opération."; "Choisissez le compte.";
// "Choisissez deux comptes différents." (a transfer); "Date invalide."; the
// label's length.
Operation enregistrerOperation(Environnement& env, const SaisieOperation& saisie);
// Fails with "Indiquez le motif de l'annulation." or "Opération introuvable ou déjà annulée.".
Operation annulerOperation(Environnement& env, const SaisieAnnulation& saisie);

// May the finances list cancel this operation? Not a loan's, a tax payment, a
// salary or an advance (their own modules cancel them), and never from the
// receiving side of a transfer (`idLigne` ending ":vers").
bool annulationPermise(const Operation& operation, std::string_view idLigne);

// The cash count: the gap (counted − computed balance) recorded as an
// "ecart-caisse" operation dated now; 0 records nothing. Fails with
// "Indiquez un montant." for a negative count or one beyond 10^12, and
// "Choisissez le compte." for no account or an unknown one.
struct SaisieComptageCaisse {
  std::string compteId;
  int64_t compte = 0;  // whole units counted
};
int64_t compterCaisse(Environnement& env, const SaisieComptageCaisse& saisie);

// The operations, newest first (the whole collection: computations, tests).
std::vector<Operation> lireOperations(Environnement& env);
std::optional<Operation> chercherOperation(Environnement& env, std::string_view id);
// The operations that name this loan (`pretId`) or this tax obligation
// (`obligationId`), newest first, read through the store's index: never the
// whole collection.
std::vector<Operation> operationsDuPret(Environnement& env, std::string_view pretId);
std::vector<Operation> operationsDeLObligation(Environnement& env, std::string_view obligationId);

}  // namespace kobel
