#pragma once
// Customers and their credit: the customer record, the customer operation,
// the credit position of each customer (what he owes, since when, how late)
// and the ceiling test of the till.
//
// A payment is never tied to a sale: every position is recomputed from the
// customer's open sales and his payments (write-offs counting as payments),
// the payments settling his oldest sales first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

struct Client {
  std::string id;
  std::string code;  // CLI-0001, given at creation, never changed
  std::string nom;
  std::string telephone;  // as typed
  std::string adresse;
  int64_t plafond = 0;  // credit ceiling, whole units; 0 = none
  std::string note;
  std::string creeLe;
  Json origine = Json::object();  // as read: unknown fields stay

  static Client lire(const Json& j);
  Json versJson() const;
};

// Every customer in stored order (newest first), shared and read-only; kept
// until the collection changes.
std::shared_ptr<const std::vector<Client>> lireClients(Environnement& env);
const Client* trouverClient(const std::vector<Client>& clients, std::string_view id);

// The customer form, as the screen, the till or an import gives it.
struct SaisieClient {
  std::string id;  // empty: a new customer
  std::string nom;
  std::string telephone;  // kept as typed
  std::string adresse;
  int64_t plafond = 0;  // whole units; 0 or less: no ceiling
  std::string note;
};
// Creates or updates a customer. With an `id`, the stored customer's `id`,
// `code`, `creeLe` and unknown fields stay and the form's fields replace his;
// otherwise a new customer is put first with a new `id`, the next CLI code and
// `creeLe` = now. The name is a one-line text, the address and note keep
// their line breaks (texteLigne / texteNote); a negative ceiling is stored as
// 0. Checks, in this order, before writing anything (each an ErreurChamp on
// its field, the first an ErreurMetier): "Client introuvable." (an id no
// customer has); "Le nom du client est obligatoire."; the length of each
// text; a ceiling above 10^12; "Un client porte déjà ce nom." (another
// customer whose trimmed name is the same, ignoring case). Writes the audit
// event "client_cree" or "client_modifie".
Client enregistrerClient(Environnement& env, const SaisieClient& saisie);

// ---- payments --------------------------------------------------------------------

// A payment a customer hands over.
struct SaisieEncaissement {
  std::string clientId;
  int64_t montant = 0;  // whole units
  std::string mode;     // one of MODES_REGLEMENT
  std::string note;
  std::string date;  // an instant; empty: now
};
// Stores a customer payment (newest first) with its audit event. Checks, in
// this order, before writing anything: "Choisissez le client." / "Client
// introuvable." (field clientId); "Le montant doit être d'au moins 1."
// (montant); "Choisissez le mode de paiement." (mode); the date; the note's
// length; then, against what he owes now (his own records, read inside the
// event): "Ce client ne doit plus rien." (an ErreurMetier, no field) and "Le
// montant ne peut pas dépasser le reste dû (…)." (montant).
Encaissement enregistrerEncaissement(Environnement& env, const SaisieEncaissement& saisie);

// ---- credit positions -----------------------------------------------------------

struct VenteOuverte {
  std::string venteId;
  int64_t reste = 0;
  bool operator==(const VenteOuverte&) const = default;
};

struct PositionCredit {
  std::string clientId;
  int64_t du = 0;            // still owed, ≥ 0
  std::string plusAncienne;  // date of the oldest sale still open; empty: none
  std::string echeance;      // its due date, YYYY-MM-DD; empty: none
  int64_t joursRetard = 0;   // days past that due date, else 0
  std::vector<VenteOuverte> ventesOuvertes;  // oldest first
  bool operator==(const PositionCredit&) const = default;
};

// Positions by customer, in the order the computation meets the customers.
class PositionsCredit {
 public:
  const std::vector<PositionCredit>& liste() const { return liste_; }
  const PositionCredit* trouver(std::string_view clientId) const;
  int64_t du(std::string_view clientId) const;
  void ajouter(PositionCredit p);
  bool operator==(const PositionsCredit& o) const { return liste_ == o.liste_; }

 private:
  std::vector<PositionCredit> liste_;
  std::unordered_map<std::string, size_t> index_;
};

// From plain records (sales and payments in stored order, newest first; the
// payments with the write-offs after them, encaissementsAvecPertes) and
// today's local date (YYYY-MM-DD):
//   open sales: not cancelled, with a customer, total > paye; customers with
//   one, in the order their first open sale is met, then customers who only
//   have payments (not cancelled), in the order of their first payment; each
//   customer's payments form one pot applied to his open sales by date
//   (oldest first, equal dates in stored order); what the pot leaves of a
//   sale stays open; money left in the pot is carried to later sales, never
//   shown as a credit balance. The due date is the oldest open sale's, else
//   its date + 7 days; days late are counted noon to noon.
PositionsCredit positionsCredit(const std::vector<Vente>& ventes, const std::vector<Encaissement>& encaissements,
                                std::string_view aujourdhui);

// True when the customer exists, has a ceiling above 0 and debt + extra credit
// goes beyond it.
bool depassePlafond(const Client* client, int64_t detteActuelle, int64_t creditSupplementaire);
// The same for a sale being recorded: the customer and what he owes are read
// now, inside the event (a payment, an import or a restore may have changed
// them since the screen was drawn).
bool depassePlafond(Environnement& env, std::string_view clientId, int64_t creditSupplementaire);

// Every position from the store, for today: read through the sales' indexed
// columns (open credit sales only) and the payments' and write-offs'
// customers and amounts; kept until a sale, a payment, a write-off or the day
// changes. Gives exactly what positionsCredit gives over every record.
std::shared_ptr<const PositionsCredit> positionsClients(Environnement& env);
// One customer's position computed now from his own records (his sales,
// payments and write-offs, read through the customer index): what an
// operation checks a ceiling or a payment against.
PositionCredit positionClient(Environnement& env, std::string_view clientId);
// The full recomputation over every record (checks and tests).
PositionsCredit positionsCompletes(Environnement& env);

}  // namespace kobel
