#include "ui/money/comptes/comptes.hpp"

#include <cmath>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace kobel {

const std::vector<TypeCompte> TYPES_COMPTE = {
    {"caisse", "Caisse"_fr}, {"mobile", "Mobile money"_fr}, {"banque", "Banque"_fr}, {"tontine", "Tontine"_fr}};

bool estTypeCompte(std::string_view type) {
  for (const auto& t : TYPES_COMPTE)
    if (t.type == type) return true;
  return false;
}

std::string libelleTypeCompte(std::string_view type) {
  for (const auto& t : TYPES_COMPTE)
    if (t.type == type) return tr(t.libelle);
  return std::string(type);
}

const std::vector<TypeOperation> TYPES_OPERATION = {
    {"depense", "Dépense"_fr, -1},
    {"retrait", "Retrait personnel"_fr, -1},
    {"apport", "Apport personnel"_fr, 1},
    {"transfert", "Transfert"_fr, 0},
    {"autre-recette", "Autre recette"_fr, 1},
    {"ecart-caisse", "Écart de caisse"_fr, 0},
    {"pret-recu", "Prêt reçu"_fr, 1},
    {"echeance-pret", "Échéance de prêt"_fr, -1},
    {"impot", "Impôt"_fr, -1},
    {"avance", "Avance sur salaire"_fr, -1},
    {"salaire", "Salaire"_fr, -1},
};

namespace {

struct NatureFlux {
  std::string_view nature;
  TexteFr libelle;
};
const NatureFlux NATURES_FLUX[] = {{"vente", "Vente"_fr},
                                   {"encaissement", "Paiement d'un client"_fr},
                                   {"achat", "Achat"_fr},
                                   {"paiement-fournisseur", "Paiement à un fournisseur"_fr}};

const TexteFr* libelleFr(std::string_view nature) {
  for (const auto& t : TYPES_OPERATION)
    if (t.type == nature) return &t.libelle;
  for (const auto& n : NATURES_FLUX)
    if (n.nature == nature) return &n.libelle;
  return nullptr;
}

}  // namespace

std::string libelleNature(std::string_view nature) {
  const TexteFr* l = libelleFr(nature);
  return l ? tr(*l) : std::string(nature);
}

std::string_view libelleNatureFr(std::string_view nature) {
  const TexteFr* l = libelleFr(nature);
  return l ? l->fr : nature;
}

// ---- records --------------------------------------------------------------------

namespace {

const ChampsEnregistrement<Compte>& champsCompte() {
  static const ChampsEnregistrement<Compte> champs = {
      {"id", &Compte::id},     {"code", &Compte::code},
      {"nom", &Compte::nom},   {"type", &Compte::type},
      {"soldeOuverture", &Compte::soldeOuverture}, {"actif", &Compte::actif}};
  return champs;
}

const ChampsEnregistrement<Operation>& champsOperation() {
  static const ChampsEnregistrement<Operation> champs = {
      {"id", &Operation::id},
      {"numero", &Operation::numero},
      {"date", &Operation::date},
      {"type", &Operation::type},
      {"compteId", &Operation::compteId},
      {"montant", &Operation::montant},
      {"libelle", &Operation::libelle},
      {"annulee", &Operation::annulee},
      {"motifAnnulation", &Operation::motifAnnulation},
      {"versCompteId", &Operation::versCompteId},
      {"categorie", &Operation::categorie},
      {"sens", &Operation::sens},
      {"pretId", &Operation::pretId},
      {"numeroEcheance", &Operation::numeroEcheance},
      {"capital", &Operation::capital},
      {"interets", &Operation::interets},
      {"obligationId", &Operation::obligationId},
      {"periode", &Operation::periode},
      {"employeId", &Operation::employeId},
      {"brut", &Operation::brut},
      {"avanceDeduite", &Operation::avanceDeduite},
      {"retenuesSociales", &Operation::retenuesSociales},
      {"chargesPatronales", &Operation::chargesPatronales},
  };
  return champs;
}

}  // namespace

Compte Compte::lire(const Json& j) {
  Compte c = lireEnregistrement(j, champsCompte());
  c.origine = j.is_object() ? j : Json::object();
  return c;
}

Json Compte::versJson() const { return ecrireEnregistrement(*this, champsCompte(), origine); }

std::string nomCompte(const Compte& c) {
  if ((c.id == "caisse" && c.nom == "Caisse") || (c.id == "mobile" && c.nom == "Mobile money") ||
      (c.id == "banque" && c.nom == "Banque"))
    return trTexte(c.nom);
  return c.nom;
}

Operation Operation::lire(const Json& j) {
  Operation o = lireEnregistrement(j, champsOperation());
  o.objet = j.is_object() ? j : Json::object();
  return o;
}

std::optional<Operation> Operation::lireTexte(std::string_view texte) {
  Operation o;
  switch (lireEnregistrementTexte(texte, champsOperation(), o)) {
    case LectureTexte::Lu:
      return o;
    case LectureTexte::SansId:
      return std::nullopt;
    case LectureTexte::General:
      break;
  }
  auto j = lireJson(texte);
  if (!j || !j->is_object() || !estTexte(*j, "id")) return std::nullopt;
  Operation r = Operation::lire(*j);
  r.objet = Json::object();  // the journal keeps the typed fields only
  return r;
}

int signeOperation(const Operation& o) {
  if (o.type == "ecart-caisse") return static_cast<int>(o.sens);
  if (o.type == "apport" || o.type == "autre-recette" || o.type == "pret-recu") return 1;
  return -1;
}

// ---- accounts -------------------------------------------------------------------

namespace {

std::vector<Compte> comptesParDefaut() {
  std::vector<Compte> r;
  const char* const defauts[][3] = {
      {"caisse", "CPT-0001", "Caisse"}, {"mobile", "CPT-0002", "Mobile money"}, {"banque", "CPT-0003", "Banque"}};
  for (const auto& d : defauts) {
    Compte c;
    c.id = d[0];
    c.code = d[1];
    c.nom = d[2];
    c.type = d[0];
    c.soldeOuverture = 0;
    c.actif = true;
    r.push_back(Compte::lire(c.versJson()));
  }
  return r;
}

// Absent, or exactly an empty list: the defaults may be written.
bool videOuAbsent(const Stockage& s) {
  auto texte = s.lireTexte(cle::comptes);
  if (!texte) return true;
  auto j = lireJson(*texte);
  return j && j->is_array() && j->empty();
}

}  // namespace

LectureComptes lireComptesDetail(Environnement& env) {
  auto vue = VueCollection<Compte>::lire(env, cle::comptes);
  if (!vue->empty()) return {*vue, false};
  LectureComptes r{comptesParDefaut(), false};
  if (!videOuAbsent(env.stockage)) {
    r.illisible = true;  // kept as it stands: never replaced behind the user's back
    return r;
  }
  std::vector<Json> liste;
  for (const auto& c : r.comptes) liste.push_back(c.versJson());
  try {
    env.stockage.ecrireCollection(cle::comptes, liste);
  } catch (const ErreurStockage&) {
    // Returned all the same; the next reading tries again.
  }
  return r;
}

std::vector<Compte> lireComptes(Environnement& env) { return lireComptesDetail(env).comptes; }

Compte enregistrerCompte(Environnement& env, const DonneesCompte& d) {
  LectureComptes lus = lireComptesDetail(env);
  if (lus.illisible)
    throw ErreurMetier("La liste des comptes enregistrée est illisible : elle n'a pas été modifiée."_fr);
  std::vector<Compte> comptes = std::move(lus.comptes);
  const std::string nom = rogner(d.nom);
  if (nom.empty()) throw ErreurChamp("nom", "Donnez un nom au compte."_fr);
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom du compte"_fr);
  const std::string cherche = minuscules(nom);
  for (const auto& c : comptes)
    if (c.id != d.id && minuscules(rogner(c.nom)) == cherche) throw ErreurChamp("nom", "Un compte porte déjà ce nom."_fr);
  if (!estTypeCompte(d.type)) throw ErreurChamp("type", "Choisissez le type du compte."_fr);
  if (!std::isfinite(d.soldeOuverture) || std::fabs(d.soldeOuverture) > MONTANT_MAXIMUM)
    throw ErreurChamp("soldeOuverture", "Montant trop grand : au plus 1 000 000 000 000."_fr);

  Compte* existant = nullptr;
  if (!d.id.empty())
    for (auto& c : comptes)
      if (c.id == d.id) existant = &c;
  Compte c;
  if (existant) {
    c = *existant;
  } else {
    std::vector<Json> codes;
    for (const auto& x : comptes) codes.push_back(Json{{"code", x.code}});
    c.id = env.nouvelId();
    c.code = prochainCode(codes, "CPT");
  }
  c.nom = nom;
  c.type = d.type;
  c.actif = d.actif;
  c.soldeOuverture = arrondiMontant(d.soldeOuverture);
  c = Compte::lire(c.versJson());
  if (existant) *existant = c;
  else comptes.push_back(c);
  std::vector<Json> liste;
  for (const auto& x : comptes) liste.push_back(x.versJson());
  env.stockage.enregistrerCollection(cle::comptes, liste);
  return c;
}

std::string compteDuMode(const std::vector<Compte>& comptes, std::string_view mode) {
  std::string_view type = mode == "Mobile money" ? "mobile" : mode == "Banque" ? "banque" : "caisse";
  const Compte* inactif = nullptr;
  for (const auto& c : comptes)
    if (c.type == type) {
      if (c.actif) return c.id;
      if (!inactif) inactif = &c;
    }
  if (inactif) return inactif->id;
  return comptes.empty() ? std::string() : comptes.front().id;
}

// ---- operations -----------------------------------------------------------------

namespace {

// The amount given: rounded first, then checked (non-finite, huge or not above 0 is refused).
int64_t montantOperation(const Json& donnees) {
  const Json* m = donnees.is_object() && donnees.contains("montant") ? &donnees["montant"] : nullptr;
  if (!m || !m->is_number()) throw ErreurChamp("montant", "Indiquez un montant."_fr);
  const double v = m->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > MONTANT_MAXIMUM) throw ErreurChamp("montant", "Indiquez un montant."_fr);
  const int64_t r = arrondiMontant(v);
  if (r <= 0) throw ErreurChamp("montant", "Indiquez un montant."_fr);
  return r;
}

// The instant a number's year is taken from: the operation's date, now when
// it is no instant.
int64_t instantDuNumero(const std::string& date, int64_t maintenantMs) {
  int64_t ms = maintenantMs;
  if (!lireInstant(date, ms)) ms = maintenantMs;
  return ms;
}

// Operations are numbered OPE-YYYY-counter: the store keeps their counters.
const bool operationsDeclarees = inscrireCollection(DeclarationCollection{
    std::string(cle::operations), {{"numero", "numero", ColonneIndexee::Genre::Texte, false}}, "", true, true});

}  // namespace

Operation enregistrerOperation(Environnement& env, const Json& donnees) {
  if (!donnees.is_object()) throw ErreurChamp("montant", "Indiquez un montant."_fr);
  const int64_t montant = montantOperation(donnees);
  const std::string compteId = texteDe(donnees, "compteId");
  if (compteId.empty()) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
  const std::string type = texteDe(donnees, "type");
  if (type == "transfert") {
    const std::string vers = texteDe(donnees, "versCompteId");
    if (vers.empty() || vers == compteId) throw ErreurChamp("versCompteId", "Choisissez deux comptes différents."_fr);
  }
  verifierLongueur(texteDe(donnees, "libelle"), LONGUEUR_NOTE, "libelle", "Libellé"_fr);

  Json j = donnees;
  std::string date = texteDe(j, "date");
  int64_t instant = 0;
  if (date.empty()) {
    date = env.maintenantIso();
    j["date"] = date;
  } else if (!lireInstant(date, instant)) {
    throw ErreurChamp("date", "Indiquez une date valide."_fr);
  }
  // The record's fields first, in their usual order, then every field given.
  Json r = Json::object();
  r["id"] = env.nouvelId();
  r["numero"] = numeroSuivant(env.stockage, cle::operations, "OPE", instantDuNumero(date, env.maintenantMs()));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "id" && it.key() != "numero") r[it.key()] = *it;
  r["montant"] = montant;
  r["annulee"] = false;
  r.erase("motifAnnulation");

  const uint64_t avant = env.stockage.generation(cle::operations);
  env.stockage.ajouterEnTete(cle::operations, r);
  Operation o = Operation::lire(r);
  tresorerieApresOperation(env, avant, o, false);
  return o;
}

std::optional<Operation> chercherOperation(Environnement& env, std::string_view id) {
  auto e = env.stockage.chercher(cle::operations, id);
  if (!e) return std::nullopt;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object() || !estTexte(*j, "id")) return std::nullopt;
  return Operation::lire(*j);
}

Operation annulerOperation(Environnement& env, std::string_view id, std::string_view motifDonne) {
  const std::string motif = rogner(motifDonne);
  if (motif.empty()) throw ErreurChamp("motif", "Indiquez le motif de l'annulation."_fr);
  verifierLongueur(motif, LONGUEUR_NOTE, "motif", "Motif de l'annulation"_fr);
  auto o = chercherOperation(env, id);
  if (!o || o->annulee) throw ErreurMetier("Opération introuvable ou déjà annulée."_fr);
  Json j = o->objet;
  j["annulee"] = true;
  j["motifAnnulation"] = motif;
  const uint64_t avant = env.stockage.generation(cle::operations);
  if (!env.stockage.remplacer(cle::operations, j)) throw ErreurMetier("Opération introuvable ou déjà annulée."_fr);
  Operation r = Operation::lire(j);
  tresorerieApresOperation(env, avant, r, true);
  return r;
}

bool annulationPermise(const Operation& o, std::string_view idLigne) {
  if (idLigne.rfind("op:", 0) != 0) return false;
  if (idLigne.size() >= 5 && idLigne.substr(idLigne.size() - 5) == ":vers") return false;
  if (o.annulee || !o.pretId.empty()) return false;
  return o.type != "impot" && o.type != "salaire" && o.type != "avance";
}

int64_t compterCaisse(Environnement& env, std::string_view compteId, double compte) {
  if (!std::isfinite(compte) || compte < 0 || compte > MONTANT_MAXIMUM)
    throw ErreurChamp("compte", "Indiquez un montant."_fr);
  if (compteId.empty()) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
  const std::vector<Compte> comptes = lireComptes(env);
  auto soldes = Tresorerie::lire(env).soldes(comptes);
  auto it = soldes.find(std::string(compteId));
  const int64_t calcule = it == soldes.end() ? 0 : it->second;
  const int64_t ecart = arrondiMontant(compte) - calcule;
  if (ecart == 0) return 0;
  const bool exces = ecart > 0;
  enregistrerOperation(env, Json{{"date", env.maintenantIso()},
                                 {"type", "ecart-caisse"},
                                 {"compteId", std::string(compteId)},
                                 {"montant", exces ? ecart : -ecart},
                                 {"sens", exces ? 1 : -1},
                                 {"libelle", exces ? "Excédent de caisse" : "Manquant de caisse"}});
  return ecart;
}

std::vector<Operation> lireOperations(Environnement& env) {
  std::vector<Operation> r;
  env.stockage.pourChaque(cle::operations, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    if (j && j->is_object() && estTexte(*j, "id")) r.push_back(Operation::lire(*j));
    return true;
  });
  return r;
}

}  // namespace kobel
