#include "ui/core/stockage.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace kobel {

const char* const MESSAGE_STOCKAGE = "L'enregistrement a échoué : espace de stockage indisponible.";

ErreurStockage::ErreurStockage() : ErreurMetier("L'enregistrement a échoué : espace de stockage indisponible."_fr) {}

namespace {
struct Requete {
  sqlite3_stmt* st = nullptr;
  Requete(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) st = nullptr;
  }
  ~Requete() { sqlite3_finalize(st); }
};
void lierTexte(sqlite3_stmt* st, int i, std::string_view t) {
  sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}
std::string colonne(sqlite3_stmt* st, int i) {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}
}  // namespace

Stockage::Stockage(const std::string& chemin) {
  if (sqlite3_open_v2(chemin.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string m = db_ ? sqlite3_errmsg(db_) : "ouverture impossible";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("Magasin de données illisible : " + m);
  }
  sqlite3_busy_timeout(db_, 5000);
  executer("PRAGMA journal_mode=WAL");
  executer("PRAGMA synchronous=FULL");
  executer("CREATE TABLE IF NOT EXISTS cles(cle TEXT PRIMARY KEY, collection INTEGER NOT NULL, texte TEXT)");
  executer(
      "CREATE TABLE IF NOT EXISTS lignes(cle TEXT NOT NULL, position REAL NOT NULL, id TEXT NOT NULL, "
      "texte TEXT NOT NULL, PRIMARY KEY(cle, position)) WITHOUT ROWID");
  {
    Requete q(db_, "SELECT cle, collection, texte FROM cles");
    while (q.st && sqlite3_step(q.st) == SQLITE_ROW) {
      Valeur& v = valeurs_[colonne(q.st, 0)];
      v.collection = sqlite3_column_int(q.st, 1) != 0;
      v.texte = colonne(q.st, 2);
    }
  }
  {
    Requete q(db_, "SELECT cle, position, id, texte FROM lignes ORDER BY cle, position");
    std::string derniere;
    Valeur* v = nullptr;
    while (q.st && sqlite3_step(q.st) == SQLITE_ROW) {
      std::string cle = colonne(q.st, 0);
      if (!v || cle != derniere) {
        auto it = valeurs_.find(cle);
        v = (it != valeurs_.end() && it->second.collection) ? &it->second : nullptr;
        derniere = cle;
      }
      if (!v) continue;
      v->positions.push_back(sqlite3_column_double(q.st, 1));
      v->lignes.push_back({colonne(q.st, 2), colonne(q.st, 3)});
    }
  }
}

Stockage::~Stockage() { sqlite3_close(db_); }

void Stockage::executer(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(std::string("SQLite : ") + m);
  }
}

bool Stockage::etape(const char* sql, const std::function<void(sqlite3_stmt*)>& lier) {
  if (echec_) return false;  // after a refusal, nothing more reaches the file
  Requete q(db_, sql);
  if (!q.st) {
    echec_ = true;
    return false;
  }
  lier(q.st);
  int rc = sqlite3_step(q.st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    echec_ = true;
    return false;
  }
  return true;
}

void Stockage::exigerSucces(bool ok) {
  if (!ok) throw ErreurStockage();
}

const Stockage::Valeur* Stockage::trouver(std::string_view cle) const {
  auto it = valeurs_.find(cle);
  return it == valeurs_.end() ? nullptr : &it->second;
}

Stockage::Valeur& Stockage::valeur(std::string_view cle) {
  auto it = valeurs_.find(cle);
  if (it == valeurs_.end()) it = valeurs_.emplace(std::string(cle), Valeur{}).first;
  return it->second;
}

void Stockage::toucher(std::string_view cle) { generations_[std::string(cle)] = ++compteurGeneration_; }

uint64_t Stockage::generation(std::string_view cle) const {
  auto it = generations_.find(std::string(cle));
  return it == generations_.end() ? 0 : it->second;
}

void Stockage::annulable(std::function<void()> inverse) {
  if (profondeur_ > 0) annulations_.push_back(std::move(inverse));
}

void Stockage::transaction(const std::function<void()>& f) {
  if (profondeur_ > 0) {
    ++profondeur_;
    try {
      f();
    } catch (...) {
      --profondeur_;
      throw;
    }
    --profondeur_;
    return;
  }
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) throw ErreurStockage();
  profondeur_ = 1;
  echec_ = false;
  annulations_.clear();
  std::unordered_set<std::string> touchees;
  try {
    f();
    if (echec_) throw ErreurStockage();
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw ErreurStockage();
  } catch (...) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    for (auto it = annulations_.rbegin(); it != annulations_.rend(); ++it) (*it)();
    annulations_.clear();
    profondeur_ = 0;
    echec_ = false;
    throw;
  }
  annulations_.clear();
  profondeur_ = 0;
}

// ---- plain texts -----------------------------------------------------------

std::string Stockage::texteCollection(const std::vector<Enregistrement>& lignes) {
  size_t n = 2;
  for (const auto& l : lignes) n += l.texte.size() + 1;
  std::string s;
  s.reserve(n);
  s += '[';
  for (size_t i = 0; i < lignes.size(); ++i) {
    if (i) s += ',';
    s += lignes[i].texte;
  }
  s += ']';
  return s;
}

std::optional<std::vector<Enregistrement>> Stockage::commeCollection(std::string_view texte) {
  if (texte.empty() || texte.front() != '[') return std::nullopt;
  auto j = lireJson(texte);
  if (!j || !j->is_array()) return std::nullopt;
  std::vector<Enregistrement> lignes;
  lignes.reserve(j->size());
  for (const auto& e : *j) {
    if (!estTexte(e, "id")) return std::nullopt;
    lignes.push_back({e["id"].get<std::string>(), versJson(e)});
  }
  // Kept row by row only when that gives back exactly the same text.
  if (texteCollection(lignes) != texte) return std::nullopt;
  return lignes;
}

std::optional<std::string> Stockage::lireTexte(std::string_view cle) const {
  const Valeur* v = trouver(cle);
  if (!v) return std::nullopt;
  return v->collection ? texteCollection(v->lignes) : v->texte;
}

bool Stockage::ecrireTexte(std::string_view cleVue, std::string_view texte) {
  std::string cle(cleVue);
  bool ok = true;
  transaction([&] {
    if (auto lignes = commeCollection(texte)) {
      ok = ecrireLignesCompletes(cle, std::move(*lignes));
      return;
    }
    ok = etape("DELETE FROM lignes WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); }) &&
         etape("INSERT OR REPLACE INTO cles(cle, collection, texte) VALUES(?,0,?)", [&](sqlite3_stmt* st) {
           lierTexte(st, 1, cle);
           lierTexte(st, 2, texte);
         });
    if (!ok) return;
    bool existait = trouver(cle) != nullptr;
    Valeur ancienne = existait ? *trouver(cle) : Valeur{};
    Valeur& v = valeur(cle);
    v = Valeur{};
    v.texte = std::string(texte);
    toucher(cle);
    annulable([this, cle, existait, ancienne]() mutable {
      if (existait) valeurs_[cle] = std::move(ancienne);
      else valeurs_.erase(cle);
      toucher(cle);
    });
  });
  return ok;
}

bool Stockage::supprimer(std::string_view cleVue) {
  std::string cle(cleVue);
  bool ok = true;
  transaction([&] {
    ok = etape("DELETE FROM lignes WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); }) &&
         etape("DELETE FROM cles WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); });
    if (!ok) return;
    auto it = valeurs_.find(cle);
    if (it == valeurs_.end()) return;
    Valeur ancienne = std::move(it->second);
    valeurs_.erase(it);
    toucher(cle);
    annulable([this, cle, ancienne]() mutable {
      valeurs_[cle] = std::move(ancienne);
      toucher(cle);
    });
  });
  return ok;
}

std::vector<std::string> Stockage::cles() const {
  std::vector<std::string> r;
  for (const auto& [cle, v] : valeurs_) r.push_back(cle);
  return r;
}

std::map<std::string, std::string> Stockage::instantane() const {
  std::map<std::string, std::string> r;
  for (const auto& [cle, v] : valeurs_) r.emplace(cle, v.collection ? texteCollection(v.lignes) : v.texte);
  return r;
}

void Stockage::remplacerTout(const std::map<std::string, std::string>& nouvelles) {
  transaction([&] {
    for (const auto& cle : cles())
      if (!nouvelles.count(cle)) exigerSucces(supprimer(cle));
    for (const auto& [cle, texte] : nouvelles) exigerSucces(ecrireTexte(cle, texte));
  });
}

// ---- collections -----------------------------------------------------------

std::vector<Json> Stockage::lireCollection(std::string_view cle) const {
  std::vector<Json> r;
  for (const auto& l : enregistrements(cle)) {
    auto j = lireJson(l.texte);
    if (j) r.push_back(std::move(*j));
  }
  return r;
}

const std::vector<Enregistrement>& Stockage::enregistrements(std::string_view cle) const {
  static const std::vector<Enregistrement> vide;
  const Valeur* v = trouver(cle);
  if (!v) return vide;
  if (v->collection) return v->lignes;
  // A plain (restored or damaged) text read leniently; kept aside until it changes.
  thread_local std::map<std::string, std::pair<uint64_t, std::vector<Enregistrement>>, std::less<>> lus;
  auto& [gen, lignes] = lus[std::string(cle)];
  uint64_t g = generation(cle) + 1;
  if (gen != g) {
    gen = g;
    lignes.clear();
    auto j = lireJson(v->texte);
    if (j && j->is_array())
      for (const auto& e : *j)
        if (e.is_object() && estTexte(e, "id")) lignes.push_back({e["id"].get<std::string>(), versJson(e)});
  }
  return lignes;
}

bool Stockage::insererLigne(const std::string& cle, double position, const std::string& texte) {
  return etape("INSERT INTO lignes(cle, position, id, texte) VALUES(?,?,?,?)", [&](sqlite3_stmt* st) {
    lierTexte(st, 1, cle);
    sqlite3_bind_double(st, 2, position);
    auto j = lireJson(texte);
    lierTexte(st, 3, j ? texteDe(*j, "id") : std::string());
    lierTexte(st, 4, texte);
  });
}

bool Stockage::supprimerLigne(const std::string& cle, double position) {
  return etape("DELETE FROM lignes WHERE cle=? AND position=?", [&](sqlite3_stmt* st) {
    lierTexte(st, 1, cle);
    sqlite3_bind_double(st, 2, position);
  });
}

bool Stockage::passerEnCollection(const std::string& cle) {
  const Valeur* v = trouver(cle);
  if (v && v->collection) return true;
  std::vector<Enregistrement> lignes;
  if (v) lignes = enregistrements(cle);
  return ecrireLignesCompletes(cle, std::move(lignes));
}

bool Stockage::ecrireLignesCompletes(const std::string& cle, std::vector<Enregistrement> lignes) {
  bool ok = true;
  transaction([&] {
    const Valeur* ancienne = trouver(cle);
    std::vector<double> positions(lignes.size());
    bool complet = true;
    std::vector<std::pair<size_t, size_t>> communs;  // (old index, new index)
    if (ancienne && ancienne->collection) {
      std::unordered_map<std::string_view, size_t> indexAncien;
      bool doublons = false;
      for (size_t i = 0; i < ancienne->lignes.size(); ++i)
        doublons |= !indexAncien.emplace(ancienne->lignes[i].id, i).second;
      std::unordered_set<std::string_view> vus;
      for (const auto& l : lignes) doublons |= !vus.insert(l.id).second;
      if (!doublons) {
        complet = false;
        long precedent = -1;
        for (size_t k = 0; k < lignes.size(); ++k) {
          auto it = indexAncien.find(lignes[k].id);
          if (it == indexAncien.end()) continue;
          if (static_cast<long>(it->second) <= precedent) {
            complet = true;  // order changed: rewrite everything
            break;
          }
          precedent = static_cast<long>(it->second);
          communs.emplace_back(it->second, k);
        }
        if (!complet) {
          // Positions of new records between their kept neighbours.
          const double inf = std::numeric_limits<double>::infinity();
          size_t c = 0;
          size_t k = 0;
          while (k < lignes.size()) {
            if (c < communs.size() && communs[c].second == k) {
              positions[k] = ancienne->positions[communs[c].first];
              ++c;
              ++k;
              continue;
            }
            size_t debut = k;
            size_t fin = c < communs.size() ? communs[c].second : lignes.size();
            double a = c > 0 ? ancienne->positions[communs[c - 1].first] : -inf;
            double b = c < communs.size() ? ancienne->positions[communs[c].first] : inf;
            size_t n = fin - debut;
            for (size_t i = 0; i < n; ++i) {
              double p;
              if (a == -inf && b == inf) p = static_cast<double>(i);
              else if (a == -inf) p = b - static_cast<double>(n - i);
              else if (b == inf) p = a + static_cast<double>(i + 1);
              else p = a + (b - a) * static_cast<double>(i + 1) / static_cast<double>(n + 1);
              positions[debut + i] = p;
            }
            k = fin;
          }
          for (size_t i = 1; i < positions.size(); ++i)
            if (!(positions[i] > positions[i - 1])) complet = true;
        }
      }
    }
    if (complet) {
      for (size_t i = 0; i < lignes.size(); ++i) positions[i] = static_cast<double>(i);
      ok = etape("DELETE FROM lignes WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); });
      for (size_t i = 0; ok && i < lignes.size(); ++i) ok = insererLigne(cle, positions[i], lignes[i].texte);
    } else {
      std::vector<bool> garde(ancienne->lignes.size(), false);
      std::vector<bool> nouveau(lignes.size(), true);
      for (auto [ia, in] : communs) {
        garde[ia] = true;
        nouveau[in] = false;
        if (ancienne->lignes[ia].texte != lignes[in].texte && ok)
          ok = etape("UPDATE lignes SET texte=? WHERE cle=? AND position=?", [&](sqlite3_stmt* st) {
            lierTexte(st, 1, lignes[in].texte);
            lierTexte(st, 2, cle);
            sqlite3_bind_double(st, 3, positions[in]);
          });
      }
      for (size_t i = 0; ok && i < garde.size(); ++i)
        if (!garde[i]) ok = supprimerLigne(cle, ancienne->positions[i]);
      for (size_t i = 0; ok && i < lignes.size(); ++i)
        if (nouveau[i]) ok = insererLigne(cle, positions[i], lignes[i].texte);
    }
    ok = ok && etape("INSERT OR REPLACE INTO cles(cle, collection, texte) VALUES(?,1,NULL)",
                     [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); });
    if (!ok) return;
    bool existait = ancienne != nullptr;
    Valeur avant = existait ? *ancienne : Valeur{};
    Valeur& v = valeur(cle);
    v.collection = true;
    v.texte.clear();
    v.lignes = std::move(lignes);
    v.positions = std::move(positions);
    toucher(cle);
    annulable([this, cle, existait, avant]() mutable {
      if (existait) valeurs_[cle] = std::move(avant);
      else valeurs_.erase(cle);
      toucher(cle);
    });
  });
  return ok;
}

bool Stockage::ecrireCollection(std::string_view cle, const std::vector<Json>& liste) {
  std::vector<Enregistrement> lignes;
  lignes.reserve(liste.size());
  for (const auto& e : liste) lignes.push_back({texteDe(e, "id"), versJson(e)});
  return ecrireLignesCompletes(std::string(cle), std::move(lignes));
}

void Stockage::enregistrerCollection(std::string_view cle, const std::vector<Json>& liste) {
  exigerSucces(ecrireCollection(cle, liste));
}

void Stockage::ajouterEnTete(std::string_view cleVue, const Json& e) {
  std::string cle(cleVue);
  transaction([&] {
    exigerSucces(passerEnCollection(cle));
    Valeur& v = valeur(cle);
    double p = v.positions.empty() ? 0 : v.positions.front() - 1;
    std::string texte = versJson(e);
    exigerSucces(insererLigne(cle, p, texte));
    Valeur& w = valeur(cle);
    w.lignes.insert(w.lignes.begin(), {texteDe(e, "id"), std::move(texte)});
    w.positions.insert(w.positions.begin(), p);
    toucher(cle);
    annulable([this, cle] {
      Valeur& x = valeur(cle);
      x.lignes.erase(x.lignes.begin());
      x.positions.erase(x.positions.begin());
      toucher(cle);
    });
  });
}

void Stockage::ajouterEnFin(std::string_view cleVue, const Json& e) {
  std::string cle(cleVue);
  transaction([&] {
    exigerSucces(passerEnCollection(cle));
    Valeur& v = valeur(cle);
    double p = v.positions.empty() ? 0 : v.positions.back() + 1;
    std::string texte = versJson(e);
    exigerSucces(insererLigne(cle, p, texte));
    Valeur& w = valeur(cle);
    w.lignes.push_back({texteDe(e, "id"), std::move(texte)});
    w.positions.push_back(p);
    toucher(cle);
    annulable([this, cle] {
      Valeur& x = valeur(cle);
      x.lignes.pop_back();
      x.positions.pop_back();
      toucher(cle);
    });
  });
}

bool Stockage::remplacer(std::string_view cleVue, const Json& e) {
  std::string cle(cleVue);
  std::string id = texteDe(e, "id");
  bool trouve = false;
  transaction([&] {
    exigerSucces(passerEnCollection(cle));
    Valeur& v = valeur(cle);
    auto it = std::find_if(v.lignes.begin(), v.lignes.end(), [&](const Enregistrement& l) { return l.id == id; });
    if (it == v.lignes.end()) return;
    trouve = true;
    size_t i = static_cast<size_t>(it - v.lignes.begin());
    std::string texte = versJson(e);
    exigerSucces(etape("UPDATE lignes SET texte=? WHERE cle=? AND position=?", [&](sqlite3_stmt* st) {
      lierTexte(st, 1, texte);
      lierTexte(st, 2, cle);
      sqlite3_bind_double(st, 3, v.positions[i]);
    }));
    std::string ancien = std::move(v.lignes[i].texte);
    v.lignes[i].texte = std::move(texte);
    toucher(cle);
    annulable([this, cle, i, ancien]() mutable {
      valeur(cle).lignes[i].texte = std::move(ancien);
      toucher(cle);
    });
  });
  return trouve;
}

void Stockage::tronquer(std::string_view cleVue, size_t garder) {
  std::string cle(cleVue);
  transaction([&] {
    const Valeur* v0 = trouver(cle);
    if (!v0 || !v0->collection || v0->lignes.size() <= garder) return;
    Valeur& v = valeur(cle);
    double limite = garder == 0 ? -std::numeric_limits<double>::infinity() : v.positions[garder - 1];
    exigerSucces(etape("DELETE FROM lignes WHERE cle=? AND position>?", [&](sqlite3_stmt* st) {
      lierTexte(st, 1, cle);
      sqlite3_bind_double(st, 2, limite);
    }));
    std::vector<Enregistrement> lignes(std::make_move_iterator(v.lignes.begin() + static_cast<long>(garder)),
                                       std::make_move_iterator(v.lignes.end()));
    std::vector<double> positions(v.positions.begin() + static_cast<long>(garder), v.positions.end());
    v.lignes.resize(garder);
    v.positions.resize(garder);
    toucher(cle);
    annulable([this, cle, lignes, positions]() mutable {
      Valeur& x = valeur(cle);
      for (auto& l : lignes) x.lignes.push_back(std::move(l));
      x.positions.insert(x.positions.end(), positions.begin(), positions.end());
      toucher(cle);
    });
  });
}

void Stockage::limiterPages(int64_t pages) {
  std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
  sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace kobel
