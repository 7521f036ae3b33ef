#include "ui/sales/inventaire/inventaire.hpp"

#include <any>
#include <cmath>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

const std::string CLE(cle::inventaires);

// The store keeps the number beside each record (its counters are the store's
// index of a numbered collection: the next number opens no count), and the store and status (the open count of a
// store is found without reading the others).
const bool declare = inscrireCollection(DeclarationCollection{
    CLE,
    {{"magasin", "magasinId", ColonneIndexee::Genre::Texte},
     {"statut", "statut", ColonneIndexee::Genre::Texte},
     {"numero", "numero", ColonneIndexee::Genre::Texte, false}},
    "", true, true});

const ChampsEnregistrement<Inventaire>& champsInventaire() {
  static const ChampsEnregistrement<Inventaire> champs = {
      {"id", &Inventaire::id},
      {"numero", &Inventaire::numero},
      {"date", &Inventaire::date},
      {"magasinId", &Inventaire::magasinId},
      {"statut", &Inventaire::statut},
      {"valideLe", &Inventaire::valideLe, true},
  };
  return champs;
}

constexpr std::string_view CHAMPS_LIGNE[] = {"articleId", "attendu", "compte"};

LigneInventaire lireLigne(const Json& j) {
  LigneInventaire l;
  l.articleId = texteDe(j, "articleId");
  l.attendu = quantiteDe(j, "attendu");
  if (j.is_object()) {
    auto c = j.find("compte");
    if (c != j.end() && c->is_number()) {
      double v = c->get<double>();
      if (std::isfinite(v) && std::fabs(v) <= QUANTITE_MAXIMUM) l.compte = arrondiQuantite(v);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool connu = false;
      for (auto n : CHAMPS_LIGNE) connu = connu || it.key() == n;
      if (!connu) {
        if (!l.autres.is_object()) l.autres = Json::object();
        l.autres[it.key()] = it.value();
      }
    }
  }
  return l;
}

Json ecrireLigne(const LigneInventaire& l) {
  Json j = Json::object();
  j["articleId"] = l.articleId;
  j["attendu"] = l.attendu;
  j["compte"] = l.compte ? Json(*l.compte) : Json(nullptr);
  if (l.autres.is_object())
    for (auto it = l.autres.begin(); it != l.autres.end(); ++it)
      if (!j.contains(it.key())) j[it.key()] = it.value();
  return j;
}

}  // namespace

Inventaire Inventaire::lire(const Json& j) {
  Inventaire r = lireEnregistrement(j, champsInventaire());
  r.origine = j.is_object() ? j : Json::object();
  if (j.is_object()) {
    auto l = j.find("lignes");
    if (l != j.end() && l->is_array()) {
      r.lignes.reserve(l->size());
      for (const auto& x : *l)
        if (x.is_object()) r.lignes.push_back(lireLigne(x));
    }
    // The lines are kept in the record itself, not twice (the slot keeps their place).
    if (r.origine.contains("lignes")) r.origine["lignes"] = nullptr;
  }
  return r;
}

Json Inventaire::versJson() const {
  Json j = ecrireEnregistrement(*this, champsInventaire(), origine);
  Json lignesJson = Json::array();
  lignesJson.get_ref<Json::array_t&>().reserve(lignes.size());
  for (const auto& l : lignes) lignesJson.push_back(ecrireLigne(l));
  j["lignes"] = std::move(lignesJson);
  return j;
}

namespace {
// A text of letters, digits and '-' (ids, numbers) is written as it is; any
// other goes through the general writer.
void ajouterTexteJson(std::string& sortie, const std::string& t) {
  for (char c : t)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) {
      ajouterJson(sortie, Json(t));
      return;
    }
  sortie += '"';
  sortie += t;
  sortie += '"';
}
}  // namespace

std::string Inventaire::texte() const {
  Json tete = ecrireEnregistrement(*this, champsInventaire(), origine);
  if (!tete.contains("lignes")) tete["lignes"] = nullptr;  // its place: after the known fields
  std::string s;
  s.reserve(256 + lignes.size() * 80);
  s += '{';
  bool premier = true;
  for (auto it = tete.begin(); it != tete.end(); ++it) {
    if (!premier) s += ',';
    premier = false;
    ajouterJson(s, Json(it.key()));
    s += ':';
    if (it.key() != "lignes") {
      ajouterJson(s, it.value());
      continue;
    }
    s += '[';
    for (size_t i = 0; i < lignes.size(); ++i) {
      const LigneInventaire& l = lignes[i];
      if (i) s += ',';
      if (l.autres.is_object()) {
        ajouterJson(s, ecrireLigne(l));
        continue;
      }
      s += "{\"articleId\":";
      ajouterTexteJson(s, l.articleId);
      s += ",\"attendu\":";
      s += nombreJs(l.attendu);
      s += ",\"compte\":";
      s += l.compte ? nombreJs(*l.compte) : std::string("null");
      s += '}';
    }
    s += ']';
  }
  s += '}';
  return s;
}

size_t Inventaire::comptees() const {
  size_t n = 0;
  for (const auto& l : lignes) n += l.compte.has_value();
  return n;
}

double ecartLigne(const LigneInventaire& l) { return l.compte ? arrondiQuantite(*l.compte - l.attendu) : 0.0; }

std::vector<EcartInventaire> ecartsInventaire(const Inventaire& inv) {
  std::vector<EcartInventaire> r;
  for (const auto& l : inv.lignes) {
    if (!l.compte || l.articleId.empty()) continue;
    double e = ecartLigne(l);
    if (e != 0) r.push_back({l.articleId, e});
  }
  return r;
}

int64_t valeurEcart(double ecart, double cout) {
  int64_t v = montantLigne(std::fabs(ecart), std::fabs(cout));
  return (ecart < 0) != (cout < 0) ? -v : v;
}

// ---- the kept readings ---------------------------------------------------------

namespace {

// What was read of the collection, valid while its generation stays the one
// noted (the line changes of this file bring it forward themselves, since they
// know exactly what they changed).
struct Lu {
  std::shared_ptr<Inventaire> inventaire;  // changed in place while nobody else holds it
  std::shared_ptr<const std::unordered_map<std::string, size_t>> lignes;  // articleId -> line
};
struct Caches {
  uint64_t generation = 0;
  std::unordered_map<std::string, Lu> parId;                                 // counts read
  std::unordered_map<std::string, std::optional<std::string>> ouvertParMagasin;  // store -> open count id
  std::shared_ptr<const std::vector<ResumeInventaire>> valides;              // newest first
};

Caches& caches(Environnement& env) {
  Caches& c = etatDerive<Caches>(env.stockage, "inventaire:lectures");
  uint64_t g = env.stockage.generation(CLE);
  if (c.generation != g) {
    c.parId.clear();
    c.ouvertParMagasin.clear();
    c.valides.reset();
    c.generation = g;
  }
  return c;
}

std::shared_ptr<const std::unordered_map<std::string, size_t>> indexLignes(const Inventaire& inv) {
  auto index = std::make_shared<std::unordered_map<std::string, size_t>>();
  index->reserve(inv.lignes.size());
  for (size_t i = 0; i < inv.lignes.size(); ++i)
    if (!inv.lignes[i].articleId.empty()) index->emplace(inv.lignes[i].articleId, i);
  return index;
}

const Lu* lireParId(Environnement& env, std::string_view id) {
  Caches& c = caches(env);
  std::string cle(id);
  auto it = c.parId.find(cle);
  if (it != c.parId.end()) return &it->second;
  auto e = env.stockage.chercher(CLE, id);
  if (!e) return nullptr;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object() || !estTexte(*j, "id")) return nullptr;
  auto inv = std::make_shared<Inventaire>(Inventaire::lire(*j));
  Lu lu{inv, indexLignes(*inv)};
  return &c.parId.emplace(cle, std::move(lu)).first->second;
}

std::vector<Filtre> filtresOuvert(std::string_view magasinId) {
  return {Filtre{"magasin", std::string(magasinId)}, Filtre{"statut", std::string(STATUT_EN_COURS)}};
}

ResumeInventaire resumer(const Inventaire& inv) {
  ResumeInventaire r{inv.id, inv.numero, inv.date, inv.valideLe, inv.magasinId, 0};
  for (const auto& l : inv.lignes) r.ecarts += l.compte && ecartLigne(l) != 0;
  return r;
}

// The stored record, read again: it must exist and be open.
const Lu& exigerEnCours(Environnement& env, const std::string& id) {
  // The status as stored, through its column.
  bool ouvert = env.stockage.compter(CLE, {Filtre{"id", id}, Filtre{"statut", std::string(STATUT_EN_COURS)}}) > 0;
  const Lu* lu = ouvert ? lireParId(env, id) : nullptr;
  if (!lu || !lu->inventaire->enCours()) throw ErreurMetier("Inventaire introuvable ou déjà validé."_fr);
  return *lu;
}

// The count as the caller may change it: the kept one itself when nobody else
// holds it, else a copy.
std::shared_ptr<Inventaire> modifiable(const Lu& lu) {
  if (lu.inventaire.use_count() == 1) return lu.inventaire;
  return std::make_shared<Inventaire>(*lu.inventaire);
}

// Stores a changed count in place of its record and brings the kept readings
// forward (they followed the collection before the write).
void ecrireEnPlace(Environnement& env, std::shared_ptr<Inventaire> inv,
                   std::shared_ptr<const std::unordered_map<std::string, size_t>> lignes) {
  Stockage& s = env.stockage;
  Caches& c = caches(env);  // follows the collection up to now
  const std::string id = inv->id;
  try {
    Json colonnes = {{"id", inv->id}, {"magasinId", inv->magasinId}, {"statut", inv->statut}, {"numero", inv->numero}};
    if (!s.remplacerTexte(CLE, id, inv->texte(), colonnes))
      throw ErreurMetier("Inventaire introuvable ou déjà validé."_fr);
  } catch (...) {
    // The kept copy may have been changed already: read again next time.
    c.parId.erase(id);
    throw;
  }
  // Only this record changed, as written: the readings follow the write.
  c.generation = s.generation(CLE);
  if (inv->enCours()) {
    c.parId[id] = Lu{inv, lignes ? lignes : indexLignes(*inv)};
  } else {
    c.parId.erase(id);
    c.ouvertParMagasin.erase(inv->magasinId);
    c.valides.reset();  // read again at the next render (a validation is rare)
  }
}

}  // namespace

std::shared_ptr<const Inventaire> lireInventaire(Environnement& env, std::string_view id) {
  const Lu* lu = lireParId(env, id);
  return lu ? lu->inventaire : nullptr;
}

std::shared_ptr<const Inventaire> inventaireEnCours(Environnement& env, std::string_view magasinId) {
  Caches& c = caches(env);
  std::string cle(magasinId);
  auto it = c.ouvertParMagasin.find(cle);
  if (it == c.ouvertParMagasin.end()) {
    std::optional<std::string> id;
    for (auto& e : env.stockage.page(CLE, 0, 1, filtresOuvert(magasinId))) {
      auto j = lireJson(e.texte);
      if (!j || !j->is_object()) continue;
      auto inv = std::make_shared<Inventaire>(Inventaire::lire(*j));
      if (!inv->enCours() || inv->magasinId != magasinId) continue;
      id = inv->id;
      if (!c.parId.count(inv->id)) c.parId.emplace(inv->id, Lu{inv, indexLignes(*inv)});
    }
    it = c.ouvertParMagasin.emplace(cle, id).first;
  }
  if (!it->second) return nullptr;
  auto lu = c.parId.find(*it->second);
  if (lu == c.parId.end()) {
    const Lu* relu = lireParId(env, *it->second);
    return relu && relu->inventaire->enCours() ? relu->inventaire : nullptr;
  }
  return lu->second.inventaire;
}

Inventaire commencerInventaire(Environnement& env, const SaisieInventaire& saisie) {
  const std::string& magasinId = saisie.magasinId;
  bool connu = false;
  for (const auto& m : lireMagasins(env)) connu = connu || m.id == magasinId;
  if (!connu) throw ErreurMetier("Magasin introuvable."_fr);
  if (env.stockage.compter(CLE, filtresOuvert(magasinId)) > 0)
    throw ErreurMetier("Un inventaire est déjà en cours pour ce magasin."_fr);
  auto stock = syntheseStock(env);
  const SyntheseStock::Portee portee = stock->portee(std::string_view(magasinId));
  Inventaire inv;
  inv.id = env.nouvelId();
  inv.numero = numeroSuivant(env.stockage, CLE, "INV", env.maintenantMs());
  inv.date = env.maintenantIso();
  inv.magasinId = magasinId;
  inv.statut = std::string(STATUT_EN_COURS);
  for (const auto& a : *lireArticles(env))
    if (a.actif && a.estStocke()) inv.lignes.push_back({a.id, stock->chiffres(a.id, portee).niveau, std::nullopt, {}});
  Json j = inv.versJson();
  inv = Inventaire::lire(j);
  env.stockage.ajouterEnTete(CLE, j);
  return inv;
}

std::shared_ptr<const Inventaire> enregistrerComptage(Environnement& env, const SaisieComptage& saisie) {
  const std::string& inventaireId = saisie.inventaireId;
  const std::string& articleId = saisie.articleId;
  std::optional<double> compte = saisie.compte;
  if (compte) {
    if (!std::isfinite(*compte)) throw ErreurChamp("compte", "Indiquez un nombre."_fr);
    if (*compte < 0) throw ErreurChamp("compte", "Le nombre compté ne peut pas être négatif."_fr);
    if (*compte > QUANTITE_MAXIMUM) throw ErreurChamp("compte", "Quantité trop grande : au plus 1 000 000 000."_fr);
    compte = arrondiQuantite(*compte);
  }
  std::shared_ptr<const Inventaire> r;
  env.stockage.transaction([&] {
    const Lu& lu = exigerEnCours(env, inventaireId);
    auto ligne = lu.lignes->find(articleId);
    if (ligne == lu.lignes->end()) throw ErreurMetier("Cet article ne fait pas partie de l'inventaire."_fr);
    auto lignes = lu.lignes;
    // Only that line changes, over the record as stored.
    auto inv = modifiable(lu);
    inv->lignes[ligne->second].compte = compte;
    ecrireEnPlace(env, inv, lignes);
    r = inv;
  });
  return r;
}

namespace {
// The catalogue's codes (upper-cased code, barcode and internal barcode) ->
// the first article in stored order that has it; it holds the list.
struct IndexCodes {
  std::shared_ptr<const std::vector<Article>> articles;
  std::unordered_map<std::string, size_t> parCode;
};
}  // namespace

const Article* articleScanne(Environnement& env, std::string_view texte) {
  std::string cherche = majuscules(rogner(texte));
  if (cherche.empty()) return nullptr;
  auto ix = valeurDerivee<IndexCodes>(env, "inventaire:codes", {cle::articles}, [&] {
    IndexCodes r;
    r.articles = lireArticles(env);
    r.parCode.reserve(r.articles->size() * 3);
    for (size_t i = 0; i < r.articles->size(); ++i) {
      const Article& x = (*r.articles)[i];
      if (!x.codeBarres.empty()) r.parCode.emplace(majuscules(x.codeBarres), i);
      if (!x.code.empty()) {
        r.parCode.emplace(majuscules(x.code), i);
        r.parCode.emplace(codeBarresInterne(x.code), i);
      }
    }
    return r;
  });
  auto it = ix->parCode.find(cherche);
  if (it == ix->parCode.end()) return nullptr;
  // The list stays alive while the index is kept in the store object.
  return &(*ix->articles)[it->second];
}

std::optional<LigneInventaire> compterScan(Environnement& env, const SaisieScan& saisie) {
  const std::string& inventaireId = saisie.inventaireId;
  std::string cherche = majuscules(texteLigne(saisie.texte));
  if (cherche.empty()) return std::nullopt;
  std::optional<LigneInventaire> r;
  env.stockage.transaction([&] {
    const Lu& lu = exigerEnCours(env, inventaireId);
    const Article* article = articleScanne(env, cherche);
    auto ligne = article ? lu.lignes->find(article->id) : lu.lignes->end();
    if (ligne == lu.lignes->end())
      throw ErreurMetier(traduire("Code inconnu ou article non stocké : {1}"_fr, {{"1", cherche}}));
    auto lignes = lu.lignes;
    auto inv = modifiable(lu);
    LigneInventaire& l = inv->lignes[ligne->second];
    l.compte = arrondiQuantite(l.compte.value_or(0) + 1);
    r = l;
    ecrireEnPlace(env, inv, lignes);
  });
  return r;
}

namespace {
// A batch of thousands of movements reaches as many places of the log's
// indexes: while it is written, the connection keeps more pages in memory
// (given back afterwards), instead of reading them again from the file.
class CacheAgrandi {
 public:
  CacheAgrandi(Stockage& s, size_t mouvements) : s_(s) {
    if (mouvements < 200) return;
    Stockage::Requete q(s_, "PRAGMA cache_size");
    if (!q.ligne()) return;
    avant_ = q.entier(0);
    Stockage::Requete(s_, "PRAGMA cache_size=-65536").executer();  // 64 MB at most
  }
  ~CacheAgrandi() {
    if (!avant_) return;
    try {
      Stockage::Requete(s_, "PRAGMA cache_size=" + std::to_string(*avant_)).executer();
    } catch (...) {
    }
  }
  CacheAgrandi(const CacheAgrandi&) = delete;
  CacheAgrandi& operator=(const CacheAgrandi&) = delete;

 private:
  Stockage& s_;
  std::optional<int64_t> avant_;
};
}  // namespace

Inventaire validerInventaire(Environnement& env, const SaisieValidationInventaire& saisie) {
  const std::string& inventaireId = saisie.inventaireId;
  Inventaire v;
  env.stockage.transaction([&] {
    const Lu& lu = exigerEnCours(env, inventaireId);
    v = *lu.inventaire;
    auto stock = syntheseStock(env);
    auto articles = VueCollection<Article>::indexee(env, cle::articles);
    const SyntheseStock::Portee portee = stock->portee(std::string_view(v.magasinId));
    // Sales and purchases made during the count are taken into account.
    for (auto& l : v.lignes)
      if (l.compte && !l.articleId.empty()) l.attendu = stock->chiffres(l.articleId, portee).niveau;
    const std::string maintenant = env.maintenantIso();
    std::vector<Mouvement> lot;
    for (const auto& e : ecartsInventaire(v)) {
      // An article made a service since the opening moves no more stock.
      const Article* a = articles.trouver(e.articleId);
      if (a && !a->estStocke()) continue;
      Mouvement m;
      m.articleId = e.articleId;
      m.magasinId = v.magasinId;
      m.quantite = e.ecart;
      m.type = "ajustement";
      m.coutUnitaire = stock->coutMoyen(e.articleId);
      m.reference = v.numero;
      m.date = maintenant;
      lot.push_back(std::move(m));
    }
    stock.reset();
    CacheAgrandi cache(env.stockage, lot.size());
    ajouterMouvements(env, std::move(lot));
    v.statut = std::string(STATUT_VALIDE);
    v.valideLe = maintenant;
    ecrireEnPlace(env, std::make_shared<Inventaire>(v), nullptr);
  });
  return v;
}

namespace {
std::shared_ptr<const std::vector<ResumeInventaire>> resumesValides(Environnement& env) {
  Caches& c = caches(env);
  if (c.valides) return c.valides;
  auto v = std::make_shared<std::vector<ResumeInventaire>>();
  // A few counts at a time: each may hold thousands of lines.
  const std::vector<Filtre> valides = {Filtre{"statut", std::string(STATUT_VALIDE)}};
  for (size_t debut = 0;; debut += 8) {
    auto page = env.stockage.page(CLE, debut, 8, valides);
    for (auto& e : page) {
      auto j = lireJson(e.texte);
      if (!j || !j->is_object() || !estTexte(*j, "id")) continue;
      Inventaire inv = Inventaire::lire(*j);
      if (inv.statut == STATUT_VALIDE) v->push_back(resumer(inv));
    }
    if (page.size() < 8) break;
  }
  c.valides = std::move(v);
  return c.valides;
}
}  // namespace

std::vector<ResumeInventaire> inventairesValides(Environnement& env, size_t nombre, size_t debut) {
  auto v = resumesValides(env);
  std::vector<ResumeInventaire> r;
  for (size_t i = debut; i < v->size() && r.size() < nombre; ++i) r.push_back((*v)[i]);
  return r;
}

size_t nombreInventairesValides(Environnement& env) { return resumesValides(env)->size(); }

}  // namespace kobel
