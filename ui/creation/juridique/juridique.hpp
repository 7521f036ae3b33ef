#pragma once
// Legal papers of the business: the document vault (records of the company's
// papers with their dates and an attached file kept by the host), the source
// block shared by every fiche, and the built-in legal fiches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

// ---- fiche sources ------------------------------------------------------------------

struct SourceFiche {
  std::string pays, date, source, relecteur;
};
SourceFiche sourceJuridique();     // legal fiches and legal forms
SourceFiche sourceDemarches();     // creation steps
SourceFiche sourceSalarie();       // the fiche on hiring
SourceFiche sourceComptabilite();  // the fiche on bookkeeping
SourceFiche sourceApprendre();     // learning fiches
// Outdated when the date moved forward one year (same month and day) is
// before today (YYYY-MM-DD). A date that is not one is outdated.
bool sourceDepassee(const SourceFiche& s, std::string_view aujourdhui);

struct Professionnel {
  TexteFr nom, pourquoi;
};
const std::vector<Professionnel>& professionnels();

// ---- the vault ------------------------------------------------------------------------

struct TypeCoffre {
  std::string_view cle;
  TexteFr libelle;
};
const std::vector<TypeCoffre>& typesCoffre();
const TypeCoffre* typeCoffre(std::string_view cle);

struct DocumentCoffre {
  std::string id, type = "autre", titre, numero, delivreLe, expireLe, note;
  std::optional<std::string> fichier;
  std::string ajouteLe;
  Json origine = Json::object();

  static DocumentCoffre lire(const Json& j);
  Json versJson() const;
};
// Newest first, as stored.
std::vector<DocumentCoffre> lireCoffre(Environnement& env);
// Sorted by end date, earliest first, those without a date last; equal dates
// keep the stored order.
std::vector<DocumentCoffre> coffreParEcheance(std::vector<DocumentCoffre> docs);

// The extension of a file name, lower case: the last dot followed by 2 to 5
// ASCII letters or digits at the end; "" when there is none.
std::string extensionFichier(std::string_view nom);
bool extensionAcceptee(std::string_view extension);
// "DOC-" + the id's letters and digits (24 at most) + "-" + ms + "." + extension.
std::string nomFichierStocke(std::string_view id, int64_t maintenantMs, std::string_view extension);
// The host's rule for a vault file name (stem of 1 to 80 of [A-Za-z0-9_-], an accepted extension).
bool nomFichierCoffreValide(std::string_view nom);

inline constexpr int64_t TAILLE_MAX_FICHIER_COFFRE = 20971520;
inline constexpr int SEUIL_EXPIRATION = 30;

enum class EtatExpiration { SansDate, Expire, Bientot, Valide };
struct Expiration {
  EtatExpiration etat = EtatExpiration::SansDate;
  int64_t jours = 0;
};
// Against a local date (YYYY-MM-DD): days between the civil dates; an
// impossible date is without date.
Expiration expiration(std::string_view expireLe, std::string_view aujourdhui, int seuil = SEUIL_EXPIRATION);

// What the form gives.
struct SaisieDocumentCoffre {
  std::string id;  // empty: a new document
  std::string type = "rccm", titre, numero, delivreLe, expireLe, note;
};
// A new file picked in the form: its name as chosen and its content in Base64.
struct FichierChoisi {
  std::string nom, base64;
};

// Checks (type, title, lengths, dates, the file's extension and decoded size),
// stores the new file first, writes the collection, then removes the previous
// file (failures ignored; never when the names are equal). A refused write
// keeps the old file and the record unchanged. Fails with ErreurChamp.
DocumentCoffre enregistrerDocument(Environnement& env, const SaisieDocumentCoffre& saisie,
                                   const std::optional<FichierChoisi>& fichier = std::nullopt);
// Writes the collection without it, then deletes its file (failure ignored).
void retirerDocument(Environnement& env, std::string_view id);
// Opens the attached file: under the host with open_vault_file. Without a
// host, gives back the fallback record {type, base64} for the page to open.
// Fails with "Aucun fichier joint à ce document." or the host's text.
std::optional<Json> ouvrirDocument(Environnement& env, const DocumentCoffre& doc);

// ---- the vault store bridge ------------------------------------------------------------
// Under the host: save_vault_file / open_vault_file / delete_vault_file. In a
// plain browser the file is kept in the store under
// "kobel-durim-coffre-fichier-" + name as {type, base64}.
void enregistrerFichierCoffre(Environnement& env, const std::string& nom, const std::string& base64,
                              const std::string& typeMedia = "");
void supprimerFichierCoffre(Environnement& env, const std::string& nom);

}  // namespace kobel
