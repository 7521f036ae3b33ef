#pragma once
// Backups: one JSON document "felora-sauvegarde" that carries every stored key
// with its text, an integrity digest and, on request, password encryption
// (PBKDF2-HMAC-SHA-256 then AES-256-GCM). The host writes the document into
// the user's Documents folder; a backup file is read back, checked and
// restored in place of the current data in one store transaction.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/cles.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/hote.hpp"  // TAILLE_MAX_SAUVEGARDE
#include "ui/core/json.hpp"

namespace kobel {

inline constexpr std::string_view FORMAT_SAUVEGARDE = "felora-sauvegarde";
inline constexpr std::string_view PRODUIT_ID = "durim";
inline constexpr std::string_view PRODUIT_NOM = "ZAMBU KOLI";
inline constexpr int ITERATIONS_SAUVEGARDE = 310000;
inline constexpr size_t LONGUEUR_MIN_MOT_DE_PASSE = 8;      // characters

// Bookkeeping keys: never carried by a backup, never replaced by a restore.
inline constexpr std::string_view CLE_DERNIERE_SAUVEGARDE = cle::derniereSauvegarde;
inline constexpr std::string_view CLE_DERNIERE_AUTO = cle::derniereSauvegardeAuto;
inline constexpr std::string_view CLE_AUTO_ACTIVE = cle::sauvegardeAutoActive;
bool estCleDeSuivi(std::string_view cle);

// The carried keys of a store picture, sorted by UTF-16 code units (as a
// browser sorts texts), with their texts.
std::vector<std::pair<std::string, std::string>> donneesSauvegardables(std::map<std::string, std::string> instantane);
// Records carried by a value: the length of a JSON array, else 0.
int64_t enregistrementsDe(std::string_view texte);
int64_t compterEnregistrements(const std::vector<std::pair<std::string, std::string>>& donnees);
// Current record count of the store (cached per key on its generation).
int64_t enregistrementsActuels(Environnement& env);

// "2026-03-31" for "auto", "2026-03-31-081502" otherwise (local time).
std::string horodatageSauvegarde(int64_t ms, std::string_view motif);
// Password length in characters (code points).
size_t longueurMotDePasse(std::string_view motDePasse);
// Raises "Le mot de passe doit contenir au moins 8 caractères." for a password
// that is given and too short; an empty one means none.
void exigerMotDePasse(const std::string& motDePasse);

struct DocumentSauvegarde {
  std::string texte;  // compact JSON, starts with {"format":"felora-sauvegarde"
  int64_t enregistrements = 0;
  std::string creeLe;
};
// Builds the document. An empty password gives a clear backup; a password
// shorter than 8 characters raises. `aleatoire` draws salt and vector (only
// needed with a password).
DocumentSauvegarde construireSauvegarde(std::vector<std::pair<std::string, std::string>> donnees,
                                        const std::string& creeLe, const std::string& motDePasse,
                                        SourceAleatoire* aleatoire);

struct ResultatSauvegarde {
  std::string chemin;   // where the file went
  std::string dossier;  // its folder
  int64_t enregistrements = 0;
};
// Reasons: "manuelle", "auto", "avant-restauration". Under the host the file is
// written by save_backup; in a plain browser it becomes a download.
ResultatSauvegarde sauvegarder(Contexte& ctx, std::string_view motif, const std::string& motDePasse);

// The daily automatic backup, started at each page load: the store picture is
// taken here, the document is built and written on a background thread and
// the bookkeeping is stored through env.surInterface. True when one started.
bool sauvegardeAutomatique(Environnement& env);
// Waits until the automatic backup started by this run (if any) has finished.
void attendreSauvegardeAutomatique(Environnement& env);

// Errors of reading a backup file that callers tell apart.
class SauvegardeProtegee : public ErreurMetier {  // a password is needed
 public:
  SauvegardeProtegee();
};
class MotDePasseRefuse : public ErreurMetier {  // wrong password or damaged ciphertext
 public:
  MotDePasseRefuse();
};
class RestaurationRefusee : public ErreurMetier {  // the store refused: nothing was changed
 public:
  RestaurationRefusee();
};

struct LectureSauvegarde {
  Json sauvegarde;  // the checked document, decrypted (donnees in file order)
  int64_t tables = 0;
  int64_t enregistrements = 0;
};
// Checks a backup file's text (nullopt: no password given).
LectureSauvegarde lireSauvegarde(std::string_view texte, const std::optional<std::string>& motDePasse = std::nullopt);
// The same, reading the document with the general JSON reader only (the map's
// digest computed by writing the map again): the tests hold the reader to it.
LectureSauvegarde lireSauvegardeGenerale(std::string_view texte,
                                         const std::optional<std::string>& motDePasse = std::nullopt);
// Replaces every carried key by the backup's, after a safety copy of the
// current data ("avant-restauration"); all or nothing.
void restaurerSauvegarde(Contexte& ctx, const LectureSauvegarde& lecture);
// The same, taking the texts out of `lecture` (empty afterwards, even when
// the restore fails): a large backup is not held twice while it is written.
void restaurerSauvegarde(Contexte& ctx, LectureSauvegarde&& lecture);

// Forgets the backup password typed in the settings (and a backup waiting to
// be written with it): on "Verrouiller" and on the inactivity lock.
void oublierMotDePasseSauvegarde(Contexte& ctx);
// Shows the backup folder (under the host); its path.
std::string ouvrirDossierSauvegardes(Contexte& ctx);
// The folder where backups go, as the host last reported it; "" when unknown.
std::string dossierSauvegardesConnu(Environnement& env);

}  // namespace kobel
