#pragma once
// Users, roles and rights, PINs, the owner's recovery code and the signed-in
// user of the run. PINs and the recovery code are never stored: only a random
// salt and the digest of "KOBEL-DURIM-PIN|<salt>|<secret>".
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/cles.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

class Contexte;

inline constexpr std::string_view CLE_UTILISATEURS = cle::utilisateurs;
inline constexpr std::string_view CLE_GERANT_SALAIRES = cle::gerantVoitSalaires;
inline constexpr std::string_view CLE_VERROUILLAGE_MINUTES = cle::verrouillageMinutes;
inline constexpr std::string_view CLE_CODE_SECOURS = cle::codeSecours;
// Key of the per-run session store naming the signed-in user.
inline constexpr std::string_view CLE_SESSION = cle::session;

inline constexpr std::string_view PROPRIETAIRE = "Propriétaire";
inline constexpr std::string_view ACTIF = "Actif";
inline constexpr std::string_view SUSPENDU = "Suspendu";

struct Role {
  TexteFr nom;  // stored as its French text: "Propriétaire", "Gérant"...
  TexteFr description;
};
// The five roles, in display order.
extern const std::vector<Role> ROLES;
bool roleExiste(std::string_view role);

struct Utilisateur {
  std::string id;
  std::string nom;
  std::string prenom;
  std::string identifiant;
  std::string fonction;
  std::string structure;
  std::string role;
  std::string statut;
  std::string createdAt;
  std::string pinSel;        // empty until a PIN is set
  std::string pinEmpreinte;  // empty until a PIN is set
  Json autres = Json::object();  // fields written by another version, kept as they are

  bool actif() const { return statut == ACTIF; }
  bool proprietaire() const { return role == PROPRIETAIRE; }
  std::string nomComplet() const;  // "Awa Diallo"
  static Utilisateur lire(const Json& j);  // utilisateurDepuisJson
};

Utilisateur utilisateurDepuisJson(const Json& j);
Json versJson(const Utilisateur& u);

// The stored users, newest first; an unreadable array reads as empty. Every
// object of the array is kept, with or without an id, so that a hand-edited
// owner without an id is never dropped by the next save.
std::vector<Utilisateur> lireUtilisateurs(const Stockage& stockage);
// Same list, as a view kept in the store until the users change (the side bar
// asks many times per render).
std::shared_ptr<const std::vector<Utilisateur>> vueUtilisateurs(Environnement& env);

// ---- rights -----------------------------------------------------------------
// The role's module rule, with personnel and paie closed without voirSalaires.
bool moduleAutorisePour(std::string_view role, std::string_view module, bool gerantVoitSalaires);
bool peutFairePour(std::string_view role, Droit droit, bool gerantVoitSalaires);
bool gerantVoitSalaires(const Stockage& stockage);

// The signed-in user's role when PIN login is on and someone is signed in;
// "Propriétaire" otherwise.
std::string roleCourant(Contexte& ctx);

// ---- sign-in ------------------------------------------------------------------
bool peutSeConnecter(const Utilisateur& u);
// Some active owner has a PIN.
bool connexionActivee(const std::vector<Utilisateur>& utilisateurs);
bool connexionActivee(Environnement& env);
// 4 to 8 decimal digits, nothing else.
bool pinValide(std::string_view texte);
// Lowercase hexadecimal SHA-256 of "KOBEL-DURIM-PIN|<sel>|<secret>"; nullopt on failure.
std::optional<std::string> empreintePin(std::string_view secret, std::string_view sel);
// True when the PIN's digest with the user's salt is the stored one.
bool verifierPin(const Utilisateur& u, std::string_view pin);
// 16 random bytes as 32 lowercase hexadecimal characters.
std::string nouveauSel(SourceAleatoire& source);

// The signed-in user of the run (session store), when that user exists and is active.
std::optional<Utilisateur> lireSession(Environnement& env);
// Signs a user in (or nobody out): writes or removes the id in the session store.
void ouvrirSession(Environnement& env, const Utilisateur* u);
// The seller's name at the till: the signed-in user, else the company's responsable.
std::string nomVendeur(Contexte& ctx);

// Lock delay in minutes: a missing, non-numeric or below-1 value means 15.
int minutesVerrouillage(const Stockage& stockage);
// Stores the value rounded to a whole number; false (nothing stored) below 1.
bool definirMinutesVerrouillage(Stockage& stockage, double minutes);

// ---- recovery code --------------------------------------------------------------
// Draws a new code, stores only its salt and digest (replacing any previous
// code) and returns it grouped "ABCD-EFGH-JKLM", to be shown once.
std::string creerCodeSecours(Environnement& env);
// Upper-cased, every character other than A-Z and 0-9 removed.
std::string normaliserCodeSecours(std::string_view texte);
// False when nothing readable is stored or anything fails.
bool verifierCodeSecours(const Stockage& stockage, std::string_view texte);

// ---- changes made on the users screen -------------------------------------------
struct SaisieUtilisateur {
  std::string id;  // empty: a new user
  std::string nom, prenom, identifiant, fonction, structure;
  std::string role = "Vendeur";
  std::string pin, pinConfirmation;
};
struct ResultatEnregistrement {
  Utilisateur utilisateur;
  std::string codeSecours;  // set only when this save turned PIN login on for an owner
};
// Checks in order, then writes the users (and the recovery code when due).
// Raises one French message and writes nothing when a check fails; a refused
// write raises ErreurStockage.
ResultatEnregistrement enregistrerUtilisateur(Environnement& env, const SaisieUtilisateur& fiche);
// Suspends an active user or reactivates a suspended one. Refused: an unknown
// id, suspending oneself, suspending the last active owner.
struct SaisieStatutUtilisateur {
  std::string id;
  std::string idConnecte;  // the signed-in user's id ("" for nobody)
};
Utilisateur basculerStatut(Environnement& env, const SaisieStatutUtilisateur& saisie);

// ---- lock (verrouillage.cpp) -------------------------------------------------------
// "Verrouiller" and the inactivity lock: nobody signed in (the session store is
// cleared too), the lock screen shown when PIN login is on, the home page open.
void verrouiller(Contexte& ctx);
// The page's lock flag: set when the page starts with PIN login on and nobody
// signed in, and by verrouiller(); cleared by a sign-in.
bool verrouillageDemande(Contexte& ctx);
// Users screen (utilisateurs_ecran.cpp): forgets the open form and the recovery
// code on show, so that nothing typed or shown survives a lock.
void oublierSaisiesUtilisateurs(Contexte& ctx);

}  // namespace kobel
