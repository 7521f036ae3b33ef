#pragma once
// The operating system as the host sees it: the user's folders, the data
// folder, a private temporary folder, durable file writing and the default
// programs. One interface; plateforme_linux.cpp is the Linux form, a Windows
// form can be added behind the same declarations.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kobel::hote {

namespace fs = std::filesystem;

// A folder, or the French text of why it cannot be had.
struct ResultatDossier {
  fs::path chemin;
  std::string erreur;  // empty on success
  bool ok() const { return erreur.empty(); }
  static ResultatDossier succes(fs::path p) { return {std::move(p), {}}; }
  static ResultatDossier echec(std::string e) { return {{}, std::move(e)}; }
};

// What became of a program the host started.
struct ResultatLancement {
  bool demarre = false;            // the program could be started
  std::string erreur;              // the system's text when it could not
  std::optional<int> codeSortie;   // set when it ended while we waited
  // Started, and did not report a failure (still running counts as opened).
  bool reussi() const { return demarre && codeSortie.value_or(0) == 0; }
};

// How long to wait for a started program. Openers hand the file to another
// program and end; one that is still running after the delay is taken as
// having opened the file (some keep running until the program they started ends).
struct Attente {
  bool attendre = false;
  std::chrono::milliseconds delai{5000};
  static Attente aucune() { return {false, {}}; }
  static Attente jusqua(std::chrono::milliseconds d = std::chrono::milliseconds(5000)) { return {true, d}; }
};

// Where a durable write failed.
enum class EtapeEcriture { aucune, creation, ecriture, synchronisation, renommage, abandon };

struct ResultatEcriture {
  EtapeEcriture etape = EtapeEcriture::aucune;
  std::string erreur;  // the system's text
  bool ok() const { return etape == EtapeEcriture::aucune; }
};

// Held while the object lives: the data folder belongs to this process.
class VerrouDossier {
 public:
  virtual ~VerrouDossier() = default;
};

struct ResultatVerrou {
  std::unique_ptr<VerrouDossier> verrou;
  bool occupe = false;  // another process holds the folder
  std::string erreur;   // the system's text when the lock could not be taken
  bool ok() const { return verrou != nullptr; }
};

class Plateforme {
 public:
  virtual ~Plateforme() = default;

  // "linux", "windows".
  virtual std::string nomSysteme() const = 0;
  // The processor architecture as the system names it ("x86_64", "aarch64").
  virtual std::string architecture() const = 0;

  // The user's profile folder; "Dossier utilisateur introuvable" when unknown.
  virtual ResultatDossier dossierProfil() const = 0;
  // The user's Documents and Downloads folders, when one of them exists
  // (never created here).
  virtual std::optional<fs::path> dossierDocuments() const = 0;
  virtual std::optional<fs::path> dossierTelechargements() const = 0;
  // The application's data folder (not created); the error is the system's text.
  virtual ResultatDossier dossierDonnees() const = 0;
  // A temporary folder that only this user can read, created on demand; the
  // error is the system's text.
  virtual ResultatDossier dossierTemporairePrive() const = 0;

  // Creates a folder and its missing parents readable by the user only.
  virtual std::string creerDossierPrive(const fs::path& dossier) const = 0;

  // Takes the folder for this process until the returned lock is dropped
  // (released by the system when the process ends, even killed). `occupe`
  // when another process (or another lock of this one) holds it.
  virtual ResultatVerrou verrouillerDossier(const fs::path& dossier) const = 0;

  // Writes `octets` to `temporaire`, flushes them to disk, then renames the
  // file to `final` (replacing it). `exclusif`: the temporary file must not
  // exist yet (private temporary folder). On failure the final file is untouched.
  virtual ResultatEcriture ecrireDurablement(const fs::path& temporaire, const fs::path& final,
                                             std::string_view octets, bool exclusif) const = 0;
  // The same with the bytes given in pieces: `produire` calls its argument for
  // each piece (which returns false once a write failed) and returns false to
  // give up (`abandon`). Whatever fails, or throws, the temporary file is
  // removed and the final file is untouched; an exception goes on.
  using Producteur = std::function<bool(const std::function<bool(std::string_view)>& ecrire)>;
  virtual ResultatEcriture ecrireDurablementEnFlux(const fs::path& temporaire, const fs::path& final,
                                                   const Producteur& produire, bool exclusif) const = 0;

  // Opens a file or a folder with the user's default program.
  virtual ResultatLancement ouvrir(const fs::path& chemin, Attente attente) const = 0;
  // Opens a web address (http, https, mailto, tel) in the default browser.
  virtual ResultatLancement ouvrirAdresse(const std::string& adresse) const = 0;
  // Shows the file selected in the file manager, else opens its folder.
  virtual void montrerDansDossier(const fs::path& fichier) const = 0;

  // Starts a program from an argument vector (never through a shell).
  virtual ResultatLancement lancer(const std::vector<std::string>& arguments, Attente attente) const = 0;

  // Gives the memory the program freed back to the system (after a large
  // piece of background work, such as a backup of the whole store).
  virtual void rendreMemoireLibre() const = 0;
};

// The platform of the machine the program runs on.
std::unique_ptr<Plateforme> plateformeSysteme();

// The system's description of an error number ("Permission non accordée").
std::string texteErreurSysteme(int numero);

// A path as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD.
std::string cheminEnTexte(const fs::path& chemin);

}  // namespace kobel::hote
