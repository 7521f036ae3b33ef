#pragma once
// The quick till: the cart and its rules, as plain functions of what the
// seller typed, so that they can be checked without a screen. The screen
// (caisse_ecran.cpp) holds one CaisseSaisie and draws what calculer() gives.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// At most this many article tiles are drawn.
inline constexpr size_t TUILES_MAXIMUM = 48;

// A scanned or typed code as the lookup takes it: control characters (C0,
// DEL, C1: a scanner's prefix or suffix, a stray tab) removed, then the
// surrounding white space.
std::string nettoyerCode(std::string_view texte);

// The article a scan names: chercherArticleParCode, else the active article
// without a barcode whose printed label code (codeBarresInterne) it is, so
// that the labels printed for such articles scan at the till too.
const Article* articleDuScan(const std::vector<Article>& articles, std::string_view code);

// ---- the cart -------------------------------------------------------------------

// Adds one of the article: the line with the same article and the same unit
// price grows by 1, otherwise a new line is appended.
void ajouterArticle(std::vector<LigneVente>& panier, const Article& article);
// A line without article: added when the trimmed label is not empty and the
// amount (as typed) reads as a number above 0, the price being that amount
// rounded to a whole unit. False when nothing was added.
bool ajouterLigneLibre(std::vector<LigneVente>& panier, std::string_view libelle, std::string_view montant);
// "−": one less, or the line removed when its quantity is 1 or less.
void diminuer(std::vector<LigneVente>& panier, size_t indice);
// "+": one more.
void augmenter(std::vector<LigneVente>& panier, size_t indice);
// A typed quantity: max(0.001, the number), rounded to thousandths; an empty
// or zero entry counts as 1; nullopt when the text is not a number (the line
// keeps its quantity).
std::optional<double> quantiteSaisie(std::string_view texte);

// ---- amounts ----------------------------------------------------------------------

// What the seller typed besides the cart.
struct SaisieCaisse {
  std::vector<LigneVente> panier;
  std::string remise;                           // whole units, as typed ("" = 0)
  std::string mode = std::string(MODE_ESPECES);  // one of MODES_PAIEMENT
  std::string montant;                          // handed over, as typed ("" = the exact total)
};

// The figures shown live, and the messages of the two number fields.
struct CalculCaisse {
  int64_t remise = 0;  // a negative entry counts as 0
  int64_t total = 0;   // totalVente of the cart and the discount
  double donne = 0;    // the amount handed over the settlement uses
  Reglement reglement;
  std::string erreurRemise, erreurMontant;  // unreadable entries, in the interface language
};
CalculCaisse calculer(const SaisieCaisse& saisie);

// The checks before the confirmation, in order: an empty cart or a total of
// 0, a remainder without a customer, a remainder above the ceiling given what
// the customer owes now. The message for the error line, "" when the sale
// may be confirmed.
std::string verifierVente(const SaisieCaisse& saisie, const CalculCaisse& calcul, const Client* client,
                          int64_t duClient);

// The sale to record: date now, the cart, the discount and total, the paid
// amount, the mode ("Crédit" when nothing is paid, "Espèces" for the part
// paid of a credit sale), a due date 7 days later when something remains.
SaisieVente venteDeCaisse(const SaisieCaisse& saisie, const CalculCaisse& calcul, const std::string& clientId,
                    const std::string& maintenantIso, const std::string& vendeur, const std::string& magasinId);

// ---- customers ------------------------------------------------------------------------

// What every customer owes now (those who owe nothing are left out), from
// the customers' positions. One customer's debt, read again inside an event,
// is positionClient(env, id).du.
std::unordered_map<std::string, int64_t> dusClients(Environnement& env);
// An article created from the till while selling it: a stocked article sold
// by the piece, no purchase price. Refuses, before writing anything, an empty
// name ("Le nom de l'article est obligatoire.", field nom), a price below 1
// ("Indiquez un prix de vente (1 ou plus).", field prixVente), then whatever
// the catalogue refuses (enregistrerArticle).
struct SaisieArticleCaisse {
  std::string nom;
  int64_t prixVente = 0;  // whole units
  std::string codeBarres;
};
Article creerArticleCaisse(Environnement& env, const SaisieArticleCaisse& saisie);

}  // namespace kobel
