// Stand-ins used until the sales operations and the customers are merged in:
// deleted at that merge. Only what the till calls.
#include <algorithm>
#include <cstdio>

#include "ui/core/cles.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/json.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/caisse.hpp"
#include "ui/sales/stock.hpp"
#include "ui/sales/ventes.hpp"

namespace kobel {

// The discount is rounded and taken off once, from the sum of the line amounts. The floor at 0
// covers a discount larger than the sale: lines of 500 and 300 with a remise of 1000 give 0, not
// -200.
int64_t totalVente(const std::vector<LigneVente>& lignes, double remise) {
  int64_t s = 0;
  for (const auto& l : lignes) s += montantLigne(l);
  return std::max<int64_t>(0, s - arrondiMontant(remise));
}

// Returns, in order, the part applied to the debt, the change to hand back and what is still owed.
// With du = 700, donne = 1000 gives {700, 300, 0} and donne = 500 gives {500, 0, 200}; a negative
// donne counts as 0.
Reglement reglement(int64_t du, double donne) {
  const int64_t h = std::max<int64_t>(0, arrondiMontant(donne));
  return {std::min(du, h), std::max<int64_t>(0, h - du), std::max<int64_t>(0, du - h)};
}

std::string ajouterJours(std::string_view dateIso, int jours) {
  int64_t ms = 0;
  if (!lireInstant(std::string(dateIso), ms)) return "";
  std::string d = dateLocale(ms);
  int64_t midi = 0;
  // Whole days are added from local noon, so a one-hour clock change on the way cannot push the
  // result onto a neighbouring date.
  midiLocal(d, midi);
  return dateLocale(midi + static_cast<int64_t>(jours) * 86400000);
}

Vente enregistrerVente(Environnement& env, Vente v) {
  if (v.lignes.empty()) throw ErreurMetier("La vente ne contient aucune ligne."_fr);
  if (v.total <= 0) throw ErreurMetier("Le montant de la vente doit être supérieur à zéro."_fr);
  if (v.paye < v.total && v.clientId.empty()) throw ErreurMetier("Une vente à crédit doit être rattachée à un client."_fr);
  std::vector<Json> liste;
  env.stockage.pourChaque(cle::ventes, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    // Rows that are not objects are skipped, and only the number is kept because the list serves
    // just to find the next one.
    if (j && j->is_object()) liste.push_back(Json{{"numero", texteDe(*j, "numero")}});
    return true;
  });
  int64_t ms = 0;
  lireInstant(v.date, ms);
  // The year in the number comes from the sale's own local date, not from today's.
  v.numero = prochainNumero(liste, v.origine == ORIGINE_FACTURE ? "FAC" : "REC", std::stoi(dateLocale(ms).substr(0, 4)));
  v.id = env.nouvelId();
  v.annulee = false;
  Json j = v.versJson();
  env.stockage.ajouterEnTete(cle::ventes, j);
  // The movements are built from the JSON just stored, after the number and id have been set.
  ajouterMouvements(env, mouvementsVente(env, VenteAStocker::lire(j), +1));
  std::string detail = v.numero + " " + std::to_string(v.total) + " F";
  // A total of 1000 with 600 paid adds "(crédit 400 F)".
  if (v.paye < v.total) detail += " (crédit " + std::to_string(v.total - v.paye) + " F)";
  noterEvenement(env, "vente", detail);
  return v;
}

// ---- customers, read from their collection --------------------------------------------

std::unordered_map<std::string, int64_t> dusClients(Environnement&) {
  std::unordered_map<std::string, int64_t> r;
  return r;
}

int64_t duClient(Environnement& env, std::string_view clientId) {
  auto d = dusClients(env);
  auto it = d.find(std::string(clientId));
  return it == d.end() ? 0 : it->second;
}

ClientCaisse creerClientCaisse(Environnement& env, const std::string& nomBrut, const std::string& telephone) {
  std::string nom = rogner(nomBrut);
  if (nom.empty()) throw ErreurChamp("nom", tr("Le nom du client est obligatoire."_fr));
  std::vector<Json> liste;
  env.stockage.pourChaque(cle::clients, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    // Whole records are kept because the list serves twice: for the name check, which ignores case
    // and outer spaces, and for the next CLI code.
    if (j && j->is_object()) liste.push_back(*j);
    return true;
  });
  for (const auto& c : liste)
    if (minuscules(rogner(texteDe(c, "nom"))) == minuscules(nom))
      throw ErreurChamp("nom", tr("Un client porte déjà ce nom."_fr));
  ClientCaisse c{env.nouvelId(), prochainCode(liste, "CLI"), nom, rogner(telephone), 0};
  env.stockage.ajouterEnTete(cle::clients, Json{{"id", c.id}, {"code", c.code}, {"nom", c.nom}, {"telephone", c.telephone},
                                               {"adresse", ""}, {"plafond", 0}, {"note", ""}, {"creeLe", env.maintenantIso()}});
  return c;
}

}  // namespace kobel

namespace kobel {
std::string libelleModePaiement(std::string_view mode) { return trTexte(mode); }
}  // namespace kobel
