#pragma once
// The money journal: every sale, customer payment, purchase, supplier payment
// and money operation as one list of signed amounts on accounts, with the
// balances, money in and out, the profit of a period, the expense categories,
// month arithmetic, the journal's CSV text and the reading of bank or
// mobile-money statements. Pure functions of plain records: they work on
// another company's backup as well as on this store. The screens read the same
// figures through Tresorerie (tresorerie.hpp), kept between changes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/texte.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/sales/clients/pertes.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// Everything the journal and the profit are computed from, as stored.
struct DonneesArgent {
  std::vector<Compte> comptes;  // through lireComptes: the defaults exist
  std::vector<Operation> operations;
  std::vector<Vente> ventes;
  std::vector<Encaissement> encaissements;
  std::vector<Achat> achats;
  std::vector<PaiementFournisseur> paiementsFournisseurs;
  std::vector<Mouvement> mouvements;  // newest first, as stored
  std::vector<CreancePerdue> creancesPerdues;
};
// Read afresh from the store (every collection whole: computations over
// everything, tests; the finances screen reads Tresorerie instead).
DonneesArgent lireDonneesArgent(Environnement& env);

// ---- the journal ----------------------------------------------------------------

struct FluxArgent {
  std::string id;        // "vente:…", "enc:…", "achat:…", "paf:…", "op:…", "op:…:de", "op:…:vers"
  std::string date;      // the source record's date, unchanged
  std::string compteId;
  int64_t montant = 0;   // > 0 money in, < 0 money out
  std::string nature;    // "vente", "encaissement", "achat", "paiement-fournisseur" or the operation type
  std::string libelle;
  std::string reference;  // the source record's numero
};

// Sorted by date (text order), stable: lines of one instant keep the order
// sales, payments, purchases, supplier payments, operations, each in its
// collection's order.
std::vector<FluxArgent> journalArgent(const DonneesArgent& donnees);
// Each account's opening balance plus its lines (an account not in the list
// gets its own entry from 0).
std::map<std::string, int64_t> soldesComptes(const std::vector<Compte>& comptes, const std::vector<FluxArgent>& lignes);

struct EntreesSorties {
  int64_t entrees = 0, sorties = 0;
};
// Over [debut, fin), transfers left out.
EntreesSorties entreesSorties(const std::vector<FluxArgent>& lignes, std::string_view debut, std::string_view fin);

struct BeneficePeriode {
  int64_t ventes = 0, coutVentes = 0, depenses = 0, pertesStock = 0, creancesPerdues = 0, ecartsCaisse = 0,
          autresRecettes = 0, interets = 0, impotsBenefice = 0, salaires = 0, benefice = 0;
};
// Over [debut, fin) compared as texts (timestamps or bare dates).
BeneficePeriode beneficePeriode(const DonneesArgent& donnees, std::string_view debut, std::string_view fin,
                                const std::vector<std::string>& obligationsBenefice = {});

// The parts of the profit, one record at a time (what beneficePeriode and
// Tresorerie both add up). `finir` rounds the stock parts and computes the total.
struct SommeBenefice {
  int64_t ventes = 0, depenses = 0, creancesPerdues = 0, ecartsCaisse = 0, autresRecettes = 0, interets = 0,
          impotsBenefice = 0, salaires = 0;
  double coutVentes = 0, pertesStock = 0;
  void operation(const Operation& o, const std::vector<std::string>& obligationsBenefice);
  // −quantite × coutUnitaire into the right part (other types are left out).
  void mouvement(std::string_view type, double valeur);
  BeneficePeriode finir() const;
};
// 1: sale or its cancellation, 2: a loss or adjustment, 0: not in the profit.
int categorieMouvement(std::string_view type);

// ---- periods ----------------------------------------------------------------------

// The periods ("jour", "semaine", "mois", "tout"): bornesPeriode, and
// ajouterMois for monthly dates, in ui/core/temps.hpp.

// ---- expense categories -------------------------------------------------------------

struct CategorieDepense {
  std::string_view id;
  TexteFr nom;
  std::string_view compte;  // accounting number
};
extern const std::vector<CategorieDepense> CATEGORIES_DEPENSE;
const CategorieDepense* categorieDepense(std::string_view id);
// The accounting number of an expense category ("658" for an unknown one).
std::string_view compteCategorie(std::string_view id);

// ---- CSV ----------------------------------------------------------------------------------

// The journal lines as a CSV file (Date, Compte, Nature, Libellé, Référence,
// Entrée, Sortie; headers in the interface language).
std::string csvJournal(const std::vector<FluxArgent>& lignes, const std::vector<Compte>& comptes);

// A statement line: date YYYY-MM-DD, label, non-zero amount (> 0 received).
struct LigneReleve {
  std::string date, libelle;
  int64_t montant = 0;
};
std::vector<std::string> decouperLigneCsv(std::string_view ligne, char separateur);
// "" when the cell is no date.
std::string lireDateReleve(std::string_view cellule);
int64_t lireMontantReleve(std::string_view cellule);
// Fails with "Le fichier ne contient aucune opération." or the missing-columns message.
std::vector<LigneReleve> lireReleveCsv(std::string_view texte);

}  // namespace kobel
