/*
 * Converts sales and customer payments between JSON and typed records, validates and stores sales,
 * cancels them, and computes period figures and register pages. A new sale is fully checked first,
 * then one transaction numbers it, stores it, moves the stock and logs it; a cancellation flags
 * the stored record and reverses the movements that sale made. The collections, their indexed
 * columns and the triggers behind the open-credit table are registered while globals initialise,
 * and the SQL further down depends on those names. Figures and register pages use the indexed
 * columns, and fall back to reading whole records when a collection is kept as plain text.
 */
#include "ui/sales/ventes/ventes.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

// Returns a pointer into MODES_PAIEMENT, so the caller must not free it; null means the mode is
// unknown. The loop variable has to stay a reference, or the returned address would be that of a
// local copy.
const ModePaiement* modePaiement(std::string_view nom) {
  for (const auto& m : MODES_PAIEMENT)
    if (m.nom == nom) return &m;
  return nullptr;
}

bool estModePaiement(std::string_view mode) { return modePaiement(mode) != nullptr; }

// Stricter than estModePaiement: the mode must be known and also name an account type.
bool estModeReglement(std::string_view mode) {
  const ModePaiement* m = modePaiement(mode);
  return m && !m->typeCompte.empty();
}

// An unknown mode is shown under its raw stored name, so a record holding one still displays
// something.
std::string libelleModePaiement(std::string_view mode) {
  const ModePaiement* m = modePaiement(mode);
  return m ? tr(m->libelle) : std::string(mode);
}

// ---- records ------------------------------------------------------------------

namespace {

// The article identifier is left out of this table because an empty one is written as null;
// LigneVente::lire and versJson handle it by hand. The table is built once, on the first call.
const ChampsEnregistrement<LigneVente>& champsLigne() {
  static const ChampsEnregistrement<LigneVente> champs = {
      {"libelle", &LigneVente::libelle},
      {"quantite", &LigneVente::quantite, GenreChamp::Quantite},
      {"prixUnitaire", &LigneVente::prixUnitaire, GenreChamp::Decimal},
      {"remise", &LigneVente::remise, GenreChamp::Decimal},
  };
  return champs;
}

// Fields written by hand around the table (nullable texts, the lines).
const ChampsEnregistrement<Vente>& champsVente() {
  static const ChampsEnregistrement<Vente> champs = {
      {"id", &Vente::id},
      {"numero", &Vente::numero},
      {"date", &Vente::date},
      {"remise", &Vente::remise},
      {"total", &Vente::total},
      {"paye", &Vente::paye},
      {"mode", &Vente::mode},
      {"vendeur", &Vente::vendeur},
      {"origine", &Vente::origine},
      {"note", &Vente::note},
      {"magasinId", &Vente::magasinId, true},
      {"annulee", &Vente::annulee},
      {"annuleeLe", &Vente::annuleeLe, true},
      {"motifAnnulation", &Vente::motifAnnulation, true},
  };
  return champs;
}

const ChampsEnregistrement<Encaissement>& champsEncaissement() {
  static const ChampsEnregistrement<Encaissement> champs = {
      {"id", &Encaissement::id},           {"numero", &Encaissement::numero},
      {"date", &Encaissement::date},       {"clientId", &Encaissement::clientId},
      {"montant", &Encaissement::montant}, {"mode", &Encaissement::mode},
      {"note", &Encaissement::note},       {"annule", &Encaissement::annule},
  };
  return champs;
}

Json texteOuNul(const std::string& t) { return t.empty() ? Json(nullptr) : Json(t); }

// The fields in the order a new record is written.
Json squeletteVente() {
  // The nulls only reserve each key's place, which works as long as Json keeps insertion order.
  // Vente::versJson then overwrites them, including clientId, lignes and echeance, which it fills
  // outside the table.
  Json j = Json::object();
  for (const char* n : {"id", "numero", "date", "clientId", "lignes", "remise", "total", "paye", "mode", "echeance",
                        "vendeur", "origine", "note"})
    j[n] = nullptr;
  return j;
}

}  // namespace

LigneVente LigneVente::lire(const Json& j) {
  LigneVente l = lireEnregistrement(j, champsLigne());
  l.articleId = texteDe(j, "articleId");
  Json autres = champsInconnus(j, champsLigne());
  // articleId is not in the table, so it would count as an unknown field. Left in autres, it would
  // overwrite the line's current articleId when versJson copies autres last.
  autres.erase("articleId");
  if (!autres.empty()) l.autres = std::move(autres);
  return l;
}

// Unknown fields are added back after the known ones, so a line read and written again keeps what
// this code does not understand.
Json LigneVente::versJson() const {
  Json j = Json::object();
  j["articleId"] = texteOuNul(articleId);
  j.update(ecrireEnregistrement(*this, champsLigne()));
  if (autres.is_object())
    for (auto it = autres.begin(); it != autres.end(); ++it) j[it.key()] = *it;
  return j;
}

// Entries of "lignes" that are not objects are skipped, and a missing or non-array "lignes" gives
// a sale without lines.
Vente Vente::lire(const Json& j) {
  Vente v = lireEnregistrement(j, champsVente());
  v.clientId = texteDe(j, "clientId");
  v.echeance = texteDe(j, "echeance");
  if (auto it = j.is_object() ? j.find("lignes") : j.end(); j.is_object() && it != j.end() && it->is_array())
    for (const auto& l : *it)
      if (l.is_object()) v.lignes.push_back(LigneVente::lire(l));
  // The whole source object is kept so that versJson can lay the typed fields over it and preserve
  // keys that have no member here.
  v.objet = j.is_object() ? j : Json::object();
  return v;
}

// Starts from the object the sale was read from, or from the ordered skeleton for a new sale, then
// lays the current fields over it. The lines are rebuilt entirely from lignes, so a change made to
// the array inside objet is lost.
Json Vente::versJson() const {
  Json j = objet.is_object() && !objet.empty() ? objet : squeletteVente();
  j = ecrireEnregistrement(*this, champsVente(), j);
  j["clientId"] = texteOuNul(clientId);
  j["echeance"] = texteOuNul(echeance);
  Json lignesJson = Json::array();
  for (const auto& l : lignes) lignesJson.push_back(l.versJson());
  j["lignes"] = std::move(lignesJson);
  return j;
}

Encaissement Encaissement::lire(const Json& j) {
  Encaissement e = lireEnregistrement(j, champsEncaissement());
  e.objet = j.is_object() ? j : Json::object();
  return e;
}

Json Encaissement::versJson() const { return ecrireEnregistrement(*this, champsEncaissement(), objet); }

// ---- arithmetic -----------------------------------------------------------------

int64_t montantLigne(const LigneVente& ligne) {
  return montantLigne(ligne.quantite, ligne.prixUnitaire, ligne.remise);
}

}  // namespace kobel

namespace kobel {

// Adds line amounts that are already whole, then takes off the rounded discount on the sale, never
// going below zero. Lines worth 5 000 and 2 500 with a discount of 500 give 7 000; with a discount
// of 8 000 they give 0, which enregistrerVente refuses.
int64_t totalVente(const std::vector<LigneVente>& lignes, double remise) {
  int64_t somme = 0;
  for (const auto& l : lignes) somme += montantLigne(l);
  return std::max<int64_t>(0, somme - arrondiMontant(remise));
}

// Splits the sum handed over into what is kept, the change and what remains due; a negative sum
// counts as zero. For 7 500 due, 10 000 gives paye 7 500, rendu 2 500, reste 0, while 5 000 gives
// paye 5 000, rendu 0, reste 2 500.
Reglement reglement(int64_t du, double donne) {
  const int64_t h = std::max<int64_t>(0, arrondiMontant(donne));
  Reglement r;
  r.paye = std::min(du, h);
  r.rendu = std::max<int64_t>(0, h - du);
  r.reste = std::max<int64_t>(0, du - h);
  return r;
}

// ---- figures (pure) ---------------------------------------------------------------

StatistiquesVentes statistiquesVentes(const std::vector<Vente>& ventes, const std::vector<Encaissement>& encaissements,
                                      std::string_view debut, std::string_view fin) {
  StatistiquesVentes s;
  for (const auto& v : ventes) {
    // The period includes debut and excludes fin, so a sale dated exactly fin belongs to the next
    // period. Dates are compared as text, so the bounds and the records must share one sortable
    // form.
    if (v.annulee || v.date < debut || v.date >= fin) continue;
    s.ventes += v.total;
    s.nombre += 1;
    // Credit is what was unpaid at the time of the sale; later payments raise encaisse without
    // lowering it. Sales of 10 000 (4 000 paid) and 5 000 (fully paid) plus a payment of 3 000
    // give ventes 15 000, credits 6 000, encaisse 12 000 and panierMoyen 7 500.
    s.credits += v.total - v.paye;
    s.encaisse += v.paye;
    int64_t ms = 0;
    // Zero stands for "no sale yet", so the first readable date always replaces it. A sale with an
    // unreadable date still counts in the sums.
    if (lireInstant(v.date, ms) && (s.premiereMs == 0 || ms < s.premiereMs)) s.premiereMs = ms;
  }
  for (const auto& e : encaissements)
    if (!e.annule && e.date >= debut && e.date < fin) s.encaisse += e.montant;
  s.panierMoyen = s.nombre ? arrondiMontant(static_cast<double>(s.ventes) / static_cast<double>(s.nombre)) : 0;
  return s;
}

// Groups the lines of uncancelled sales by article, or by label when a line has no article, and
// returns at most n groups by descending amount. Only line amounts are added: a discount on the
// whole sale is not spread over them, so the groups can add up to more than the sales' totals.
std::vector<MeilleurArticle> meilleursArticles(const std::vector<Vente>& ventes, size_t n) {
  std::vector<MeilleurArticle> groupes;
  // Two maps keep a free label from merging with an article whose identifier happens to be the
  // same text. They hold positions rather than pointers, because groupes may reallocate as it
  // grows.
  std::map<std::string, size_t> parArticle, parLibelle;
  for (const auto& v : ventes) {
    if (v.annulee) continue;
    for (const auto& l : v.lignes) {
      auto& index = l.articleId.empty() ? parLibelle : parArticle;
      const std::string& cle = l.articleId.empty() ? l.libelle : l.articleId;
      // groupes.size() is read before the push, so a new key gets the position its group is about
      // to take. The label shown is the one on the first line met for that key.
      auto [it, nouveau] = index.try_emplace(cle, groupes.size());
      if (nouveau) groupes.push_back({l.libelle, 0, 0});
      auto& g = groupes[it->second];
      g.montant += montantLigne(l);
      // Rounding after each addition stops binary fractions such as 0.1 + 0.2 from drifting over
      // many lines.
      g.quantite = arrondiQuantite(g.quantite + l.quantite);
    }
  }
  // The stable sort leaves groups of equal amount in the order they were first met, so the ranking
  // does not vary between calls.
  std::stable_sort(groupes.begin(), groupes.end(),
                   [](const MeilleurArticle& a, const MeilleurArticle& b) { return a.montant > b.montant; });
  if (groupes.size() > n) groupes.resize(n);
  return groupes;
}

// ---- the store ----------------------------------------------------------------------

namespace {

// These names must stay above SCHEMA_CREDIT and the two declarations: globals of one source file
// initialise in order of definition, and the SQL below is assembled from them at that moment.
const std::string TABLE_VENTES = tableCollection(cle::ventes);
const std::string TABLE_ENCAISSEMENTS = tableCollection(cle::encaissements);

// The open credit sales (with a customer, not cancelled, total above paid),
// kept by SQLite itself beside the sales' rows for the customers' positions
// (ventesACredit): triggers on the rows write and remove them in the
// statement that writes or removes a sale, so the table always follows the
// collection, whatever writes it (a sale, a cancellation, an import, a
// restore). It holds the few texts the positions need; the first opening of a
// store made before it fills it once.
#define KOBEL_TEXTE(t, champ) "(CASE json_type(" t ",'$." champ "') WHEN 'text' THEN json_extract(" t ",'$." champ "') ELSE '' END)"
// What the sale's own columns already say (the customer "" unless a text, the
// amounts 0 unless numbers, cancelled when true), so only an open credit
// sale has its text read.
#define KOBEL_COLONNES_CREDIT(x) \
  x ".rang, " x ".client, " x ".id, " KOBEL_TEXTE(x ".texte", "date") ", " KOBEL_TEXTE(x ".texte", "echeance") ", " x ".total, " x ".paye"
// x must be a string literal, since the SQL is built by joining adjacent literals: "new" inside
// the triggers, "l" in the first fill. A sale of 7 500 with 7 500 paid fails the last test and
// stays out of the table.
#define KOBEL_CONDITION_CREDIT(x) x ".client<>'' AND " x ".annulee=0 AND " x ".total>" x ".paye"
// The statements can run again on a store that already has them. Their order matters: the first
// fill has to come before the row in ventes_credit_etat, whose presence switches the fill off. The
// update trigger deletes the old row and inserts one only if the sale is still open credit, which
// is how a cancelled sale leaves the table.
const std::string SCHEMA_CREDIT =
    // The former table, kept beside the rows of the shared table of records.
    "DROP TRIGGER IF EXISTS credit_ventes_ins; DROP TRIGGER IF EXISTS credit_ventes_maj;"
    "DROP TRIGGER IF EXISTS credit_ventes_sup; DROP TABLE IF EXISTS credit_ventes; DROP TABLE IF EXISTS credit_ventes_etat;"
    "CREATE TABLE IF NOT EXISTS ventes_credit(rang INTEGER PRIMARY KEY, client TEXT NOT NULL, id TEXT NOT NULL, "
    "date TEXT NOT NULL, echeance TEXT NOT NULL, total REAL NOT NULL, paye REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ventes_credit_etat(rempli INTEGER);"
    "CREATE TRIGGER IF NOT EXISTS ventes_credit_ins AFTER INSERT ON " + TABLE_VENTES +
    " WHEN " KOBEL_CONDITION_CREDIT("new") " BEGIN INSERT OR REPLACE INTO ventes_credit SELECT "
    KOBEL_COLONNES_CREDIT("new") "; END;"
    "CREATE TRIGGER IF NOT EXISTS ventes_credit_maj AFTER UPDATE ON " + TABLE_VENTES +
    " BEGIN DELETE FROM ventes_credit WHERE rang=old.rang; INSERT OR REPLACE INTO ventes_credit SELECT "
    KOBEL_COLONNES_CREDIT("new") " WHERE " KOBEL_CONDITION_CREDIT("new") "; END;"
    "CREATE TRIGGER IF NOT EXISTS ventes_credit_sup AFTER DELETE ON " + TABLE_VENTES +
    " BEGIN DELETE FROM ventes_credit WHERE rang=old.rang; END;"
    // Filled once: the one-row guard comes first (CROSS JOIN keeps it outside),
    // so that an opening of a filled store reads no sale.
    "INSERT OR REPLACE INTO ventes_credit SELECT " KOBEL_COLONNES_CREDIT("l") " FROM (SELECT 1 WHERE NOT EXISTS "
    "(SELECT 1 FROM ventes_credit_etat)) e CROSS JOIN " + TABLE_VENTES + " l WHERE " KOBEL_CONDITION_CREDIT("l") ";"
    "INSERT INTO ventes_credit_etat SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM ventes_credit_etat);";
#undef KOBEL_TEXTE
#undef KOBEL_COLONNES_CREDIT
#undef KOBEL_CONDITION_CREDIT

// Sales: the customer (a customer's account), the instant, the number, the
// total, the amount paid and the cancellation. Three indexes, one page each
// per sale: the customer (the store's own), the counter of a number (prefix
// and year, the store's own for a numbered collection), and the period's
// index (instant, cancelled, total, paid) that holds everything the period's
// figures and the register's pages need, so neither reads a record to count
// or sum. The counter index the module kept itself before the store did is
// dropped.
const bool ventesDeclarees = inscrireCollection(DeclarationCollection{
    std::string(cle::ventes),
    {{"client", "clientId", ColonneIndexee::Genre::Texte, true, true},
     {"instant", "date", ColonneIndexee::Genre::Instant, false},
     {"numero", "numero", ColonneIndexee::Genre::Texte, false},
     {"total", "total", ColonneIndexee::Genre::Nombre, false},
     {"paye", "paye", ColonneIndexee::Genre::Nombre, false},
     {"annulee", "annulee", ColonneIndexee::Genre::Booleen, false}},
    "DROP INDEX IF EXISTS ventes_compteurs;"
    "CREATE INDEX IF NOT EXISTS ventes_periodes ON " + TABLE_VENTES + "(instant, annulee, total, paye);" +
        SCHEMA_CREDIT,
    true, true});

// The constant exists for the effect of its initialiser, which registers the collection.
// statistiquesVentes names encaissements_periodes in an INDEXED BY clause, and SQLite rejects such
// a query if the index does not exist, so the name must change in both places together.
const bool encaissementsDeclares = inscrireCollection(DeclarationCollection{
    std::string(cle::encaissements),
    {{"client", "clientId", ColonneIndexee::Genre::Texte},
     {"instant", "date", ColonneIndexee::Genre::Instant, false},
     {"numero", "numero", ColonneIndexee::Genre::Texte, false},
     {"montant", "montant", ColonneIndexee::Genre::Nombre, false},
     {"annule", "annule", ColonneIndexee::Genre::Booleen, false}},
    "DROP INDEX IF EXISTS encaissements_compteurs;"
    "CREATE INDEX IF NOT EXISTS encaissements_periodes ON " + TABLE_ENCAISSEMENTS + "(instant, annule, montant);",
    true, true});

// The instant of a stored date (normalised by instantNormalise below).
int64_t instantDe(const std::string& instant) {
  int64_t ms = 0;
  lireInstant(instant, ms);
  return ms;
}

// An incoming date in the stored instant form; now when empty.
std::string instantNormalise(Environnement& env, const std::string& date, const char* champ) {
  std::string t = rogner(date);
  if (t.empty()) return env.maintenantIso();
  int64_t ms = 0;
  if (!lireInstant(t, ms)) throw ErreurChamp(champ, "Date invalide."_fr);
  // The date is written again from the instant it denotes, so inputs spelled differently for the
  // same moment are stored alike. The figures computed over lists compare dates as text and need
  // that.
  return instantIso(ms);
}

// The finiteness test is needed because NaN compares false with everything and would pass both
// range checks. Zero and the maximum itself are accepted.
void verifierMontant(double x, const char* champ, TexteFr negatif) {
  if (!std::isfinite(x) || x < 0) throw ErreurChamp(champ, negatif);
  if (x > MONTANT_MAXIMUM) throw ErreurChamp(champ, "Montant trop grand : au plus 1 000 000 000 000."_fr);
}

bool clientExiste(Environnement& env, const std::string& id) {
  return env.stockage.chercher(cle::clients, id).has_value();
}

// An absent record, unreadable JSON and JSON that is not an object all give nullopt, so callers
// report the three alike as not found.
std::optional<Json> objetStocke(Stockage& s, std::string_view cle, std::string_view id) {
  auto e = s.chercher(cle, id);
  if (!e) return std::nullopt;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

}  // namespace

// The values are given by position and must follow the field order of SaisieVente. The source
// object goes along last, which carries unknown fields into the new sale.
SaisieVente saisieVente(const Vente& v) {
  return SaisieVente{v.date,    v.clientId, v.lignes,  v.remise, v.total,     v.paye, v.mode,
                     v.echeance, v.vendeur, v.origine, v.note,   v.magasinId, v.objet};
}

// Works on a copy of the input and makes every check before opening the transaction, so a refused
// sale writes nothing. A refusal throws ErreurChamp with the name of the field at fault. The
// returned sale carries the number and identifier given here.
Vente enregistrerVente(Environnement& env, const SaisieVente& s) {
  Vente v;
  v.date = s.date;
  v.clientId = s.clientId;
  v.lignes = s.lignes;
  v.remise = s.remise;
  v.total = s.total;
  v.paye = s.paye;
  v.mode = s.mode;
  v.echeance = s.echeance;
  v.vendeur = texteLigne(s.vendeur);
  v.origine = s.origine;
  v.note = texteNote(s.note);
  v.magasinId = s.magasinId;
  if (s.autres.is_object()) v.objet = s.autres;
  if (v.lignes.empty()) throw ErreurChamp("lignes", "La vente ne contient aucune ligne."_fr);
  for (auto& l : v.lignes) {
    l.articleId = texteLigne(l.articleId);
    l.libelle = texteLigne(l.libelle);
    // The test applies to the rounded quantity, so a positive quantity small enough to round to
    // zero is refused too.
    if (!std::isfinite(l.quantite) || arrondiQuantite(l.quantite) <= 0)
      throw ErreurChamp("quantite", "La quantité de chaque ligne doit être supérieure à zéro."_fr);
    if (l.quantite > QUANTITE_MAXIMUM)
      throw ErreurChamp("quantite", "Quantité trop grande : au plus 1 000 000 000."_fr);
    l.quantite = arrondiQuantite(l.quantite);
    verifierMontant(l.prixUnitaire, "prixUnitaire", "Le prix unitaire ne peut pas être négatif."_fr);
    verifierMontant(l.remise, "remise", "La remise ne peut pas être négative."_fr);
    verifierLongueur(l.libelle, LONGUEUR_NOM, "libelle", "Libellé"_fr);
  }
  verifierMontant(static_cast<double>(v.remise), "remise", "La remise ne peut pas être négative."_fr);
  if (v.total <= 0) throw ErreurChamp("total", "Le montant de la vente doit être supérieur à zéro."_fr);
  // The caller's total is compared with one recomputed here, after the quantities were rounded, so
  // both sides must use rounded quantities. One line worth 3 000 with a sale discount of 500 must
  // arrive with a total of 2 500.
  if (v.total != totalVente(v.lignes, static_cast<double>(v.remise)))
    throw ErreurChamp("total", "Le total ne correspond pas aux lignes de la vente."_fr);
  if (v.paye < 0 || v.paye > v.total)
    throw ErreurChamp("paye", "Le montant payé doit être compris entre zéro et le total de la vente."_fr);
  v.clientId = rogner(v.clientId);
  // From here the amount paid decides what else is required. For a total of 10 000: with 0 paid,
  // the mode is credit, and a customer and a due date are needed; with 4 000 paid, a real payment
  // mode, a customer and a due date; with 10 000 paid, a real payment mode and no due date, the
  // customer being optional.
  if (v.paye < v.total && v.clientId.empty())
    throw ErreurChamp("clientId", "Une vente à crédit doit être rattachée à un client."_fr);
  if (!v.clientId.empty() && !clientExiste(env, v.clientId)) throw ErreurChamp("clientId", "Client introuvable."_fr);
  if (!estModePaiement(v.mode)) throw ErreurChamp("mode", "Mode de paiement inconnu."_fr);
  if (v.paye == 0 && v.mode != MODE_CREDIT)
    throw ErreurChamp("mode", "Une vente sans paiement est enregistrée en « Crédit »."_fr);
  if (v.paye > 0 && v.mode == MODE_CREDIT)
    throw ErreurChamp("mode", "Choisissez le mode de paiement de la somme reçue."_fr);
  v.echeance = rogner(v.echeance);
  if (v.paye == v.total && !v.echeance.empty())
    throw ErreurChamp("echeance", "Une vente payée entièrement n'a pas d'échéance."_fr);
  if (v.paye < v.total && v.echeance.empty())
    throw ErreurChamp("echeance", "Indiquez la date d'échéance du reste dû."_fr);
  int64_t midi = 0;
  // The due date stays a plain date as typed, apart from trimming; midi only receives the result
  // of the conversion test and is not used afterwards.
  if (!v.echeance.empty() && (!estDateSeule(v.echeance) || !midiLocal(v.echeance, midi)))
    throw ErreurChamp("echeance", "Date d'échéance invalide : écrivez-la AAAA-MM-JJ."_fr);
  // This has to come before the transaction, where the number and the stock movements are both
  // derived from the normalised date.
  v.date = instantNormalise(env, v.date, "date");
  if (v.origine.empty()) v.origine = std::string(ORIGINE_CAISSE);
  if (v.origine != ORIGINE_CAISSE && v.origine != ORIGINE_FACTURE)
    throw ErreurChamp("origine", "Origine de la vente inconnue."_fr);
  v.magasinId = rogner(v.magasinId);
  // The main store is accepted by its identifier without a lookup, and an empty store is allowed;
  // any other must exist in the collection.
  if (!v.magasinId.empty() && v.magasinId != ID_MAGASIN_PRINCIPAL &&
      !env.stockage.chercher(cle::magasins, v.magasinId))
    throw ErreurChamp("magasinId", "Magasin introuvable."_fr);
  verifierLongueur(v.vendeur, LONGUEUR_NOM, "vendeur", "Vendeur"_fr);
  verifierLongueur(v.note, LONGUEUR_NOTE, "note", "Note"_fr);

  const std::string_view prefixe = v.origine == ORIGINE_FACTURE ? "FAC" : "REC";
  Vente stockee;
  // The number, the sale, its stock movements and the log entry belong to one transaction, so that
  // none is kept without the others. Number and identifier must be set before versJson, because
  // the stored text is made from them.
  env.stockage.transaction([&] {
    v.numero = numeroSuivant(env.stockage, cle::ventes, prefixe, instantDe(v.date));
    v.id = env.nouvelId();
    // s.autres may be the JSON of an earlier sale, as saisieVente passes it, so the cancellation
    // is reset here along with the new number and identifier, and versJson lays these fields over
    // that object.
    v.annulee = false;
    v.annuleeLe.clear();
    v.motifAnnulation.clear();
    Json j = v.versJson();
    env.stockage.ajouterEnTete(cle::ventes, j);
    auto mouvements = mouvementsVente(env, VenteAStocker::lire(j), +1);
    // Movements take the date of the sale rather than the current time, so a sale entered
    // afterwards moves the stock on its own day.
    for (auto& m : mouvements) m.date = v.date;
    ajouterMouvements(env, std::move(mouvements));
    std::string detail = v.numero + " " + std::to_string(v.total) + " F";
    if (v.paye < v.total) detail += " (crédit " + std::to_string(v.total - v.paye) + " F)";
    noterEvenement(env, "vente", detail);
    // Reading the sale back from the JSON also fills objet, so the caller can change this sale and
    // write it again without losing a field.
    stockee = Vente::lire(j);
  });
  return stockee;
}

// Keeps the sale in the collection, flags it with the date and reason, and adds opposite stock
// movements in the same transaction. The stored JSON is edited directly instead of going through
// versJson, so the rest of the record stays as it was. The amounts and the customer's payments are
// not touched.
Vente annulerVente(Environnement& env, const SaisieAnnulation& saisie) {
  const std::string& venteId = saisie.id;
  const std::string& motif = saisie.motif;
  Vente resultat;
  env.stockage.transaction([&] {
    auto j = objetStocke(env.stockage, cle::ventes, venteId);
    if (!j) throw ErreurMetier("Vente introuvable."_fr);
    Vente v = Vente::lire(*j);
    // Cancelling twice returns the sale unchanged and, above all, does not bring the goods back a
    // second time. The test comes before the check of the reason, so a repeated call succeeds even
    // with an empty one.
    if (v.annulee) {
      resultat = std::move(v);
      return;
    }
    const std::string raison = texteLigne(motif);
    if (raison.empty()) throw ErreurChamp("motif", "Indiquez le motif de l'annulation."_fr);
    verifierLongueur(raison, LONGUEUR_NOTE, "motif", "Motif de l'annulation"_fr);

    (*j)["annulee"] = true;
    (*j)["annuleeLe"] = env.maintenantIso();
    (*j)["motifAnnulation"] = raison;
    // This update also fires the ventes_credit_maj trigger, which takes the cancelled sale out of
    // the open credits.
    if (!env.stockage.remplacer(cle::ventes, *j)) throw ErreurMetier("Vente introuvable."_fr);

    // The goods come back exactly as the sale took them out: its own stored
    // movements, found through the article column, reversed.
    std::vector<Mouvement> retours;
    // Each article is listed once: if two lines sold the same one, visiting it per line would find
    // the same movements twice and return double the goods.
    std::vector<std::string> articles;
    for (const auto& l : v.lignes)
      if (!l.articleId.empty() && std::find(articles.begin(), articles.end(), l.articleId) == articles.end())
        articles.push_back(l.articleId);
    for (const auto& a : articles) {
      auto lignes = env.stockage.page(cle::mouvements, 0, 1'000'000,
                                      {Filtre{"article", a}, Filtre{"reference", v.numero}});
      for (auto it = lignes.rbegin(); it != lignes.rend(); ++it) {
        auto m = lireLigneMouvement(it->texte);
        // The reference alone is not enough, since a cancellation writes its movements under the
        // same number; only those of type "vente" are to be reversed.
        if (!m || m->type != "vente" || m->reference != v.numero || m->articleId != a) continue;
        Mouvement r;
        r.articleId = m->articleId;
        r.magasinId = m->magasinId;
        // A stored quantity of -3 comes back as +3. Store and unit cost are copied from the
        // original movement, so the goods return to the place they left, at the cost they left
        // with.
        r.quantite = arrondiQuantite(-m->quantite);
        r.type = "annulation-vente";
        r.coutUnitaire = m->coutUnitaire;
        r.reference = v.numero;
        if (r.quantite != 0) retours.push_back(std::move(r));
      }
    }
    ajouterMouvements(env, std::move(retours));
    noterEvenement(env, "vente_annulee", v.numero + " : " + raison);
    resultat = Vente::lire(*j);
  });
  return resultat;
}

std::string instantSaisi(Environnement& env, const std::string& date, const char* champ) {
  return instantNormalise(env, date, champ);
}

// Expects an instant already normalised, as instantSaisi returns it, because the conversion here
// does not report a date it cannot read.
std::string numeroEncaissement(Environnement& env, const std::string& instant) {
  return numeroSuivant(env.stockage, cle::encaissements, "ENC", instantDe(instant));
}

// ---- reading ------------------------------------------------------------------------

std::optional<Vente> chercherVente(Environnement& env, std::string_view id) {
  auto j = objetStocke(env.stockage, cle::ventes, id);
  // A record without a text identifier counts as not found, the same rule venteDuTexte applies to
  // the register.
  if (!j || !j->contains("id") || !(*j)["id"].is_string()) return std::nullopt;
  return Vente::lire(*j);
}

namespace {
// An empty customer returns nothing instead of matching the records that have no customer.
// Cancelled records are included, so callers must filter them, and texts that cannot be read are
// skipped.
template <class T>
std::vector<T> duClient(Environnement& env, std::string_view cle, std::string_view clientId) {
  std::vector<T> r;
  if (clientId.empty()) return r;
  for (auto& e : env.stockage.page(cle, 0, 100'000'000, {Filtre{"client", std::string(clientId)}}))
    if (auto j = lireJson(e.texte); j && j->is_object()) r.push_back(T::lire(*j));
  return r;
}
}  // namespace

std::vector<Vente> ventesDuClient(Environnement& env, std::string_view clientId) {
  return duClient<Vente>(env, cle::ventes, clientId);
}

std::vector<Encaissement> encaissementsDuClient(Environnement& env, std::string_view clientId) {
  return duClient<Encaissement>(env, cle::encaissements, clientId);
}

// Builds partial sales from the table the triggers maintain: only the identifier, customer, dates
// and amounts are filled, so these objects must not be saved back. The amount paid is the one
// recorded on the sale; payments received later are not deducted.
std::vector<Vente> ventesACredit(Environnement& env) {
  std::vector<Vente> ventes;
  Stockage::Requete q(env.stockage,
                      "SELECT id, client, date, echeance, total, paye FROM ventes_credit ORDER BY rang DESC");
  while (q.ligne()) {
    Vente v;
    v.total = q.nul(4) ? 0 : montantStocke(q.reel(4));
    v.paye = q.nul(5) ? 0 : montantStocke(q.reel(5));
    if (v.total <= v.paye) continue;  // equal once rounded as the record reads them
    v.id = q.texte(0);
    v.clientId = q.texte(1);
    v.date = q.texte(2);
    v.echeance = q.texte(3);
    ventes.push_back(std::move(v));
  }
  return ventes;
}

// Passes the customer and amount from the indexed columns without parsing any record. The query is
// still open while f runs.
void pourChaqueEncaissementActif(Environnement& env, const std::function<void(std::string&&, int64_t)>& f) {
  Stockage::Requete q(env.stockage, "SELECT client, montant FROM " + TABLE_ENCAISSEMENTS +
                                        " WHERE annule=0 ORDER BY rang DESC");
  while (q.ligne()) f(q.texte(0), q.nul(1) ? 0 : montantStocke(q.reel(1)));
}

// ---- figures from the store -----------------------------------------------------------

namespace {

// A period bound as an instant; none when it is no readable date ("0000", "9999").
std::optional<int64_t> borne(std::string_view t) {
  int64_t ms = 0;
  if (!lireInstant(std::string(t), ms)) return std::nullopt;
  return ms;
}

// The placeholders come in the order start, then end, and lierPeriode binds them in that order;
// both must receive the same two optionals.
std::string conditionsPeriode(std::optional<int64_t> debut, std::optional<int64_t> fin) {
  std::string c;
  if (debut) c += " AND instant>=?";
  if (fin) c += " AND instant<?";
  return c;
}

// premier is the 1-based index of the first placeholder. With only an end bound, that bound takes
// premier itself, since no start placeholder was written.
void lierPeriode(Stockage::Requete& q, int premier, std::optional<int64_t> debut, std::optional<int64_t> fin) {
  if (debut) q.lier(premier++, *debut);
  if (fin) q.lier(premier, *fin);
}

template <class T>
std::vector<T> toutLire(Stockage& s, std::string_view cle) {
  std::vector<T> r;
  for (const auto& j : s.lireCollection(cle)) r.push_back(T::lire(j));
  return r;
}

}  // namespace

// Gives the same figures as the version over lists, but lets SQLite sum the indexed columns. A
// bound that is not a readable date leaves that side of the period open.
StatistiquesVentes statistiquesVentes(Environnement& env, std::string_view debut, std::string_view fin) {
  Stockage& s = env.stockage;
  // A collection kept as a plain text (restored as another program wrote it): read as it stands.
  if ((s.existe(cle::ventes) && !s.estCollection(cle::ventes)) ||
      (s.existe(cle::encaissements) && !s.estCollection(cle::encaissements)))
    return statistiquesVentes(toutLire<Vente>(s, cle::ventes), toutLire<Encaissement>(s, cle::encaissements), debut,
                              fin);
  auto d = borne(debut), f = borne(fin);
  StatistiquesVentes r;
  {
    // Plain sums of the whole amounts this program writes (a per-row
    // rounding would double the time of a long period).
    Stockage::Requete q(s, "SELECT COUNT(*), TOTAL(total), TOTAL(paye), MIN(instant) FROM " + std::string(TABLE_VENTES) +
                               " INDEXED BY ventes_periodes WHERE annulee=0" + conditionsPeriode(d, f));
    lierPeriode(q, 1, d, f);
    if (q.ligne()) {
      r.nombre = q.entier(0);
      r.ventes = arrondiMontant(q.reel(1));
      r.encaisse = arrondiMontant(q.reel(2));
      // The credit must be computed here, while encaisse still holds only what was paid on the
      // sales; the payments added below would otherwise reduce it.
      r.credits = r.ventes - r.encaisse;
      // MIN over no rows is NULL, so the first instant is read only when a sale was counted. TOTAL
      // needs no such guard, as it returns 0 in that case.
      if (r.nombre > 0) r.premiereMs = q.entier(3);
    }
  }
  {
    Stockage::Requete q(s, "SELECT TOTAL(montant) FROM " + std::string(TABLE_ENCAISSEMENTS) +
                               " INDEXED BY encaissements_periodes WHERE annule=0" + conditionsPeriode(d, f));
    lierPeriode(q, 1, d, f);
    if (q.ligne()) r.encaisse += arrondiMontant(q.reel(0));
  }
  r.panierMoyen = r.nombre ? arrondiMontant(static_cast<double>(r.ventes) / static_cast<double>(r.nombre)) : 0;
  return r;
}

}  // namespace kobel

// ---- the register ---------------------------------------------------------------------

namespace kobel {

namespace {

using NomsClients = std::unordered_map<std::string, std::string>;

// The map of customer names is a derived value tied to the customers collection, so a search does
// not parse every customer again. The shared pointer keeps the map alive while a caller uses it.
std::shared_ptr<const NomsClients> nomsClients(Environnement& env) {
  return valeurDerivee<NomsClients>(env, "ventes:noms-clients", {cle::clients}, [&] {
    NomsClients noms;
    env.stockage.pourChaque(cle::clients, [&](Enregistrement&& e) {
      if (auto j = lireJson(e.texte); j && j->is_object()) noms.emplace(e.id, texteDe(*j, "nom"));
      return true;
    });
    return noms;
  });
}

// Lower case: plain ASCII by hand, anything else through the Unicode mapping.
void enMinuscules(std::string& t) {
  // The loop may stop with the start of the text already lowered; that does no harm, because the
  // Unicode mapping then goes over the whole text again.
  bool ascii = true;
  for (char& c : t) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!ascii) t = minuscules(t);
}

// The value of the first `"champ":"…"` from `depuis`, and where it ends; false
// when there is none. `echappe` tells a value holding an escape.
bool valeurTexte(std::string_view t, std::string_view marque, size_t& depuis, std::string_view& valeur, bool& echappe) {
  size_t p = t.find(marque, depuis);
  if (p == std::string_view::npos) return false;
  p += marque.size();
  size_t f = t.find('"', p);
  // A quote after a backslash is taken as part of the value: in "Riz \"25 kg\"" the search moves
  // on to the last quote. This is only approximate for a value that ends in a backslash, but
  // echappe is then set and texteDeRecherche discards the result. The flag is never cleared here,
  // so one flag covers several calls.
  while (f != std::string_view::npos && t[f - 1] == '\\') {
    echappe = true;
    f = t.find('"', f + 1);
  }
  if (f == std::string_view::npos) return false;
  valeur = t.substr(p, f - p);
  if (valeur.find('\\') != std::string_view::npos) echappe = true;
  depuis = f + 1;
  return true;
}

// What a search looks into: the number, the customer's name and the line
// labels, joined by spaces. Taken straight from the stored text as the
// program writes it; a text with escapes (or another layout) is read whole.
void texteDeRecherche(std::string_view t, const std::unordered_map<std::string, std::string>& noms, std::string& h) {
  h.clear();
  bool echappe = false;
  std::string_view v;
  size_t p = 0;
  const bool numero = valeurTexte(t, "\"numero\":\"", p, v, echappe);
  if (numero) h.append(v);
  // The position goes back to the start for each kind of key, so the order of the keys in the
  // stored text does not matter. Only the labels are read one after another.
  p = 0;
  std::string_view client;
  if (valeurTexte(t, "\"clientId\":\"", p, client, echappe)) {
    auto it = noms.find(std::string(client));
    h += ' ';
    if (it != noms.end()) h += it->second;
  } else {
    h += ' ';
  }
  p = 0;
  while (valeurTexte(t, "\"libelle\":\"", p, v, echappe)) {
    h += ' ';
    h.append(v);
  }
  // A missing number marker means the text is laid out differently, for instance with a space
  // after the colon, so nothing gathered so far can be relied on.
  if (echappe || !numero) {
    // The general reading gives the same texts.
    h.clear();
    auto j = lireJson(t);
    // h stays empty for an unreadable record, so a non-empty search does not match it.
    if (!j || !j->is_object()) return;
    Vente x = Vente::lire(*j);
    auto it = noms.find(x.clientId);
    h = x.numero + " " + (it == noms.end() ? std::string() : it->second);
    for (const auto& l : x.lignes) h += " " + l.libelle;
  }
  enMinuscules(h);
}

std::optional<Vente> venteDuTexte(std::string_view texte) {
  auto j = lireJson(texte);
  if (!j || !j->is_object() || !estTexte(*j, "id")) return std::nullopt;
  return Vente::lire(*j);
}

// Every stored text of a sale of the period that matches the search, in
// stored order; f returns false to stop.
void parcourirTextes(Environnement& env, const Periode& periode, std::string_view recherche,
                     const std::function<bool(std::string_view)>& f) {
  Stockage& s = env.stockage;
  std::string cherche = rogner(recherche);
  enMinuscules(cherche);
  auto noms = nomsClients(env);
  std::string h;
  const auto d = borne(periode.debut), fi = borne(periode.fin);

  // Returning true for a text that does not match means "go on"; only f can end the walk. Both
  // sides went through enMinuscules, so case is ignored.
  auto examiner = [&](std::string_view texte) -> bool {
    if (!cherche.empty()) {
      texteDeRecherche(texte, *noms, h);
      if (h.find(cherche) == std::string::npos) return true;
    }
    return f(texte);
  };

  if (!s.estCollection(cle::ventes)) {
    // A collection kept as a plain text: its dates are read from each record.
    s.pourChaque(cle::ventes, [&](Enregistrement&& e) {
      if (d || fi) {
        auto v = venteDuTexte(e.texte);
        int64_t ms = 0;
        // Once a bound is given, a record that cannot be read or dated is left out; without bounds
        // it is still examined.
        if (!v || !lireInstant(v->date, ms) || (d && ms < *d) || (fi && ms >= *fi)) return true;
      }
      return examiner(e.texte);
    });
    return;
  }
  // The period through the instant index (CROSS JOIN keeps that table first).
  std::string sql = "SELECT texte FROM " + std::string(TABLE_VENTES) +
                    (d || fi ? " INDEXED BY ventes_periodes WHERE 1" + conditionsPeriode(d, fi) : std::string()) +
                    " ORDER BY rang DESC";
  s.lecture([&] {
    // q.vue gives a view into the current row, valid only until the next q.ligne, so f must copy
    // whatever it keeps.
    Stockage::Requete q(s, sql);
    lierPeriode(q, 1, d, fi);
    while (q.ligne())
      if (!examiner(q.vue(0))) break;
  });
}

}  // namespace

std::string nomClient(Environnement& env, std::string_view clientId) {
  if (clientId.empty()) return "";
  auto noms = nomsClients(env);
  auto it = noms->find(std::string(clientId));
  return it == noms->end() ? "" : it->second;
}

void parcourirRegistre(Environnement& env, const Periode& periode, std::string_view recherche,
                       const std::function<bool(const Vente&)>& f) {
  // A text that cannot be read as a sale is passed over without ending the walk.
  parcourirTextes(env, periode, recherche, [&](std::string_view texte) {
    auto v = venteDuTexte(texte);
    return v ? f(*v) : true;
  });
}

void parcourirTextesRegistre(Environnement& env, const Periode& periode, const std::function<bool(std::string_view)>& f) {
  parcourirTextes(env, periode, "", f);
}

// Without a search, pages come straight from the table, through the period index when there is a
// bound, and total is a real count. With a search, or a plain-text collection, the texts are
// walked and total only goes as far as the walk did.
PageVentes registreVentes(Environnement& env, const Periode& periode, std::string_view recherche, size_t debut,
                          size_t nombre) {
  PageVentes r;
  Stockage& s = env.stockage;
  const auto d = borne(periode.debut), fi = borne(periode.fin);
  if (rogner(recherche).empty() && s.estCollection(cle::ventes)) {
    if (!d && !fi) {
      // The count covers stored rows, so a row that cannot be read as a sale is counted but
      // missing from the page.
      r.total = s.compter(cle::ventes);
      for (auto& e : s.page(cle::ventes, debut, nombre))
        if (auto v = venteDuTexte(e.texte)) r.ventes.push_back(std::move(*v));
      return r;
    }
    {
      Stockage::Requete q(s, "SELECT COUNT(*) FROM " + std::string(TABLE_VENTES) + " INDEXED BY ventes_periodes WHERE 1" +
                                 conditionsPeriode(d, fi));
      lierPeriode(q, 1, d, fi);
      r.total = q.ligne() ? static_cast<size_t>(q.entier(0)) : 0;
    }
    Stockage::Requete q(s, "SELECT texte FROM " + std::string(TABLE_VENTES) + " INDEXED BY ventes_periodes WHERE 1" +
                               conditionsPeriode(d, fi) + " ORDER BY rang DESC LIMIT ? OFFSET ?");
    lierPeriode(q, 1, d, fi);
    // LIMIT and OFFSET follow the period's placeholders: with both bounds they are parameters 3
    // and 4, with one bound 2 and 3.
    const int k = 1 + (d ? 1 : 0) + (fi ? 1 : 0);
    q.lier(k, static_cast<int64_t>(nombre)).lier(k + 1, static_cast<int64_t>(debut));
    while (q.ligne())
      if (auto v = venteDuTexte(q.vue(0))) r.ventes.push_back(std::move(*v));
    return r;
  }
  // With a search: the rows of the page and one more, to tell whether others follow.
  r.complet = false;
  size_t vues = 0;
  bool fini = true;
  // For debut 20 and nombre 10, the first 20 matches are skipped, the next 10 kept, and a 31st
  // stops the walk: total is 31 and complet false. If only 25 match, the page holds 5 sales, total
  // is 25 and complet true.
  parcourirTextes(env, periode, recherche, [&](std::string_view texte) {
    if (vues >= debut + nombre) {
      fini = false;
      return false;
    }
    if (vues++ >= debut)
      if (auto v = venteDuTexte(texte)) r.ventes.push_back(std::move(*v));
    return true;
  });
  r.total = vues + (fini ? 0 : 1);
  r.complet = fini;
  return r;
}

}  // namespace kobel
