/*
 * Builds the list of alerts by running a series of rules over customers, stock, suppliers,
 * accounts, loans, taxes, documents and salaries. listeAlertes reads the data from the environment
 * and hands it to the rules, which take all they need as arguments and append to one shared list,
 * so the order of the calls is the order of the alerts. Each alert has a key built from the record
 * it is about, a level, a section and a translated text. Days are AAAA-MM-JJ texts, which can be
 * compared directly; distances between them go through joursEntre.
 */
#include "ui/steering/alertes/alertes.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/core/cles.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/texte.hpp"
#include "ui/money/impots/impots.hpp"
#include "ui/money/journal/tresorerie.hpp"
#include "ui/money/prets/prets.hpp"

namespace kobel {

namespace {

// Built on first use and kept for the rest of the program, so the returned reference stays valid.
const ChampsEnregistrement<DocumentEcheance>& champsDocument() {
  static const ChampsEnregistrement<DocumentEcheance> champs = {
      {"id", &DocumentEcheance::id}, {"titre", &DocumentEcheance::titre}, {"expireLe", &DocumentEcheance::expireLe}};
  return champs;
}

std::string nombre(int64_t n) { return std::to_string(n); }

}  // namespace

DocumentEcheance DocumentEcheance::lire(const Json& j) { return lireEnregistrement(j, champsDocument()); }

// The next unpaid instalment of each loan not cancelled, from its schedule and
// its own operations.
std::vector<EcheancePret> lireEcheancesPrets(Environnement& env) {
  std::vector<EcheancePret> r;
  for (const auto& p : lirePrets(env)) {
    if (p.annule) continue;
    // A loan with no unpaid instalment left has no `prochaine` and gives no entry.
    const EtatPret e = etatPret(env, p);
    if (e.prochaine) r.push_back({p.id, p.preteur, e.prochaine->date, e.prochaine->total});
  }
  return r;
}

// The ticked obligations with their periods over the rule's look-back. The
// periods already leave out what `depuis` hides (for a yearly tax, only a
// period whose due date is not after it), so `depuis` is not handed on.
std::vector<ObligationImpot> lireObligationsActives(Environnement& env) {
  std::vector<ObligationImpot> r;
  const std::string jour = env.aujourdhui();
  for (const auto& o : lireObligations(env)) {
    if (!o.actif) continue;
    // The empty text is `depuis`; left empty, it switches off the matching test in reglesImpots.
    ObligationImpot oi{o.id, o.nom, o.frequence, "", {}};
    // Two years back for a yearly tax, six months for the others. reglesImpots computes the same
    // bound again, so both must change together: a longer look-back here alone would be cut there.
    for (const auto& p : periodesObligation(o, ajouterMois(jour, o.frequence == "annuelle" ? -24 : -6), jour))
      oi.periodes.push_back({p.periode, p.fin, p.echeance});
    r.push_back(std::move(oi));
  }
  return r;
}

// Returns a copy of the shared view, which the caller may keep.
std::vector<DocumentEcheance> lireDocumentsCoffre(Environnement& env) {
  return *VueCollection<DocumentEcheance>::lire(env, cle::coffre);
}

// Debtors come with the longest delay first. One customer can raise two alerts, one for the delay
// and one for the ceiling, whose keys differ by their prefix.
void reglesClients(Alertes& a, const std::vector<PositionCredit>& positions, const VueIndexee<Client>& clients) {
  // Pointers into `positions`, so that sorting moves no record; they are used only during this
  // call.
  std::vector<const PositionCredit*> tri;
  tri.reserve(positions.size());
  for (const auto& p : positions)
    if (p.du > 0) tri.push_back(&p);
  // Stable, so customers with the same delay keep the order in which they came.
  std::stable_sort(tri.begin(), tri.end(),
                   [](const PositionCredit* x, const PositionCredit* y) { return x->joursRetard > y->joursRetard; });
  for (const PositionCredit* p : tri) {
    const Client* c = clients.trouver(p->clientId);
    // Without the customer's record there is no name or ceiling to show, so the position is passed
    // over.
    if (!c) continue;
    // 30 days late is still "attention", 31 is "urgent".
    if (p->joursRetard > 0)
      a.push_back({"retard-" + c->id, p->joursRetard > 30 ? "urgent" : "attention", "clients",
                   traduire("{1} doit {2}, en retard de {3} jours"_fr,
                            {{"1", c->nom}, {"2", formatMontant(p->du)}, {"3", nombre(p->joursRetard)}})});
    // A ceiling of zero means no limit, and a debt equal to the ceiling raises nothing.
    if (c->plafond > 0 && p->du > c->plafond)
      a.push_back({"plafond-" + c->id, "urgent", "clients",
                   traduire("{1} dépasse son plafond de crédit ({2})"_fr,
                            {{"1", c->nom}, {"2", formatMontant(c->plafond)}})});
  }
}

void reglesStock(Alertes& a, const std::vector<Article>& articles, const SyntheseStock& stock) {
  for (const auto& art : articles) {
    // An article without a minimum is not watched, even at zero stock. Written as !(x > 0), the
    // test also leaves out a NaN.
    if (!art.actif || !art.estStocke() || !(art.stockMin > 0)) continue;
    const double niveau = stock.niveau(art.id);
    const std::string_view etat = etatStock(niveau, art.stockMin, art.stockMax);
    // The two states exclude each other, so an article raises one alert at most; other states
    // raise none.
    if (etat == "rupture")
      a.push_back({"rupture-" + art.id, "urgent", "stocks", traduire("{1} : rupture de stock"_fr, {{"1", art.nom}})});
    else if (etat == "a-racheter")
      a.push_back({"racheter-" + art.id, "attention", "stocks",
                   traduire("{1} : plus que {2} en stock, commander {3}"_fr,
                            {{"1", art.nom},
                             {"2", valeurChamp(niveau)},
                             {"3", valeurChamp(quantiteACommander(niveau, art.stockMin, art.stockMax))}})});
  }
}

void reglesFournisseurs(Alertes& a, const std::vector<PositionFournisseur>& dettes,
                        const std::vector<Fournisseur>& fournisseurs, std::string_view aujourdhui) {
  // The keys are views on the ids held in `fournisseurs`, which must not change while the map is
  // in use.
  std::unordered_map<std::string_view, const Fournisseur*> parId;
  for (const auto& f : fournisseurs) parId.emplace(f.id, &f);
  for (const auto& d : dettes) {
    // A debt due today is not late yet, and one without a due date cannot be.
    if (d.du <= 0 || d.echeance.empty() || d.echeance >= aujourdhui) continue;
    auto it = parId.find(d.fournisseurId);
    // A debt whose supplier is no longer listed is still reported, with an empty name.
    const std::string nom = it == parId.end() ? std::string() : it->second->nom;
    a.push_back({"fournisseur-" + d.fournisseurId, "attention", "fournisseurs",
                 traduire("Échéance dépassée : je dois {1} à {2}"_fr, {{"1", formatMontant(d.du)}, {"2", nom}})});
  }
}

void reglesSoldes(Alertes& a, const std::vector<Compte>& comptes, const std::map<std::string, int64_t>& soldes) {
  for (const auto& c : comptes) {
    if (!c.actif) continue;
    auto it = soldes.find(c.id);
    // An account without a computed balance is passed over, as is one at exactly zero.
    if (it == soldes.end() || it->second >= 0) continue;
    a.push_back({"negatif-" + c.id, "attention", "finances",
                 traduire("{compte} : solde négatif ({montant}). Vérifiez votre caisse."_fr,
                          {{"compte", nomCompte(c)}, {"montant", formatMontant(it->second)}})});
  }
}

void reglesPrets(Alertes& a, const std::vector<EcheancePret>& echeances, std::string_view aujourdhui) {
  const std::string jour(aujourdhui);
  for (const auto& e : echeances) {
    int64_t midi = 0;
    // Called only to find out whether the date can be read; the value itself is not used.
    if (!midiLocal(e.date, midi)) continue;
    // Negative once the date is past. Seen from 31 March, 3 April is 3 days away and gives an
    // alert, 4 April is 4 days away and gives none; an instalment due today counts as 0 days.
    const int64_t d = joursEntre(jour, e.date);
    if (d < 0)
      a.push_back({"pret-" + e.pretId, "urgent", "banque",
                   traduire("Échéance de prêt en retard : {montant} à {preteur} depuis le {date}"_fr,
                            {{"montant", formatMontant(e.total)}, {"preteur", e.preteur}, {"date", formatDate(e.date)}})});
    else if (d <= 3)
      a.push_back({"pret-" + e.pretId, "attention", "banque",
                   traduire("Échéance de prêt dans {jours} jour(s) : {montant} à {preteur}"_fr,
                            {{"jours", nombre(d)}, {"montant", formatMontant(e.total)}, {"preteur", e.preteur}})});
  }
}

void reglesImpots(Alertes& a, const std::vector<ObligationImpot>& obligations,
                  const std::set<std::pair<std::string, std::string>>& payes, std::string_view aujourdhui) {
  const std::string jour(aujourdhui);
  for (const auto& o : obligations) {
    // For a monthly tax seen on 15 March 2026 this is 15 September 2025.
    const std::string debut = ajouterMois(jour, o.frequence == "annuelle" ? -24 : -6);
    for (const auto& p : o.periodes) {
      if (p.fin <= debut) continue;  // older than the look-back
      // A period is claimed once it is over, its last day included, and as long as no payment is
      // recorded for this obligation and this period.
      if (payes.count({o.id, p.periode}) || p.fin > jour) continue;
      if (!o.depuis.empty() && p.fin <= o.depuis) continue;
      int64_t midi = 0;
      if (!midiLocal(p.echeance, midi)) continue;
      // Past the limit the alert is urgent; from 7 days before to the day itself it is a reminder.
      // The key holds the period, so one tax can raise several alerts.
      const int64_t d = joursEntre(jour, p.echeance);
      const std::string nom = trTexte(o.nom);
      if (d < 0)
        a.push_back({"impot-" + o.id + "-" + p.periode, "urgent", "impots",
                     traduire("{impot} ({periode}) : date limite dépassée depuis le {date}"_fr,
                              {{"impot", nom}, {"periode", p.periode}, {"date", formatDate(p.echeance)}})});
      else if (d <= 7)
        a.push_back({"impot-" + o.id + "-" + p.periode, "attention", "impots",
                     traduire("{impot} ({periode}) à payer avant le {date}"_fr,
                              {{"impot", nom}, {"periode", p.periode}, {"date", formatDate(p.echeance)}})});
    }
  }
}

void reglesDocuments(Alertes& a, const std::vector<DocumentEcheance>& documents, std::string_view aujourdhui) {
  const std::string jour(aujourdhui);
  for (const auto& doc : documents) {
    int64_t midi = 0;
    // Both tests are needed: the first wants a date without a time, the second one that can be
    // read. A document without an expiry date stops here.
    if (!estDateSeule(doc.expireLe) || !midiLocal(doc.expireLe, midi)) continue;
    // A document expiring today is not expired yet: 0 falls in the reminder, which starts 30 days
    // before.
    const int64_t d = joursEntre(jour, doc.expireLe);
    if (d < 0)
      a.push_back({"doc-" + doc.id, "urgent", "juridique",
                   traduire("{1} : expiré depuis le {2}"_fr, {{"1", doc.titre}, {"2", formatDate(doc.expireLe)}})});
    else if (d <= 30)
      a.push_back({"doc-" + doc.id, "attention", "juridique",
                   traduire("{1} : expire le {2}, pensez à le renouveler"_fr,
                            {{"1", doc.titre}, {"2", formatDate(doc.expireLe)}})});
  }
}

void reglesSalaires(Alertes& a, const std::vector<Employe>& employes, const std::vector<Bulletin>& bulletins,
                    std::string_view aujourdhui) {
  // Nothing is said before the 6th. The length is tested first because the day is read from
  // characters 9 and 10: "2026-03-05" stops here, "2026-03-06" goes on to look at February.
  if (aujourdhui.size() < 10 || std::stoi(std::string(aujourdhui.substr(8, 2))) < 6) return;
  const std::string mois = moisDecale(aujourdhui.substr(0, 7), -1);
  std::string noms;
  for (const auto& e : employes) {
    // Months compare as text on their first seven characters. An employee who joined on 2026-02-20
    // counts for 2026-02, one who joined in March does not; an empty entry date sorts before any
    // month and counts.
    if (!e.actif || e.dateEntree.substr(0, std::min<size_t>(7, e.dateEntree.size())) > mois) continue;
    if (bulletinPaye(bulletins, e.id, mois)) continue;
    if (!noms.empty()) noms += ", ";
    noms += e.nom;
  }
  if (noms.empty()) return;
  // One alert for the whole month, with all the names in it, and not one for each employee.
  a.push_back({"paie-" + mois, "attention", "paie",
               traduire("Salaires de {1} non payés : {2}"_fr, {{"1", moisLong(mois)}, {"2", noms}})});
}

// With avecSoldes false, the balances are neither read nor reported; all the other rules still
// run.
Alertes listeAlertes(Environnement& env, bool avecSoldes) {
  const std::string jour = env.aujourdhui();
  Alertes a;
  // The results of these calls are temporaries that live until the end of the statement, long
  // enough for the references passed to the rule.
  reglesClients(a, positionsClients(env)->liste(), VueCollection<Client>::indexee(env, cle::clients));
  reglesStock(a, *lireArticles(env), *syntheseStock(env));

  auto fournisseurs = lireFournisseurs(env);
  auto dettes = dettesParFournisseur(env);
  // The map has no order: the suppliers' list gives it, a supplier no longer
  // listed comes after, by id.
  std::vector<PositionFournisseur> ordre;
  // Views on the ids of `fournisseurs`, which is held in a variable for that reason.
  std::set<std::string_view> listes;
  for (const auto& f : *fournisseurs) {
    listes.insert(f.id);
    // A supplier without an entry in the map is left out. With the list B, A and debts for A, B
    // and Z, the order becomes B, A, Z.
    if (auto it = dettes->find(f.id); it != dettes->end()) ordre.push_back(it->second);
  }
  std::vector<PositionFournisseur> orphelins;
  for (const auto& [id, p] : *dettes)
    if (!listes.count(id)) orphelins.push_back(p);
  std::sort(orphelins.begin(), orphelins.end(),
            [](const PositionFournisseur& x, const PositionFournisseur& y) { return x.fournisseurId < y.fournisseurId; });
  ordre.insert(ordre.end(), orphelins.begin(), orphelins.end());
  reglesFournisseurs(a, ordre, *fournisseurs, jour);

  if (avecSoldes) {
    // The same list goes to the balances and to the rule, so that both speak of the same accounts.
    const std::vector<Compte> comptes = comptesSansEcrire(env);
    reglesSoldes(a, comptes, Tresorerie::lire(env).soldes(comptes));
  }
  reglesPrets(a, lireEcheancesPrets(env), jour);
  const std::vector<ObligationImpot> obligations = lireObligationsActives(env);
  // Without an active obligation the payments are not read at all.
  if (!obligations.empty()) {
    // Pairs of obligation and period already paid. A cancelled payment is left out, so its period
    // is claimed again.
    std::set<std::pair<std::string, std::string>> payes;
    for (const auto& ob : obligations)
      for (const auto& o : operationsDeLObligation(env, ob.id))
        if (o.type == "impot" && !o.annulee) payes.insert({o.obligationId, o.periode});
    reglesImpots(a, obligations, payes, jour);
  }
  reglesDocuments(a, lireDocumentsCoffre(env), jour);
  reglesSalaires(a, *lireEmployes(env), *lireBulletins(env), jour);
  return a;
}

}  // namespace kobel
