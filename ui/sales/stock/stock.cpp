#include "ui/sales/stock/stock.hpp"

#include <algorithm>
#include <any>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/vues.hpp"

namespace kobel {

// ---- records -------------------------------------------------------------------

namespace {
const ChampsEnregistrement<Magasin>& champsMagasin() {
  static const ChampsEnregistrement<Magasin> champs = {
      {"id", &Magasin::id}, {"code", &Magasin::code}, {"nom", &Magasin::nom}, {"actif", &Magasin::actif}};
  return champs;
}

// Written in this order, the unknown fields after them.
const ChampsEnregistrement<Mouvement>& champsMouvement() {
  static const ChampsEnregistrement<Mouvement> champs = {
      {"id", &Mouvement::id},
      {"articleId", &Mouvement::articleId},
      {"magasinId", &Mouvement::magasinId},
      {"quantite", &Mouvement::quantite, GenreChamp::Nombre},
      {"type", &Mouvement::type},
      {"coutUnitaire", &Mouvement::coutUnitaire, GenreChamp::Nombre},
      {"reference", &Mouvement::reference},
      {"note", &Mouvement::note},
      {"date", &Mouvement::date},
  };
  return champs;
}
}  // namespace

Magasin Magasin::lire(const Json& j) {
  Magasin m = lireEnregistrement(j, champsMagasin());
  m.origine = j.is_object() ? j : Json::object();
  return m;
}

Json Magasin::versJson() const { return ecrireEnregistrement(*this, champsMagasin(), origine); }

Mouvement Mouvement::lire(const Json& j) {
  Mouvement m = lireEnregistrement(j, champsMouvement());
  Json autres = champsInconnus(j, champsMouvement());
  if (!autres.empty()) m.autres = std::move(autres);
  return m;
}

Json Mouvement::versJson() const {
  Json j = ecrireEnregistrement(*this, champsMouvement());
  if (autres.is_object())
    for (auto it = autres.begin(); it != autres.end(); ++it)
      if (!j.contains(it.key())) j[it.key()] = it.value();
  return j;
}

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

const std::vector<std::string_view> MOTIFS_SORTIE = {"perte", "casse", "peremption", "consommation"};

std::string libelleMouvement(std::string_view type) {
  for (const auto& t : TYPES_MOUVEMENT)
    if (t.type == type) return tr(t.libelle);
  return std::string(type);
}

const std::vector<EtatStockLibelle> LIBELLES_ETAT_STOCK = {
    {"rupture", "Rupture"_fr, "rouge"},
    {"a-racheter", "À racheter"_fr, "orange"},
    {"trop", "Trop de stock"_fr, "bleu"},
    {"ok", "Normal"_fr, "vert"},
};

const EtatStockLibelle& libelleEtatStock(std::string_view etat) {
  for (const auto& e : LIBELLES_ETAT_STOCK)
    if (e.etat == etat) return e;
  return LIBELLES_ETAT_STOCK.back();
}

// ---- the log ---------------------------------------------------------------------

JournalMouvements::JournalMouvements() : chrono_(std::make_shared<const std::vector<Mouvement>>()) {}

JournalMouvements::JournalMouvements(std::vector<Mouvement> plusRecentsDabord) {
  std::reverse(plusRecentsDabord.begin(), plusRecentsDabord.end());
  chrono_ = std::make_shared<const std::vector<Mouvement>>(std::move(plusRecentsDabord));
}

JournalMouvements JournalMouvements::depuisChronologique(std::shared_ptr<const std::vector<Mouvement>> v) {
  JournalMouvements j;
  if (v) j.chrono_ = std::move(v);
  return j;
}

// ---- computations ------------------------------------------------------------------

namespace {
double arrondiCentieme(double x) { return std::floor(x * 100 + 0.5) / 100; }

bool entreeValorisee(const Mouvement& m) { return m.quantite > 0 && (m.type == "achat" || m.type == "initial"); }

// One step of the weighted average.
void pas(double& quantite, double& moyenne, const Mouvement& m) {
  if (entreeValorisee(m)) {
    moyenne = quantite <= 0 ? m.coutUnitaire
                            : (quantite * moyenne + m.quantite * m.coutUnitaire) / (quantite + m.quantite);
  }
  quantite += m.quantite;
}

// Replays the movements (indices into the oldest-first list) by date, equal
// dates in stored order (newest first, so the higher index first). Returns the
// index of the last movement in that order.
uint32_t rejouerParDate(const std::vector<Mouvement>& chrono, std::vector<uint32_t>& indices, double& quantite,
                        double& moyenne) {
  auto avant = [&](uint32_t x, uint32_t y) {
    int c = chrono[x].date.compare(chrono[y].date);
    return c < 0 || (c == 0 && x > y);
  };
  const std::vector<uint32_t>* ordre = &indices;
  std::vector<uint32_t> trie;
  if (!std::is_sorted(indices.begin(), indices.end(), avant)) {
    trie = indices;
    std::sort(trie.begin(), trie.end(), avant);
    ordre = &trie;
  }
  quantite = 0;
  moyenne = 0;
  for (uint32_t i : *ordre) pas(quantite, moyenne, chrono[i]);
  return ordre->empty() ? 0 : ordre->back();
}
}  // namespace

double niveauStock(const JournalMouvements& mouvements, std::string_view articleId,
                   std::optional<std::string_view> magasinId) {
  double somme = 0;
  for (const auto& m : mouvements.chronologique())
    if (m.articleId == articleId && (!magasinId || m.magasinId == *magasinId)) somme += m.quantite;
  return arrondiQuantite(somme);
}

double coutMoyen(const JournalMouvements& mouvements, std::string_view articleId) {
  const auto& chrono = mouvements.chronologique();
  std::vector<uint32_t> indices;
  for (size_t i = 0; i < chrono.size(); ++i)
    if (chrono[i].articleId == articleId) indices.push_back(static_cast<uint32_t>(i));
  double quantite, moyenne;
  rejouerParDate(chrono, indices, quantite, moyenne);
  return arrondiCentieme(moyenne);
}

int64_t valeurStock(const JournalMouvements& mouvements, const std::vector<std::string>& articleIds,
                    std::optional<std::string_view> magasinId) {
  double total = 0;
  for (const auto& id : articleIds)
    total += std::max(0.0, niveauStock(mouvements, id, magasinId)) * coutMoyen(mouvements, id);
  return arrondiMontant(total);
}

std::string_view etatStock(double niveau, double stockMin, double stockMax) {
  if (niveau <= 0) return "rupture";
  if (stockMin > 0 && niveau <= stockMin) return "a-racheter";
  if (stockMax > 0 && niveau > stockMax) return "trop";
  return "ok";
}

double quantiteACommander(double niveau, double stockMin, double stockMax) {
  if (stockMin <= 0 || niveau > stockMin) return 0;
  double cible = stockMax > 0 ? stockMax : 2 * stockMin;
  // Rounded to thousandths first, so that 5.3 - 0.3 is 5 and not 5.000000000000001.
  return std::max(0.0, std::ceil(arrondiQuantite(cible - niveau)));
}

// ---- one-pass synthesis -------------------------------------------------------------

SyntheseStock::ParArticle& SyntheseStock::article(std::string_view id) {
  auto it = indexArticles_.find(id);
  if (it != indexArticles_.end()) return articles_[it->second];
  indexArticles_.emplace(std::string(id), static_cast<uint32_t>(articles_.size()));
  return articles_.emplace_back();
}

const SyntheseStock::ParArticle* SyntheseStock::trouver(std::string_view id) const {
  auto it = indexArticles_.find(id);
  return it == indexArticles_.end() ? nullptr : &articles_[it->second];
}

uint32_t SyntheseStock::magasin(std::string_view id) {
  auto it = indexMagasins_.find(id);
  if (it != indexMagasins_.end()) return it->second;
  uint32_t n = static_cast<uint32_t>(indexMagasins_.size());
  indexMagasins_.emplace(std::string(id), n);
  return n;
}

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
  a.derniereDate = a.indices.empty() ? std::string() : chrono[a.dernier].date;
}

SyntheseStock SyntheseStock::calculer(const JournalMouvements& mouvements) {
  SyntheseStock s;
  const auto& chrono = mouvements.chronologique();
  for (size_t i = 0; i < chrono.size(); ++i) s.compter(s.article(chrono[i].articleId), chrono[i], static_cast<uint32_t>(i));
  for (auto& a : s.articles_) rejouer(a, chrono);
  return s;
}

void SyntheseStock::ajouter(const std::vector<Mouvement>& chrono, size_t i) {
  const Mouvement& m = chrono[i];
  ParArticle& a = article(m.articleId);
  bool premier = a.indices.empty();
  compter(a, m, static_cast<uint32_t>(i));
  // Later than everything before: it comes last in date order, one more step.
  // Otherwise (same instant or earlier) the article is replayed.
  if (premier || m.date > chrono[a.dernier].date) {
    pas(a.quantite, a.moyenne, m);
    a.dernier = static_cast<uint32_t>(i);
    a.derniereDate = m.date;
  } else {
    rejouer(a, chrono);
  }
}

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

SyntheseStock::Portee SyntheseStock::portee(std::optional<std::string_view> magasinId) const {
  Portee p;
  if (!magasinId) return p;
  p.tous = false;
  auto it = indexMagasins_.find(*magasinId);
  if (it != indexMagasins_.end()) p.indice = it->second;
  return p;
}

SyntheseStock::Chiffres SyntheseStock::chiffres(std::string_view articleId, const Portee& p) const {
  Chiffres c;
  const ParArticle* a = trouver(articleId);
  if (!a) return c;
  c.cout = arrondiCentieme(a->moyenne);
  if (p.tous) {
    c.niveau = arrondiQuantite(a->niveau);
  } else if (p.indice) {
    for (const auto& [mag, somme] : a->parMagasin)
      if (mag == *p.indice) {
        c.niveau = arrondiQuantite(somme);
        break;
      }
  }
  return c;
}

double SyntheseStock::coutMoyen(std::string_view articleId) const {
  const ParArticle* a = trouver(articleId);
  return a ? arrondiCentieme(a->moyenne) : 0;
}

int64_t SyntheseStock::valeur(const std::vector<std::string>& articleIds,
                              std::optional<std::string_view> magasinId) const {
  double total = 0;
  for (const auto& id : articleIds) total += std::max(0.0, niveau(id, magasinId)) * coutMoyen(id);
  return arrondiMontant(total);
}

std::string_view SyntheseStock::derniereDate(std::string_view articleId) const {
  const ParArticle* a = trouver(articleId);
  return a ? std::string_view(a->derniereDate) : std::string_view();
}

std::vector<SyntheseStock::Agregat> SyntheseStock::agregats() const {
  std::vector<std::string_view> magasins(indexMagasins_.size());
  for (const auto& [id, i] : indexMagasins_) magasins[i] = id;
  std::vector<Agregat> r;
  for (const auto& [id, i] : indexArticles_) {
    const ParArticle& a = articles_[i];
    Agregat g{id, a.niveau, a.quantite, a.moyenne, a.derniereDate, {}};
    for (const auto& [m, somme] : a.parMagasin) g.magasins.emplace_back(std::string(magasins[m]), somme);
    r.push_back(std::move(g));
  }
  return r;
}

void SyntheseStock::fixer(const Agregat& g) {
  ParArticle& a = article(g.article);
  a.niveau = g.niveau;
  a.quantite = g.quantite;
  a.moyenne = g.moyenne;
  a.derniereDate = g.derniereDate;
  a.indices.clear();
  a.parMagasin.clear();
  for (const auto& [m, somme] : g.magasins) a.parMagasin.emplace_back(magasin(m), somme);
}

// ---- store calls ---------------------------------------------------------------------

std::vector<Magasin> lireMagasins(Environnement& env) {
  auto vue = VueCollection<Magasin>::lire(env, cle::magasins);
  if (!vue->empty()) return *vue;
  Magasin principal;
  principal.id = std::string(ID_MAGASIN_PRINCIPAL);
  principal.code = "MAG-01";
  principal.nom = "Magasin principal";
  principal.actif = true;
  principal = Magasin::lire(principal.versJson());
  try {
    env.stockage.ecrireCollection(cle::magasins, {principal.versJson()});
  } catch (const ErreurStockage&) {
    // Returned all the same; the next read tries again.
  }
  return {principal};
}

std::string nomMagasin(const Magasin& m) {
  if (m.id == ID_MAGASIN_PRINCIPAL && m.nom == "Magasin principal") return tr("Magasin principal"_fr);
  return m.nom;
}

Magasin creerMagasin(Environnement& env, const SaisieMagasin& saisie) {
  std::string nom = texteLigne(saisie.nom);
  if (nom.empty()) throw ErreurChamp("nom", "Donnez un nom au magasin."_fr);
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom du magasin"_fr);
  std::vector<Magasin> magasins = lireMagasins(env);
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
  env.stockage.ajouterEnFin(cle::magasins, m.versJson());
  return m;
}

// Reading the log is what the first stock screen of a run waits for: a plain
// row (the known fields, their texts without escapes) is read by the fast
// reader without a JSON tree; a row with fields of its own (kept in `autres`)
// or anything else goes through the general reading, which gives the same
// record. Only objects whose id is a text are movements.
std::optional<Mouvement> lireLigneMouvement(std::string_view texte) {
  Mouvement m;
  switch (lireEnregistrementTexte(texte, champsMouvement(), m, /*sansAutresChamps=*/true)) {
    case LectureTexte::Lu: return m;
    case LectureTexte::SansId: return std::nullopt;
    case LectureTexte::General: break;
  }
  auto j = lireJson(texte);
  if (j && j->is_object() && estTexte(*j, "id")) return Mouvement::lire(*j);
  return std::nullopt;
}

namespace {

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

// ---- the log in the store and its aggregate tables ------------------------------------

namespace {

constexpr std::string_view CLE_LOG = cle::mouvements;

// The log's indexed columns, and the aggregates: per article the level (Σ
// quantities, oldest first), the running quantity and average cost in date
// order and the last date; per article and store the level. The log version
// they follow is kept in the log's own row (Stockage::noterSuivie).
// Only the columns a query filters on have an index (each one is one more page
// written with every movement): the article (its figures computed again), the
// store (the last movements of one store). The others are read beside the row.
const bool colonnesDeclarees = inscrireCollection(DeclarationCollection{
    std::string(CLE_LOG),
    {{"article", "articleId", ColonneIndexee::Genre::Texte},
     {"magasin", "magasinId", ColonneIndexee::Genre::Texte},
     {"date", "date", ColonneIndexee::Genre::Texte, false},
     {"instant", "date", ColonneIndexee::Genre::Instant, false},
     {"reference", "reference", ColonneIndexee::Genre::Texte, false}},
    "CREATE TABLE IF NOT EXISTS stock_articles(article TEXT PRIMARY KEY, niveau REAL NOT NULL, "
    "quantite REAL NOT NULL, moyenne REAL NOT NULL, derniere_date TEXT NOT NULL, "
    "magasins TEXT NOT NULL DEFAULT '') WITHOUT ROWID;",
    false});  // no lookup by id: one index less per movement

// The levels per store of one article, kept in its row: for each store
// "<length of its id>:<id><level in hexadecimal floating point>;" (exact: the
// sums read back bit for bit).
std::string coderMagasins(const std::vector<std::pair<std::string, double>>& magasins) {
  std::string r;
  char nombre[64];
  for (const auto& [id, niveau] : magasins) {
    r += std::to_string(id.size());
    r += ':';
    r += id;
    std::snprintf(nombre, sizeof nombre, "%a", niveau);
    r += nombre;
    r += ';';
  }
  return r;
}

// nullopt when the text is not what coderMagasins writes.
std::optional<std::vector<std::pair<std::string, double>>> decoderMagasins(std::string_view t) {
  std::vector<std::pair<std::string, double>> r;
  size_t i = 0;
  while (i < t.size()) {
    size_t longueur = 0;
    auto [fin, ec] = std::from_chars(t.data() + i, t.data() + t.size(), longueur);
    if (ec != std::errc() || fin == t.data() + t.size() || *fin != ':') return std::nullopt;
    i = static_cast<size_t>(fin - t.data()) + 1;
    if (longueur > t.size() - i) return std::nullopt;
    std::string id(t.substr(i, longueur));
    i += longueur;
    size_t pv = t.find(';', i);
    if (pv == std::string_view::npos || pv == i || pv - i >= 63) return std::nullopt;
    char nombre[64];
    t.copy(nombre, pv - i, i);
    nombre[pv - i] = 0;
    char* bout = nullptr;
    double v = std::strtod(nombre, &bout);
    if (bout != nombre + (pv - i) || !std::isfinite(v)) return std::nullopt;
    r.emplace_back(std::move(id), v);
    i = pv + 1;
  }
  return r;
}

bool aDesAgregats(Stockage& s) {
  Stockage::Requete q(s, "SELECT EXISTS(SELECT 1 FROM stock_articles)");
  return q.ligne() && q.entier(0) != 0;
}

// The aggregate tables follow the log: they were brought up to its current
// version, or there is no log and they are empty.
bool agregatsSuivent(Stockage& s) {
  // The log's row: its followed version and its own, read in one step.
  Stockage::Requete q(s, "SELECT suivie IS NOT NULL AND suivie=version FROM cles WHERE cle=?");
  q.lier(1, CLE_LOG);
  if (!q.ligne()) return !aDesAgregats(s);
  return q.entier(0) != 0;
}

// Files written before the followed version moved to the log's row kept it in
// a table `stock_etat`: read once, then dropped.
std::optional<int64_t> ancienneVersionSuivie(Stockage& s) {
  {
    Stockage::Requete q(s, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='stock_etat'");
    if (!q.ligne()) return std::nullopt;
  }
  std::optional<int64_t> v;
  {
    Stockage::Requete q(s, "SELECT version FROM stock_etat WHERE nom='mouvements'");
    if (q.ligne()) v = q.entier(0);
  }
  Stockage::Requete q(s, "DROP TABLE stock_etat");
  q.executer();
  return v;
}

void noterVersionAgregats(Stockage& s) { s.noterSuivie(CLE_LOG); }

// The article's row, its levels per store in it: one row, one page.
void ecrireAgregat(Stockage& s, const SyntheseStock::Agregat& g) {
  Stockage::Requete q(s, "INSERT OR REPLACE INTO stock_articles(article, niveau, quantite, moyenne, derniere_date, "
                         "magasins) VALUES(?,?,?,?,?,?)");
  q.lier(1, g.article).lier(2, g.niveau).lier(3, g.quantite).lier(4, g.moyenne).lier(5, g.derniereDate);
  q.lier(6, coderMagasins(g.magasins));
  q.executer();
}

// nullopt when the article has no row; `lisible` false when its levels per
// store cannot be read (the caller computes the article again).
std::optional<SyntheseStock::Agregat> lireAgregat(Stockage& s, std::string_view article, bool* lisible = nullptr) {
  Stockage::Requete q(s, "SELECT niveau, quantite, moyenne, derniere_date, magasins FROM stock_articles WHERE article=?");
  q.lier(1, article);
  if (!q.ligne()) return std::nullopt;
  SyntheseStock::Agregat g{std::string(article), q.reel(0), q.reel(1), q.reel(2), q.texte(3), {}};
  auto magasins = decoderMagasins(q.vue(4));
  if (lisible) *lisible = magasins.has_value();
  if (magasins) g.magasins = std::move(*magasins);
  return g;
}

// The article's figures computed again from its movements in the log (read
// through the article column), as the full computation gives them.
SyntheseStock::Agregat calculerArticle(Stockage& s, const std::string& article) {
  std::vector<Mouvement> chrono;
  {
    Stockage::Requete q(s, "SELECT texte FROM " + tableCollection(CLE_LOG) + " WHERE article=? ORDER BY rang");
    q.lier(1, article);
    while (q.ligne())
      if (auto m = lireLigneMouvement(q.vue(0))) chrono.push_back(std::move(*m));
  }
  SyntheseStock::Agregat g{article, 0, 0, 0, {}, {}};
  if (chrono.empty()) return g;
  SyntheseStock seul = SyntheseStock::calculer(JournalMouvements::depuisChronologique(
      std::make_shared<const std::vector<Mouvement>>(std::move(chrono))));
  for (auto& a : seul.agregats())
    if (a.article == article) return a;
  return g;
}

// The whole log, oldest first (checks and rebuilds only: screens never need it).
JournalMouvements journalComplet(Stockage& s) {
  std::vector<Mouvement> chrono;
  s.pourChaque(
      CLE_LOG,
      [&](Enregistrement&& e) {
        if (auto m = lireLigneMouvement(e.texte)) chrono.push_back(std::move(*m));
        return true;
      },
      true);
  return JournalMouvements::depuisChronologique(std::make_shared<const std::vector<Mouvement>>(std::move(chrono)));
}

void reconstruire(Stockage& s) {
  {
    Stockage::Requete q(s, "DELETE FROM stock_articles");
    q.executer();
  }
  if (s.estCollection(CLE_LOG)) {
    // Article by article through the indexed column: nothing but one
    // article's movements is held at a time.
    std::vector<std::string> articles;
    {
      Stockage::Requete q(s, "SELECT DISTINCT article FROM " + tableCollection(CLE_LOG));
      while (q.ligne()) articles.push_back(q.texte(0));
    }
    for (const auto& a : articles) ecrireAgregat(s, calculerArticle(s, a));
  } else {
    // A log kept as a plain text (restored as it was written elsewhere, or damaged).
    SyntheseStock tout = SyntheseStock::calculer(journalComplet(s));
    for (const auto& g : tout.agregats()) ecrireAgregat(s, g);
  }
  noterVersionAgregats(s);
}

// Files written before the levels per store moved into the article's row kept
// them in a table stock_magasins: moved once into the rows, then dropped. Runs
// once per store object.
void assurerSchema(Stockage& s) {
  bool& fait = etatDerive<bool>(s, "stock:schema");
  if (fait) return;
  bool colonne = false, ancienne = false;
  {
    Stockage::Requete q(s, "SELECT name FROM pragma_table_info('stock_articles') WHERE name='magasins'");
    colonne = q.ligne();
  }
  {
    Stockage::Requete q(s, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='stock_magasins'");
    ancienne = q.ligne();
  }
  if (!colonne || ancienne) {
    s.transaction([&] {
      if (!colonne) {
        Stockage::Requete q(s, "ALTER TABLE stock_articles ADD COLUMN magasins TEXT NOT NULL DEFAULT ''");
        q.executer();
      }
      if (ancienne && colonne) {
        // Both layouts: an older version wrote in this file after the levels
        // had moved, so neither can be trusted. Computed again from the log.
        Stockage::Requete q(s, "DROP TABLE stock_magasins");
        q.executer();
        reconstruire(s);
      } else if (ancienne) {
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>> parArticle;
        {
          Stockage::Requete q(s, "SELECT article, magasin, niveau FROM stock_magasins ORDER BY article, magasin");
          while (q.ligne()) {
            if (parArticle.empty() || parArticle.back().first != q.vue(0)) parArticle.emplace_back(q.texte(0), std::vector<std::pair<std::string, double>>());
            parArticle.back().second.emplace_back(q.texte(1), q.reel(2));
          }
        }
        for (const auto& [article, magasins] : parArticle) {
          Stockage::Requete q(s, "UPDATE stock_articles SET magasins=? WHERE article=?");
          q.lier(1, coderMagasins(magasins)).lier(2, article);
          q.executer();
        }
        bool orphelins = false;
        {
          Stockage::Requete q(s, "SELECT EXISTS(SELECT 1 FROM stock_magasins m WHERE NOT EXISTS("
                                 "SELECT 1 FROM stock_articles a WHERE a.article=m.article))");
          orphelins = q.ligne() && q.entier(0) != 0;
        }
        {
          Stockage::Requete q(s, "DROP TABLE stock_magasins");
          q.executer();
        }
        // A level without its article's row: the tables are computed again.
        if (orphelins && agregatsSuivent(s)) reconstruire(s);
      }
    });
  }
  fait = true;
}

// Rebuilds the aggregates when they do not follow the log.
void assurerAgregats(Stockage& s) {
  assurerSchema(s);
  if (agregatsSuivent(s)) return;
  s.transaction([&] {
    auto ancienne = ancienneVersionSuivie(s);
    if (agregatsSuivent(s)) return;
    if (ancienne && s.existe(CLE_LOG) && *ancienne == s.version(CLE_LOG)) noterVersionAgregats(s);
    else reconstruire(s);
  });
}

struct CacheSynthese {
  uint64_t generation = 0;
  std::shared_ptr<SyntheseStock> synthese;
};

CacheSynthese& cacheSynthese(Stockage& s) { return etatDerive<CacheSynthese>(s, "stock:synthese"); }

std::vector<Mouvement> lireLignes(std::vector<Enregistrement> lignes) {
  std::vector<Mouvement> r;
  r.reserve(lignes.size());
  for (auto& l : lignes)
    if (auto m = lireLigneMouvement(l.texte)) r.push_back(std::move(*m));
  return r;
}

std::vector<Filtre> filtreMagasin(std::optional<std::string_view> magasinId) {
  if (!magasinId) return {};
  return {Filtre{"magasin", std::string(*magasinId)}};
}

}  // namespace

JournalMouvements lireMouvements(Environnement& env) { return journalComplet(env.stockage); }

std::vector<Mouvement> derniersMouvements(Environnement& env, size_t nombre, std::optional<std::string_view> magasinId,
                                          size_t debut) {
  return lireLignes(env.stockage.page(CLE_LOG, debut, nombre, filtreMagasin(magasinId)));
}

std::shared_ptr<const SyntheseStock> syntheseStock(Environnement& env) {
  Stockage& s = env.stockage;
  CacheSynthese& c = cacheSynthese(s);
  uint64_t g = s.generation(CLE_LOG);
  if (c.synthese && c.generation == g) return c.synthese;
  assurerAgregats(s);
  auto synthese = std::make_shared<SyntheseStock>();
  // One row per article, its levels per store in it. A row whose levels
  // cannot be read gives the article's figures computed again (a check finds it).
  std::vector<std::string> illisibles;
  s.lecture([&] {
    Stockage::Requete a(s, "SELECT article, niveau, quantite, moyenne, derniere_date, magasins FROM stock_articles");
    SyntheseStock::Agregat g;
    while (a.ligne()) {
      g.article.assign(a.vue(0));
      g.niveau = a.reel(1);
      g.quantite = a.reel(2);
      g.moyenne = a.reel(3);
      g.derniereDate.assign(a.vue(4));
      auto magasins = decoderMagasins(a.vue(5));
      if (!magasins) illisibles.push_back(g.article);
      g.magasins = magasins ? std::move(*magasins) : std::vector<std::pair<std::string, double>>();
      synthese->fixer(g);
    }
    for (const auto& article : illisibles) synthese->fixer(calculerArticle(s, article));
  });
  c.synthese = std::move(synthese);
  c.generation = s.generation(CLE_LOG);
  return c.synthese;
}

std::vector<std::string> verifierAgregatsStock(Stockage& s) {
  std::vector<std::string> differents;
  SyntheseStock tout = SyntheseStock::calculer(journalComplet(s));
  bool suit = agregatsSuivent(s);
  std::set<std::string> vus;
  assurerSchema(s);
  for (const auto& attendu : tout.agregats()) {
    vus.insert(attendu.article);
    bool lisible = true;
    auto lu = suit ? lireAgregat(s, attendu.article, &lisible) : std::nullopt;
    if (!lisible) lu.reset();
    auto trie = [](auto v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    if (!lu || lu->niveau != attendu.niveau || lu->quantite != attendu.quantite || lu->moyenne != attendu.moyenne ||
        lu->derniereDate != attendu.derniereDate || trie(lu->magasins) != trie(attendu.magasins))
      differents.push_back(attendu.article);
  }
  Stockage::Requete q(s, "SELECT article FROM stock_articles");
  while (q.ligne())
    if (!vus.count(q.texte(0))) differents.push_back(q.texte(0));
  std::sort(differents.begin(), differents.end());
  differents.erase(std::unique(differents.begin(), differents.end()), differents.end());
  return differents;
}

void reconstruireAgregatsStock(Stockage& s) {
  assurerSchema(s);
  s.transaction([&] { reconstruire(s); });
}

namespace {
// At start-up, when KOBEL_VERIFIER_STOCK is set: the check, and a rebuild when it fails.
const bool verificationInscrite = [] {
  extensionsCoquille().demarrage.push_back([](Contexte& ctx) {
    const char* demande = std::getenv("KOBEL_VERIFIER_STOCK");
    if (!demande || !*demande || std::string_view(demande) == "0") return;
    bool& fait = etatDerive<bool>(ctx.env.stockage, "stock:verifie");
    if (fait) return;
    fait = true;
    auto differents = verifierAgregatsStock(ctx.env.stockage);
    std::cerr << "Vérification du stock : " << (differents.empty() ? "cohérent" : "incohérent") << " ("
              << differents.size() << " article(s) à recalculer)\n";
    if (!differents.empty()) reconstruireAgregatsStock(ctx.env.stockage);
  });
  return true;
}();
}  // namespace

std::vector<Mouvement> ajouterMouvements(Environnement& env, std::vector<Mouvement> lot) {
  if (lot.empty()) return lot;
  Stockage& s = env.stockage;
  const std::string date = env.maintenantIso();
  for (auto& m : lot) {
    m.id = env.nouvelId();
    if (m.date.empty()) m.date = date;
    m = Mouvement::lire(m.versJson());  // exactly what a later reading gives back
  }
  CacheSynthese& c = cacheSynthese(s);
  std::vector<SyntheseStock::Agregat> changes;
  uint64_t generationAvant = s.generation(CLE_LOG);
  assurerSchema(s);
  s.transaction([&] {
    bool suivis = agregatsSuivent(s);
    // Put in front, the last of the batch first, so that the batch keeps its order.
    for (size_t k = lot.size(); k-- > 0;) {
      const Mouvement& m = lot[k];
      s.ajouterEnTete(CLE_LOG, m.versJson());
      if (!suivis) continue;
      bool lisible = true;
      auto g = lireAgregat(s, m.articleId, &lisible);
      if (lisible && (!g || m.date > g->derniereDate)) {
        // Later than every movement of the article: one more step.
        if (!g) g = SyntheseStock::Agregat{m.articleId, 0, 0, 0, {}, {}};
        g->niveau += m.quantite;
        auto it = std::find_if(g->magasins.begin(), g->magasins.end(), [&](const auto& x) { return x.first == m.magasinId; });
        if (it == g->magasins.end()) g->magasins.emplace_back(m.magasinId, m.quantite);
        else it->second += m.quantite;
        pas(g->quantite, g->moyenne, m);
        g->derniereDate = m.date;
      } else {
        // Dated before (or at) its latest one: that article is computed again.
        g = calculerArticle(s, m.articleId);
      }
      ecrireAgregat(s, *g);
      changes.push_back(std::move(*g));
    }
    if (suivis) noterVersionAgregats(s);
    else reconstruire(s);
  });
  // The kept synthesis follows the write when it was current.
  if (c.synthese && c.generation == generationAvant && !changes.empty()) {
    if (c.synthese.use_count() > 1) c.synthese = std::make_shared<SyntheseStock>(*c.synthese);
    for (const auto& g : changes) c.synthese->fixer(g);
    c.generation = s.generation(CLE_LOG);
  } else {
    c.synthese.reset();
  }
  return lot;
}

VenteAStocker VenteAStocker::lire(const Json& vente) {
  VenteAStocker v;
  v.numero = texteDe(vente, "numero");
  v.magasinId = texteDe(vente, "magasinId");
  if (vente.is_object() && vente.contains("lignes") && vente["lignes"].is_array())
    for (const auto& l : vente["lignes"]) v.lignes.push_back({texteDe(l, "articleId"), nombreDe(l, "quantite")});
  return v;
}

namespace {
// The movements of a sale's stocked lines; `trouver` gives an article by id
// (nullptr when there is none).
template <class Trouver>
std::vector<Mouvement> mouvementsDeVente(const VenteAStocker& vente, Trouver trouver, int direction,
                                         const SyntheseStock& stock) {
  std::vector<Mouvement> r;
  const std::string magasin = vente.magasinId.empty() ? std::string(ID_MAGASIN_PRINCIPAL) : vente.magasinId;
  for (const auto& ligne : vente.lignes) {
    if (ligne.articleId.empty()) continue;
    const Article* a = trouver(ligne.articleId);
    if (!a || !a->estStocke()) continue;
    Mouvement m;
    m.articleId = ligne.articleId;
    m.magasinId = magasin;
    m.quantite = -direction * ligne.quantite;
    m.type = direction > 0 ? "vente" : "annulation-vente";
    m.coutUnitaire = stock.coutMoyen(ligne.articleId);
    m.reference = vente.numero;
    r.push_back(std::move(m));
  }
  return r;
}

const Article* articleLineaire(const std::vector<Article>& articles, const std::string& id) {
  auto a = std::find_if(articles.begin(), articles.end(), [&](const Article& x) { return x.id == id; });
  return a == articles.end() ? nullptr : &*a;
}

}  // namespace

std::vector<Mouvement> mouvementsVente(const VenteAStocker& vente, const std::vector<Article>& articles,
                                       int direction, const SyntheseStock& stock) {
  return mouvementsDeVente(vente, [&](const std::string& id) { return articleLineaire(articles, id); }, direction, stock);
}

std::vector<Mouvement> mouvementsVente(Environnement& env, const VenteAStocker& vente, int direction) {
  // Found through the catalogue's id index: a sale does not walk 5 000 articles per line.
  auto articles = VueCollection<Article>::indexee(env, cle::articles);
  return mouvementsDeVente(vente, [&](const std::string& id) { return articles.trouver(id); }, direction,
                           *syntheseStock(env));
}

namespace {
// A quantity a user asked to move: not 0 once rounded to thousandths, at most 10^9.
void verifierQuantiteMouvement(double quantite) {
  if (!std::isfinite(quantite) || arrondiQuantite(quantite) == 0)
    throw ErreurChamp("quantite", "Indiquez une quantité."_fr);
  if (std::fabs(quantite) > QUANTITE_MAXIMUM)
    throw ErreurChamp("quantite", "Quantité trop grande : au plus 1 000 000 000."_fr);
}
}  // namespace

Mouvement mouvementManuel(Environnement& env, const SaisieMouvement& s) {
  double quantite = s.quantite;
  const double coutUnitaire = s.coutUnitaire;
  const std::string note = texteNote(s.note);
  verifierQuantiteMouvement(quantite);
  if (quantite > 0 && (!std::isfinite(coutUnitaire) || coutUnitaire < 0))
    throw ErreurChamp("cout", "Le coût unitaire ne peut pas être négatif."_fr);
  if (quantite > 0 && coutUnitaire > MONTANT_MAXIMUM)
    throw ErreurChamp("cout", "Montant trop grand : au plus 1 000 000 000 000."_fr);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  quantite = arrondiQuantite(quantite);
  Mouvement m;
  m.articleId = s.articleId;
  m.magasinId = s.magasinId;
  m.quantite = quantite;
  m.type = s.type;
  m.coutUnitaire = quantite > 0 ? coutUnitaire : syntheseStock(env)->coutMoyen(s.articleId);
  m.note = note;
  return ajouterMouvements(env, {m}).front();
}

std::vector<Mouvement> transfererStock(Environnement& env, const SaisieTransfert& s) {
  const std::string& articleId = s.articleId;
  const std::string& source = s.source;
  const std::string& cible = s.cible;
  double quantite = s.quantite;
  const std::string note = texteNote(s.note);
  if (source == cible) throw ErreurChamp("vers", "Choisissez deux magasins différents."_fr);
  if (!(quantite > 0)) throw ErreurChamp("quantite", "Indiquez une quantité."_fr);
  verifierQuantiteMouvement(quantite);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  quantite = arrondiQuantite(quantite);
  double cout;
  {
    auto stock = syntheseStock(env);
    if (quantite > stock->niveau(articleId, source))
      throw ErreurChamp("quantite", "Stock insuffisant dans le magasin de départ."_fr);
    cout = stock->coutMoyen(articleId);
  }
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
  return ajouterMouvements(env, {sortie, entree});
}

}  // namespace kobel
