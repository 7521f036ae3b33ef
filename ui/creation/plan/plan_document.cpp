// The financing file of the business plan: an A4 page for a bank or a support
// programme, with the sections the user ticked.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/core/ecran.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/structure.hpp"
#include "ui/creation/plan/plan.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {

// Short name because nearly each text put into the page passes through it; the helpers below rely
// on it to keep names and labels from being read as HTML.
std::string e(const std::string& t) { return echapperHtml(t); }
std::string argent(int64_t m) { return formatMontant(m); }
// Rounds to the nearest thousand, halves away from zero: 1499 counts as 1 and 1500 as 2. Used only
// for the cash table, whose twelve columns would not leave room for full amounts.
std::string milliers(int64_t m) { return formatNombre(std::round(static_cast<double>(m) / 1000.0)); }

std::string titre(const std::string& t) { return "<h2 style=\"margin:16px 0 6px\">" + e(t) + "</h2>"; }

// Escapes both cells itself, so callers pass plain text; text that is already escaped would show
// its entities.
std::string ligneTable(const std::string& libelle, const std::string& valeur, bool total = false) {
  const std::string b = total ? " style=\"font-weight:700;border-top:1.5px solid #333\"" : "";
  return "<tr" + b + "><td>" + e(libelle) + "</td><td class=\"montant\">" + e(valeur) + "</td></tr>";
}

// The two headings are escaped but lignes is inserted as it stands, so it must be HTML rows
// already built by ligneTable.
std::string tableDeux(const std::string& a, const std::string& b, const std::string& lignes) {
  return "<table class=\"lignes\"><thead><tr><th>" + e(a) + "</th><th class=\"montant\">" + e(b) + "</th></tr></thead><tbody>" +
         lignes + "</tbody></table>";
}

bool coche(const std::vector<std::string>& r, std::string_view id) { return std::find(r.begin(), r.end(), id) != r.end(); }

// Two decimals at most, without useless zeros: 12 gives 12, 7.5 gives 7.5. The point stops the
// removal of zeros, so 100.00 becomes 100 and not 1. Also used for the plain ratio of
// self-financing to repaid capital.
std::string pourcent(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", v);
  std::string s = t;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Computes the figures once, then appends the chosen sections one after the other, so the order of
// the ids in r has no effect and unknown ids add nothing. The heading, the notice below it and the
// closing mention do not depend on the choice.
std::string pageDossierFinancement(const PlanAffaires& p, const std::vector<std::string>& r, const Structure& ent,
                                   std::optional<int64_t> moyenne, const std::string& date) {
  const ChiffresPlan c = calculerPlan(p);
  const std::string projet = rogner(p.nom).empty() ? tr("Projet"_fr) : rogner(p.nom);
  const std::string sep(deuxPoints());
  // Without a company name the project name takes its place, and that one has its own fallback, so
  // the heading is not left empty.
  std::string gauche = imageLogo() + "<h2>" + e(rogner(ent.nom).empty() ? projet : rogner(ent.nom)) + "</h2>";
  const std::string lieu = joindreNonVides({trTexte(ent.type), rogner(ent.commune), rogner(ent.region)}, " · ");
  if (!lieu.empty()) gauche += "<p>" + e(lieu) + "</p>";
  if (!rogner(ent.responsable).empty()) gauche += "<p>" + e(rogner(ent.responsable)) + "</p>";
  const std::string droite = "<h1>" + e(tr("DOSSIER DE FINANCEMENT"_fr)) + "</h1><p><strong>" + e(projet) +
                             "</strong></p><p>" + e(formatDate(date)) + "</p>";
  std::string corps = enteteA4(gauche, droite);
  // Placed outside the section tests so that a file with few sections still says its figures are
  // estimates.
  corps += "<p style=\"border:1.5px solid #8e4711;color:#8e4711;border-radius:6px;padding:6px 10px;margin:10px 0\">" +
           e(tr("Estimation – document de gestion non certifié. Chiffres prévisionnels établis par l'entrepreneur avec ZAMBU KOLI."_fr)) +
           "</p>";
  if (coche(r, "presentation")) {
    corps += titre(tr("Présentation du projet"_fr));
    corps += "<p>" + e(rogner(p.description).empty() ? "—" : rogner(p.description)) + "</p>";
    corps += "<p>" + e(tr("Début prévu"_fr) + sep + moisDuPlan(p.debut, 0)) + "</p>";
    // The average is absent when no sale was found in the last three months; the line is then left
    // out, since showing a zero would suggest a measured result.
    if (moyenne)
      corps += "<p>" + e(tr("Ventes réelles moyennes des 3 derniers mois"_fr) + sep) + "<strong>" + e(argent(*moyenne)) +
               "</strong></p>";
  }
  if (coche(r, "financement")) {
    corps += titre(tr("Investissements et financement"_fr));
    std::string besoins;
    // Empty lines, such as the zero-amount ones a new plan starts with, are not listed. Plan
    // amounts are 0 or more after reading, so the total below still matches the visible rows.
    for (const auto& i : p.investissements)
      if (i.montant > 0)
        besoins += ligneTable(trTexte(i.libelle) + " (" +
                                  traduire("amorti sur {1} an(s)"_fr, {{"1", std::to_string(i.dureeAns)}}) + ")",
                              argent(i.montant));
    if (p.stockDepart != 0) besoins += ligneTable(tr("Stock de départ"_fr), argent(p.stockDepart));
    besoins += ligneTable(tr("Total des besoins"_fr), argent(c.besoinTotal), true);
    corps += tableDeux(tr("Besoins"_fr), tr("Montant"_fr), besoins);
    // The personal contribution is shown even at zero, unlike the grant and the loan, so the table
    // has a row above its total.
    std::string ressources = ligneTable(tr("Apport personnel"_fr), argent(p.apport));
    if (p.subvention != 0) ressources += ligneTable(tr("Subvention"_fr), argent(p.subvention));
    if (p.pret.montant > 0)
      ressources += ligneTable(traduire("Prêt demandé : {1} % sur {2} mois"_fr,
                                        {{"1", pourcent(p.pret.tauxAnnuel)}, {"2", std::to_string(p.pret.dureeMois)}}),
                               argent(p.pret.montant));
    ressources += ligneTable(tr("Total des ressources"_fr), argent(c.financement), true);
    corps += tableDeux(tr("Ressources"_fr), tr("Montant"_fr), ressources);
  }
  if (coche(r, "resultat")) {
    corps += titre(tr("Compte de résultat prévisionnel (année 1)"_fr));
    int64_t achats = 0, charges = 0, salaires = 0;
    // These three totals are not in ChiffresPlan and are summed from the rounded months, as
    // c.resultat is. The rows therefore add up exactly to the result shown.
    for (const auto& m : c.mois) achats += m.achats, charges += m.charges, salaires += m.salaires;
    std::string l = ligneTable(tr("Ventes"_fr), argent(c.ventes));
    // Costs are negated so that the column reads as a sum: 1200000 - 720000 - 240000 - 120000 -
    // 20000 - 10000 = 90000.
    l += ligneTable(tr("Achats de marchandises et matières"_fr), argent(-achats));
    l += ligneTable(tr("Charges fixes"_fr), argent(-charges));
    l += ligneTable(tr("Salaires"_fr), argent(-salaires));
    l += ligneTable(tr("Amortissements"_fr), argent(-c.amortissementsAn));
    l += ligneTable(tr("Intérêts du prêt"_fr), argent(-c.interetsAn));
    l += ligneTable(tr("Résultat avant impôt"_fr), argent(c.resultat), true);
    // Comes after the total because it is not part of the sum: it is the result plus depreciation,
    // 90000 + 20000 = 110000 in the same example.
    l += ligneTable(tr("Capacité d'autofinancement"_fr), argent(c.caf));
    corps += tableDeux("", tr("Montant"_fr), l);
  }
  if (coche(r, "tresorerie")) {
    corps += titre(tr("Trésorerie mois par mois"_fr));
    std::string t = "<table class=\"lignes\" style=\"font-size:9pt\"><thead><tr><th></th>";
    // Drops the century to keep the columns narrow: 2025-11 is shown as 25-11.
    for (int k = 0; k < 12; ++k) t += "<th class=\"montant\">" + e(moisDuPlan(p.debut, k).substr(2)) + "</th>";
    t += "</tr></thead><tbody>";
    // The pointer to member lets one lambda build each row from a different field of MoisPlan.
    // total sets the bold style and also turns on the red for negative amounts.
    auto rang = [&](const std::string& libelle, int64_t MoisPlan::*champ, bool total) {
      std::string s = std::string("<tr") + (total ? " style=\"font-weight:700\"" : "") + "><td>" + e(libelle) + "</td>";
      for (const auto& m : c.mois) {
        const int64_t v = m.*champ;
        // The colour tests the exact amount, not the rounded one, so a balance of -400 is still
        // red although it rounds to zero thousands.
        s += "<td class=\"montant\"" + std::string(total && v < 0 ? " style=\"color:#b42318\"" : "") + ">" +
             e(milliers(v)) + "</td>";
      }
      return s + "</tr>";
    };
    t += rang(tr("Encaissements"_fr), &MoisPlan::encaissements, false);
    t += rang(tr("Décaissements"_fr), &MoisPlan::decaissements, false);
    t += rang(tr("Trésorerie fin de mois"_fr), &MoisPlan::tresorerie, true);
    corps += t + "</tbody></table>";
    // The opening balance is given here because the table starts at the end of month 1; it is
    // printed in full, not in thousands.
    corps += "<p>" + e(traduire("En milliers de francs. Trésorerie de départ : {1}."_fr, {{"1", argent(c.depart)}})) + "</p>";
  }
  if (coche(r, "seuil")) {
    corps += titre(tr("Seuil de rentabilité"_fr));
    // A dash stands for a plan whose purchases take up all of its sales, where no amount of sales
    // covers the charges. In that case the month is absent too and the text says the threshold is
    // not reached.
    corps += "<p>" + e(tr("Ventes annuelles qui couvrent toutes les charges"_fr) + sep) + "<strong>" +
             e(c.seuil ? argent(*c.seuil) : "—") + "</strong> · " +
             e(c.moisPointMort ? traduire("atteint au mois {1}"_fr, {{"1", std::to_string(*c.moisPointMort)}})
                               : tr("non atteint la première année"_fr)) +
             "</p>";
    // Left out when no capital is repaid in year 1, since the ratio would have no divisor. A value
    // of 1.5 means self-financing covers the repayments one and a half times.
    if (c.couvertureRemboursement)
      corps += "<p>" + e(tr("Capacité d'autofinancement / remboursement du capital (année 1)"_fr) + sep +
                         pourcent(*c.couvertureRemboursement)) +
               "</p>";
  }
  if (coche(r, "annees")) {
    corps += titre(tr("Années 2 et 3"_fr));
    std::string t = "<table class=\"lignes\"><thead><tr><th>" + e(tr("Année"_fr)) + "</th><th class=\"montant\">" +
                    e(tr("Ventes"_fr)) + "</th><th class=\"montant\">" + e(tr("Résultat avant impôt"_fr)) +
                    "</th></tr></thead><tbody>";
    // Index 0 is year 1, with the same totals as the income statement above, so the reader can
    // compare the projected years with it.
    for (int a = 0; a < 3; ++a)
      t += "<tr><td>" + std::to_string(a + 1) + "</td><td class=\"montant\">" + e(argent(c.annees[a].ventes)) +
           "</td><td class=\"montant\">" + e(argent(c.annees[a].resultat)) + "</td></tr>";
    corps += t + "</tbody></table>";
    corps += "<p>" + e(traduire("Hypothèse : croissance des ventes de {1} % par an, charges fixes inchangées."_fr,
                                {{"1", pourcent(p.croissance)}})) +
             "</p>";
  }
  corps += "<p class=\"mention\" style=\"margin-top:18px\">" +
           e(tr("Document préparé avec ZAMBU KOLI. Ces chiffres sont des prévisions : ils ne constituent ni une garantie de résultat ni un engagement de financement."_fr)) +
           "</p>";
  return pageImprimable(tr("Dossier de financement"_fr), corps, "a4");
}

// Works on the plan in the store, so edits not yet passed to enregistrerPlan do not appear in the
// file.
bool preparerDossierFinancement(Contexte& ctx, const SaisiePartagePlan& s) {
  const std::string date = ctx.env.aujourdhui();
  std::string reference = "PLA-";
  // Removes the dashes from the date: 2025-03-09 gives PLA-20250309. Files prepared on the same
  // day share one reference.
  for (char ch : date)
    if (ch != '-') reference += ch;
  const std::string page =
      pageDossierFinancement(lirePlan(ctx.env), s.rubriques, lireStructure(ctx.env.stockage), moyenneVentesReelles(ctx.env), date);
  // Opening comes before recording, so a page that could not be opened leaves no entry in the list
  // of prepared files.
  if (!ouvrirImprimable(ctx, page, reference, "Dossier de financement",
                        tr("Décochez des rubriques pour un dossier plus court."_fr)))
    return false;
  // Passes the raw selection; noterPartagePlan puts the ids in order and drops unknown ones. Its
  // result is not needed, and a refused write does not change the success returned here.
  noterPartagePlan(ctx.env, s);
  return true;
}

}  // namespace kobel
