#pragma once
// The data folder that holds the store file, shared by the window and the
// development server.
#include "host/plateforme.hpp"

namespace kobel::hote {

// The store file's name inside the data folder.
inline constexpr const char* NOM_STOCKAGE = "kobel-durim.sqlite3";

// Resolves the data folder (or takes `impose` when given) and creates it,
// readable by the user only. The error is a French sentence.
ResultatDossier preparerDossierDonnees(const Plateforme& plateforme, const fs::path& impose = {});

// The data folder taken for this process: one process at a time works on a
// store (two would overwrite each other's records), so the folder is locked
// until this object is dropped.
struct DossierDonnees {
  fs::path chemin;
  std::unique_ptr<VerrouDossier> verrou;
  std::string erreur;  // French; empty on success
  bool ok() const { return erreur.empty(); }
  fs::path fichierStockage() const { return chemin / NOM_STOCKAGE; }
};

// preparerDossierDonnees, then the lock; refused with a French sentence when
// another window or development server already works on that folder.
DossierDonnees ouvrirDossierDonnees(const Plateforme& plateforme, const fs::path& impose = {});

}  // namespace kobel::hote
