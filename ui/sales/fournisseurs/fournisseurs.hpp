#pragma once
// Suppliers, purchases and supplier payments. A purchase puts its goods into
// stock at their landed unit cost (the landing costs spread over the lines by
// value); what is not paid at once is a debt to the supplier, settled by
// supplier payments that pay the oldest purchases first.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

struct Fournisseur {
  std::string id;
  std::string code;  // FOU-0001
  std::string nom;
  std::string telephone;
  std::string adresse;
  std::string note;
  std::string creeLe;
  Json origine = Json::object();  // fields this version does not know stay in it

  static Fournisseur lire(const Json& j);
  Json versJson() const;
};

struct LigneAchat {
  std::string articleId;
  std::string libelle;
  double quantite = 0;      // thousandths, above 0
  double prixUnitaire = 0;  // at least 0 (whole units from the screen)
  Json autres;              // fields this version does not know (null when none)

  static LigneAchat lire(const Json& j);
  Json versJson() const;
};

struct Achat {
  std::string id;
  std::string numero;  // ACH-2026-000001
  std::string date;    // ISO instant of recording
  std::string fournisseurId;
  std::string magasinId;
  std::vector<LigneAchat> lignes;
  int64_t frais = 0;  // landing costs (transport, handling)
  int64_t total = 0;  // totalAchat of the lines and the landing costs
  int64_t paye = 0;   // paid at purchase, 0..total
  std::string mode;   // Espèces, Mobile money, Banque or Crédit
  std::string echeance;  // YYYY-MM-DD of the unpaid part; empty (null) when none
  std::string note;
  bool annule = false;
  std::string motifAnnulation;  // only when cancelled
  Json objet = Json::object();  // the object as stored

  int64_t reste() const { return total > paye ? total - paye : 0; }
  static Achat lire(const Json& j);
  Json versJson() const;
};

struct PaiementFournisseur {
  std::string id;
  std::string numero;  // PAF-2026-000001
  std::string fournisseurId;
  int64_t montant = 0;
  std::string mode;  // Espèces, Mobile money or Banque
  std::string date;  // ISO instant
  std::string note;
  Json objet = Json::object();

  static PaiementFournisseur lire(const Json& j);
  Json versJson() const;
};

// What a supplier is still owed (computed, never stored).
struct PositionFournisseur {
  std::string fournisseurId;
  int64_t du = 0;
  std::string echeance;  // the due date of the oldest part left unpaid that has one; empty when none
};

// A purchase is paid in one of the four modes of a sale (MODES_PAIEMENT); a
// supplier payment in one of MODES_REGLEMENT.

// Days after the purchase at which the unpaid part falls due, as the screen sets it.
inline constexpr int DELAI_DETTE_FOURNISSEUR = 30;

// ---- arithmetic -------------------------------------------------------------------

// Σ (quantite × prixUnitaire) + max(0, frais), rounded once to a whole unit
// (halves up), the products taken exactly in decimals.
int64_t totalAchat(const std::vector<LigneAchat>& lignes, double frais = 0);
// One landed unit cost per line, not rounded: the landing costs are spread
// over the lines in proportion to their value (price alone when the lines
// are worth nothing; 0 for a line whose quantity is not above 0).
std::vector<double> coutsRevient(const std::vector<LigneAchat>& lignes, double frais = 0);
// The debt positions, for each supplier named in the purchases (in the order
// of their first purchase in stored order) then in the payments: payments pay
// the oldest open purchases first; an excess is ignored.
std::vector<PositionFournisseur> dettesFournisseurs(const std::vector<Achat>& achats,
                                                    const std::vector<PaiementFournisseur>& paiements);

// ---- operations -------------------------------------------------------------------

// The supplier form.
struct SaisieFournisseur {
  std::string id;  // empty, or an id no supplier has: a new supplier
  std::string nom, telephone, adresse, note;
};
// Creates a supplier or updates one (only its name, phone, address and note
// change). Fails with "Le nom du fournisseur est obligatoire." or "Un
// fournisseur porte déjà ce nom.".
Fournisseur enregistrerFournisseur(Environnement& env, const SaisieFournisseur& fournisseur);

// What the screen or an import gives for a new purchase.
struct SaisieAchat {
  std::string fournisseurId;
  std::string magasinId;  // empty: the first store
  std::vector<LigneAchat> lignes;
  int64_t frais = 0;  // whole units, at least 0
  int64_t paye = 0;   // whole units, kept within 0..total
  std::string mode = std::string(MODE_ESPECES);
  std::string echeance;  // kept only while something is left to pay
  std::string note;
};
// Stores the purchase and its "achat" movements at the landed unit costs, in
// one transaction. Checks, in order (ErreurChamp on its field): "Choisissez le
// fournisseur."; "Vérifiez les lignes de l'achat." (no line, or a line that
// names no stocked article, a quantity not above 0, a price below 0);
// the landing costs; the mode; the store; the due date; the note.
Achat enregistrerAchat(Environnement& env, const SaisieAchat& achat);
// Cancels a purchase once, with its "annulation-achat" movements at the
// purchase prices, in one transaction. Nothing happens (nullopt) when there
// is no such purchase or it is already cancelled; an empty reason fails with
// "Indiquez le motif de l'annulation.".
std::optional<Achat> annulerAchat(Environnement& env, const SaisieAnnulation& saisie);

struct SaisiePaiementFournisseur {
  std::string fournisseurId;
  int64_t montant = 0;  // whole units
  std::string mode = std::string(MODE_ESPECES);
  std::string date;  // empty: now
  std::string note;
};
// Fails with "Choisissez le fournisseur.", "Le montant doit être supérieur à
// zéro." or a mode that is not one of the three.
PaiementFournisseur enregistrerPaiementFournisseur(Environnement& env, const SaisiePaiementFournisseur& paiement);

// ---- reading ------------------------------------------------------------------------

// Every supplier in stored order (newest first), kept until the collection changes.
std::shared_ptr<const std::vector<Fournisseur>> lireFournisseurs(Environnement& env);
// Purchases in stored order (newest first), from `debut`.
std::vector<Achat> pageAchats(Environnement& env, size_t debut, size_t nombre);
size_t nombreAchats(Environnement& env);
std::optional<Achat> chercherAchat(Environnement& env, std::string_view id);
// Every purchase and payment (tests and checks; screens use the readings below).
std::vector<Achat> lireAchats(Environnement& env);
std::vector<PaiementFournisseur> lirePaiementsFournisseurs(Environnement& env);

// The debt positions by supplier, read through the declared columns (only the
// open purchases and the payment sums), kept until either collection changes.
// The same figures as dettesFournisseurs over every record (a supplier owed
// nothing may be left out).
std::shared_ptr<const std::unordered_map<std::string, PositionFournisseur>> dettesParFournisseur(Environnement& env);
// Σ total of the purchases not cancelled recorded in the current local month.
int64_t achatsDuMois(Environnement& env);

}  // namespace kobel
