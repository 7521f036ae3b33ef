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

}  // namespace kobel::hote
