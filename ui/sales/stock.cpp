/*
 * Turns a log of signed stock movements into levels, weighted average costs and values, and adds
 * new movements to that log. The store holds the newest row first, while the computations work on
 * an oldest-first list. Screens read that list and its synthesis through a cache tied to the
 * store's generation number. Manual entries and transfers go through ajouterMouvements, which
 * writes the rows and extends a current cache in place, so the stored order and the cached order
 * must stay exact mirrors. Sales only get their movements built here; the caller has to add them.
 */
#include "ui/sales/stock.hpp"

#include <algorithm>
#include <any>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/sales/vues.hpp"

namespace kobel {

// ---- records -------------------------------------------------------------------

Magasin Magasin::lire(const Json& j) {
  Magasin m;
  // The whole object is kept so that versJson can give back fields this type does not know.
  m.origine = j.is_object() ? j : Json::object();
  m.id = texteDe(j, "id");
  m.code = texteDe(j, "code");
  m.nom = texteDe(j, "nom");
  // A store saved without this field counts as active.
  m.actif = boolDe(j, "actif", true);
  return m;
}

Json Magasin::versJson() const {
  // Known fields are written over the original object, so the members win over what was read.
  Json j = origine.is_object() ? origine : Json::object();
  j["id"] = id;
  j["code"] = code;
  j["nom"] = nom;
  j["actif"] = actif;
  return j;
}

namespace {
// The keys that have their own member in Mouvement. A new member needs its key here as well as in
// lire and versJson. Otherwise lire would also put the value in autres, and versJson would then
// write that old copy over the member.
constexpr std::string_view CHAMPS_MOUVEMENT[] = {"id",           "articleId", "magasinId", "quantite", "type",
                                                 "coutUnitaire", "reference", "note",      "date"};
bool champConnu(std::string_view c) {
  for (auto k : CHAMPS_MOUVEMENT)
    if (k == c) return true;
  return false;
}
}  // namespace

Mouvement Mouvement::lire(const Json& j) {
  Mouvement m;
  m.id = texteDe(j, "id");
  m.articleId = texteDe(j, "articleId");
  m.magasinId = texteDe(j, "magasinId");
  m.quantite = nombreDe(j, "quantite");
  m.type = texteDe(j, "type");
  m.coutUnitaire = nombreDe(j, "coutUnitaire");
  m.reference = texteDe(j, "reference");
  m.note = texteDe(j, "note");
  m.date = texteDe(j, "date");
  if (j.is_object() && j.size() > 0)
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!champConnu(it.key())) {
        // Created at the first unknown key, so an ordinary row carries only a null here.
        if (m.autres.is_null()) m.autres = Json::object();
        m.autres[it.key()] = it.value();
      }
  return m;
}

Json Mouvement::versJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["articleId"] = articleId;
  j["magasinId"] = magasinId;
  j["quantite"] = quantite;
  j["type"] = type;
  j["coutUnitaire"] = coutUnitaire;
  j["reference"] = reference;
  j["note"] = note;
  j["date"] = date;
  if (autres.is_object())
    for (auto it = autres.begin(); it != autres.end(); ++it)
      if (!champConnu(it.key())) j[it.key()] = it.value();
  return j;
}

// The number is +1 for types that bring stock in, -1 for those that take it out and 0 where there
// is no set direction. The computations below go by the sign of quantite itself, not by this
// column.
const std::vector<TypeMouvement> TYPES_MOUVEMENT = {
    {"initial", "Entrée de stock"_fr, +1},
    {"achat", "Achat"_fr, +1},
    {"vente", "Vente"_fr, -1},
    {"annulation-vente", "Annulation de vente"_fr, +1},
    {"annulation-achat", "Annulation d'achat"_fr, -1},
    {"perte", "Perte"_fr, -1},
    {"casse", "Casse"_fr, -1},
    {"peremption", "Péremption"_fr, -1},
    {"consommation", "Consommation"_fr, -1},
    {"retour-client", "Retour client"_fr, 0},
    {"ajustement", "Ajustement d'inventaire"_fr, 0},
    {"transfert-sortie", "Transfert (départ)"_fr, -1},
    {"transfert-entree", "Transfert (arrivée)"_fr, +1},
};

// These are types from the table above, which is where libelleMouvement finds their labels.
const std::vector<std::string_view> MOTIFS_SORTIE = {"perte", "casse", "peremption", "consommation"};

std::string libelleMouvement(std::string_view type) {
  for (const auto& t : TYPES_MOUVEMENT)
    if (t.type == type) return tr(t.libelle);
  // An unknown type is shown as it is stored, so a row from elsewhere still has a label.
  return std::string(type);
}

const std::vector<EtatStockLibelle> LIBELLES_ETAT_STOCK = {
    {"rupture", "Rupture"_fr, "rouge"},
    {"a-racheter", "À racheter"_fr, "orange"},
    {"trop", "Trop de stock"_fr, "bleu"},
    {"ok", "Normal"_fr, "vert"},
};

// An unknown state gets the last entry, so "ok" has to stay at the end of the table.
const EtatStockLibelle& libelleEtatStock(std::string_view etat) {
  for (const auto& e : LIBELLES_ETAT_STOCK)
    if (e.etat == etat) return e;
  return LIBELLES_ETAT_STOCK.back();
}

// ---- the log ---------------------------------------------------------------------

JournalMouvements::JournalMouvements() : chrono_(std::make_shared<const std::vector<Mouvement>>()) {}

// Takes the list in the store's order and turns it round, because the readers of chrono_ expect
// the oldest movement first.
JournalMouvements::JournalMouvements(std::vector<Mouvement> plusRecentsDabord) {
  std::reverse(plusRecentsDabord.begin(), plusRecentsDabord.end());
  chrono_ = std::make_shared<const std::vector<Mouvement>>(std::move(plusRecentsDabord));
}

// Shares the list without copying it. A null pointer leaves the empty list made by the default
// constructor, so chrono_ can still be read.
JournalMouvements JournalMouvements::depuisChronologique(std::shared_ptr<const std::vector<Mouvement>> v) {
  JournalMouvements j;
  if (v) j.chrono_ = std::move(v);
  return j;
}

// ---- computations ------------------------------------------------------------------

namespace {
double arrondiCentieme(double x) { return std::floor(x * 100 + 0.5) / 100; }

// Only purchases and opening stock carry a price that counts. Returns, cancelled sales and
// transfer arrivals change the quantity and leave the average alone.
bool entreeValorisee(const Mouvement& m) { return m.quantite > 0 && (m.type == "achat" || m.type == "initial"); }

// One step of the weighted average.
void pas(double& quantite, double& moyenne, const Mouvement& m) {
  if (entreeValorisee(m)) {
    // With 10 pieces at 100 and 5 bought at 130, the average is (1000 + 650) / 15 = 110. When
    // nothing is left, or the level is negative, the old average no longer weighs and the new cost
    // replaces it; this also keeps the divisor above zero.
    moyenne = quantite <= 0 ? m.coutUnitaire
                            : (quantite * moyenne + m.quantite * m.coutUnitaire) / (quantite + m.quantite);
  }
  // Added after the average, which needs the quantity from before this movement.
  quantite += m.quantite;
}

// Replays the movements (indices into the oldest-first list) by date, equal
// dates in stored order (newest first, so the higher index first). Returns the
// index of the last movement in that order.
uint32_t rejouerParDate(const std::vector<Mouvement>& chrono, std::vector<uint32_t>& indices, double& quantite,
                        double& moyenne) {
  // Dates are compared as text, which gives time order for ISO dates written in one format. A
  // batch of two rows A, B is appended as B, A with the same date, so taking the higher index
  // first replays A before B.
  auto avant = [&](uint32_t x, uint32_t y) {
    int c = chrono[x].date.compare(chrono[y].date);
    return c < 0 || (c == 0 && x > y);
  };
  const std::vector<uint32_t>* ordre = &indices;
  std::vector<uint32_t> trie;
  // The usual log is already in order, and then the indices are used without a copy. When they are
  // not, a copy is sorted and the caller's list keeps its order.
  if (!std::is_sorted(indices.begin(), indices.end(), avant)) {
    trie = indices;
    std::sort(trie.begin(), trie.end(), avant);
    ordre = &trie;
  }
  // Set here because callers may pass variables that hold nothing yet.
  quantite = 0;
  moyenne = 0;
  for (uint32_t i : *ordre) pas(quantite, moyenne, chrono[i]);
  // 0 for an empty list is also a valid index, so a caller must know by itself whether there were
  // movements.
  return ordre->empty() ? 0 : ordre->back();
}
}  // namespace

// Without a store id the movements of every store are added up. Rounding comes once, at the end,
// and removes the small binary errors of the sum: 0.1 + 0.2 gives 0.3.
double niveauStock(const JournalMouvements& mouvements, std::string_view articleId,
                   std::optional<std::string_view> magasinId) {
  double somme = 0;
  for (const auto& m : mouvements.chronologique())
    if (m.articleId == articleId && (!magasinId || m.magasinId == *magasinId)) somme += m.quantite;
  return arrondiQuantite(somme);
}

// The average is one per article over all stores. An article without movements costs 0.
double coutMoyen(const JournalMouvements& mouvements, std::string_view articleId) {
  const auto& chrono = mouvements.chronologique();
  std::vector<uint32_t> indices;
  for (size_t i = 0; i < chrono.size(); ++i)
    if (chrono[i].articleId == articleId) indices.push_back(static_cast<uint32_t>(i));
  double quantite, moyenne;
  rejouerParDate(chrono, indices, quantite, moyenne);
  return arrondiCentieme(moyenne);
}

// A negative level counts as zero, so it does not reduce the value of the other articles. The
// store filter limits the quantity only; the cost stays the one for all stores. This reads the log
// twice per article, where SyntheseStock::valeur uses totals already made.
int64_t valeurStock(const JournalMouvements& mouvements, const std::vector<std::string>& articleIds,
                    std::optional<std::string_view> magasinId) {
  double total = 0;
  for (const auto& id : articleIds)
    total += std::max(0.0, niveauStock(mouvements, id, magasinId)) * coutMoyen(mouvements, id);
  return arrondiMontant(total);
}

// The order of the tests matters: an empty stock is "rupture" even when it is also below the
// minimum. A limit of 0 means no limit. With a minimum of 5 and a maximum of 20, a level of 5 is
// "a-racheter", 20 is "ok" and 21 is "trop".
std::string_view etatStock(double niveau, double stockMin, double stockMax) {
  if (niveau <= 0) return "rupture";
  if (stockMin > 0 && niveau <= stockMin) return "a-racheter";
  if (stockMax > 0 && niveau > stockMax) return "trop";
  return "ok";
}

double quantiteACommander(double niveau, double stockMin, double stockMax) {
  if (stockMin <= 0 || niveau > stockMin) return 0;
  // Without a maximum the target is twice the minimum: a minimum of 5 and a level of 3 give 10 - 3
  // = 7. With a maximum of 20, a level of 5 gives 15.
  double cible = stockMax > 0 ? stockMax : 2 * stockMin;
  // Rounded to thousandths first, so that 5.3 - 0.3 is 5 and not 5.000000000000001.
  return std::max(0.0, std::ceil(arrondiQuantite(cible - niveau)));
}

// ---- one-pass synthesis -------------------------------------------------------------

SyntheseStock::ParArticle& SyntheseStock::article(std::string_view id) {
  // Finds the totals of an article, or starts empty ones. The map holds positions and not
  // pointers, so its entries stay right while articles_ grows.
  auto it = indexArticles_.find(id);
  if (it != indexArticles_.end()) return articles_[it->second];
  indexArticles_.emplace(std::string(id), static_cast<uint32_t>(articles_.size()));
  return articles_.emplace_back();
}

// Unlike article, this adds nothing for an unknown id, so reading cannot change the synthesis.
const SyntheseStock::ParArticle* SyntheseStock::trouver(std::string_view id) const {
  auto it = indexArticles_.find(id);
  return it == indexArticles_.end() ? nullptr : &articles_[it->second];
}

uint32_t SyntheseStock::magasin(std::string_view id) {
  auto it = indexMagasins_.find(id);
  if (it != indexMagasins_.end()) return it->second;
  // Stores are numbered from 0 in the order they are first met; the size must be taken before the
  // insertion.
  uint32_t n = static_cast<uint32_t>(indexMagasins_.size());
  indexMagasins_.emplace(std::string(id), n);
  return n;
}

// Updates the levels and the list of indices, but not the average. The caller must follow with
// rejouer or with one step of pas, otherwise the cost lags behind the level.
void SyntheseStock::compter(ParArticle& a, const Mouvement& m, uint32_t i) {
  a.indices.push_back(i);
  a.niveau += m.quantite;
  uint32_t s = magasin(m.magasinId);
  for (auto& [mag, somme] : a.parMagasin)
    if (mag == s) {
      somme += m.quantite;
      return;
    }
  a.parMagasin.emplace_back(s, m.quantite);
}

void SyntheseStock::rejouer(ParArticle& a, const std::vector<Mouvement>& chrono) {
  a.dernier = rejouerParDate(chrono, a.indices, a.quantite, a.moyenne);
}

SyntheseStock SyntheseStock::calculer(const JournalMouvements& mouvements) {
  SyntheseStock s;
  const auto& chrono = mouvements.chronologique();
  for (size_t i = 0; i < chrono.size(); ++i) s.compter(s.article(chrono[i].articleId), chrono[i], static_cast<uint32_t>(i));
  // The replay waits until the whole log has been counted, so each article is replayed once and
  // not once per movement.
  for (auto& a : s.articles_) rejouer(a, chrono);
  return s;
}

// The movement must already be in chrono at position i, after those counted before, because the
// synthesis stores indices and reads the list again when it replays.
void SyntheseStock::ajouter(const std::vector<Mouvement>& chrono, size_t i) {
  const Mouvement& m = chrono[i];
  ParArticle& a = article(m.articleId);
  // Must be asked before compter, which adds an index. dernier means nothing for an article
  // without movements.
  bool premier = a.indices.empty();
  compter(a, m, static_cast<uint32_t>(i));
  // Later than everything before: it comes last in date order, one more step.
  // Otherwise (same instant or earlier) the article is replayed.
  if (premier || m.date > chrono[a.dernier].date) {
    pas(a.quantite, a.moyenne, m);
    a.dernier = static_cast<uint32_t>(i);
  } else {
    // On an equal date the new row has the higher index and so belongs before the older rows of
    // that date. A single step at the end would put it after them and could give another average.
    rejouer(a, chrono);
  }
}

// An unknown article, an unknown store and a store that has not seen the article all give 0.
double SyntheseStock::niveau(std::string_view articleId, std::optional<std::string_view> magasinId) const {
  const ParArticle* a = trouver(articleId);
  if (!a) return 0;
  if (!magasinId) return arrondiQuantite(a->niveau);
  auto it = indexMagasins_.find(*magasinId);
  if (it == indexMagasins_.end()) return 0;
  for (const auto& [mag, somme] : a->parMagasin)
    if (mag == it->second) return arrondiQuantite(somme);
  return 0;
}

double SyntheseStock::coutMoyen(std::string_view articleId) const {
  const ParArticle* a = trouver(articleId);
  return a ? arrondiCentieme(a->moyenne) : 0;
}

// Same rule as valeurStock, taken from the totals: negative levels count as zero and the cost is
// not per store.
int64_t SyntheseStock::valeur(const std::vector<std::string>& articleIds,
                              std::optional<std::string_view> magasinId) const {
  double total = 0;
  for (const auto& id : articleIds) total += std::max(0.0, niveau(id, magasinId)) * coutMoyen(id);
  return arrondiMontant(total);
}

// ---- store calls ---------------------------------------------------------------------

std::vector<Magasin> lireMagasins(Environnement& env) {
  auto vue = VueCollection<Magasin>::lire(env, cleDe("magasins"));
  if (!vue->empty()) return *vue;
  Magasin principal;
  // The fixed id is also the one mouvementsVente uses for a sale without a store, so such sales
  // land in this store.
  principal.id = std::string(ID_MAGASIN_PRINCIPAL);
  principal.code = "MAG-01";
  principal.nom = "Magasin principal";
  principal.actif = true;
  // Passing through JSON fills origine as a later reading from the store would.
  principal = Magasin::lire(principal.versJson());
  try {
    env.stockage.ecrireCollection(cleDe("magasins"), {principal.versJson()});
  } catch (const ErreurStockage&) {
    // Returned all the same; the next read tries again.
  }
  return {principal};
}

// The default name is translated only while it is unchanged; once renamed, the store shows the
// user's own text.
std::string nomMagasin(const Magasin& m) {
  if (m.id == ID_MAGASIN_PRINCIPAL && m.nom == "Magasin principal") return tr("Magasin principal"_fr);
  return m.nom;
}

Magasin creerMagasin(Environnement& env, std::string_view nomDonne) {
  std::string nom = rogner(nomDonne);
  if (nom.empty()) throw ErreurChamp("nom", "Donnez un nom au magasin."_fr);
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom du magasin"_fr);
  // This reading creates the main store if there was none, so the first store a user adds is
  // numbered MAG-02.
  std::vector<Magasin> magasins = lireMagasins(env);
  // Names are compared without regard to case, so "Dépôt" and "DÉPÔT" cannot both exist.
  std::string cherche = minuscules(nom);
  for (const auto& m : magasins)
    if (minuscules(m.nom) == cherche) throw ErreurChamp("nom", "Un magasin porte déjà ce nom."_fr);
  char code[32];
  std::snprintf(code, sizeof code, "MAG-%02zu", magasins.size() + 1);
  Magasin m;
  m.id = env.nouvelId();
  m.code = code;
  m.nom = nom;
  m.actif = true;
  m = Magasin::lire(m.versJson());
  env.stockage.ajouterEnFin(cleDe("magasins"), m.versJson());
  return m;
}

namespace {
// The typed log (oldest first) and its synthesis, for the store they were read from.
struct CacheStock {
  const Stockage* stockage = nullptr;
  uint64_t generation = 0;
  std::shared_ptr<std::vector<Mouvement>> chrono;
  std::shared_ptr<SyntheseStock> synthese;  // made on first use
};

// The cache sits behind a shared pointer inside the any, so the reference returned here points to
// the one object that later calls find again.
CacheStock& cacheStock(Environnement& env) {
  std::any& a = env.memoire["stock:mouvements"];
  if (!a.has_value()) a = std::make_shared<CacheStock>();
  return *std::any_cast<std::shared_ptr<CacheStock>&>(a);
}

// The cache holds only for the same store object at the same generation of the collection. An
// empty chrono means nothing was loaded, or that ajouterMouvements dropped it.
bool estCourant(const CacheStock& c, Environnement& env) {
  return c.chrono && c.stockage == &env.stockage && c.generation == env.stockage.generation(cleDe("mouvements"));
}

// Reading the log is what the first stock screen of a run waits for, so a
// plain movement row (a flat object of the known fields, texts in ASCII
// without escapes, numbers) is read by hand in one pass. Anything else goes
// through the general JSON reading, which gives the same record.
enum class Lecture { Lu, Ignore, General };

// Lu means a complete row with a text id, Ignore a well-formed row without an id. General can come
// after some fields of m were filled, so the caller must then throw m away.
Lecture lireMouvementSimple(std::string_view t, Mouvement& m) {
  size_t i = 0;
  auto blancs = [&] {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  };
  // Gives a view into t, without a copy. Escapes, control characters and bytes outside ASCII are
  // left to the general reader, which has to decode or check them.
  auto texte = [&](std::string_view& v) {
    if (i >= t.size() || t[i] != '"') return false;
    size_t debut = ++i;
    while (i < t.size()) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      if (c == '"') {
        v = t.substr(debut, i - debut);
        ++i;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) return false;
      ++i;
    }
    return false;
  };
  // Follows the JSON form of a number, with digits required after a point or an exponent. "01"
  // stops after the 0, and the caller then finds a 1 where a comma or brace should be and falls
  // back to the general reading.
  auto nombre = [&](double& v) {
    size_t debut = i;
    if (i < t.size() && t[i] == '-') ++i;
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    if (t[i] == '0') ++i;
    else
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    bool entier = true;
    if (i < t.size() && t[i] == '.') {
      entier = false;
      if (++i >= t.size() || t[i] < '0' || t[i] > '9') return false;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      entier = false;
      if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    // from_chars does not depend on the locale. A number outside the range of a double goes to the
    // general reader.
    auto [fin, ec] = std::from_chars(t.data() + debut, t.data() + i, v);
    if (ec != std::errc() || fin != t.data() + i || !std::isfinite(v)) return false;
    if (entier && v == 0) v = 0;  // "-0" is the integer 0
    return true;
  };
  bool id = false;
  blancs();
  if (i >= t.size() || t[i++] != '{') return Lecture::General;
  blancs();
  if (i < t.size() && t[i] == '}') {
    ++i;
  } else {
    while (true) {
      std::string_view cle, v;
      blancs();
      if (!texte(cle)) return Lecture::General;
      blancs();
      if (i >= t.size() || t[i++] != ':') return Lecture::General;
      blancs();
      std::string* champ = nullptr;
      double* valeur = nullptr;
      if (cle == "id") champ = &m.id, id = true;
      else if (cle == "articleId") champ = &m.articleId;
      else if (cle == "magasinId") champ = &m.magasinId;
      else if (cle == "type") champ = &m.type;
      else if (cle == "reference") champ = &m.reference;
      else if (cle == "note") champ = &m.note;
      else if (cle == "date") champ = &m.date;
      else if (cle == "quantite") valeur = &m.quantite;
      else if (cle == "coutUnitaire") valeur = &m.coutUnitaire;
      else return Lecture::General;
      if (champ) {
        if (!texte(v)) return Lecture::General;
        champ->assign(v);
      } else if (!nombre(*valeur)) {
        return Lecture::General;
      }
      blancs();
      // The loop then demands another key, so a comma just before the closing brace goes to the
      // general reader.
      if (i < t.size() && t[i] == ',') {
        ++i;
        continue;
      }
      if (i < t.size() && t[i] == '}') {
        ++i;
        break;
      }
      return Lecture::General;
    }
  }
  blancs();
  // Text after the closing brace means the row is not one plain object.
  if (i != t.size()) return Lecture::General;
  return id ? Lecture::Lu : Lecture::Ignore;
}

}  // namespace

// The general reading, and the rule of the collection: objects whose id is a text.
std::optional<Mouvement> lireLigneMouvement(std::string_view texte) {
  Mouvement m;
  switch (lireMouvementSimple(texte, m)) {
    case Lecture::Lu: return m;
    case Lecture::Ignore: return std::nullopt;
    case Lecture::General: break;
  }
  // Starts again from the raw text and builds a new record, so nothing half read in m is returned.
  auto j = lireJson(texte);
  if (j && j->is_object() && estTexte(*j, "id")) return Mouvement::lire(*j);
  return std::nullopt;
}

namespace {

CacheStock& cacheCourant(Environnement& env) {
  CacheStock& c = cacheStock(env);
  if (estCourant(c, env)) return c;
  std::string_view cle = cleDe("mouvements");
  const auto& lignes = env.stockage.enregistrements(cle);
  // A new list and not the old one emptied, because a JournalMouvements may still share the old
  // one.
  auto chrono = std::make_shared<std::vector<Mouvement>>();
  chrono->reserve(lignes.size());
  // Rows are stored newest first; reading them backwards gives the oldest-first order.
  for (auto it = lignes.rbegin(); it != lignes.rend(); ++it)
    if (auto m = lireLigneMouvement(it->texte)) chrono->push_back(std::move(*m));
  c.stockage = &env.stockage;
  c.generation = env.stockage.generation(cle);
  c.chrono = std::move(chrono);
  // The old synthesis refers to positions in the old list, so it is dropped and made again at the
  // next request.
  c.synthese.reset();
  return c;
}

// Digits are put in front from the smallest up: 1295 gives "ZZ" and 1296 gives "100". Zero and
// negative numbers give "0".
std::string base36Majuscules(int64_t n) {
  if (n <= 0) return "0";
  std::string r;
  while (n > 0) {
    int d = static_cast<int>(n % 36);
    r.insert(r.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
    n /= 36;
  }
  return r;
}
}  // namespace

// Shares the cached list. The caller's log stays as it was, because ajouterMouvements copies a
// shared list before adding to it.
JournalMouvements lireMouvements(Environnement& env) {
  return JournalMouvements::depuisChronologique(cacheCourant(env).chrono);
}

std::shared_ptr<const SyntheseStock> syntheseStock(Environnement& env) {
  CacheStock& c = cacheCourant(env);
  if (!c.synthese)
    c.synthese = std::make_shared<SyntheseStock>(SyntheseStock::calculer(JournalMouvements::depuisChronologique(c.chrono)));
  return c.synthese;
}

// Gives ids and dates, writes the batch and returns it as stored. A current cache is extended; a
// stale one is dropped and rebuilt at the next reading.
std::vector<Mouvement> ajouterMouvements(Environnement& env, std::vector<Mouvement> lot) {
  if (lot.empty()) return lot;
  const std::string_view cle = cleDe("mouvements");
  const std::string date = env.maintenantIso();
  for (auto& m : lot) {
    m.id = env.nouvelId();
    // Rows without a date share one instant, so a batch such as a transfer stays together and
    // keeps its order in the replay.
    if (m.date.empty()) m.date = date;
    m = Mouvement::lire(m.versJson());  // exactly what a later reading gives back
  }
  CacheStock& c = cacheStock(env);
  // Must be asked before the writes: afterwards the generation no longer tells whether the cache
  // was current until then.
  bool aJour = estCourant(c, env);
  // Put in front, the last of the batch first, so that the batch keeps its order.
  for (size_t k = lot.size(); k-- > 0;) env.stockage.ajouterEnTete(cle, lot[k].versJson());
  if (!aJour) {
    c.chrono.reset();
    return lot;
  }
  // Readers still holding the old log or synthesis keep them unchanged.
  if (c.chrono.use_count() > 1) c.chrono = std::make_shared<std::vector<Mouvement>>(*c.chrono);
  if (c.synthese && c.synthese.use_count() > 1) c.synthese = std::make_shared<SyntheseStock>(*c.synthese);
  for (size_t k = lot.size(); k-- > 0;) {
    // Same order as the writes above, so the list stays the reverse of the stored rows. The row
    // goes in before the synthesis is updated, since ajouter reads it from the list.
    c.chrono->push_back(lot[k]);
    if (c.synthese) c.synthese->ajouter(*c.chrono, c.chrono->size() - 1);
  }
  // Marks the extended cache as current; without this the next reading would rebuild it from the
  // store.
  c.generation = env.stockage.generation(cle);
  return lot;
}

VenteAStocker VenteAStocker::lire(const Json& vente) {
  VenteAStocker v;
  v.numero = texteDe(vente, "numero");
  v.magasinId = texteDe(vente, "magasinId");
  // A sale without a list of lines gives no lines, and so no movements.
  if (vente.is_object() && vente.contains("lignes") && vente["lignes"].is_array())
    for (const auto& l : vente["lignes"]) v.lignes.push_back({texteDe(l, "articleId"), nombreDe(l, "quantite")});
  return v;
}

std::vector<Mouvement> mouvementsVente(const VenteAStocker& vente, const std::vector<Article>& articles,
                                       int direction, const SyntheseStock& stock) {
  std::vector<Mouvement> r;
  // A sale that names no store is taken from the main one.
  const std::string magasin = vente.magasinId.empty() ? std::string(ID_MAGASIN_PRINCIPAL) : vente.magasinId;
  for (const auto& ligne : vente.lignes) {
    if (ligne.articleId.empty()) continue;
    auto a = std::find_if(articles.begin(), articles.end(), [&](const Article& x) { return x.id == ligne.articleId; });
    // Lines for an unknown article, or for one that is not kept in stock, produce no movement.
    if (a == articles.end() || !a->estStocke()) continue;
    Mouvement m;
    m.articleId = ligne.articleId;
    m.magasinId = magasin;
    // Selling 3 with direction 1 gives -3; cancelling with direction -1 gives +3.
    m.quantite = -direction * ligne.quantite;
    m.type = direction > 0 ? "vente" : "annulation-vente";
    // The average at this moment, kept as a record on the row. Neither type written here enters
    // the weighted average.
    m.coutUnitaire = stock.coutMoyen(ligne.articleId);
    m.reference = vente.numero;
    r.push_back(std::move(m));
  }
  return r;
}

std::vector<Mouvement> mouvementsVente(Environnement& env, const VenteAStocker& vente, int direction) {
  // Both temporaries live until the call returns, so the references passed on stay valid during
  // it.
  return mouvementsVente(vente, *lireArticles(env), direction, *syntheseStock(env));
}

namespace {
// A quantity a user asked to move: not 0 once rounded to thousandths, at most 10^9.
void verifierQuantiteMouvement(double quantite) {
  // 0.0004 rounds to 0 and is refused, since it would add a row that moves nothing.
  if (!std::isfinite(quantite) || arrondiQuantite(quantite) == 0)
    throw ErreurChamp("quantite", "Indiquez une quantité."_fr);
  if (std::fabs(quantite) > QUANTITE_MAXIMUM)
    throw ErreurChamp("quantite", "Quantité trop grande : au plus 1 000 000 000."_fr);
}
}  // namespace

Mouvement mouvementManuel(Environnement& env, const std::string& articleId, const std::string& magasinId,
                          double quantite, const std::string& type, double coutUnitaire, const std::string& note) {
  verifierQuantiteMouvement(quantite);
  if (quantite > 0 && (!std::isfinite(coutUnitaire) || coutUnitaire < 0))
    throw ErreurChamp("cout", "Le coût unitaire ne peut pas être négatif."_fr);
  if (quantite > 0 && coutUnitaire > MONTANT_MAXIMUM)
    throw ErreurChamp("cout", "Montant trop grand : au plus 1 000 000 000 000."_fr);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  // Rounded before it is stored, so the log holds the thousandths that were checked.
  quantite = arrondiQuantite(quantite);
  Mouvement m;
  m.articleId = articleId;
  m.magasinId = magasinId;
  m.quantite = quantite;
  m.type = type;
  // A cost typed for an outgoing quantity is ignored: the row takes the current average.
  m.coutUnitaire = quantite > 0 ? coutUnitaire : syntheseStock(env)->coutMoyen(articleId);
  m.note = note;
  return ajouterMouvements(env, {m}).front();
}

std::vector<Mouvement> transfererStock(Environnement& env, const std::string& articleId, const std::string& source,
                                       const std::string& cible, double quantite, const std::string& note) {
  if (source == cible) throw ErreurChamp("vers", "Choisissez deux magasins différents."_fr);
  // Written as a negation so that a value that is not a number is refused as well.
  if (!(quantite > 0)) throw ErreurChamp("quantite", "Indiquez une quantité."_fr);
  verifierQuantiteMouvement(quantite);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  quantite = arrondiQuantite(quantite);
  double cout;
  {
    // The block lets go of the synthesis before ajouterMouvements runs. Held longer, it would
    // count as shared and be copied for nothing.
    auto stock = syntheseStock(env);
    // Both sides are rounded to thousandths, so moving out exactly what is left is allowed.
    if (quantite > stock->niveau(articleId, source))
      throw ErreurMetier("Stock insuffisant dans le magasin de départ."_fr);
    cout = stock->coutMoyen(articleId);
  }
  // Both rows carry this reference, made from the current time in milliseconds, which ties the
  // departure to the arrival.
  const std::string reference = "TRF-" + base36Majuscules(env.maintenantMs());
  Mouvement sortie;
  sortie.articleId = articleId;
  sortie.magasinId = source;
  sortie.quantite = -quantite;
  sortie.type = "transfert-sortie";
  sortie.coutUnitaire = cout;
  sortie.reference = reference;
  sortie.note = note;
  Mouvement entree = sortie;
  entree.magasinId = cible;
  entree.quantite = quantite;
  entree.type = "transfert-entree";
  // The departure comes first and the batch keeps that order. The two quantities cancel out, so
  // the total level and the average cost of the article do not change.
  return ajouterMouvements(env, {sortie, entree});
}

}  // namespace kobel
