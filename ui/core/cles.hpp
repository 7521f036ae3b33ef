/*
 * Ties each store key to a short code name in one table, CLES_STOCKAGE, which both functions at
 * the end search from the top. cleDe goes from name to key while compiling; estCleSauvegardee goes
 * from key to its backup flag and also works at run time. A new key therefore needs two edits, a
 * constant in namespace cle and a row in the table: with the constant alone, cleDe refuses the
 * name and estCleSauvegardee treats the key as unknown.
 */
#pragma once
// The one registry of store keys. Code names a key by its constant
// (cle::articles), never by a literal; cleDe("articles") is checked when
// compiling, so a typo does not build. Backups carry every key of the store
// except those marked here as bookkeeping.
#include <string_view>

namespace kobel {

// An aggregate, so a row lists its values in this order and may leave out the last one.
struct CleStockage {
  // Compared exactly, capitals included: "creancesPerdues" matches, "creancesperdues" does not
  // build.
  std::string_view nom;  // name in the code
  // A view that owns nothing; the rows point at string literals, which last as long as the
  // program.
  std::string_view cle;  // "kobel-durim-..."
  // True by default, so a bookkeeping key must say false in its row; forgetting it makes
  // estCleSauvegardee answer true.
  bool sauvegardee = true;  // false: backup bookkeeping, never carried
};

namespace cle {
// Stored data sits under these exact texts. Changing one leaves existing data under the old key,
// where code using the constant no longer finds it. application_test.cpp writes the structure,
// articles and langue keys as literals, so those must change together with the constants here.
inline constexpr std::string_view structure = "kobel-durim-structure";
inline constexpr std::string_view utilisateurs = "kobel-durim-utilisateurs-v1";
inline constexpr std::string_view articles = "kobel-durim-articles-v1";
inline constexpr std::string_view clients = "kobel-durim-clients-v1";
inline constexpr std::string_view ventes = "kobel-durim-ventes-v1";
inline constexpr std::string_view encaissements = "kobel-durim-encaissements-v1";
// noterEvenement in codes.cpp adds to this collection at its head and trims it in the same event;
// codes.cpp also declares the collection under this key.
inline constexpr std::string_view journal = "kobel-durim-journal-v1";
inline constexpr std::string_view magasins = "kobel-durim-magasins-v1";
inline constexpr std::string_view mouvements = "kobel-durim-mouvements-v1";
inline constexpr std::string_view fournisseurs = "kobel-durim-fournisseurs-v1";
inline constexpr std::string_view achats = "kobel-durim-achats-v1";
inline constexpr std::string_view paiementsFournisseurs = "kobel-durim-paiements-fournisseurs-v1";
inline constexpr std::string_view inventaires = "kobel-durim-inventaires-v1";
inline constexpr std::string_view documents = "kobel-durim-documents-v1";
inline constexpr std::string_view comptes = "kobel-durim-comptes-v1";
inline constexpr std::string_view operations = "kobel-durim-operations-v1";
inline constexpr std::string_view creancesPerdues = "kobel-durim-creances-perdues-v1";
inline constexpr std::string_view prets = "kobel-durim-prets-v1";
// The key text cannot be worked out from the constant's name: here it adds "fiscales", and
// partagesPlan below becomes "plan-partages". Look it up through the constant or cleDe.
inline constexpr std::string_view obligations = "kobel-durim-obligations-fiscales-v1";
inline constexpr std::string_view rapprochements = "kobel-durim-rapprochements-v1";
inline constexpr std::string_view projet = "kobel-durim-projet-v1";
inline constexpr std::string_view demarches = "kobel-durim-demarches-v1";
inline constexpr std::string_view planAffaires = "kobel-durim-plan-affaires-v1";
inline constexpr std::string_view partagesPlan = "kobel-durim-plan-partages-v1";
inline constexpr std::string_view coffre = "kobel-durim-coffre-v1";
inline constexpr std::string_view fichesLues = "kobel-durim-fiches-lues-v1";
inline constexpr std::string_view employes = "kobel-durim-employes-v1";
inline constexpr std::string_view presences = "kobel-durim-presences-v1";
inline constexpr std::string_view taches = "kobel-durim-taches-v1";
inline constexpr std::string_view avances = "kobel-durim-avances-v1";
inline constexpr std::string_view bulletins = "kobel-durim-bulletins-v1";
inline constexpr std::string_view bareme = "kobel-durim-bareme-paie-v1";
inline constexpr std::string_view entites = "kobel-durim-entites-v1";
inline constexpr std::string_view evenementsPrevision = "kobel-durim-previsions-evenements-v1";
inline constexpr std::string_view importsTelephone = "kobel-durim-imports-telephone-v1";
inline constexpr std::string_view relais = "kobel-durim-relais-v1";
// This key and the three after it have no "-v1" ending, like structure above, so code must not
// count on a version suffix.
inline constexpr std::string_view langue = "kobel-durim-langue";
inline constexpr std::string_view pays = "kobel-durim-pays";
inline constexpr std::string_view gerantVoitSalaires = "kobel-durim-gerant-voit-salaires";
inline constexpr std::string_view verrouillageMinutes = "kobel-durim-verrouillage-minutes";
inline constexpr std::string_view codeSecours = "kobel-durim-code-secours-v1";
// This key and the next two are the ones whose rows say false:
// estCleSauvegardee(cle::derniereSauvegarde) is false, while estCleSauvegardee(cle::codeSecours)
// is true.
inline constexpr std::string_view derniereSauvegarde = "kobel-durim-sauvegarde-derniere";
inline constexpr std::string_view derniereSauvegardeAuto = "kobel-durim-sauvegarde-derniere-auto";
inline constexpr std::string_view sauvegardeAutoActive = "kobel-durim-sauvegarde-auto-active";
// Its row sets no flag, so unlike the three keys before it this one counts as carried by backups.
inline constexpr std::string_view session = "kobel-durim-session";
}  // namespace cle

// Every key, collections first in display order.
inline constexpr CleStockage CLES_STOCKAGE[] = {
    {"structure", cle::structure},
    {"utilisateurs", cle::utilisateurs},
    {"articles", cle::articles},
    {"clients", cle::clients},
    {"ventes", cle::ventes},
    {"encaissements", cle::encaissements},
    {"journal", cle::journal},
    {"magasins", cle::magasins},
    {"mouvements", cle::mouvements},
    {"fournisseurs", cle::fournisseurs},
    {"achats", cle::achats},
    {"paiementsFournisseurs", cle::paiementsFournisseurs},
    {"inventaires", cle::inventaires},
    {"documents", cle::documents},
    {"comptes", cle::comptes},
    {"operations", cle::operations},
    {"creancesPerdues", cle::creancesPerdues},
    {"prets", cle::prets},
    {"obligations", cle::obligations},
    {"rapprochements", cle::rapprochements},
    {"projet", cle::projet},
    {"demarches", cle::demarches},
    {"planAffaires", cle::planAffaires},
    {"partagesPlan", cle::partagesPlan},
    {"coffre", cle::coffre},
    {"fichesLues", cle::fichesLues},
    {"employes", cle::employes},
    {"presences", cle::presences},
    {"taches", cle::taches},
    {"avances", cle::avances},
    {"bulletins", cle::bulletins},
    {"bareme", cle::bareme},
    {"entites", cle::entites},
    {"evenementsPrevision", cle::evenementsPrevision},
    {"importsTelephone", cle::importsTelephone},
    {"relais", cle::relais},
    {"langue", cle::langue},
    {"pays", cle::pays},
    {"gerantVoitSalaires", cle::gerantVoitSalaires},
    {"verrouillageMinutes", cle::verrouillageMinutes},
    {"codeSecours", cle::codeSecours},
    {"derniereSauvegarde", cle::derniereSauvegarde, false},
    {"derniereSauvegardeAuto", cle::derniereSauvegardeAuto, false},
    {"sauvegardeAutoActive", cle::sauvegardeAutoActive, false},
    {"session", cle::session},
};

// The key of a collection by its name ("articles" -> "kobel-durim-articles-v1"),
// at compile time: an unknown name stops the build.
consteval std::string_view cleDe(std::string_view nom) {
  // The first matching row wins, so names must stay unique: a second row with the same name would
  // never be reached and would raise no error.
  for (const auto& c : CLES_STOCKAGE)
    if (c.nom == nom) return c.cle;
  // Never thrown at run time. The function is consteval, and reaching a throw is not a constant
  // expression, so the compiler rejects the call.
  throw "clé de stockage inconnue";
}

// Bookkeeping keys are not carried by backups.
constexpr bool estCleSauvegardee(std::string_view cle) {
  // Searches by full key, not by code name: passing "session" instead of cle::session matches no
  // row and falls through to the answer for unknown keys.
  for (const auto& c : CLES_STOCKAGE)
    if (c.cle == cle) return c.sauvegardee;
  // A constant added without a row also ends here, so a new bookkeeping key would count as carried
  // until its row says false.
  return true;  // a key of another version is carried as it is
}

}  // namespace kobel
