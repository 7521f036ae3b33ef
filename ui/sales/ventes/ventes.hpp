#pragma once
// Sales and customer payments: the two records, the line and total
// arithmetic, the payment modes, numbering, cancellation and period figures.
// The till, the customers, quotes, the phone import and the money journal all
// read and write sales through this file only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/champs.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

// The payment modes, in the order screens offer them: the one list every
// sale, payment, purchase, supplier payment and the money journal use.
// "Crédit": nothing paid at the time of sale.
inline constexpr std::string_view MODE_ESPECES = "Espèces";
inline constexpr std::string_view MODE_MOBILE_MONEY = "Mobile money";
inline constexpr std::string_view MODE_BANQUE = "Banque";
inline constexpr std::string_view MODE_CREDIT = "Crédit";
struct ModePaiement {
  std::string_view nom;         // as stored (French)
  TexteFr libelle;              // shown through the translator
  std::string_view typeCompte;  // the kind of money account it lands on; empty: no money moves
};
inline constexpr std::array<ModePaiement, 4> MODES_PAIEMENT = {{
    {MODE_ESPECES, "Espèces"_fr, "caisse"},
    {MODE_MOBILE_MONEY, "Mobile money"_fr, "mobile"},
    {MODE_BANQUE, "Banque"_fr, "banque"},
    {MODE_CREDIT, "Crédit"_fr, ""},
}};
// The modes money is handed over in (all but "Crédit"): a customer's or a
// supplier's payment, and the classes of the money journal, in this order.
inline constexpr std::span<const ModePaiement> MODES_REGLEMENT{MODES_PAIEMENT.data(), 3};
// The mode of that name, nullptr when unknown.
const ModePaiement* modePaiement(std::string_view nom);
bool estModePaiement(std::string_view mode);
// One of MODES_REGLEMENT.
bool estModeReglement(std::string_view mode);
// The mode's label in the interface language (the stored text stays French;
// an unknown mode is shown as it is).
std::string libelleModePaiement(std::string_view mode);

// Days after the sale at which an unpaid remainder falls due by default.
inline constexpr int DELAI_CREDIT = 7;

inline constexpr std::string_view ORIGINE_CAISSE = "caisse";
inline constexpr std::string_view ORIGINE_FACTURE = "facture";

// One line of a sale (also of a quote or a purchase order).
struct LigneVente {
  std::string articleId;  // empty: a free line (stored as null)
  std::string libelle;
  double quantite = 0;      // thousandths
  double prixUnitaire = 0;  // may carry decimals
  double remise = 0;        // discount on the line, currency units
  Json autres;              // fields this version does not know (null when none)

  static LigneVente lire(const Json& j);
  Json versJson() const;
};

struct Vente {
  std::string id;
  std::string numero;  // REC-2026-000001 or FAC-2026-000001
  std::string date;    // ISO instant (UTC)
  std::string clientId;  // empty: "Client comptant" (stored as null)
  std::vector<LigneVente> lignes;
  int64_t remise = 0;  // discount on the whole sale
  int64_t total = 0;
  int64_t paye = 0;
  std::string mode;
  std::string echeance;  // YYYY-MM-DD; empty when fully paid (stored as null)
  std::string vendeur;
  std::string origine = std::string(ORIGINE_CAISSE);  // "caisse" or "facture"
  std::string note;
  std::string magasinId;  // empty: the default store (left out of the record)
  bool annulee = false;
  std::string annuleeLe;        // only when cancelled
  std::string motifAnnulation;  // only when cancelled
  // The object as stored: fields this version does not know stay in it.
  Json objet = Json::object();

  int64_t reste() const { return total > paye ? total - paye : 0; }
  // Lenient: a missing or mistyped field reads as its default.
  static Vente lire(const Json& j);
  // The record to store: the object read with the known fields written into it.
  Json versJson() const;
};

struct Encaissement {
  std::string id;
  std::string numero;  // ENC-2026-000001
  std::string date;    // ISO instant (UTC)
  std::string clientId;
  int64_t montant = 0;
  std::string mode;  // Espèces, Mobile money or Banque
  std::string note;
  bool annule = false;  // never set by this program; every reader skips such payments
  Json objet = Json::object();

  static Encaissement lire(const Json& j);
  Json versJson() const;
};

// ---- arithmetic -------------------------------------------------------------

// max(0, R(quantite × prixUnitaire) − R(remise)) (montantLigne of nombres.hpp).
int64_t montantLigne(const LigneVente& ligne);
// max(0, Σ montantLigne − R(remise)).
int64_t totalVente(const std::vector<LigneVente>& lignes, double remise = 0);

struct Reglement {
  int64_t paye = 0;   // min(due, handed over)
  int64_t rendu = 0;  // change to give back
  int64_t reste = 0;  // left on credit
};
// With h = max(0, R(donne)).
Reglement reglement(int64_t du, double donne);


// ---- operations -------------------------------------------------------------

// A sale as the till, an invoice or an import hands it over.
struct SaisieVente {
  std::string date;      // an instant; empty: now
  std::string clientId;  // empty: "Client comptant"
  std::vector<LigneVente> lignes;
  int64_t remise = 0;  // whole units, on the whole sale
  int64_t total = 0;   // must equal totalVente(lignes, remise)
  int64_t paye = 0;
  std::string mode;
  std::string echeance;  // YYYY-MM-DD, when something is left to pay
  std::string vendeur;
  std::string origine = std::string(ORIGINE_CAISSE);
  std::string note;
  std::string magasinId;  // empty: the default store
  Json autres = Json::object();  // fields another module keeps in the record, stored as given
};
// The input fields of a sale record (to record it again, in tests and benchmarks).
SaisieVente saisieVente(const Vente& vente);
// Stores a new sale (id, numero and annulee are given here) with its stock
// movements and its audit event, in one transaction; every input is checked
// first (see ventes.cpp). Fails with ErreurMetier / ErreurChamp in French.
Vente enregistrerVente(Environnement& env, const SaisieVente& saisie);
// Cancels a sale once: returns it unchanged when already cancelled.
Vente annulerVente(Environnement& env, const SaisieAnnulation& saisie);
// A date given to an operation as the stored instant (now when empty); an
// ErreurChamp "Date invalide." on `champ` when it reads as no instant.
std::string instantSaisi(Environnement& env, const std::string& date, const char* champ);
// The number of the next customer payment dated `instant` (ENC, its local
// year); the payment itself is recorded by enregistrerEncaissement
// (ui/sales/clients/clients.hpp), which knows what the customer owes.
std::string numeroEncaissement(Environnement& env, const std::string& instant);

// ---- reading ----------------------------------------------------------------

std::optional<Vente> chercherVente(Environnement& env, std::string_view id);
// A customer's sales and payments, newest first (indexed on the customer).
std::vector<Vente> ventesDuClient(Environnement& env, std::string_view clientId);
std::vector<Encaissement> encaissementsDuClient(Environnement& env, std::string_view clientId);
// What the customers' credit positions read, from columns and a table kept
// beside the sales (never the whole history): the open credit sales (a
// customer, not cancelled, total above paid) in stored order, with their id,
// customer, date, due date, total and amount paid only;
std::vector<Vente> ventesACredit(Environnement& env);
// each payment not cancelled, newest first: its customer and amount.
void pourChaqueEncaissementActif(Environnement& env, const std::function<void(std::string&&, int64_t)>& f);

// ---- figures ----------------------------------------------------------------

struct StatistiquesVentes {
  int64_t ventes = 0;    // Σ total of the sales not cancelled
  int64_t nombre = 0;    // their count
  int64_t encaisse = 0;  // Σ paye of those sales + Σ payments of the period
  int64_t credits = 0;   // Σ (total − paye)
  int64_t panierMoyen = 0;
  int64_t premiereMs = 0;  // instant of the oldest sale counted (0 when none)
};
// Over [debut, fin) compared as ISO texts (pure: plain records).
StatistiquesVentes statistiquesVentes(const std::vector<Vente>& ventes, const std::vector<Encaissement>& encaissements,
                                      std::string_view debut, std::string_view fin);
// The same figures read from the store for a period, without reading every sale.
StatistiquesVentes statistiquesVentes(Environnement& env, std::string_view debut, std::string_view fin);

struct MeilleurArticle {
  std::string libelle;
  int64_t montant = 0;
  double quantite = 0;
};
std::vector<MeilleurArticle> meilleursArticles(const std::vector<Vente>& ventes, size_t n = 5);

// The register's periods: periodeCourante (ui/core/temps.hpp).

// ---- the register -------------------------------------------------------------
// Sales of a period are read through these (a covering index on the instant,
// the cancellation and the amounts): the collection's instant column has no
// index of its own, so a Stockage::page filter on it would scan every sale.

// The sales dated in [debut, fin) (instants; "0000" and "9999" leave the period
// open) whose number, customer name and line labels, joined by spaces and
// lower-cased, contain the trimmed lower-cased search text, in stored order
// (newest first). Read through the instant column; without a search, a page
// and a count, never the whole collection.
// With a search text, the reading stops after the page: `total` then counts
// the sales up to the page and one more when others follow (`complet` false).
struct PageVentes {
  std::vector<Vente> ventes;  // `nombre` of them from `debut`
  size_t total = 0;           // every sale that matches (when complet)
  bool complet = true;
};
PageVentes registreVentes(Environnement& env, const Periode& periode, std::string_view recherche, size_t debut,
                          size_t nombre);
// Each matching sale in the same order, one at a time (exports); f returns false to stop.
void parcourirRegistre(Environnement& env, const Periode& periode, std::string_view recherche,
                       const std::function<bool(const Vente&)>& f);
// The same sales' stored texts, for readers of a few fields.
void parcourirTextesRegistre(Environnement& env, const Periode& periode, const std::function<bool(std::string_view)>& f);
// The name of a stored customer ("" when none), from the names kept until the customers change.
std::string nomClient(Environnement& env, std::string_view clientId);

}  // namespace kobel
