/*
 * Holds the fixed tables of spaces and modules, the lookups on them, and a registry from module id
 * to screen factory. Lookups by name or id compare exactly and fall back to the first table entry,
 * so callers get a usable reference even for an unknown name. Test modules live in their own
 * lists, which trouverModule searches after the main table. The lists that grow are function-local
 * statics, built on first use, so a registration made during another file's static initialisation
 * finds them ready.
 */
#include "ui/core/modules.hpp"

#include <deque>
#include <map>
#include <string>

namespace kobel {

// Order matters: the first entry is the fallback of espaceDe. The names are also what
// ModuleApp::espace is compared with, accents and capitals included.
const std::vector<Espace> ESPACES = {
    {"PILOTAGE"_fr, "bleu", "#016aa8", "#0180cb"},   {"CRÉER"_fr, "orange", "#b85c00", "#fb8d1a"},
    {"VENDRE"_fr, "vert", "#047036", "#047036"},     {"STOCKER"_fr, "brun", "#8e4711", "#8e4711"},
    {"COMPTER"_fr, "bleu", "#016aa8", "#0180cb"},    {"ÉQUIPE"_fr, "orange", "#b85c00", "#fb8d1a"},
    {"ANALYSER"_fr, "vert", "#047036", "#047036"},   {"ADMINISTRATION"_fr, "brun", "#8e4711", "#8e4711"},
};

// The first entry is what moduleDe returns for an unknown id, so the dashboard must stay first.
// Ids must be unique, since the search stops at the first match. A misspelt space name raises no
// error: the module just takes the colours of the first space. Apart from the dashboard, each
// route is "/" followed by the id.
const std::vector<ModuleApp> MODULES = {
    {"dashboard", "Tableau de bord"_fr, "Argent en caisse, ventes, bénéfice, crédits et stocks en un coup d'œil"_fr, "/", "⌂", "PILOTAGE", 1},
    {"alertes", "Alertes & échéances"_fr, "Impayés, ruptures, impôts, documents qui expirent, prêts"_fr, "/alertes", "🔔", "PILOTAGE", 2},
    {"projet", "Mon projet"_fr, "Questionnaire de démarrage, idées d'activité, calculateur de démarrage"_fr, "/projet", "💡", "CRÉER", 5},
    {"creation", "Création d'entreprise"_fr, "Forme juridique, pièces, RCCM, NIF, CNSS, banque : les démarches pas à pas"_fr, "/creation", "🏛️", "CRÉER", 5},
    {"plan-affaires", "Plan d'affaires"_fr, "Investissements, charges, ventes prévues, trésorerie 12 mois, PDF pour la banque"_fr, "/plan-affaires", "📘", "CRÉER", 5},
    {"juridique", "Juridique & documents"_fr, "Fiches par pays, coffre-fort des documents, échéances"_fr, "/juridique", "📂", "CRÉER", 5},
    {"caisse", "Caisse rapide"_fr, "Vendre en 3 clics, au clavier ou à la douchette ; reçu imprimé"_fr, "/caisse", "🧾", "VENDRE", 2},
    {"ventes-achats", "Ventes & achats"_fr, "Devis, bon de commande, facture, reçu ; achats"_fr, "/ventes-achats", "🛒", "VENDRE", 2},
    {"clients", "Clients & crédits"_fr, "Fiches clients, crédits (bashi), échéances, relevés"_fr, "/clients", "👥", "VENDRE", 2},
    {"fournisseurs", "Fournisseurs"_fr, "Fiches, commandes et dettes fournisseurs"_fr, "/fournisseurs", "🚚", "VENDRE", 3},
    {"messages", "Messages aux clients"_fr, "Relances et annonces par SMS avec KOBEL Relais"_fr, "/messages", "📲", "VENDRE", 3},
    {"stocks", "Stocks & magasins"_fr, "Entrées, sorties, transferts entre magasins"_fr, "/stocks", "📦", "STOCKER", 3},
    {"catalogue", "Catalogue & codes-barres"_fr, "Articles, services, unités, codes-barres, étiquettes"_fr, "/catalogue", "🏷️", "STOCKER", 3},
    {"inventaire", "Inventaire"_fr, "Comptage, écarts, ajustements validés"_fr, "/inventaire", "📋", "STOCKER", 3},
    {"finances", "Finances"_fr, "Caisse, banque, mobile money, trésorerie, dépenses"_fr, "/finances", "💰", "COMPTER", 4},
    {"comptabilite", "Comptabilité simplifiée"_fr, "Journal, rapprochement de caisse et de banque, export comptable"_fr, "/comptabilite", "📒", "COMPTER", 4},
    {"banque", "Banque & prêts"_fr, "Prêts, échéanciers, dossier de financement"_fr, "/banque", "🏦", "COMPTER", 4},
    {"impots", "Impôts & échéances"_fr, "Fiches par pays, calendrier fiscal, estimations indicatives"_fr, "/impots", "🧮", "COMPTER", 4},
    {"syscohada", "États SYSCOHADA"_fr, "Compte de résultat, bilan, flux de trésorerie, FR / BFR"_fr, "/syscohada", "📑", "COMPTER", 7},
    {"personnel", "Personnel"_fr, "Employés, présences, avances"_fr, "/personnel", "🧑🏾‍💼", "ÉQUIPE", 6},
    {"paie", "Paie simplifiée"_fr, "Bulletins et cotisations paramétrées par pays (indicatif)"_fr, "/paie", "💵", "ÉQUIPE", 6},
    {"rapports", "Rapports"_fr, "PDF et CSV de tous les modules"_fr, "/rapports", "📄", "ANALYSER", 2},
    {"analyses", "Analyses & indicateurs"_fr, "Marges, meilleurs produits et clients, rotation du stock"_fr, "/analyses", "📊", "ANALYSER", 7},
    {"conseiller", "Conseiller KOBEL"_fr, "Conseils calculés à partir de vos chiffres"_fr, "/conseiller", "✨", "ANALYSER", 7},
    {"previsions", "Prévisions"_fr, "Trésorerie à 3 et 12 mois, scénarios"_fr, "/previsions", "📈", "ANALYSER", 7},
    {"multi-entreprises", "Vue multi-entreprises"_fr, "Plusieurs sociétés ou boutiques consolidées"_fr, "/multi-entreprises", "🌍", "ANALYSER", 7},
    {"utilisateurs", "Utilisateurs & rôles"_fr, "Propriétaire, gérant, vendeur, comptable"_fr, "/utilisateurs", "🔐", "ADMINISTRATION", 1},
    {"parametres", "Paramètres"_fr, "Pays, monnaie, langue, sauvegardes, mises à jour"_fr, "/parametres", "⚙️", "ADMINISTRATION", 1},
    {"apprendre", "Apprendre"_fr, "Fiches courtes : gestion, épargne, formalisation"_fr, "/apprendre", "🎓", "ADMINISTRATION", 5},
};

const Espace& espaceDe(std::string_view espace) {
  for (const auto& e : ESPACES)
    if (e.nom.fr == espace) return e;
  return ESPACES.front();  // bleu
}

// An unknown name gives #016aa8 and #0180cb, the pair of PILOTAGE.
CouleursEspace couleursEspace(std::string_view espace) {
  const Espace& e = espaceDe(espace);
  return {e.accent, e.vif};
}

namespace {
// Test modules: kept apart from MODULES, never drawn.
std::deque<std::string>& idsEssai() {
  // Owns the id texts that the test modules only view. Adding at the end of a deque does not move
  // its elements; a vector could move the strings when it grows, and short ones keep their
  // characters inside the object, so the views would dangle.
  static std::deque<std::string> ids;
  return ids;
}
std::deque<ModuleApp>& modulesEssai() {
  // A deque here too, so references handed out by moduleDe survive later registrations.
  static std::deque<ModuleApp> m;
  return m;
}
// The one search behind moduleDe, moduleExiste and inscrireModuleEssai, so all three agree on
// which ids exist. The pointer leads into the lists themselves, not to a copy.
const ModuleApp* trouverModule(std::string_view id) {
  for (const auto& m : MODULES)
    if (m.id == id) return &m;
  for (const auto& m : modulesEssai())
    if (m.id == id) return &m;
  return nullptr;
}
}  // namespace

const ModuleApp& moduleDe(std::string_view id) {
  const ModuleApp* m = trouverModule(id);
  // The fallback looks like a normal result; moduleExiste tells a real match from it.
  return m ? *m : MODULES.front();
}

bool moduleExiste(std::string_view id) { return trouverModule(id) != nullptr; }

bool inscrireModuleEssai(std::string_view id) {
  // Refusing known ids keeps a test module from being hidden behind an entry of the same name. A
  // second call with the same id therefore returns false.
  if (id.empty() || trouverModule(id)) return false;
  // The text is copied first and the module views the copy, so the caller's string may go away
  // after the call.
  const std::string& cle = idsEssai().emplace_back(id);
  modulesEssai().push_back({cle, "Essai"_fr, "Essai"_fr, "/essai", "·", "PILOTAGE", 1});
  return true;
}

namespace {
// std::less<> lets fabriqueEcran search with a view without building a string.
std::map<std::string, FabriqueEcran, std::less<>>& fabriques() {
  static std::map<std::string, FabriqueEcran, std::less<>> f;
  return f;
}
}  // namespace

bool inscrireEcran(std::string_view module, FabriqueEcran fabrique) {
  // emplace leaves an existing entry alone and reports false. The id is not checked against
  // MODULES, so a call from a static initialiser does not depend on that table being built yet.
  return fabriques().emplace(std::string(module), std::move(fabrique)).second;
}

// nullptr means no screen was registered, which can also be the case for an id listed in MODULES.
// The pointer stays valid as others register, because map nodes do not move. Nothing is built
// here: the caller runs the factory to get a screen.
const FabriqueEcran* fabriqueEcran(std::string_view module) {
  auto it = fabriques().find(module);
  return it == fabriques().end() ? nullptr : &it->second;
}

}  // namespace kobel
