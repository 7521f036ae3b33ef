/*
 * Builds the reports as CSV files from the stored records. construireRapport picks a builder by
 * its id; most builders collect rows in a Lignes and hand it to fichier, which renders the text,
 * while the money movements get theirs from csvJournal. Both paths obey TAILLE_MAX_RAPPORT: a
 * report over it comes back with its name, an empty text and tropGrand set, not cut short.
 * Headings and states are translated when the report is built, so they follow the current
 * language.
 */
#include "ui/steering/rapports/rapports.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ui/core/cles.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/json.hpp"
#include "ui/core/lecteur_json.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/temps.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/impots/impots.hpp"
#include "ui/money/journal/journal.hpp"
#include "ui/money/journal/tresorerie.hpp"
#include "ui/money/personnel/personnel.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// The first text of each entry is the id that construireRapport compares. Nothing ties the two
// together at compile time: an entry added here without a branch there gets std::nullopt.
const std::vector<Rapport> RAPPORTS = {
    {"ventes", "Toutes les ventes"_fr, "Numéro, date, client, articles, total, payé, reste dû."_fr},
    {"clients", "Clients et crédits"_fr, "Chaque client avec ce qu'il doit et depuis quand."_fr},
    {"paiements", "Paiements reçus des clients"_fr, "Remboursements de crédits, par date."_fr},
    {"stocks", "État du stock"_fr, "Chaque article avec sa quantité, son coût moyen et sa valeur."_fr},
    {"achats", "Achats aux fournisseurs"_fr, "Numéro, date, fournisseur, total, payé, reste dû."_fr},
    {"tresorerie", "Mouvements d'argent"_fr,
     "Toutes les entrées et sorties, par compte : caisse, mobile money, banque."_fr},
    {"benefice", "Bénéfice mois par mois"_fr,
     "Ventes, coût des ventes, dépenses et bénéfice de chaque mois de l'année."_fr},
};

// Gives the local date and time with seconds, such as 09:05:03 after the date. A text that can't
// be read as an instant is returned unchanged, so a damaged date still shows in its row.
std::string dateHeureSecondes(const std::string& instant) {
  int64_t ms = 0;
  if (!lireInstant(instant, ms)) return instant;
  const std::tm t = partiesLocales(ms);
  char heure[16];
  std::snprintf(heure, sizeof heure, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return formatDate(instantIso(ms)) + (localeCourante() == "en-GB" ? ", " : " ") + heure;
}

namespace {

// Rows gathered with a running estimate of the file's size, so that a report
// too large stops early instead of filling the memory.
struct Lignes {
  std::vector<LigneCsv> rangs;
  size_t taille = 0;
  bool tropGrand = false;
  // Adds each cell's bytes plus 3 to the estimate, so a cell "Awa" counts for 6. The row that
  // crosses the limit is still stored; the false returned tells the caller to stop, and tropGrand
  // remains for fichier to read.
  bool ajouter(LigneCsv l) {
    for (const auto& c : l) taille += c.texte().size() + 3;
    rangs.push_back(std::move(l));
    tropGrand = taille > TAILLE_MAX_RAPPORT;
    return !tropGrand;
  }
};

// Checks the size twice: the estimate first, which avoids building a text already known to be too
// large, then the real text, because the estimate leaves out the headings and is only approximate.
FichierRapport fichier(std::string nom, const LigneCsv& entetes, Lignes& l) {
  FichierRapport f{std::move(nom), "", l.tropGrand};
  if (!f.tropGrand) f.texte = construireCsv(entetes, l.rangs);
  if (f.texte.size() > TAILLE_MAX_RAPPORT) {
    f.texte.clear();
    f.tropGrand = true;
  }
  return f;
}

LigneCsv entetes(std::initializer_list<TexteFr> textes) {
  LigneCsv r;
  for (const auto& t : textes) r.push_back(tr(t));
  return r;
}

// An id that isn't found gives an empty cell, so a sale without a known customer still has its
// row.
std::string nomDans(const std::unordered_map<std::string, std::string>& noms, const std::string& id) {
  auto it = noms.find(id);
  return it == noms.end() ? std::string() : it->second;
}

// Read once per report, so that each row needs a lookup and not a search through the customers.
std::unordered_map<std::string, std::string> nomsClients(Environnement& env) {
  std::unordered_map<std::string, std::string> r;
  for (const auto& c : *lireClients(env)) r.emplace(c.id, c.nom);
  return r;
}

FichierRapport rapportVentes(Environnement& env) {
  const auto noms = nomsClients(env);
  const std::string annulee = tr("Annulée"_fr), valide = tr("Valide"_fr);
  Lignes l;
  // The bounds are compared as text, and "0000" to "9999" takes in dates of any four-digit year.
  // The result of ajouter is passed back so that the walk can end once the report is too large.
  parcourirRegistre(env, Periode{"0000", "9999"}, "", [&](const Vente& v) {
    // Joins the lines of a sale into one cell, for example "2 × Riz + 1 × Huile", which keeps one
    // row per sale.
    std::string articles;
    for (const auto& ligne : v.lignes) {
      if (!articles.empty()) articles += " + ";
      articles += nombreJs(ligne.quantite) + " × " + ligne.libelle;
    }
    // A cancelled sale keeps its amounts, including what was left to pay; only the last column
    // sets it apart, so a total made from the file must take that column into account.
    return l.ajouter({v.numero, dateHeureSecondes(v.date), nomDans(noms, v.clientId), std::move(articles), v.total,
                      v.paye, v.total - v.paye, v.annulee ? annulee : valide});
  });
  return fichier("ventes.csv",
                 entetes({"Numéro"_fr, "Date"_fr, "Client"_fr, "Articles"_fr, "Total"_fr, "Payé"_fr, "Reste dû"_fr,
                          "État"_fr}),
                 l);
}

FichierRapport rapportClients(Environnement& env) {
  auto positions = positionsClients(env);
  Lignes l;
  for (const auto& c : *lireClients(env)) {
    // Null for a customer without a credit position, who is still listed, with 0 due, no due date
    // and 0 days late.
    const PositionCredit* p = positions->trouver(c.id);
    if (!l.ajouter({c.code, c.nom, c.telephone, p ? p->du : 0, p ? p->echeance : std::string(),
                    p ? p->joursRetard : 0}))
      break;
  }
  return fichier("clients-credits.csv",
                 entetes({"Code"_fr, "Client"_fr, "Téléphone"_fr, "Reste dû"_fr, "Échéance"_fr, "Jours de retard"_fr}),
                 l);
}

FichierRapport rapportPaiements(Environnement& env) {
  const auto noms = nomsClients(env);
  Lignes l;
  // A record that isn't a JSON object is skipped by returning true, which goes on to the next one;
  // false, from ajouter, means the report is too large.
  env.stockage.pourChaque(cle::encaissements, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    if (!j || !j->is_object()) return true;
    const Encaissement p = Encaissement::lire(*j);
    return l.ajouter({p.numero, dateHeureSecondes(p.date), nomDans(noms, p.clientId), p.montant, p.mode});
  });
  return fichier("paiements-clients.csv",
                 entetes({"Numéro"_fr, "Date"_fr, "Client"_fr, "Montant"_fr, "Mode"_fr}), l);
}

FichierRapport rapportStocks(Environnement& env) {
  auto stock = syntheseStock(env);
  Lignes l;
  for (const auto& a : *lireArticles(env)) {
    // Articles that aren't stocked have no level or value to show, so they get no row.
    if (!a.estStocke()) continue;
    if (!l.ajouter({a.code, a.nom, stock->niveau(a.id), stock->coutMoyen(a.id), stock->valeur({a.id})})) break;
  }
  return fichier("etat-stock.csv",
                 entetes({"Code"_fr, "Article"_fr, "Quantité"_fr, "Coût moyen"_fr, "Valeur"_fr}), l);
}

FichierRapport rapportAchats(Environnement& env) {
  std::unordered_map<std::string, std::string> noms;
  for (const auto& f : *lireFournisseurs(env)) noms.emplace(f.id, f.nom);
  const std::string annule = tr("Annulé"_fr), valide = tr("Valide"_fr);
  Lignes l;
  // As with the sales, cancelled purchases stay in the file with their amounts and are marked in
  // the last column.
  for (const auto& a : lireAchats(env))
    if (!l.ajouter({a.numero, dateHeureSecondes(a.date), nomDans(noms, a.fournisseurId), a.total, a.paye,
                    a.total - a.paye, a.annule ? annule : valide}))
      break;
  return fichier("achats.csv",
                 entetes({"Numéro"_fr, "Date"_fr, "Fournisseur"_fr, "Total"_fr, "Payé"_fr, "Reste dû"_fr, "État"_fr}),
                 l);
}

FichierRapport rapportTresorerie(Environnement& env, bool voitSalaires) {
  const std::vector<Compte> comptes = comptesSansEcrire(env);
  const Tresorerie t = Tresorerie::lire(env);
  // A journal line takes at least 20 bytes of the file: beyond that count it cannot fit.
  if (t.compter(comptes, "0000", "9999", "") > TAILLE_MAX_RAPPORT / 20) return {"mouvements-argent.csv", "", true};
  // Loads all the lines at once, which is why the count is checked first. It is taken before the
  // salary lines are removed, so those count towards the limit even for a user who won't see them.
  std::vector<FluxArgent> lignes = t.lignes(comptes, "0000", "9999", "");
  std::reverse(lignes.begin(), lignes.end());  // the journal's order: by date
  // Salaries and advances must go before csvJournal runs, as the text is built from whatever is
  // left in this list.
  if (!voitSalaires)
    std::erase_if(lignes, [](const FluxArgent& f) { return f.nature == "salaire" || f.nature == "avance"; });
  FichierRapport f{"mouvements-argent.csv", csvJournal(lignes, comptes), false};
  // The count above is only a lower bound on the size, so the finished text is measured too.
  if (f.texte.size() > TAILLE_MAX_RAPPORT) f = {f.nom, "", true};
  return f;
}

FichierRapport rapportBenefice(Environnement& env) {
  const int64_t debutAnnee = debutAnneeLocale(env.maintenantMs());
  const Tresorerie t = Tresorerie::lire(env);
  const std::vector<std::string> surBenefice = obligationsSurBenefice(env);
  Lignes l;
  // Gives twelve rows, months still to come included. The end of one month is the start of the
  // next, so the periods leave no gap; for December, m + 1 is 12, which debutMoisLocal must take
  // as the following January.
  for (int m = 0; m < 12; ++m) {
    const std::string debut = instantIso(debutMoisLocal(debutAnnee, m));
    const std::string fin = instantIso(debutMoisLocal(debutAnnee, m + 1));
    const BeneficePeriode b = t.benefice(debut, fin, surBenefice);
    // The month's name comes from the local date, not from debut: one hour ahead of UTC, 1 March
    // at midnight is still 28 February in UTC and would give the wrong month. The result of
    // ajouter is ignored, as there are at most twelve short rows.
    l.ajouter({moisLong(dateLocale(debutMoisLocal(debutAnnee, m)).substr(0, 7)), b.ventes, b.coutVentes, b.depenses,
               b.pertesStock, b.creancesPerdues, b.interets, b.benefice});
  }
  return fichier("benefice-" + dateLocale(debutAnnee).substr(0, 4) + ".csv",
                 entetes({"Mois"_fr, "Ventes"_fr, "Coût des ventes"_fr, "Dépenses"_fr, "Pertes de stock"_fr,
                          "Créances perdues"_fr, "Intérêts"_fr, "Bénéfice"_fr}),
                 l);
}

}  // namespace

// An unknown id gives std::nullopt, which differs from a known report that is too large.
// voitSalaires reaches the money movements only; the other reports are the same whatever its
// value.
std::optional<FichierRapport> construireRapport(Environnement& env, std::string_view id, bool voitSalaires) {
  if (id == "ventes") return rapportVentes(env);
  if (id == "clients") return rapportClients(env);
  if (id == "paiements") return rapportPaiements(env);
  if (id == "stocks") return rapportStocks(env);
  if (id == "achats") return rapportAchats(env);
  if (id == "tresorerie") return rapportTresorerie(env, voitSalaires);
  if (id == "benefice") return rapportBenefice(env);
  return std::nullopt;
}

}  // namespace kobel
