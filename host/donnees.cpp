/*
 * Turns an imposed or platform-chosen path into an absolute, created and locked folder; the first
 * step that fails stops the sequence and its message becomes the result's `erreur`.
 */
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
  // A relative `impose` is tied to the current directory now: "essai" started from /tmp becomes
  // /tmp/essai. If that fails, the path is kept as given.
  fs::path absolu = fs::absolute(dossier, ec);
  if (!ec) dossier = absolu;
  if (auto e = plateforme.creerDossierPrive(dossier); !e.empty())
    return ResultatDossier::echec("Création du dossier de données " + cheminEnTexte(dossier) + " : " + e);
  return ResultatDossier::succes(dossier);
}

DossierDonnees ouvrirDossierDonnees(const Plateforme& plateforme, const fs::path& impose) {
  DossierDonnees d;
  auto dossier = preparerDossierDonnees(plateforme, impose);
  if (!dossier.ok()) {
    d.erreur = dossier.erreur;
    return d;
  }
  // Set before locking, so a refused result still carries its path; callers must test ok(), not
  // `chemin`.
  d.chemin = dossier.chemin;
  auto verrou = plateforme.verrouillerDossier(d.chemin);
  // Tested before ok() so that a folder in use gets its own explanation instead of the general
  // locking error.
  if (verrou.occupe) {
    d.erreur = "Le dossier de données " + cheminEnTexte(d.chemin) +
               " est déjà utilisé par ZAMBU KOLI (une fenêtre ou un serveur de développement est ouvert dessus). "
               "Fermez-le avant d'en ouvrir un autre : deux programmes sur les mêmes données effaceraient le "
               "travail l'un de l'autre.";
  } else if (!verrou.ok()) {
    d.erreur = "Verrouillage du dossier de données " + cheminEnTexte(d.chemin) + " : " + verrou.erreur;
  }
  d.verrou = std::move(verrou.verrou);
  return d;
}

}  // namespace kobel::hote
