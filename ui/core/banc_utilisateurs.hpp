#pragma once
// Stored users for tests: a user made from its id and role, and the user
// collection written on a bench.
#include <string>
#include <utility>
#include <vector>

#include "ui/core/banc_essai.hpp"
#include "ui/core/utilisateurs.hpp"

namespace kobel::essai {

// Names derived from the id ("Nom<id>", "Prenom<id>", "id-<id>"), created on
// 2026-03-01; with the PIN's salt and digest when a PIN is given.
inline Utilisateur personne(std::string id, std::string role, std::string statut = "Actif", std::string pin = "") {
  Utilisateur u;
  u.id = id;
  u.nom = "Nom" + id;
  u.prenom = "Prenom" + id;
  u.identifiant = "id-" + id;
  u.role = std::move(role);
  u.statut = std::move(statut);
  u.createdAt = "2026-03-01T08:00:00.000Z";
  if (!pin.empty()) {
    u.pinSel = "00112233445566778899aabbccddeeff";
    u.pinEmpreinte = *empreintePin(pin, u.pinSel);
  }
  return u;
}

// Writes the user collection of the bench.
inline void poserUtilisateurs(Banc& b, const std::vector<Utilisateur>& liste) {
  std::vector<Json> j;
  for (const auto& u : liste) j.push_back(versJson(u));
  b.stockage.enregistrerCollection(std::string(CLE_UTILISATEURS), j);
}

// A seller "v" and an owner "p", both with the PIN 1234.
inline void poserVendeurEtProprietaire(Banc& b) {
  poserUtilisateurs(b, {personne("v", "Vendeur", "Actif", "1234"), personne("p", "Propriétaire", "Actif", "1234")});
}

}  // namespace kobel::essai
