#include "host/donnees.hpp"

namespace kobel::hote {

ResultatDossier preparerDossierDonnees(const Plateforme& plateforme, const fs::path& impose) {
  fs::path dossier = impose;
  if (dossier.empty()) {
    auto d = plateforme.dossierDonnees();
    if (!d.ok()) return ResultatDossier::echec("Dossier de donnees introuvable : " + d.erreur);
    dossier = d.chemin;
  }
  std::error_code ec;
  fs::path absolu = fs::absolute(dossier, ec);
  if (!ec) dossier = absolu;
  if (auto e = plateforme.creerDossierPrive(dossier); !e.empty())
    return ResultatDossier::echec("Création du dossier de données " + cheminEnTexte(dossier) + " : " + e);
  return ResultatDossier::succes(dossier);
}

}  // namespace kobel::hote
