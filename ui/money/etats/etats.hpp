#pragma once
// Financial statements in the SYSCOHADA layout: income statement, balance
// sheet with the working-capital figures, cash-flow statement. Computed from
// the accounting entries (comptabilite.hpp), completed by opening entries
// (the accounts' opening balances, the initial stock) and by stock entries
// that value the goods on hand at the start and at the end of the period.
// Pure functions of plain records, like the journal's.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/money/comptabilite/comptabilite.hpp"
#include "ui/money/journal/journal.hpp"

namespace kobel {

struct OuvertureCompte {
  std::string numero;  // accounting number of the money account
  int64_t solde = 0;
};
struct ApportStock {
  std::string date;  // local day
  double valeur = 0;  // quantity × unit cost
};

struct DonneesComptables {
  std::vector<EcritureComptable> ecritures;
  std::vector<OuvertureCompte> ouvertures;
  std::vector<ApportStock> apportsStock;
  std::vector<Mouvement> mouvements;  // oldest first
  std::vector<std::string> joursMouvements;  // their local days (computed again when absent)
  // The value of the goods on hand at the start of a day: the movements of
  // the local days before it, each article's level over all stores floored
  // at 0 times its average cost, summed and rounded.
  int64_t valeurStockAu(std::string_view date) const;
};
DonneesComptables donneesComptables(const DonneesArgent& donnees, const std::set<std::string>& services);

// The entries dated before `fin`, with the opening, initial-stock and inventory entries.
std::vector<EcritureComptable> ecrituresEtats(const DonneesComptables& donnees, const std::string& debut,
                                              const std::string& fin);

struct CompteResultat {
  int64_t ventesMarchandises = 0, achatsMarchandises = 0, variationStock = 0, margeCommerciale = 0, services = 0,
          chiffreAffaires = 0, produitsDivers = 0, autresAchats = 0, servicesExterieurs = 0, impotsTaxes = 0,
          autresCharges = 0, valeurAjoutee = 0, chargesPersonnel = 0, excedentBrut = 0, resultatExploitation = 0,
          fraisFinanciers = 0, resultatFinancier = 0, resultatActivitesOrdinaires = 0, impotResultat = 0,
          resultatNet = 0;
};
// How each line is shown: a charge with its sign reversed, a subtotal in bold.
enum class GenreLigne { Produit, Charge, Solde };
struct LigneCompteResultat {
  int64_t CompteResultat::*valeur;
  TexteFr libelle;
  GenreLigne genre;
};
const std::vector<LigneCompteResultat>& lignesCompteResultat();
CompteResultat compteDeResultat(const std::vector<EcritureComptable>& ecritures, std::string_view debut,
                                std::string_view fin);

struct Bilan {
  struct Actif {
    int64_t stocks = 0, creancesClients = 0, autresCreances = 0, tresorerie = 0, total = 0;
  } actif;
  struct Passif {
    int64_t capital = 0, compteExploitant = 0, reportANouveau = 0, resultat = 0, capitauxPropres = 0,
            dettesFinancieres = 0, fournisseurs = 0, dettesFiscalesSociales = 0, autresDettes = 0, tresorerie = 0,
            total = 0;
  } passif;
  int64_t fondsRoulement = 0, besoinFondsRoulement = 0, tresorerieNette = 0;
};
Bilan bilanFinancier(const std::vector<EcritureComptable>& ecritures, std::string_view debut, std::string_view fin);

struct FluxTresorerie {
  int64_t tresorerieDebut = 0, exploitation = 0, investissement = 0, financement = 0, variation = 0,
          tresorerieFin = 0;
  struct Detail {
    int64_t encaissementsClients = 0, paiementsFournisseurs = 0, salaires = 0, autresExploitation = 0,
            apportsRetraits = 0, emprunts = 0, remboursements = 0;
  } detail;
};
// Lines and bounds compared by local day.
FluxTresorerie fluxTresorerie(const std::vector<FluxArgent>& lignes, const std::vector<Operation>& operations,
                              int64_t soldesOuverture, std::string_view debut, std::string_view fin);

// "mois", "trimestre", "annee" (anything else), "annee-prec": local days
// [debut, fin) around `maintenantMs`.
// The day before a YYYY-MM-DD date (the last day of a period that ends there).
std::string jourPrecedent(const std::string& jour);

struct PeriodeEtats {
  std::string debut, fin;
};
PeriodeEtats bornesPeriodeEtats(std::string_view cle, int64_t maintenantMs);

struct EtatsFinanciers {
  CompteResultat resultat;
  Bilan bilan;
  FluxTresorerie flux;
};
// The three from the records as they are now.
EtatsFinanciers etatsFinanciers(const DonneesArgent& donnees, const std::set<std::string>& services,
                                const std::string& debut, const std::string& fin);
EtatsFinanciers etatsFinanciers(Environnement& env, const std::string& debut, const std::string& fin);

}  // namespace kobel
