/*
 * Computes the dashboard's figures and gives the screen two helpers, for the bar widths and the
 * written-out date. chiffresTableau() derives its periods from one reading of the clock, fills in
 * sales, customer debts and best sellers, and adds accounts and profit only when asked.
 * largeursBarres() then works on the ranked list it returned.
 */
#include "ui/steering/tableau/tableau.hpp"

#include <algorithm>

#include "ui/core/temps.hpp"
#include "ui/core/texte.hpp"
#include "ui/money/impots/impots.hpp"
#include "ui/money/journal/tresorerie.hpp"
#include "ui/money/personnel/personnel.hpp"
#include "ui/sales/clients/clients.hpp"

namespace kobel {

ChiffresTableau chiffresTableau(Environnement& env, bool avecArgent) {
  ChiffresTableau c;
  const int64_t maintenant = env.maintenantMs();
  c.aujourdhui = env.aujourdhui();
  const Periode jour = periodeCourante("jour", maintenant);
  const Periode semaine = periodeCourante("semaine", maintenant);
  c.jour = statistiquesVentes(env, jour.debut, jour.fin);
  c.ventesSemaine = statistiquesVentes(env, semaine.debut, semaine.fin).ventes;

  for (const auto& p : positionsClients(env)->liste()) {
    c.aRecevoir += p.du;
    if (p.du > 0 && p.joursRetard > 0) ++c.clientsEnRetard;
  }

  std::vector<Vente> ventesSemaine;
  // Cancelled sales are dropped before the ranking, so they add nothing to an article's amount.
  parcourirRegistre(env, semaine, "", [&](const Vente& v) {
    if (!v.annulee) ventesSemaine.push_back(v);
    return true;
  });
  c.meilleurs = meilleursArticles(ventesSemaine, 5);

  // Kept with the figures so that the screen can tell when they no longer match the user's rights
  // and compute them again.
  c.avecArgent = avecArgent;
  if (avecArgent) {
    const std::vector<Compte> comptes = comptesSansEcrire(env);
    const Tresorerie tresorerie = Tresorerie::lire(env);
    const auto soldes = tresorerie.soldes(comptes);
    for (const auto& compte : comptes) {
      if (!compte.actif) continue;
      auto it = soldes.find(compte.id);
      // An account without an entry in the balances is still listed, with 0.
      const int64_t solde = it == soldes.end() ? 0 : it->second;
      c.disponible += solde;
      c.comptes.push_back({nomCompte(compte), solde});
    }
    const Periode mois = periodeCourante("mois", maintenant);
    const BeneficePeriode b = tresorerie.benefice(mois.debut, mois.fin, obligationsSurBenefice(env));
    c.benefice = b.benefice;
    c.ventesMois = b.ventes;
    c.depensesMois = b.depenses;
  }
  return c;
}

std::vector<double> largeursBarres(const std::vector<MeilleurArticle>& meilleurs) {
  std::vector<double> r;
  if (meilleurs.empty()) return r;
  const double premier = static_cast<double>(meilleurs.front().montant);
  for (const auto& m : meilleurs) {
    // Without a positive first amount there is no scale to divide by, so the bars are full.
    // Otherwise 1000, 500 and 30 give 100, 50 and 3, and the clamp raises the 3 to 4.
    const double part = premier > 0 ? 100.0 * static_cast<double>(m.montant) / premier : 100.0;
    r.push_back(std::clamp(part, 4.0, 100.0));
  }
  return r;
}

std::string dateLongue(const std::string& date) {
  static const TexteFr jours[] = {"dimanche"_fr, "lundi"_fr,    "mardi"_fr, "mercredi"_fr,
                                  "jeudi"_fr,    "vendredi"_fr, "samedi"_fr};
  const int j = jourDeSemaine(date);
  // A negative weekday cannot index the table, so the text is returned unchanged.
  if (j < 0) return date;
  const std::string mois = moisLong(date.substr(0, 7));  // "juin 2026"
  // std::stoi drops the leading zero of the day: "05" becomes 5.
  return tr(jours[j]) + " " + std::to_string(std::stoi(date.substr(8, 2))) + " " + mois;
}

}  // namespace kobel
