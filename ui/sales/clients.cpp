/*
 * Keeps the customer records and works out what each customer owes on credit. A save merges the
 * given fields with the stored record, checks the result, writes it and then makes the same change
 * in the cached list. Debts are not stored: positionsCredit derives them from open sales and a pot
 * of payments and write-offs per customer. Its input comes from direct queries on the stored rows,
 * from fully read records, or from the sales and payments of one customer. The positions of the
 * whole clientele are cached until sales, payments, write-offs or the day change.
 */
#include "ui/sales/clients.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/pertes.hpp"

namespace kobel {

// ---- the record -------------------------------------------------------------------

namespace {
// Ties each JSON key to its member, for reading and for writing alike. The order matters too:
// enregistrerClient walks this table to lay out the keys of a new record.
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
  // The whole source object is kept beside the typed members, because versJson hands it back to
  // the writer. Input that is not an object leaves an empty one, so origine is an object after
  // each reading.
  c.origine = j.is_object() ? j : Json::object();
  return c;
}

Json Client::versJson() const { return ecrireEnregistrement(*this, champsClient(), origine); }

std::shared_ptr<const std::vector<Client>> lireClients(Environnement& env) {
  return VueCollection<Client>::lire(env, cle::clients);
}

// The result points into the given vector, so the caller must keep that list alive while using it.
// An empty id is turned away before the scan and cannot match a record whose id is empty.
const Client* trouverClient(const std::vector<Client>& clients, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const auto& c : clients)
    if (c.id == id) return &c;
  return nullptr;
}

// ---- the customer operation -------------------------------------------------------------

Client enregistrerClient(Environnement& env, const Json& champs) {
  const Json donnees = champs.is_object() ? champs : Json::object();
  // Checked on the raw number, before Client::lire turns it into a member. A ceiling beyond the
  // limit must be refused aloud: read as 0 it would mean no ceiling at all in depassePlafond.
  if (auto it = donnees.find("plafond"); it != donnees.end() && it->is_number()) {
    double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > MONTANT_MAXIMUM)
      throw ErreurChamp("plafond", "Montant trop grand : au plus 1 000 000 000 000."_fr);
  }
  // Held until the end of the function, since existant points into this list.
  auto clients = lireClients(env);
  const std::string idDonne = texteDe(donnees, "id");
  // An id that matches no customer is not an error: the save goes on as a creation, and the given
  // id is dropped for a new one.
  const Client* existant = trouverClient(*clients, idDonne);
  size_t position = 0;
  if (existant) position = static_cast<size_t>(existant - clients->data());

  Client resultat;
  if (existant) {
    // The stored record is the base and the given keys go over it, so a key left out keeps its
    // value: an id with just a telephone changes the telephone alone.
    Json fusion = existant->versJson();
    for (auto it = donnees.begin(); it != donnees.end(); ++it) fusion[it.key()] = it.value();
    // The copy above may have overwritten id and code; both are put back, so an edit cannot change
    // a customer's identity.
    fusion["id"] = existant->id;
    fusion["code"] = existant->code;
    // The creation date is the stored one (a record without one keeps none).
    if (existant->origine.contains("creeLe")) fusion["creeLe"] = existant->origine["creeLe"];
    else fusion.erase("creeLe");
    resultat = Client::lire(fusion);
  } else {
    Json base = Json::object();
    // These three are set further down, once the checks have passed, so given values for them are
    // ignored.
    for (auto it = donnees.begin(); it != donnees.end(); ++it)
      if (it.key() != "id" && it.key() != "code" && it.key() != "creeLe") base[it.key()] = it.value();
    resultat = Client::lire(base);
  }
  // Trimmed before the checks, so that a name made of blanks counts as empty and the lengths are
  // those of the text to be stored.
  resultat.nom = rogner(resultat.nom);
  resultat.telephone = rogner(resultat.telephone);
  resultat.adresse = rogner(resultat.adresse);
  resultat.note = rogner(resultat.note);
  // A negative ceiling becomes 0, which depassePlafond takes as no ceiling.
  if (resultat.plafond < 0) resultat.plafond = 0;

  if (resultat.nom.empty()) throw ErreurChamp("nom", "Le nom du client est obligatoire."_fr);
  verifierLongueur(resultat.nom, LONGUEUR_NOM, "nom", "Nom"_fr);
  verifierLongueur(resultat.telephone, LONGUEUR_LIBELLE, "telephone", "Téléphone"_fr);
  verifierLongueur(resultat.adresse, LONGUEUR_NOTE, "adresse", "Adresse"_fr);
  verifierLongueur(resultat.note, LONGUEUR_NOTE, "note", "Note"_fr);
  const std::string nomCompare = minuscules(resultat.nom);
  // Names are compared without case or outer blanks, so "Awa" and " awa " clash. The edited
  // customer is skipped by id, or he could not be saved under his own name.
  for (const auto& c : *clients)
    if (c.id != (existant ? existant->id : std::string()) && minuscules(rogner(c.nom)) == nomCompare)
      throw ErreurChamp("nom", "Un client porte déjà ce nom."_fr);

  if (!existant) {
    std::vector<Json> codes;
    codes.reserve(clients->size());
    for (const auto& c : *clients) codes.push_back(Json{{"code", c.code}});
    resultat.id = env.nouvelId();
    resultat.code = prochainCode(codes, "CLI");
    resultat.creeLe = env.maintenantIso();
    // A new record in the usual field order: the table's, then anything else given.
    Json ordre = Json::object();
    // The null placeholders fix the place of each table key. The loop after it fills the given
    // ones in place and appends unknown keys at the end.
    for (const auto& c : champsClient()) ordre[std::string(c.nom)] = nullptr;
    for (auto it = resultat.origine.begin(); it != resultat.origine.end(); ++it) ordre[it.key()] = *it;
    resultat.origine = std::move(ordre);
  }
  const Json enregistrement = resultat.versJson();
  // Read back from the JSON just built, so the caller and the cached list get the record as a
  // reading of the stored one gives it.
  resultat = Client::lire(enregistrement);

  const std::string_view cle = cle::clients;
  // Must be read before the write: apresEcriture is told the generation that the collection had
  // before this change.
  uint64_t avant = env.stockage.generation(cle);
  if (existant) {
    env.stockage.remplacer(cle, enregistrement);
    // The index found at the start serves here again, as an edit leaves the customer at his place
    // in the list.
    VueCollection<Client>::apresEcriture(env, cle, avant, [&](std::vector<Client>& v) { v[position] = resultat; });
  } else {
    // A new customer goes to the head of the collection, and the cached list gets him at the front
    // too; the two orders must stay the same.
    env.stockage.ajouterEnTete(cle, enregistrement);
    VueCollection<Client>::apresEcriture(env, cle, avant,
                                         [&](std::vector<Client>& v) { v.insert(v.begin(), resultat); });
  }
  noterEvenement(env, existant ? "client_modifie" : "client_cree", resultat.code + " " + resultat.nom);
  return resultat;
}

// Goes through JSON to share the merge and the checks above.
Client enregistrerClient(Environnement& env, const Client& client) { return enregistrerClient(env, client.versJson()); }

// ---- positions ------------------------------------------------------------------------

const PositionCredit* PositionsCredit::trouver(std::string_view clientId) const {
  // The pointer leads into this object's own list and must not outlive it; positionClient copies
  // the position out for that reason.
  auto it = index_.find(std::string(clientId));
  return it == index_.end() ? nullptr : &liste_[it->second];
}

int64_t PositionsCredit::du(std::string_view clientId) const {
  const PositionCredit* p = trouver(clientId);
  return p ? p->du : 0;
}

// The index entry is made first: the current size is the place the position is about to take, and
// p.clientId is still intact before the move. emplace does not replace, so adding the same
// customer twice would leave the index on his first position.
void PositionsCredit::ajouter(PositionCredit p) {
  index_.emplace(p.clientId, liste_.size());
  liste_.push_back(std::move(p));
}

// Payments are not tied to a sale here: a customer's pot pays his open sales from the oldest on.
// With open sales of 5000 and then 3000 and a pot of 6000, the first is covered, the second keeps
// 2000, and du is 2000. A surplus is left out, so du does not go below 0.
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
  // A customer with payments but no open sale gets a position as well, with nothing due.
  for (const Encaissement& e : encaissements) {
    if (e.annule || e.clientId.empty()) continue;
    auto [it, nouveau] = comptes.try_emplace(e.clientId);
    if (nouveau) ordre.push_back(e.clientId);
    it->second.pot += e.montant;
  }

  const std::string jour(aujourdhui);
  PositionsCredit positions;
  for (const std::string& id : ordre) {
    Compte& c = comptes[id];
    // Dates are compared as text, which follows time as long as they are written in ISO form. The
    // stable sort leaves sales of equal date in stored order.
    std::stable_sort(c.ouvertes.begin(), c.ouvertes.end(),
                     [](const Vente* a, const Vente* b) { return a->date < b->date; });
    PositionCredit p;
    p.clientId = id;
    int64_t pot = c.pot;
    const Vente* plusAncienne = nullptr;
    for (const Vente* v : c.ouvertes) {
      const int64_t ouvert = v->total - v->paye;
      // A negative pot counts as 0 here: it covers nothing, but does not add to the debt either.
      const int64_t applique = std::min(std::max<int64_t>(pot, 0), ouvert);
      pot -= applique;
      if (ouvert - applique > 0) {
        // The sales run by date, so the first one with something left is the oldest unpaid one; it
        // alone sets the due date and the delay.
        if (!plusAncienne) plusAncienne = v;
        p.ventesOuvertes.push_back({v->id, ouvert - applique});
        p.du += ouvert - applique;
      }
    }
    if (plusAncienne) {
      p.plusAncienne = plusAncienne->date;
      p.echeance = !plusAncienne->echeance.empty() ? plusAncienne->echeance : ajouterJours(plusAncienne->date, DELAI_CREDIT);
      // A due date equal to today is not late yet, because the comparison is strict.
      if (p.echeance < jour) p.joursRetard = std::max<int64_t>(0, joursEntre(p.echeance, jour));
    }
    positions.ajouter(std::move(p));
  }
  return positions;
}

// A ceiling of 0 or an unknown customer means no limit, and reaching the ceiling exactly is
// allowed: with 10000, a debt of 8000 takes 2000 more, but not 2001.
bool depassePlafond(const Client* client, int64_t detteActuelle, int64_t creditSupplementaire) {
  return client && client->plafond > 0 && detteActuelle + creditSupplementaire > client->plafond;
}

bool depassePlafond(Environnement& env, std::string_view clientId, int64_t detteActuelle,
                    int64_t creditSupplementaire) {
  auto clients = lireClients(env);
  return depassePlafond(trouverClient(*clients, clientId), detteActuelle, creditSupplementaire);
}

// ---- positions from the store -------------------------------------------------------------

namespace {

// A stored amount as the record reading gives it: a finite number within the
// limit, rounded; anything else 0.
int64_t montantLu(Stockage::Requete& q, int i) {
  if (q.nul(i)) return 0;
  double v = q.reel(i);
  if (!std::isfinite(v) || std::fabs(v) > MONTANT_MAXIMUM) return 0;
  return arrondiMontant(v);
}

// Both macros need the table alias l in the query and a string literal as argument, since it is
// pasted into the JSON path. A value that is not text reads as an empty string.
#define KOBEL_TEXTE_JSON(champ) \
  "CASE json_type(l.texte,'$." champ "') WHEN 'text' THEN json_extract(l.texte,'$." champ "') ELSE '' END"
// Without an ELSE, a value that is not a number comes out as NULL, which montantLu counts as 0.
#define KOBEL_NOMBRE_JSON(champ) \
  "CASE WHEN json_type(l.texte,'$." champ "') IN ('integer','real') THEN json_extract(l.texte,'$." champ "') END"

// The open credit sales, in stored order, with what the positions read of them.
std::vector<Vente> ventesACredit(Environnement& env) {
  std::vector<Vente> ventes;
  Stockage::Requete q(env.stockage,
                      "SELECT l.id, " KOBEL_TEXTE_JSON("clientId") ", " KOBEL_TEXTE_JSON("date") ", " KOBEL_TEXTE_JSON(
                          "echeance") ", " KOBEL_NOMBRE_JSON("total") ", " KOBEL_NOMBRE_JSON("paye") ", "
                                      "json_type(l.texte,'$.annulee')='true' "
                                      "FROM lignes l WHERE l.cle=? ORDER BY l.position");
  q.lier(1, cle::ventes);
  while (q.ligne()) {
    Vente v;
    v.clientId = q.texte(1);
    v.total = montantLu(q, 4);
    v.paye = montantLu(q, 5);
    v.annulee = q.entier(6) != 0;
    // The same test as in positionsCredit, made here so that settled sales are dropped before
    // their remaining texts are copied. Those returned carry just the fields filled here and are
    // not complete records.
    if (v.annulee || v.clientId.empty() || v.total <= v.paye) continue;
    v.id = q.texte(0);
    v.date = q.texte(2);
    v.echeance = q.texte(3);
    ventes.push_back(std::move(v));
  }
  return ventes;
}

// Each paying customer once, in the order of his first payment (then of his
// first write-off), with the sum of his payments and write-offs.
std::vector<Encaissement> pots(Environnement& env) {
  // One summed entry per customer gives the same positions as the single payments would, because
  // positionsCredit merely adds them up.
  std::vector<Encaissement> liste;
  std::unordered_map<std::string, size_t> rang;
  auto ajouter = [&](std::string client, int64_t montant) {
    if (client.empty()) return;
    // The map keeps an index and not a pointer, since the vector may move its entries as it grows.
    // The key is copied, so client can still be moved afterwards.
    auto [it, nouveau] = rang.try_emplace(client, liste.size());
    if (nouveau) {
      Encaissement e;
      e.clientId = std::move(client);
      liste.push_back(std::move(e));
    }
    liste[it->second].montant += montant;
  };
  {
    Stockage::Requete q(env.stockage, "SELECT " KOBEL_TEXTE_JSON("clientId") ", " KOBEL_NOMBRE_JSON(
                                          "montant") ", json_type(l.texte,'$.annule')='true' "
                                                     "FROM lignes l WHERE l.cle=? ORDER BY l.position");
    q.lier(1, cle::encaissements);
    while (q.ligne())
      if (q.entier(2) == 0) ajouter(q.texte(0), montantLu(q, 1));
  }
  {
    // The amount is taken from the index column, but the JSON decides whether it is a number;
    // otherwise it counts as 0.
    Stockage::Requete q(env.stockage,
                        "SELECT i.client, CASE WHEN json_type(l.texte,'$.montant') IN ('integer','real') THEN i.montant END "
                        "FROM lignes l JOIN index_kobel_durim_creances_perdues_v1 i ON i.position=l.position "
                        "WHERE l.cle=? ORDER BY l.position");
    q.lier(1, cle::creancesPerdues);
    while (q.ligne()) ajouter(q.texte(0), montantLu(q, 1));
  }
  return liste;
}

#undef KOBEL_TEXTE_JSON
#undef KOBEL_NOMBRE_JSON

}  // namespace

// The returned pointer stays valid after a later change: a new computation puts another object in
// the cache and leaves this one as it was.
std::shared_ptr<const PositionsCredit> positionsClients(Environnement& env) {
  struct Cache {
    uint64_t ventes = 0, encaissements = 0, pertes = 0;
    std::string jour;
    std::shared_ptr<const PositionsCredit> positions;
  };
  std::any& a = env.stockage.memoire("clients:positions");
  if (!a.has_value()) a = std::make_shared<Cache>();
  Cache& c = *std::any_cast<std::shared_ptr<Cache>&>(a);
  const uint64_t gv = env.stockage.generation(cle::ventes), ge = env.stockage.generation(cle::encaissements),
                 gp = env.stockage.generation(cle::creancesPerdues);
  // The day belongs to the cache key because joursRetard grows with it, even when nothing is
  // written.
  const std::string jour = env.aujourdhui();
  if (!c.positions || c.ventes != gv || c.encaissements != ge || c.pertes != gp || c.jour != jour) {
    // A collection kept as a plain text (damaged, or written by hand) has no
    // rows to query: computed from its records then.
    bool lignes = true;
    // A collection that does not exist yet does not force the slow way; one that exists in another
    // form does, for the three together.
    for (std::string_view k : {cle::ventes, cle::encaissements, cle::creancesPerdues})
      if (env.stockage.existe(k) && !env.stockage.estCollection(k)) lignes = false;
    c.positions = std::make_shared<const PositionsCredit>(
        lignes ? positionsCredit(ventesACredit(env), pots(env), jour) : positionsCompletes(env));
    c.ventes = gv;
    c.encaissements = ge;
    c.pertes = gp;
    c.jour = jour;
  }
  return c.positions;
}

// Computed afresh from this customer's own sales, payments and write-offs, without the shared
// cache. A customer with none of these gets an empty position bearing his id.
PositionCredit positionClient(Environnement& env, std::string_view clientId) {
  std::vector<Encaissement> paiements =
      encaissementsAvecPertes(encaissementsDuClient(env, clientId), creancesPerduesDuClient(env, clientId));
  PositionsCredit p = positionsCredit(ventesDuClient(env, clientId), paiements, env.aujourdhui());
  if (const PositionCredit* trouve = p.trouver(clientId)) return *trouve;
  PositionCredit vide;
  vide.clientId = std::string(clientId);
  return vide;
}

// The slow way: each sale is read as a full record, so it needs no rows to query, and the result
// comes from the same positionsCredit.
PositionsCredit positionsCompletes(Environnement& env) {
  std::vector<Vente> ventes;
  for (const Json& j : env.stockage.lireCollection(cle::ventes)) ventes.push_back(Vente::lire(j));
  return positionsCredit(ventes, encaissementsAvecPertes(env), env.aujourdhui());
}

}  // namespace kobel
