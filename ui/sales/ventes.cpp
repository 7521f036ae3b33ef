/*
 * Converts sales, their lines and payments between JSON and structs, using one static field table
 * per record type. Keys with special null or array handling are read and written by hand beside
 * the tables. Sales and payments keep the object they were read from in objet and write from it,
 * while a line keeps only its unrecognised keys in autres. Reading a record, editing its fields
 * and writing it back is the intended path.
 */
#include "ui/sales/ventes.hpp"

#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"

namespace kobel {

// Exact, case-sensitive comparison: a mode differing only in capitals does not match.
bool estModePaiement(std::string_view mode) {
  for (auto m : MODES_PAIEMENT)
    if (m == mode) return true;
  return false;
}

// ---- records ------------------------------------------------------------------

namespace {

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

// Empty text is written as null, so a field that was read as an empty string does not come back as
// one.
Json texteOuNul(const std::string& t) { return t.empty() ? Json(nullptr) : Json(t); }

// The fields in the order a new record is written.
Json squeletteVente() {
  // The nulls reserve each key's place; versJson later replaces the values, including clientId and
  // lignes, which it assigns last.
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
  // articleId is absent from the table, so it would count as unknown. Left in autres, its old
  // value would overwrite an edited articleId when versJson merges the extras.
  autres.erase("articleId");
  if (!autres.empty()) l.autres = std::move(autres);
  return l;
}

Json LigneVente::versJson() const {
  Json j = Json::object();
  j["articleId"] = texteOuNul(articleId);
  j.update(ecrireEnregistrement(*this, champsLigne()));
  // Extras are merged last and win over any key already set.
  if (autres.is_object())
    for (auto it = autres.begin(); it != autres.end(); ++it) j[it.key()] = *it;
  return j;
}

Vente Vente::lire(const Json& j) {
  Vente v = lireEnregistrement(j, champsVente());
  v.clientId = texteDe(j, "clientId");
  v.echeance = texteDe(j, "echeance");
  if (auto it = j.is_object() ? j.find("lignes") : j.end(); j.is_object() && it != j.end() && it->is_array())
    for (const auto& l : *it)
      if (l.is_object()) v.lignes.push_back(LigneVente::lire(l));
  v.objet = j.is_object() ? j : Json::object();
  return v;
}

Json Vente::versJson() const {
  // A sale read from {} or from a non-object also starts from the skeleton.
  Json j = objet.is_object() && !objet.empty() ? objet : squeletteVente();
  j = ecrireEnregistrement(*this, champsVente(), j);
  j["clientId"] = texteOuNul(clientId);
  j["echeance"] = texteOuNul(echeance);
  // The array is rebuilt entirely from the structs, replacing the copy held in objet; a sale
  // without lines gets [], not null.
  Json lignesJson = Json::array();
  for (const auto& l : lignes) lignesJson.push_back(l.versJson());
  j["lignes"] = std::move(lignesJson);
  return j;
}

Encaissement Encaissement::lire(const Json& j) {
  Encaissement e = lireEnregistrement(j, champsEncaissement());
  // Non-object input leaves an empty object as the base for versJson.
  e.objet = j.is_object() ? j : Json::object();
  return e;
}

Json Encaissement::versJson() const { return ecrireEnregistrement(*this, champsEncaissement(), objet); }

// ---- arithmetic -----------------------------------------------------------------

int64_t montantLigne(const LigneVente& ligne) {
  return montantLigne(ligne.quantite, ligne.prixUnitaire, ligne.remise);
}

}  // namespace kobel
