#pragma once
// One convention for records: each record type lists its fields once, in a
// table that both reads (leniently) and writes them; fields this version does
// not know are kept.
//
//   const ChampsEnregistrement<Magasin>& champsMagasin() {
//     static const ChampsEnregistrement<Magasin> champs = {
//         {"id", &Magasin::id}, {"nom", &Magasin::nom}, {"actif", &Magasin::actif}};
//     return champs;
//   }
//   Magasin m = lireEnregistrement(j, champsMagasin());    // missing or mistyped -> default
//   Json j = ecrireEnregistrement(m, champsMagasin(), m.origine);  // laid over the object read
//
// Money is int64_t whole units (read as the nearest whole unit, within 10^12);
// decimal prices or costs are `Decimal`; quantities are rounded to thousandths.
// `Nombre` reads any finite number as stored (the log of stock movements, whose
// fast row reader gives the stored value itself).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/core/json.hpp"
#include "ui/core/lecteur_json.hpp"
#include "ui/core/nombres.hpp"

namespace kobel {

enum class GenreChamp { Auto, Decimal, Quantite, Nombre };

int64_t arrondiMontant(double valeur);  // ui/core/codes.hpp

template <class T>
struct ChampEnregistrement {
  using Membre = std::variant<std::string T::*, int64_t T::*, double T::*, bool T::*>;
  ChampEnregistrement(std::string_view n, std::string T::*m, bool omisSiVide = false)
      : nom(n), membre(m), omis(omisSiVide) {}
  ChampEnregistrement(std::string_view n, int64_t T::*m) : nom(n), membre(m) {}
  ChampEnregistrement(std::string_view n, double T::*m, GenreChamp g) : nom(n), membre(m), genre(g) {}
  ChampEnregistrement(std::string_view n, bool T::*m) : nom(n), membre(m) {}
  std::string_view nom;
  Membre membre;
  GenreChamp genre = GenreChamp::Auto;
  bool omis = false;  // a text left out of the record while it is empty
};
template <class T>
using ChampsEnregistrement = std::vector<ChampEnregistrement<T>>;

// The record from its object: every listed field read over the default of T.
template <class T>
T lireEnregistrement(const Json& j, const ChampsEnregistrement<T>& champs) {
  T r;
  for (const auto& c : champs) {
    std::visit(
        [&](auto membre) {
          auto& v = r.*membre;
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) v = texteDe(j, c.nom, v);
          else if constexpr (std::is_same_v<V, bool>) v = boolDe(j, c.nom, v);
          else if constexpr (std::is_same_v<V, int64_t>) v = montantEntierDe(j, c.nom, v);
          else if (c.genre == GenreChamp::Quantite) v = quantiteDe(j, c.nom, v);
          else if (c.genre == GenreChamp::Nombre) v = nombreDe(j, c.nom, v);
          else v = montantDe(j, c.nom, v);
        },
        c.membre);
  }
  return r;
}

// The fields written into `base` (the object the record was read from, so
// that unknown fields and their order stay), in table order for new ones.
template <class T>
Json ecrireEnregistrement(const T& r, const ChampsEnregistrement<T>& champs, const Json& base = Json::object()) {
  Json j = base.is_object() ? base : Json::object();
  for (const auto& c : champs) {
    std::visit(
        [&](auto membre) {
          const auto& v = r.*membre;
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) {
            if (c.omis && v.empty()) {
              j.erase(std::string(c.nom));
              return;
            }
          }
          j[std::string(c.nom)] = v;
        },
        c.membre);
  }
  return j;
}

// ---- reading a record straight from its stored text ----
// A stored record is most often an object of plain values: read by the fast
// reader (ui/core/lecteur_json.hpp), the typed fields come without building a
// JSON tree. It answers only for texts it is sure of (no spaces, the listed
// texts without escapes); anything else is left to the general reading, which
// gives the same record. `sansAutresChamps`: a record with fields the table
// does not list goes to the general reading too (for types that keep them).
// `r` comes default-constructed: the fields a record lacks keep its values.
template <class T>
LectureTexte lireEnregistrementTexte(std::string_view texte, const ChampsEnregistrement<T>& champs, T& r,
                                     bool sansAutresChamps = false) {
  constexpr size_t MAX = 48;
  if (champs.size() > MAX) return LectureTexte::General;
  // Left uninitialised: only the first champs.size() are written, then read
  // (this runs once per row of long logs).
  union Place {
    Place() {}
    std::string_view noms[MAX];
  } noms;
  union Valeurs {
    Valeurs() {}
    ValeurBrute v[MAX];
  } valeurs;
  for (size_t i = 0; i < champs.size(); ++i) noms.noms[i] = champs[i].nom;
  OptionsChamps options;
  options.blancs = false;
  options.autresChamps = !sansAutresChamps;
  LectureTexte l = lireChampsObjet(texte, noms.noms, champs.size(), valeurs.v, options);
  if (l != LectureTexte::Lu) return l;
  for (size_t i = 0; i < champs.size(); ++i) {
    const ValeurBrute& b = valeurs.v[i];
    const bool nombre = b.genre == ValeurBrute::Genre::Nombre;
    std::visit(
        [&](auto membre) {
          auto& v = r.*membre;
          using V = std::decay_t<decltype(v)>;
          // The same rules as texteDe, boolDe, montantEntierDe, quantiteDe and montantDe.
          if constexpr (std::is_same_v<V, std::string>) {
            if (b.genre == ValeurBrute::Genre::Texte) v.assign(b.texte);
          } else if constexpr (std::is_same_v<V, bool>) {
            if (b.genre == ValeurBrute::Genre::Booleen) v = b.booleen;
          } else if constexpr (std::is_same_v<V, int64_t>) {
            if (nombre && std::isfinite(b.nombre) && std::fabs(b.nombre) <= MONTANT_MAXIMUM) v = arrondiMontant(b.nombre);
          } else if (champs[i].genre == GenreChamp::Nombre) {
            if (nombre && std::isfinite(b.nombre)) v = b.nombre;
          } else if (champs[i].genre == GenreChamp::Quantite) {
            v = arrondiQuantite(nombre && std::isfinite(b.nombre) && std::fabs(b.nombre) <= QUANTITE_MAXIMUM ? b.nombre
                                                                                                                : v);
          } else if (nombre && std::isfinite(b.nombre) && std::fabs(b.nombre) <= MONTANT_MAXIMUM) {
            v = b.nombre;
          }
        },
        champs[i].membre);
  }
  return LectureTexte::Lu;
}

// The fields of j that the table does not list (an empty object when none).
template <class T>
Json champsInconnus(const Json& j, const ChampsEnregistrement<T>& champs) {
  Json r = Json::object();
  if (!j.is_object()) return r;
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool connu = false;
    for (const auto& c : champs) connu = connu || c.nom == it.key();
    if (!connu) r[it.key()] = *it;
  }
  return r;
}

}  // namespace kobel
