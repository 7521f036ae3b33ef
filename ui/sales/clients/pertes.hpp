#pragma once
// Written-off customer debts: a debt the customer will never pay becomes a
// loss. For what a customer owes, a write-off counts as one of his payments;
// no money moves, so the money journal never sees it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

struct CreancePerdue {
  std::string id;
  std::string numero;  // CPE-2026-000001 (year of recording)
  std::string date;    // ISO instant of recording
  std::string clientId;
  int64_t montant = 0;
  std::string motif;
  Json objet = Json::object();  // as stored: unknown fields stay

  static CreancePerdue lire(const Json& j);
  Json versJson() const;
};

// A debt written off: the customer and why. The amount is not given: it is
// everything he owes when the write-off is recorded.
struct SaisieCreancePerdue {
  std::string clientId;
  std::string motif;
};
// Records a write-off (newest first) of what the customer owes now, computed
// from his own records inside the event. Refuses, before writing anything:
// an unknown customer (field "clientId", "Client introuvable."), an empty
// reason after trimming (field "motif", "Indiquez le motif.") or one too
// long, then a customer who owes nothing ("Ce client ne doit plus rien.", no
// field). No audit event.
CreancePerdue enregistrerCreancePerdue(Environnement& env, const SaisieCreancePerdue& saisie);

// Every write-off, newest first (a short collection).
std::vector<CreancePerdue> lireCreancesPerdues(Environnement& env);
// One customer's write-offs, newest first (indexed on the customer).
std::vector<CreancePerdue> creancesPerduesDuClient(Environnement& env, std::string_view clientId);

// A write-off as the payment it stands for: same id, numero, date, customer
// and amount, mode "Espèces", note = its reason, not cancelled.
Encaissement commePaiement(const CreancePerdue& perte);
// The customer payments followed by the write-offs presented as payments: the
// list every computation of what a customer owes starts from.
std::vector<Encaissement> encaissementsAvecPertes(std::vector<Encaissement> encaissements,
                                                  const std::vector<CreancePerdue>& pertes);
// The same from the store: every payment, then every write-off.
std::vector<Encaissement> encaissementsAvecPertes(Environnement& env);

}  // namespace kobel
