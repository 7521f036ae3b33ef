#pragma once
// The Linux form of the platform layer, with the seams that tests use: the
// environment, the program launcher and the file manager call can be replaced.
#include <functional>
#include <map>

#include "host/plateforme.hpp"

namespace kobel::hote {

struct OptionsLinux {
  // Reads an environment variable; default: getenv.
  std::function<std::optional<std::string>(const std::string&)> variable;
  // Starts a program; default: posix_spawnp with the argument vector.
  std::function<ResultatLancement(const std::vector<std::string>&, Attente)> lanceur;
  // Asks the file manager to show these file URIs selected; false when it
  // cannot (no session bus, no file manager). Default: the
  // org.freedesktop.FileManager1 ShowItems call over D-Bus.
  std::function<bool(const std::vector<std::string>&)> montrerElements;
};

class PlateformeLinux : public Plateforme {
 public:
  explicit PlateformeLinux(OptionsLinux options = {});

  std::string nomSysteme() const override { return "linux"; }
  std::string architecture() const override;
  ResultatDossier dossierProfil() const override;
  std::optional<fs::path> dossierDocuments() const override;
  std::optional<fs::path> dossierTelechargements() const override;
  ResultatDossier dossierDonnees() const override;
  ResultatDossier dossierTemporairePrive() const override;
  std::string creerDossierPrive(const fs::path& dossier) const override;
  ResultatVerrou verrouillerDossier(const fs::path& dossier) const override;
  ResultatEcriture ecrireDurablement(const fs::path& temporaire, const fs::path& final,
                                     std::string_view octets, bool exclusif) const override;
  ResultatEcriture ecrireDurablementEnFlux(const fs::path& temporaire, const fs::path& final, const Producteur& produire,
                                           bool exclusif) const override;
  ResultatLancement ouvrir(const fs::path& chemin, Attente attente) const override;
  ResultatLancement ouvrirAdresse(const std::string& adresse) const override;
  void montrerDansDossier(const fs::path& fichier) const override;
  void rendreMemoireLibre() const override;
  ResultatLancement lancer(const std::vector<std::string>& arguments, Attente attente) const override;

 private:
  std::optional<std::string> variable(const std::string& nom) const;
  std::optional<fs::path> dossierUtilisateur(const std::string& cle, const char* nomParDefaut) const;
  OptionsLinux options_;
};

// The lock file that verrouillerDossier holds inside the folder.
inline constexpr const char* NOM_FICHIER_VERROU = "kobel-durim.verrou";

// Reads ~/.config/user-dirs.dirs: XDG_xxx_DIR="$HOME/..." or "/absolute".
// A folder equal to the home folder means "not set" and is left out.
std::map<std::string, fs::path> lireDossiersUtilisateur(std::string_view texte, const fs::path& home);

// Starts a program with posix_spawnp: no shell, standard input and output on
// /dev/null, no inherited descriptors beyond standard error, its own session.
ResultatLancement lancerProgramme(const std::vector<std::string>& arguments, Attente attente);

}  // namespace kobel::hote
