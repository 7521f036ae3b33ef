/*
 * Reads, checks and stores the money accounts and the operations made on them, and answers lookups
 * on both. Accounts are saved as one whole list, which enregistrerCompte rebuilds from what
 * lireComptesDetail returned. Operations are stored one record at a time: enregistrerOperation
 * adds at the head, annulerOperation replaces, and both then pass the change to
 * tresorerieApresOperation with the collection generation taken before the write. compterCaisse
 * joins the two halves, turning the gap between a count and a computed balance into a new
 * operation.
 */
#include "ui/money/comptes/comptes.hpp"

#include <algorithm>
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
#include "ui/sales/ventes/ventes.hpp"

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

// A signe of 0 means the type alone does not settle the direction. signeOperation does not read
// this column, so a new incoming type must be named there too, or it counts as −1.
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

// Operation types are searched first, then the natures. The pointer aims into one of the two
// constant tables; null means the key is in neither.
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

// An unknown nature comes back as a view of the caller's own text, so the result must not outlive
// the argument.
std::string_view libelleNatureFr(std::string_view nature) {
  const TexteFr* l = libelleFr(nature);
  return l ? l->fr : nature;
}

// ---- records --------------------------------------------------------------------

namespace {

// One table serves both Compte::lire and Compte::versJson, so a field added here is read and
// written alike.
const ChampsEnregistrement<Compte>& champsCompte() {
  static const ChampsEnregistrement<Compte> champs = {
      {"id", &Compte::id},     {"code", &Compte::code},
      {"nom", &Compte::nom},   {"type", &Compte::type},
      {"soldeOuverture", &Compte::soldeOuverture}, {"actif", &Compte::actif}};
  return champs;
}

// Used for reading only. enregistrerOperation writes its keys by hand, so a new field needs an
// entry here and a line there, under the same name.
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
  // The whole object is kept, not just the unknown fields, for versJson to pass to the writer;
  // anything but an object leaves an empty one.
  c.origine = j.is_object() ? j : Json::object();
  return c;
}

Json Compte::versJson() const { return ecrireEnregistrement(*this, champsCompte(), origine); }

std::string nomCompte(const Compte& c) {
  // Both id and name must match: a default account the user renamed, say id "caisse" with the name
  // "Caisse 2", is shown as typed.
  if ((c.id == "caisse" && c.nom == "Caisse") || (c.id == "mobile" && c.nom == "Mobile money") ||
      (c.id == "banque" && c.nom == "Banque"))
    return trTexte(c.nom);
  return c.nom;
}

Operation Operation::lire(const Json& j) {
  Operation o = lireEnregistrement(j, champsOperation());
  // annulerOperation writes this object back, so a field missing from champsOperation survives a
  // cancellation.
  o.objet = j.is_object() ? j : Json::object();
  return o;
}

std::optional<Operation> Operation::lireTexte(std::string_view texte) {
  Operation o;
  // The text reader settles the first two cases itself; General falls through to the full JSON
  // parse below, which applies the id rule again.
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
    // The round trip through JSON fills origine, as for an account read from the store.
    r.push_back(Compte::lire(c.versJson()));
  }
  return r;
}

// Absent, or exactly an empty list: the defaults may be written.
bool videOuAbsent(const Stockage& s) {
  auto texte = s.lireTexte(cle::comptes);
  if (!texte) return true;
  // Text that does not parse, or a list that has entries, gives false, and lireComptesDetail then
  // leaves the stored value alone.
  auto j = lireJson(*texte);
  return j && j->is_array() && j->empty();
}

}  // namespace

LectureComptes lireComptesDetail(Environnement& env) {
  auto vue = VueCollection<Compte>::lire(env, cle::comptes);
  if (!vue->empty()) return {*vue, false};
  LectureComptes r{comptesParDefaut(), false};
  // An empty view does not prove that nothing is stored: records that could not be read may also
  // leave it empty. The raw text is therefore checked before any write.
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

// Unreadable storage gives the defaults here too, with no flag to tell; a caller that means to
// save needs lireComptesDetail.
std::vector<Compte> comptesSansEcrire(Environnement& env) {
  auto vue = VueCollection<Compte>::lire(env, cle::comptes);
  return vue->empty() ? comptesParDefaut() : *vue;
}

Compte enregistrerCompte(Environnement& env, const SaisieCompte& d) {
  LectureComptes lus = lireComptesDetail(env);
  // Saving rewrites the whole list, so going on with the in-memory defaults would overwrite the
  // stored value that could not be read.
  if (lus.illisible)
    throw ErreurMetier("La liste des comptes enregistrée est illisible : elle n'a pas été modifiée."_fr);
  std::vector<Compte> comptes = std::move(lus.comptes);
  const std::string nom = texteLigne(d.nom);
  if (nom.empty()) throw ErreurChamp("nom", "Donnez un nom au compte."_fr);
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom du compte"_fr);
  const std::string cherche = minuscules(nom);
  // The account being edited is skipped, so it can keep its name; inactive accounts still hold
  // theirs. With "Caisse" stored, a new "CAISSE" is refused.
  for (const auto& c : comptes)
    if (c.id != d.id && minuscules(rogner(c.nom)) == cherche) throw ErreurChamp("nom", "Un compte porte déjà ce nom."_fr);
  if (!estTypeCompte(d.type)) throw ErreurChamp("type", "Choisissez le type du compte."_fr);
  if (std::llabs(d.soldeOuverture) > MONTANT_MAXIMUM)
    throw ErreurChamp("soldeOuverture", "Montant trop grand : au plus 1 000 000 000 000."_fr);

  // This pointer aims into comptes and is written through further down, so nothing may be added to
  // the vector in between; push_back runs only when it is null.
  Compte* existant = nullptr;
  if (!d.id.empty())
    for (auto& c : comptes)
      if (c.id == d.id) existant = &c;
  Compte c;
  if (existant) {
    // Starting from the stored account keeps its id, its code and, in origine, the fields that
    // have no member here.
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
  c.soldeOuverture = d.soldeOuverture;
  c = Compte::lire(c.versJson());
  if (existant) *existant = c;
  else comptes.push_back(c);
  std::vector<Json> liste;
  for (const auto& x : comptes) liste.push_back(x.versJson());
  env.stockage.enregistrerCollection(cle::comptes, liste);
  return c;
}

std::string compteDuMode(const std::vector<Compte>& comptes, std::string_view mode) {
  const ModePaiement* m = modePaiement(mode);
  std::string_view type = m && !m->typeCompte.empty() ? m->typeCompte : "caisse";
  const Compte* inactif = nullptr;
  for (const auto& c : comptes)
    if (c.type == type) {
      if (c.actif) return c.id;
      // Remembers the first inactive match in case no active one follows. With mobile accounts A
      // inactive and B active, B is returned; with both inactive, A.
      if (!inactif) inactif = &c;
    }
  if (inactif) return inactif->id;
  return comptes.empty() ? std::string() : comptes.front().id;
}

// ---- operations -----------------------------------------------------------------

namespace {

// The instant a number's year is taken from: the operation's date, now when
// it is no instant.
int64_t instantDuNumero(const std::string& date, int64_t maintenantMs) {
  int64_t ms = maintenantMs;
  if (!lireInstant(date, ms)) ms = maintenantMs;
  return ms;
}

// Operations are numbered OPE-YYYY-counter: the store keeps their counters.
// A loan's operations and a tax's payments are looked up through their own
// index (only the operations that name one are in it).
const bool operationsDeclarees = inscrireCollection(DeclarationCollection{
    std::string(cle::operations),
    {{"numero", "numero", ColonneIndexee::Genre::Texte, false},
     {"pret_id", "pretId", ColonneIndexee::Genre::Texte, true, true},
     {"obligation_id", "obligationId", ColonneIndexee::Genre::Texte, true, true}},
    "",
    true,
    true});

}  // namespace

Operation enregistrerOperation(Environnement& env, const SaisieOperation& s) {
  // The one amount of 0: a salary wholly taken by an advance, paid all the same
  // (it carries its gross, deductions and employer charge, and moves no money).
  const bool salaireSansNet = s.montant == 0 && s.type == "salaire" && s.brut != ABSENT && s.brut > 0;
  // Negative amounts are refused even for salaries, because the direction comes from the type and
  // sens. A salary with brut 50000, wholly deducted, passes with 0; an expense of 0 does not.
  if ((s.montant <= 0 && !salaireSansNet) || s.montant > MONTANT_MAXIMUM)
    throw ErreurChamp("montant", "Indiquez un montant."_fr);
  const bool typeConnu = std::any_of(TYPES_OPERATION.begin(), TYPES_OPERATION.end(),
                                     [&](const TypeOperation& t) { return t.type == s.type; });
  if (!typeConnu) throw ErreurChamp("type", "Choisissez le type de l'opération."_fr);
  const std::string compteId = texteLigne(s.compteId);
  if (compteId.empty()) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
  const std::string vers = texteLigne(s.versCompteId);
  if (s.type == "transfert" && (vers.empty() || vers == compteId))
    throw ErreurChamp("versCompteId", "Choisissez deux comptes différents."_fr);
  std::string date = s.date;
  int64_t instant = 0;
  if (date.empty()) date = env.maintenantIso();
  else if (!lireInstant(date, instant)) throw ErreurChamp("date", "Date invalide."_fr);
  const std::string libelle = texteLigne(s.libelle);
  verifierLongueur(libelle, LONGUEUR_NOTE, "libelle", "Libellé"_fr);

  // The record's fields in their usual order; the optional ones only when set.
  Json r = Json::object();
  r["id"] = env.nouvelId();
  // Comes after the checks, so a refused entry asks for no number. The year follows the
  // operation's date: one dated June 2023 but entered in 2024 gets a 2023 number.
  r["numero"] = numeroSuivant(env.stockage, cle::operations, "OPE", instantDuNumero(date, env.maintenantMs()));
  r["date"] = date;
  r["type"] = s.type;
  r["compteId"] = compteId;
  r["montant"] = s.montant;
  r["libelle"] = libelle;
  auto texte = [&](const char* nom, const std::string& v) {
    if (!v.empty()) r[nom] = texteLigne(v);
  };
  // 0 stands for not given and leaves the key out; a missing sens is then read back as 1.
  auto nombre = [&](const char* nom, int64_t v) {
    if (v != 0) r[nom] = v;
  };
  if (s.type == "transfert") r["versCompteId"] = vers;
  texte("categorie", s.categorie);
  nombre("sens", s.sens);
  texte("pretId", s.pretId);
  nombre("numeroEcheance", s.numeroEcheance);
  nombre("capital", s.capital);
  nombre("interets", s.interets);
  texte("obligationId", s.obligationId);
  texte("periode", s.periode);
  texte("employeId", s.employeId);
  // Tested against ABSENT, not 0, so a gross of 0 is still recorded.
  if (s.brut != ABSENT) r["brut"] = s.brut;
  nombre("avanceDeduite", s.avanceDeduite);
  nombre("retenuesSociales", s.retenuesSociales);
  nombre("chargesPatronales", s.chargesPatronales);
  r["annulee"] = false;

  // Must be read before ajouterEnTete: tresorerieApresOperation is given the generation that
  // preceded this write, and false for an addition.
  const uint64_t avant = env.stockage.generation(cle::operations);
  env.stockage.ajouterEnTete(cle::operations, r);
  Operation o = Operation::lire(r);
  tresorerieApresOperation(env, avant, o, false);
  return o;
}

std::optional<Operation> chercherOperation(Environnement& env, std::string_view id) {
  // The full parse is used rather than lireTexte, because annulerOperation needs objet complete.
  auto e = env.stockage.chercher(cle::operations, id);
  if (!e) return std::nullopt;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object() || !estTexte(*j, "id")) return std::nullopt;
  return Operation::lire(*j);
}

Operation annulerOperation(Environnement& env, const SaisieAnnulation& saisie) {
  const std::string& id = saisie.id;
  const std::string& motifDonne = saisie.motif;
  const std::string motif = texteLigne(motifDonne);
  if (motif.empty()) throw ErreurChamp("motif", "Indiquez le motif de l'annulation."_fr);
  verifierLongueur(motif, LONGUEUR_NOTE, "motif", "Motif de l'annulation"_fr);
  auto o = chercherOperation(env, id);
  if (!o || o->annulee) throw ErreurMetier("Opération introuvable ou déjà annulée."_fr);
  // The record is marked, not deleted: it keeps its number and its other fields, and only these
  // two keys change.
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
  // The size test comes first because on a shorter id, such as "op:", the subtraction would wrap
  // and substr would throw.
  if (idLigne.size() >= 5 && idLigne.substr(idLigne.size() - 5) == ":vers") return false;
  // pretId catches whatever names a loan, which is why the loan types are not listed below.
  if (o.annulee || !o.pretId.empty()) return false;
  return o.type != "impot" && o.type != "salaire" && o.type != "avance";
}

int64_t compterCaisse(Environnement& env, const SaisieComptageCaisse& saisie) {
  const std::string& compteId = saisie.compteId;
  const int64_t compte = saisie.compte;
  if (compte < 0 || compte > MONTANT_MAXIMUM)
    throw ErreurChamp("compte", "Indiquez un montant."_fr);
  const std::vector<Compte> comptes = lireComptes(env);
  if (std::none_of(comptes.begin(), comptes.end(), [&](const Compte& c) { return !compteId.empty() && c.id == compteId; }))
    throw ErreurChamp("compteId", "Choisissez le compte."_fr);
  auto soldes = Tresorerie::lire(env).soldes(comptes);
  auto it = soldes.find(compteId);
  // An account with no entry in the balances counts as 0.
  const int64_t calcule = it == soldes.end() ? 0 : it->second;
  const int64_t ecart = compte - calcule;
  if (ecart == 0) return 0;
  const bool exces = ecart > 0;
  SaisieOperation s;
  s.type = "ecart-caisse";
  s.compteId = compteId;
  // enregistrerOperation accepts positive amounts here, so the direction goes into sens. With
  // 12000 counted against 12500 computed, ecart is −500: montant 500 and sens −1 are stored, and
  // −500 is returned.
  s.montant = exces ? ecart : -ecart;
  s.sens = exces ? 1 : -1;
  s.libelle = exces ? "Excédent de caisse" : "Manquant de caisse";
  // A gap above MONTANT_MAXIMUM is refused here, for instance a count at the maximum against a
  // negative balance; the error reaches the caller.
  enregistrerOperation(env, s);
  return ecart;
}

std::vector<Operation> lireOperations(Environnement& env) {
  std::vector<Operation> r;
  env.stockage.pourChaque(cle::operations, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    // Records that are not objects with a text id are skipped without an error, so the result can
    // be shorter than the collection.
    if (j && j->is_object() && estTexte(*j, "id")) r.push_back(Operation::lire(*j));
    return true;
  });
  return r;
}

namespace {
std::vector<Operation> operationsOu(Environnement& env, const char* colonne, std::string_view valeur) {
  std::vector<Operation> r;
  if (valeur.empty()) return r;
  const Filtre f{colonne, std::string(valeur)};
  // Counting first gives the page size, so a single page starting at 0 covers the matches.
  const size_t n = env.stockage.compter(cle::operations, {f});
  for (auto& e : env.stockage.page(cle::operations, 0, n, {f})) {
    auto j = lireJson(e.texte);
    if (j && j->is_object() && estTexte(*j, "id")) r.push_back(Operation::lire(*j));
  }
  return r;
}
}  // namespace

// False both for an unknown id and for an account out of use. It reads through lireComptes, so it
// can write the default accounts.
bool compteEnService(Environnement& env, std::string_view id) {
  for (const auto& c : lireComptes(env))
    if (c.id == id && c.actif) return true;
  return false;
}

std::vector<Operation> operationsDuPret(Environnement& env, std::string_view pretId) {
  // The column name must be the one declared in operationsDeclarees, here and in
  // operationsDeLObligation.
  return operationsOu(env, "pret_id", pretId);
}

std::vector<Operation> operationsDeLObligation(Environnement& env, std::string_view obligationId) {
  return operationsOu(env, "obligation_id", obligationId);
}

}  // namespace kobel
