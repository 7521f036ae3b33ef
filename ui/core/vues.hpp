#pragma once
// Typed views of small collections (articles, stores, users), kept in the
// store object and rebuilt only when the collection changes
// (Stockage::generation), so that a screen showing thousands of records does
// not parse them again at every render. Large collections (movements, sales...)
// are never loaded whole: read them by page (Stockage::page). An operation that
// writes the collection itself can bring the view up to date in place.
//
//   auto articles = VueCollection<Article>::lire(env, cle::articles);
//
// T needs `static T lire(const Json&)`, or `static std::optional<T>
// lireTexte(std::string_view)` reading the stored text itself (faster; nullopt
// for a row to leave out). Only records whose `id` is a text are kept, in
// stored order, as the lenient collection reading does. A collection whose
// records must all survive a save, with or without an id (the users, an owner
// edited by hand), is read with every object of its array:
//
//   auto utilisateurs = VueCollection<Utilisateur, LectureVue::TousLesObjets>::lire(env, cle::utilisateurs);
//
// A record is found by id without a scan through the view's id index, made
// once per change of the collection:
//
//   auto articles = VueCollection<Article>::indexee(env, cle::articles);
//   if (const Article* a = articles.trouver(id)) ...
//
// What is derived from collections (an index by code, a total per supplier)
// is kept the same way by `valeurDerivee`; no module keeps its own cache.
#include <any>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/core/environnement.hpp"

namespace kobel {

enum class LectureVue {
  ObjetsAvecId,   // the objects whose id is a text (the collection rule)
  TousLesObjets,  // every object of the array, in stored order
};

// A view with its id index; it holds the list the index points into.
template <class T>
struct VueIndexee {
  std::shared_ptr<const std::vector<T>> liste;
  std::shared_ptr<const std::unordered_map<std::string, size_t>> parId;  // id -> first record of that id
  const T* trouver(std::string_view id) const {
    auto it = parId->find(std::string(id));
    return it == parId->end() ? nullptr : &(*liste)[it->second];
  }
  const std::vector<T>& operator*() const { return *liste; }
  const std::vector<T>* operator->() const { return liste.get(); }
};

template <class T, LectureVue L = LectureVue::ObjetsAvecId>
class VueCollection {
 public:
  static std::shared_ptr<const std::vector<T>> lire(Environnement& env, std::string_view cle) {
    return actuel(env, cle).liste;
  }

  // The view and its id index (the first record of each id, as a scan in
  // stored order would find it).
  static VueIndexee<T> indexee(Environnement& env, std::string_view cle) {
    Cache& c = actuel(env, cle);
    if (!c.parId) {
      auto parId = std::make_shared<std::unordered_map<std::string, size_t>>();
      parId->reserve(c.liste->size());
      for (size_t i = 0; i < c.liste->size(); ++i) parId->emplace((*c.liste)[i].id, i);
      c.parId = std::move(parId);
    }
    return {c.liste, c.parId};
  }

  // The same reading, uncached (an operation about to change the list).
  static std::vector<T> lireSansVue(const Stockage& stockage, std::string_view cle) {
    std::vector<T> liste;
    if constexpr (L == LectureVue::TousLesObjets) {
      // Through the whole text: row readings keep only records with an id.
      auto texte = stockage.lireTexte(cle);
      if (!texte) return liste;
      auto j = lireJson(*texte);
      if (!j || !j->is_array()) return liste;
      for (const auto& o : *j)
        if (o.is_object()) liste.push_back(T::lire(o));
    } else {
      stockage.pourChaque(cle, [&](Enregistrement&& l) {
        if constexpr (requires { T::lireTexte(std::string_view()); }) {
          if (auto r = T::lireTexte(l.texte)) liste.push_back(std::move(*r));
        } else {
          auto j = lireJson(l.texte);
          if (j && j->is_object() && estTexte(*j, "id")) liste.push_back(T::lire(*j));
        }
        return true;
      });
    }
    return liste;
  }

  // To call right after the caller wrote the collection: when the view was
  // current at `generationAvant` (read just before the write), `modifier`
  // applies the same change to it; otherwise the next read rebuilds it.
  template <class F>
  static void apresEcriture(Environnement& env, std::string_view cle, uint64_t generationAvant, F modifier) {
    Cache& c = cache(env, cle);
    c.parId.reset();
    if (!c.liste || c.generation != generationAvant) {
      c.liste.reset();
      return;
    }
    // Readers still holding the old view keep it unchanged.
    if (c.liste.use_count() > 1) c.liste = std::make_shared<std::vector<T>>(*c.liste);
    modifier(*c.liste);
    c.generation = env.stockage.generation(cle);
  }

 private:
  struct Cache {
    uint64_t generation = 0;
    std::shared_ptr<std::vector<T>> liste;
    std::shared_ptr<const std::unordered_map<std::string, size_t>> parId;  // made on demand
  };
  static Cache& actuel(Environnement& env, std::string_view cle) {
    Cache& c = cache(env, cle);
    uint64_t g = env.stockage.generation(cle);
    if (!c.liste || c.generation != g) {
      c.liste = std::make_shared<std::vector<T>>(lireSansVue(env.stockage, cle));
      c.parId.reset();
      c.generation = g;
    }
    return c;
  }
  static Cache& cache(Environnement& env, std::string_view cle) {
    // Kept in the store it was read from: another store never sees it.
    std::string nom = L == LectureVue::TousLesObjets ? "vue-tout:" : "vue:";
    std::any& a = env.stockage.memoire(nom + typeid(T).name() + ":" + std::string(cle));
    if (!a.has_value()) a = std::make_shared<Cache>();
    return *std::any_cast<std::shared_ptr<Cache>&>(a);
  }
};

// A value derived from collections (an index by code, a total per
// supplier), kept in the store object under `nom` and computed again by
// `calculer()` only when one of `cles` changed, or `version` (the day, for a
// figure that depends on it) differs from the last computation's.
//
//   auto dettes = valeurDerivee<Dettes>(env, "fournisseurs:dettes", {cle::achats, cle::paiementsFournisseurs},
//                                       [&] { return calculerDettes(env); });
namespace detail {
template <class T>
struct CacheDerive {
  std::vector<uint64_t> generations;
  std::string version;
  std::shared_ptr<const T> valeur;
};
template <class T>
CacheDerive<T>& cacheDerive(Environnement& env, std::string_view nom) {
  std::any& a = env.stockage.memoire("derive:" + std::string(typeid(T).name()) + ":" + std::string(nom));
  if (!a.has_value()) a = std::make_shared<CacheDerive<T>>();
  return *std::any_cast<std::shared_ptr<CacheDerive<T>>&>(a);
}
inline std::vector<uint64_t> generationsDe(Environnement& env, std::initializer_list<std::string_view> cles) {
  std::vector<uint64_t> g;
  g.reserve(cles.size());
  for (auto k : cles) g.push_back(env.stockage.generation(k));
  return g;
}
}  // namespace detail

template <class T, class F>
std::shared_ptr<const T> valeurDerivee(Environnement& env, std::string_view nom,
                                       std::initializer_list<std::string_view> cles, F calculer,
                                       std::string_view version = {}) {
  auto& c = detail::cacheDerive<T>(env, nom);
  std::vector<uint64_t> g = detail::generationsDe(env, cles);
  if (!c.valeur || c.generations != g || c.version != version) {
    c.valeur = std::make_shared<const T>(calculer());
    c.generations = std::move(g);
    c.version = std::string(version);
  }
  return c.valeur;
}

// To call right after the caller wrote one of `cles` from a value it holds
// (a whole object written from its parsed form): that value becomes the
// derived value at the keys' new generations, so that the next reading does
// not parse back what was just written. A write rolled back later changes the
// generation again: the next reading computes it then.
template <class T>
void fixerValeurDerivee(Environnement& env, std::string_view nom, std::initializer_list<std::string_view> cles,
                        std::shared_ptr<const T> valeur, std::string_view version = {}) {
  auto& c = detail::cacheDerive<T>(env, nom);
  c.valeur = std::move(valeur);
  c.generations = detail::generationsDe(env, cles);
  c.version = std::string(version);
}

// The state a module brings forward itself as its collections grow (parts
// extended with the rows appended since, records read one at a time and
// changed in place by the module's own writes), kept in the store object
// under `nom`: another store never sees it. The module compares the
// generations it noted; prefer `valeurDerivee`, which does it for it.
template <class T>
T& etatDerive(const Stockage& stockage, std::string_view nom) {
  std::any& a = stockage.memoire("etat:" + std::string(typeid(T).name()) + ":" + std::string(nom));
  if (!a.has_value()) a = std::make_shared<T>();
  return *std::any_cast<std::shared_ptr<T>&>(a);
}

// Search texts of a typed view (one per record, in the same order), made by
// `texte` once per change of the collection rather than at every keystroke.
// Each text function has its own slot: two screens searching the same
// collection through different texts never read each other's. A caller whose
// functions share one type (plain function pointers, std::function) names
// its slot with `nom`; a lambda is told apart by its own type.
template <class T, class F>
std::shared_ptr<const std::vector<std::string>> textesDeRecherche(Environnement& env, std::string_view cle,
                                                                  std::string_view nom, const std::vector<T>& vue,
                                                                  F texte) {
  struct Cache {
    uint64_t generation = 0;
    std::shared_ptr<std::vector<std::string>> textes;
  };
  std::any& a = env.stockage.memoire("recherche:" + std::string(typeid(T).name()) + ":" + typeid(F).name() + ":" +
                                     std::string(nom) + ":" + std::string(cle));
  if (!a.has_value()) a = std::make_shared<Cache>();
  Cache& c = *std::any_cast<std::shared_ptr<Cache>&>(a);
  uint64_t g = env.stockage.generation(cle);
  if (!c.textes || c.generation != g || c.textes->size() != vue.size()) {
    auto textes = std::make_shared<std::vector<std::string>>();
    textes->reserve(vue.size());
    for (const auto& x : vue) textes->push_back(texte(x));
    c.textes = std::move(textes);
    c.generation = g;
  }
  return c.textes;
}

template <class T, class F>
std::shared_ptr<const std::vector<std::string>> textesDeRecherche(Environnement& env, std::string_view cle,
                                                                  const std::vector<T>& vue, F texte) {
  return textesDeRecherche(env, cle, std::string_view(), vue, std::move(texte));
}

}  // namespace kobel
