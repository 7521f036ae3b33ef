/*
 * Keeps customer debts written off as losses and presents them as payments. Recording goes from
 * the checks to the customer's position, which gives the amount, then to a JSON record put at the
 * head of its collection. The readers turn stored records back into values, and the conversion
 * functions append them to the real payments, so a computation of what is owed needs no separate
 * case for them.
 */
#include "ui/sales/clients/pertes.hpp"

#include <cmath>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/sales/clients/clients.hpp"

namespace kobel {

namespace {

// One table serves both reading and writing, so a field added here is handled in both directions.
// The static is built on the first call.
const ChampsEnregistrement<CreancePerdue>& champsPerte() {
  static const ChampsEnregistrement<CreancePerdue> champs = {
      {"id", &CreancePerdue::id},         {"numero", &CreancePerdue::numero},
      {"date", &CreancePerdue::date},     {"clientId", &CreancePerdue::clientId},
      {"montant", &CreancePerdue::montant}, {"motif", &CreancePerdue::motif},
  };
  return champs;
}

// The customer is what the credit positions look a write-off up by; the
// number, what the next write-off's number is found by.
const bool declare = inscrireCollection(DeclarationCollection{
    std::string(cle::creancesPerdues),
    {{"client", "clientId", ColonneIndexee::Genre::Texte},
     {"montant", "montant", ColonneIndexee::Genre::Nombre, false},
     {"numero", "numero", ColonneIndexee::Genre::Texte, false}},
    "", true, true});

// Leaves out a record that does not parse, is not an object or has no text id, so the result can
// be shorter than the input; the order is kept.
std::vector<CreancePerdue> lireLignes(const std::vector<Enregistrement>& lignes) {
  std::vector<CreancePerdue> r;
  r.reserve(lignes.size());
  for (const auto& l : lignes)
    if (auto j = lireJson(l.texte); j && j->is_object() && estTexte(*j, "id")) r.push_back(CreancePerdue::lire(*j));
  return r;
}

}  // namespace

CreancePerdue CreancePerdue::lire(const Json& j) {
  CreancePerdue p = lireEnregistrement(j, champsPerte());
  // The whole source object is kept because versJson writes the known fields over it, which
  // carries the others through a rewrite.
  p.objet = j.is_object() ? j : Json::object();
  return p;
}

Json CreancePerdue::versJson() const { return ecrireEnregistrement(*this, champsPerte(), objet); }

CreancePerdue enregistrerCreancePerdue(Environnement& env, const SaisieCreancePerdue& saisie) {
  const std::string clientId = texteLigne(saisie.clientId);
  if (clientId.empty() || !env.stockage.chercher(cle::clients, clientId))
    throw ErreurChamp("clientId", "Client introuvable."_fr);
  const std::string raison = texteLigne(saisie.motif);
  if (raison.empty()) throw ErreurChamp("motif", "Indiquez le motif."_fr);
  verifierLongueur(raison, LONGUEUR_NOTE, "motif", "Motif"_fr);
  // The whole debt becomes the amount: a customer who owes 12 000 gets a write-off of 12 000,
  // never a part of it. Zero or less is refused, so a stored loss is above 0.
  const int64_t du = positionClient(env, clientId).du;
  if (du <= 0) throw ErreurMetier("Ce client ne doit plus rien."_fr);

  const std::string maintenant = env.maintenantIso();
  CreancePerdue p;
  p.id = env.nouvelId();
  p.numero = numeroSuivant(env.stockage, cle::creancesPerdues, "CPE", env.maintenantMs());
  p.date = maintenant;
  p.clientId = clientId;
  p.montant = du;
  p.motif = raison;
  Json j = p.versJson();
  env.stockage.ajouterEnTete(cle::creancesPerdues, j);
  // Read back from the JSON so that the returned record also has its objet filled, which p leaves
  // empty.
  return CreancePerdue::lire(j);
}

std::vector<CreancePerdue> lireCreancesPerdues(Environnement& env) {
  return lireLignes(env.stockage.enregistrements(cle::creancesPerdues));
}

std::vector<CreancePerdue> creancesPerduesDuClient(Environnement& env, std::string_view clientId) {
  if (clientId.empty()) return {};
  // The count gives the page its size, so a single page holds all matches. "client" is the column
  // name declared above, not the JSON field "clientId".
  const size_t n = env.stockage.compter(cle::creancesPerdues, {Filtre{"client", std::string(clientId)}});
  if (n == 0) return {};
  return lireLignes(env.stockage.page(cle::creancesPerdues, 0, n, {Filtre{"client", std::string(clientId)}}));
}

Encaissement commePaiement(const CreancePerdue& perte) {
  Encaissement e;
  e.id = perte.id;
  e.numero = perte.numero;
  e.date = perte.date;
  e.clientId = perte.clientId;
  e.montant = perte.montant;
  e.mode = std::string(MODE_ESPECES);
  e.note = perte.motif;
  // A cancelled payment is skipped by readers such as pageReleve, so the loss has to be marked as
  // not cancelled to count.
  e.annule = false;
  return e;
}

std::vector<Encaissement> encaissementsAvecPertes(std::vector<Encaissement> encaissements,
                                                  const std::vector<CreancePerdue>& pertes) {
  encaissements.reserve(encaissements.size() + pertes.size());
  // The write-offs go at the end whatever their dates; a caller that needs date order sorts the
  // list itself.
  for (const auto& p : pertes) encaissements.push_back(commePaiement(p));
  return encaissements;
}

std::vector<Encaissement> encaissementsAvecPertes(Environnement& env) {
  std::vector<Encaissement> encaissements;
  // Applies the same test as lireLignes, one record at a time: an unreadable payment is passed
  // over and the walk goes on.
  env.stockage.pourChaque(cle::encaissements, [&](Enregistrement&& l) {
    if (auto j = lireJson(l.texte); j && j->is_object() && estTexte(*j, "id"))
      encaissements.push_back(Encaissement::lire(*j));
    return true;
  });
  return encaissementsAvecPertes(std::move(encaissements), lireCreancesPerdues(env));
}

}  // namespace kobel
