/*
 * Saves customers, records their payments and derives what each of them owes. Both saves take a
 * typed entry, clean and check it, and write once the checks have passed; a payment is also
 * measured against the debt of the moment. Debts are not stored: positionsCredit spreads each
 * customer's payments and write-offs over his open sales. For the whole clientele its two inputs
 * are cached apart and the result is cached on top, while positionClient computes a single
 * customer directly.
 */
#include "ui/sales/clients/clients.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/clients/pertes.hpp"

namespace kobel {

// ---- the record -------------------------------------------------------------------

namespace {
// One table serves lire and versJson, so a field added here is both read and written. Being a
// local static, it is built at the first call.
const ChampsEnregistrement<Client>& champsClient() {
  static const ChampsEnregistrement<Client> champs = {
      {"id", &Client::id},         {"code", &Client::code},       {"nom", &Client::nom},
      {"telephone", &Client::telephone}, {"adresse", &Client::adresse}, {"plafond", &Client::plafond},
      {"note", &Client::note},     {"creeLe", &Client::creeLe},
  };
  return champs;
}
}  // namespace

Client Client::lire(const Json& j) {
  Client c = lireEnregistrement(j, champsClient());
  // origine keeps the source object whole for versJson. An edit starts from a copy of the stored
  // customer and so carries it along.
  c.origine = j.is_object() ? j : Json::object();
  return c;
}

Json Client::versJson() const { return ecrireEnregistrement(*this, champsClient(), origine); }

std::shared_ptr<const std::vector<Client>> lireClients(Environnement& env) {
  return VueCollection<Client>::lire(env, cle::clients);
}

// Returns a pointer into the vector passed in, which must outlive its use. An empty id gives null
// without a search.
const Client* trouverClient(const std::vector<Client>& clients, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const auto& c : clients)
    if (c.id == id) return &c;
  return nullptr;
}

// ---- the customer operation -------------------------------------------------------------

Client enregistrerClient(Environnement& env, const SaisieClient& saisie) {
  // Keeps the list alive for the whole function: existant points into it, and position is worked
  // out from its first element.
  auto clients = lireClients(env);
  const Client* existant = nullptr;
  if (!saisie.id.empty()) {
    existant = trouverClient(*clients, saisie.id);
    // An id that is given must exist; a creation is asked for by leaving it empty.
    if (!existant) throw ErreurMetier("Client introuvable."_fr);
  }
  const size_t position = existant ? static_cast<size_t>(existant - clients->data()) : 0;

  // Starting from the stored customer keeps his id, code, creation date and origine. The five
  // fields below are replaced outright, so the entry must carry them all: one left empty is
  // emptied in the record.
  Client resultat = existant ? *existant : Client{};
  resultat.nom = texteLigne(saisie.nom);
  // The phone stays as typed: it is normalised only when a message is prepared.
  resultat.telephone = saisie.telephone;
  resultat.adresse = texteNote(saisie.adresse);
  resultat.note = texteNote(saisie.note);
  // A negative ceiling is brought to 0, meaning no limit in depassePlafond; one that is too high
  // is refused below instead of being cut.
  resultat.plafond = std::max<int64_t>(0, saisie.plafond);

  if (resultat.nom.empty()) throw ErreurChamp("nom", "Le nom du client est obligatoire."_fr);
  verifierLongueur(resultat.nom, LONGUEUR_NOM, "nom", "Nom"_fr);
  verifierLongueur(resultat.telephone, LONGUEUR_LIBELLE, "telephone", "Téléphone"_fr);
  verifierLongueur(resultat.adresse, LONGUEUR_NOTE, "adresse", "Adresse"_fr);
  verifierLongueur(resultat.note, LONGUEUR_NOTE, "note", "Note"_fr);
  if (resultat.plafond > MONTANT_MAXIMUM)
    throw ErreurChamp("plafond", "Montant trop grand : au plus 1 000 000 000 000."_fr);
  // Two customers may not bear names that differ just by case or outer blanks. The customer being
  // edited is left out by his id, so he can keep his name.
  const std::string nomCompare = minuscules(resultat.nom);
  for (const auto& c : *clients)
    if (c.id != (existant ? existant->id : std::string()) && minuscules(rogner(c.nom)) == nomCompare)
      throw ErreurChamp("nom", "Un client porte déjà ce nom."_fr);

  if (!existant) {
    std::vector<Json> codes;
    codes.reserve(clients->size());
    // Codes are collected from the list as it was read, and the new customer's code is drawn from
    // them.
    for (const auto& c : *clients) codes.push_back(Json{{"code", c.code}});
    resultat.id = env.nouvelId();
    resultat.code = prochainCode(codes, "CLI");
    resultat.creeLe = env.maintenantIso();
  }
  const Json enregistrement = resultat.versJson();
  // The record is read back from its JSON form, so that what is returned and cached matches what a
  // later reading would give.
  resultat = Client::lire(enregistrement);

  const std::string_view cle = cle::clients;
  // Taken ahead of the write, because the write belongs to the next state; apresEcriture needs the
  // generation before it.
  uint64_t avant = env.stockage.generation(cle);
  if (existant) {
    env.stockage.remplacer(cle, enregistrement);
    // The cached list gets the same change as the store: an edit at the same index, a creation at
    // the front, as ajouterEnTete does.
    VueCollection<Client>::apresEcriture(env, cle, avant, [&](std::vector<Client>& v) { v[position] = resultat; });
  } else {
    env.stockage.ajouterEnTete(cle, enregistrement);
    VueCollection<Client>::apresEcriture(env, cle, avant,
                                         [&](std::vector<Client>& v) { v.insert(v.begin(), resultat); });
  }
  noterEvenement(env, existant ? "client_modifie" : "client_cree", resultat.code + " " + resultat.nom);
  return resultat;
}


// ---- payments ---------------------------------------------------------------------------

Encaissement enregistrerEncaissement(Environnement& env, const SaisieEncaissement& saisie) {
  // The cheap checks on the entry come first, and the debt, which needs the customer's sales and
  // payments, is computed last. Nothing is written until they have all passed.
  Encaissement e;
  e.clientId = texteLigne(saisie.clientId);
  if (e.clientId.empty()) throw ErreurChamp("clientId", "Choisissez le client."_fr);
  if (!env.stockage.chercher(cle::clients, e.clientId)) throw ErreurChamp("clientId", "Client introuvable."_fr);
  if (saisie.montant < 1) throw ErreurChamp("montant", "Le montant doit être d'au moins 1."_fr);
  if (!estModeReglement(saisie.mode)) throw ErreurChamp("mode", "Choisissez le mode de paiement."_fr);
  e.date = instantSaisi(env, saisie.date, "date");
  e.note = texteNote(saisie.note);
  verifierLongueur(e.note, LONGUEUR_NOTE, "note", "Note"_fr);
  // Taken from the customer's own records at this moment and not from the shared positions.
  const int64_t du = positionClient(env, e.clientId).du;
  if (du <= 0) throw ErreurMetier("Ce client ne doit plus rien."_fr);
  // Paying the exact debt is allowed: with 5000 due, 5000 passes and 5001 is refused. A surplus
  // would stay in the customer's pot and silently pay for his next credit sale.
  if (saisie.montant > du)
    throw ErreurChamp("montant", traduire("Le montant ne peut pas dépasser le reste dû ({1})."_fr,
                                          {{"1", formatMontant(du)}}));
  e.montant = saisie.montant;
  e.mode = saisie.mode;
  Encaissement stocke;
  // The number is drawn in the same transaction as the insertion, so a failed write does not leave
  // a payment half recorded. stocke is declared outside to carry the result out.
  env.stockage.transaction([&] {
    e.numero = numeroEncaissement(env, e.date);
    e.id = env.nouvelId();
    e.annule = false;
    Json j = e.versJson();
    env.stockage.ajouterEnTete(cle::encaissements, j);
    noterEvenement(env, "encaissement", e.numero + " " + std::to_string(e.montant) + " F");
    stocke = Encaissement::lire(j);
  });
  return stocke;
}

// ---- positions ------------------------------------------------------------------------

const PositionCredit* PositionsCredit::trouver(std::string_view clientId) const {
  // index_ gives the customer's place in liste_. The pointer is good as long as this object lives.
  auto it = index_.find(std::string(clientId));
  return it == index_.end() ? nullptr : &liste_[it->second];
}

// 0 stands both for a customer without a position and for one who has paid everything.
int64_t PositionsCredit::du(std::string_view clientId) const {
  const PositionCredit* p = trouver(clientId);
  return p ? p->du : 0;
}

// The size before the push is the new position's index, and the id must be read before p is moved
// away. Each customer is to be added once, as emplace keeps the first index.
void PositionsCredit::ajouter(PositionCredit p) {
  index_.emplace(p.clientId, liste_.size());
  liste_.push_back(std::move(p));
}

// Uses nothing but its arguments, today's date included. Each sale first counts for total minus
// paye, then the pot is used up from the oldest on. For a sale of 10000 with 4000 paid, 6000 is
// open; a pot of 7000 closes it and leaves 1000 for the next. The Compte pointers lead into
// ventes, which must not change meanwhile.
PositionsCredit positionsCredit(const std::vector<Vente>& ventes, const std::vector<Encaissement>& encaissements,
                                std::string_view aujourdhui) {
  // Customers in the order they are met; each with his open sales (stored order) and his pot.
  struct Compte {
    std::vector<const Vente*> ouvertes;
    int64_t pot = 0;
  };
  std::vector<std::string> ordre;
  std::unordered_map<std::string, Compte> comptes;
  for (const Vente& v : ventes) {
    if (v.annulee || v.clientId.empty() || v.total <= v.paye) continue;
    auto [it, nouveau] = comptes.try_emplace(v.clientId);
    if (nouveau) ordre.push_back(v.clientId);
    it->second.ouvertes.push_back(&v);
  }
  for (const Encaissement& e : encaissements) {
    // Cancelled payments and those without a customer stay out of the pots, just as cancelled
    // sales stay out above.
    if (e.annule || e.clientId.empty()) continue;
    auto [it, nouveau] = comptes.try_emplace(e.clientId);
    if (nouveau) ordre.push_back(e.clientId);
    it->second.pot += e.montant;
  }

  const std::string jour(aujourdhui);
  PositionsCredit positions;
  for (const std::string& id : ordre) {
    Compte& c = comptes[id];
    // The oldest sale must come first, as it is paid first and decides the due date. Text order
    // equals time order for ISO dates, and ties keep their stored order.
    std::stable_sort(c.ouvertes.begin(), c.ouvertes.end(),
                     [](const Vente* a, const Vente* b) { return a->date < b->date; });
    PositionCredit p;
    p.clientId = id;
    int64_t pot = c.pot;
    const Vente* plusAncienne = nullptr;
    for (const Vente* v : c.ouvertes) {
      const int64_t ouvert = v->total - v->paye;
      // At most what the sale still needs, and at least 0, so a negative pot cannot raise the
      // debt.
      const int64_t applique = std::min(std::max<int64_t>(pot, 0), ouvert);
      pot -= applique;
      if (ouvert - applique > 0) {
        if (!plusAncienne) plusAncienne = v;
        p.ventesOuvertes.push_back({v->id, ouvert - applique});
        p.du += ouvert - applique;
      }
    }
    if (plusAncienne) {
      p.plusAncienne = plusAncienne->date;
      // A due date agreed on the sale wins; without one, DELAI_CREDIT is added to the date of the
      // sale.
      p.echeance = !plusAncienne->echeance.empty() ? plusAncienne->echeance : ajouterJours(plusAncienne->date, DELAI_CREDIT);
      if (p.echeance < jour) p.joursRetard = std::max<int64_t>(0, joursEntre(p.echeance, jour));
    }
    positions.ajouter(std::move(p));
  }
  return positions;
}

// The ceiling itself may be reached: with 50000 and a debt of 45000, 5000 more passes and 5001
// does not. A null customer or a ceiling of 0 sets no limit.
bool depassePlafond(const Client* client, int64_t detteActuelle, int64_t creditSupplementaire) {
  return client && client->plafond > 0 && detteActuelle + creditSupplementaire > client->plafond;
}

bool depassePlafond(Environnement& env, std::string_view clientId, int64_t creditSupplementaire) {
  auto clients = lireClients(env);
  const Client* client = trouverClient(*clients, clientId);
  // Leaves before positionClient, so a customer without a ceiling costs no reading of his sales
  // and payments.
  if (!client || client->plafond <= 0) return false;
  return depassePlafond(client, positionClient(env, clientId).du, creditSupplementaire);
}

// ---- positions from the store -------------------------------------------------------------

namespace {

// The customer's key holds the customers; what the positions read of the
// sales and payments comes from the sales module (ventesACredit,
// pourChaqueEncaissementActif), the write-offs from this module's own table.
const bool declare = inscrireCollection(DeclarationCollection{
    std::string(cle::clients), {{"code", "code", ColonneIndexee::Genre::Texte, false}}, ""});

// Each paying customer once, in the order of his first payment (then of his
// first write-off), newest first, with the sum of his payments and
// write-offs: read from the columns alone.
std::vector<Encaissement> pots(Environnement& env) {
  std::vector<Encaissement> liste;
  std::unordered_map<std::string, size_t> rang;
  // Shared by both sources, so a customer with payments and write-offs ends up with one sum. The
  // string is copied as the key first and moved into the entry afterwards.
  auto ajouter = [&](std::string&& client, int64_t montant) {
    if (client.empty()) return;
    auto [it, nouveau] = rang.try_emplace(client, liste.size());
    if (nouveau) {
      Encaissement e;
      e.clientId = std::move(client);
      liste.push_back(std::move(e));
    }
    liste[it->second].montant += montant;
  };
  pourChaqueEncaissementActif(env, ajouter);
  // The table name is built into the text because SQL cannot bind one as a parameter. A missing
  // amount counts as 0, yet the customer still gets his entry.
  Stockage::Requete q(env.stockage,
                      "SELECT client, montant FROM " + tableCollection(cle::creancesPerdues) + " ORDER BY rang DESC");
  while (q.ligne()) ajouter(q.texte(0), q.nul(1) ? 0 : montantStocke(q.reel(1)));
  return liste;
}

}  // namespace

// The day is read once and serves both as cache key and in the computation, so the delays match
// the day they are kept under. The texts and the rows have separate cache names, as their results
// come by different ways.
std::shared_ptr<const PositionsCredit> positionsClients(Environnement& env) {
  const std::string jour = env.aujourdhui();
  // A collection kept as a plain text (damaged, or written by hand) has no
  // rows to query: computed from its records then.
  for (std::string_view k : {cle::ventes, cle::encaissements, cle::creancesPerdues})
    if (env.stockage.existe(k) && !env.stockage.estCollection(k))
      return valeurDerivee<PositionsCredit>(env, "clients:positions-texte",
                                            {cle::ventes, cle::encaissements, cle::creancesPerdues},
                                            [&] { return positionsCompletes(env); }, jour);
  // The open sales change with sales only, the pots with payments and
  // write-offs only: a payment reads the pots again, not the sales.
  auto ventes = valeurDerivee<std::vector<Vente>>(env, "clients:ventes-a-credit", {cle::ventes},
                                                  [&] { return ventesACredit(env); });
  auto paiements = valeurDerivee<std::vector<Encaissement>>(env, "clients:pots", {cle::encaissements, cle::creancesPerdues},
                                                            [&] { return pots(env); });
  // Recomputed when either source or the day changed.
  return valeurDerivee<PositionsCredit>(env, "clients:positions",
                                        {cle::ventes, cle::encaissements, cle::creancesPerdues},
                                        [&] { return positionsCredit(*ventes, *paiements, jour); }, jour);
}

// For one customer the pass runs over his own records alone. The position is copied out because p
// ends with the function; without one, an empty position with his id is returned.
PositionCredit positionClient(Environnement& env, std::string_view clientId) {
  std::vector<Encaissement> paiements =
      encaissementsAvecPertes(encaissementsDuClient(env, clientId), creancesPerduesDuClient(env, clientId));
  PositionsCredit p = positionsCredit(ventesDuClient(env, clientId), paiements, env.aujourdhui());
  if (const PositionCredit* trouve = p.trouver(clientId)) return *trouve;
  PositionCredit vide;
  vide.clientId = std::string(clientId);
  return vide;
}

// Reads each sale as a complete record instead of querying columns, for collections that have no
// rows; the spreading is the same as for the others.
PositionsCredit positionsCompletes(Environnement& env) {
  std::vector<Vente> ventes;
  for (const Json& j : env.stockage.lireCollection(cle::ventes)) ventes.push_back(Vente::lire(j));
  return positionsCredit(ventes, encaissementsAvecPertes(env), env.aujourdhui());
}

}  // namespace kobel
