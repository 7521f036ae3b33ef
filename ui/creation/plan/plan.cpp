/*
 * Reads and stores the business plan, derives its figures and keeps the list of prepared financing
 * files. Stored JSON passes through PlanAffaires::lire and then borner, and a save passes through
 * borner again, so calculerPlan can count on finite rates, bounded amounts and twelve sales
 * figures. calculerPlan calls echeancierPret once for the loan and walks the first year month by
 * month, carrying the cash balance and the previous month's sales forward, before it derives the
 * break-even and years 2 and 3. The plan and the file list are stored under separate keys and no
 * state is held here between calls.
 */
#include "ui/creation/plan/plan.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace {

constexpr int64_t MONTANT_PLAN_MAX = static_cast<int64_t>(MONTANT_MAXIMUM);

// The first n characters of a text.
std::string couper(std::string texte, size_t n) {
  size_t i = 0, compte = 0;
  while (i < texte.size() && compte < n) {
    size_t l = 1;
    lireCaractere(texte, i, l);
    i += l;
    ++compte;
  }
  texte.resize(i);
  return texte;
}

// The finite test matters because NaN and infinity are numbers to is_number, yet cannot be rounded
// to an amount.
bool nombre(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

double borne(double v, double bas, double haut) { return std::clamp(v, bas, haut); }
// A value that is not a finite number gives 0 even when bas is negative. The lower bound is a
// parameter because fixed charges accept negative amounts, while the other amounts start at 0.
int64_t montant(const Json& j, int64_t bas) {
  if (!nombre(j)) return 0;
  return std::clamp(arrondiMontant(j.get<double>()), bas, MONTANT_PLAN_MAX);
}
int64_t montantPositif(const Json& j) { return montant(j, 0); }

void lireTexteChamp(const Json& o, const char* nom, std::string& champ) {
  // The contains test comes first so that the const object is not indexed with a missing key. On a
  // wrong kind champ is left alone, which is how defaults survive the reading.
  if (o.contains(nom) && o[nom].is_string()) champ = o[nom].get<std::string>();
}
void lireTaux(const Json& o, const char* nom, double& champ, double bas, double haut) {
  if (o.contains(nom) && nombre(o[nom])) champ = borne(o[nom].get<double>(), bas, haut);
}
void lireMontant(const Json& o, const char* nom, int64_t& champ) {
  if (o.contains(nom) && nombre(o[nom])) champ = montantPositif(o[nom]);
}
int entierBorne(const Json& j, int defaut, int bas, int haut) {
  // The clamp is done on the double, before the cast, because casting a double outside the range
  // of int is undefined. With bounds 1 and 360, 24.6 gives 25 and 1e12 gives 360.
  if (!nombre(j)) return defaut;
  return static_cast<int>(borne(std::round(j.get<double>()), bas, haut));
}

bool estAnneeMois(std::string_view t) {
  if (t.size() != 7 || t[4] != '-') return false;
  // Index 4 is the dash checked above. Once these six positions are known to be digits, the month
  // arithmetic below and the std::stoi calls in moisDuPlan cannot meet other characters.
  for (size_t i : {0, 1, 2, 3, 5, 6})
    if (t[i] < '0' || t[i] > '9') return false;
  const int m = (t[5] - '0') * 10 + (t[6] - '0');
  return m >= 1 && m <= 12;
}

// The plan brought into the bounds its reading gives.
PlanAffaires borner(PlanAffaires p, std::string_view moisCourant) {
  // Texts are cleaned before they are cut, so the length limit applies to what is really kept.
  p.nom = couper(texteLigne(p.nom), LONGUEUR_NOM_PLAN);
  p.description = couper(rogner(texteNote(p.description)), LONGUEUR_DESCRIPTION_PLAN);
  if (!estAnneeMois(p.debut)) p.debut = std::string(moisCourant);
  // Extra lines are dropped from the end; the first LIGNES_PLAN_MAX keep their order.
  if (p.investissements.size() > LIGNES_PLAN_MAX) p.investissements.resize(LIGNES_PLAN_MAX);
  for (auto& l : p.investissements) {
    l.libelle = couper(texteLigne(l.libelle), LONGUEUR_NOM_PLAN);
    l.montant = std::clamp<int64_t>(l.montant, 0, MONTANT_PLAN_MAX);
    l.dureeAns = std::clamp(l.dureeAns, 1, 30);
  }
  if (p.chargesFixes.size() > LIGNES_PLAN_MAX) p.chargesFixes.resize(LIGNES_PLAN_MAX);
  for (auto& l : p.chargesFixes) {
    l.libelle = couper(texteLigne(l.libelle), LONGUEUR_NOM_PLAN);
    l.montant = std::clamp<int64_t>(l.montant, -MONTANT_PLAN_MAX, MONTANT_PLAN_MAX);
  }
  for (int64_t* m : {&p.stockDepart, &p.apport, &p.subvention, &p.pret.montant, &p.salaires})
    *m = std::clamp<int64_t>(*m, 0, MONTANT_PLAN_MAX);
  for (auto& v : p.ventes) v = std::clamp<int64_t>(v, 0, MONTANT_PLAN_MAX);
  // Must run before the clamps below: comparisons with NaN are false, so std::clamp would let it
  // through. An infinite rate also falls back to the default instead of the nearest bound. The
  // defaults repeat those of the struct and should change with them.
  auto fini = [](double& v, double defaut) {
    if (!std::isfinite(v)) v = defaut;
  };
  fini(p.tauxAchat, 60);
  fini(p.partCredit, 0);
  fini(p.croissance, 10);
  fini(p.pret.tauxAnnuel, 12);
  p.tauxAchat = borne(p.tauxAchat, 0, 100);
  p.partCredit = borne(p.partCredit, 0, 100);
  p.croissance = borne(p.croissance, -50, 200);
  p.pret.tauxAnnuel = borne(p.pret.tauxAnnuel, 0, 100);
  p.pret.dureeMois = std::clamp(p.pret.dureeMois, 1, 360);
  return p;
}

std::string moisLocalCourant(Environnement& env) { return env.aujourdhui().substr(0, 7); }

}  // namespace

PlanAffaires PlanAffaires::parDefaut(std::string_view debut) {
  // The starting lines carry labels with zero amounts, so they prompt the user without affecting
  // any figure.
  PlanAffaires p;
  p.debut = std::string(debut);
  p.investissements = {{"Matériel", 0, 5}};
  p.chargesFixes = {{"Loyer", 0}, {"Électricité et eau", 0}, {"Transport", 0}};
  return p;
}

PlanAffaires PlanAffaires::lire(const Json& o, std::string_view moisCourant) {
  PlanAffaires p = parDefaut(moisCourant);
  if (!o.is_object()) return p;
  // The whole source object is kept so that versJson can write back top-level keys this code does
  // not know.
  p.origine = o;
  lireTexteChamp(o, "nom", p.nom);
  lireTexteChamp(o, "description", p.description);
  lireTexteChamp(o, "debut", p.debut);
  if (o.contains("investissements") && o["investissements"].is_array()) {
    // An array that is present replaces the default lines, even when it is empty, so a user who
    // removed every line does not get them back. Only a missing or wrongly typed field keeps the
    // defaults.
    p.investissements.clear();
    for (const Json& l : o["investissements"]) {
      if (!l.is_object()) continue;
      LigneInvestissement li;
      lireTexteChamp(l, "libelle", li.libelle);
      if (l.contains("montant")) li.montant = montantPositif(l["montant"]);
      if (l.contains("dureeAns")) li.dureeAns = entierBorne(l["dureeAns"], 5, 1, 30);
      p.investissements.push_back(std::move(li));
    }
  }
  lireMontant(o, "stockDepart", p.stockDepart);
  lireMontant(o, "apport", p.apport);
  lireMontant(o, "subvention", p.subvention);
  if (o.contains("pret") && o["pret"].is_object()) {
    const Json& pr = o["pret"];
    lireMontant(pr, "montant", p.pret.montant);
    lireTaux(pr, "tauxAnnuel", p.pret.tauxAnnuel, 0, 100);
    if (pr.contains("dureeMois")) p.pret.dureeMois = entierBorne(pr["dureeMois"], 24, 1, 360);
  }
  if (o.contains("ventes") && o["ventes"].is_array()) {
    const Json& v = o["ventes"];
    // Entries past the twelfth are ignored and missing ones become 0, so [500, 700] gives 500, 700
    // and ten zeros.
    for (size_t i = 0; i < 12; ++i) p.ventes[i] = i < v.size() ? montantPositif(v[i]) : 0;
  }
  lireTaux(o, "tauxAchat", p.tauxAchat, 0, 100);
  if (o.contains("chargesFixes") && o["chargesFixes"].is_array()) {
    p.chargesFixes.clear();
    for (const Json& l : o["chargesFixes"]) {
      if (!l.is_object()) continue;
      LigneMontant lm;
      lireTexteChamp(l, "libelle", lm.libelle);
      if (l.contains("montant")) lm.montant = montant(l["montant"], -MONTANT_PLAN_MAX);
      p.chargesFixes.push_back(std::move(lm));
    }
  }
  lireMontant(o, "salaires", p.salaires);
  lireTaux(o, "partCredit", p.partCredit, 0, 100);
  lireTaux(o, "croissance", p.croissance, -50, 200);
  // The field readers above do not limit text lengths, the number of lines or the form of debut;
  // this final pass does.
  return borner(std::move(p), moisCourant);
}

Json PlanAffaires::versJson() const {
  // Starts from the object that was read, then overwrites the known keys. Only unknown top-level
  // keys survive this way, since the lines and pret are rebuilt from their fields.
  Json o = origine.is_object() ? origine : Json::object();
  o["nom"] = nom;
  o["description"] = description;
  o["debut"] = debut;
  Json inv = Json::array();
  for (const auto& l : investissements) inv.push_back({{"libelle", l.libelle}, {"montant", l.montant}, {"dureeAns", l.dureeAns}});
  o["investissements"] = inv;
  o["stockDepart"] = stockDepart;
  o["apport"] = apport;
  o["subvention"] = subvention;
  o["pret"] = {{"montant", pret.montant}, {"tauxAnnuel", pret.tauxAnnuel}, {"dureeMois", pret.dureeMois}};
  Json v = Json::array();
  for (int64_t m : ventes) v.push_back(m);
  o["ventes"] = v;
  o["tauxAchat"] = tauxAchat;
  Json ch = Json::array();
  for (const auto& l : chargesFixes) ch.push_back({{"libelle", l.libelle}, {"montant", l.montant}});
  o["chargesFixes"] = ch;
  o["salaires"] = salaires;
  o["partCredit"] = partCredit;
  o["croissance"] = croissance;
  return o;
}

PlanAffaires lirePlan(Environnement& env) {
  const std::string courant = moisLocalCourant(env);
  auto texte = env.stockage.lireTexte(cle::planAffaires);
  std::optional<Json> j;
  if (texte) j = lireJson(*texte);
  // Covers both a missing text and one that does not parse; a parsed value that is not an object
  // is handled by PlanAffaires::lire.
  if (!j) return PlanAffaires::parDefaut(courant);
  return PlanAffaires::lire(*j, courant);
}

// Returns the bounded plan that was stored, which can differ from the argument; a caller that goes
// on showing the plan should use the returned one.
PlanAffaires enregistrerPlan(Environnement& env, const PlanAffaires& plan) {
  PlanAffaires p = borner(plan, moisLocalCourant(env));
  if (!env.stockage.ecrireTexte(cle::planAffaires, p.versJson().dump())) throw ErreurStockage();
  return p;
}

// ---- the loan schedule ------------------------------------------------------------

std::vector<EcheancePret> echeancierPret(int64_t montantPret, double tauxAnnuel, int dureeMois, int moisMax) {
  const int n = std::max(1, dureeMois);
  const double r = std::isfinite(tauxAnnuel) ? std::max(0.0, tauxAnnuel) / 100.0 / 12.0 : 0.0;
  const double a = static_cast<double>(montantPret);
  // The zero rate needs its own branch because the general formula would divide 0 by 0. For 100000
  // at 12 % over 24 months, r is 0.01 and the instalment 4707.35, rounded to 4707.
  const double echeance = r == 0 ? a / n : a * r / (1 - std::pow(1 + r, -n));
  const int64_t echeanceRonde = arrondiMontant(echeance);
  int64_t reste = montantPret;
  std::vector<EcheancePret> lignes;
  // When moisMax is shorter than the loan the schedule just stops, with capital still owed; the
  // settling in month n is then not reached.
  const int fin = std::min(n, std::max(0, moisMax));
  lignes.reserve(static_cast<size_t>(fin));
  for (int k = 1; k <= fin; ++k) {
    EcheancePret e;
    // Interest is taken on the capital still owed, so its share falls each month. In the example
    // above, month 1 has 1000 interest and 3707 capital, and month 2 has 963 and 3744 on the
    // remaining 96293.
    e.interet = arrondiMontant(static_cast<double>(reste) * r);
    e.capital = echeanceRonde - e.interet;
    // Makes the capital parts add up to the loan despite the rounded instalment. 1000 over 3
    // months without interest gives 333, 333 and 334. An instalment rounded up can finish early: 3
    // over 5 months gives 1, 1, 1, 0, 0.
    if (k == n || e.capital > reste) e.capital = reste;
    reste -= e.capital;
    lignes.push_back(e);
  }
  return lignes;
}

// ---- the plan figures -------------------------------------------------------------

ChiffresPlan calculerPlan(const PlanAffaires& p) {
  ChiffresPlan c;
  double amortMensuel = 0;
  // Straight-line depreciation summed over the investments as an unrounded monthly amount; the
  // duration test avoids a division by zero for a plan that did not go through borner.
  for (const auto& i : p.investissements)
    if (i.dureeAns > 0) amortMensuel += static_cast<double>(i.montant) / (i.dureeAns * 12.0);
  std::vector<EcheancePret> pret;
  // 36 months are enough because the figures stop at year 3.
  if (p.pret.montant > 0) pret = echeancierPret(p.pret.montant, p.pret.tauxAnnuel, p.pret.dureeMois, 36);
  // k counts from 1. Months after the end of the loan, or a plan without a loan, give a zero
  // instalment, so the loops below need no special case.
  auto ligne = [&](int k) { return k >= 1 && k <= static_cast<int>(pret.size()) ? pret[k - 1] : EcheancePret{}; };

  for (const auto& l : p.chargesFixes) c.chargesMois += l.montant;
  for (const auto& i : p.investissements) c.totalInvestissements += i.montant;
  c.besoinTotal = c.totalInvestissements + p.stockDepart;
  c.financement = p.apport + p.subvention + p.pret.montant;
  c.depart = c.financement - c.totalInvestissements - p.stockDepart;

  const double taux = p.tauxAchat / 100.0, credit = p.partCredit / 100.0;
  int64_t tresorerie = c.depart, precedentes = 0;
  // The minimum starts from the opening balance, so a plan that is lowest before its first month
  // reports that value.
  c.tresorerieMin = c.depart;
  for (int k = 1; k <= 12; ++k) {
    const EcheancePret e = ligne(k);
    MoisPlan m;
    m.mois = k;
    m.ventes = p.ventes[k - 1];
    m.achats = arrondiMontant(static_cast<double>(m.ventes) * taux);
    m.marge = m.ventes - m.achats;
    m.charges = c.chargesMois;
    m.salaires = p.salaires;
    // Taking the difference of two rounded running totals keeps rounding errors from piling up.
    // For 100000 over 5 years the first months are 1667, 1666 and 1667, and the twelve months
    // total exactly 20000.
    m.amortissements = arrondiMontant(amortMensuel * k) - arrondiMontant(amortMensuel * (k - 1));
    m.interets = e.interet;
    m.resultat = m.ventes - m.achats - m.charges - m.salaires - m.amortissements - m.interets;
    // The credit share of a month's sales is collected one month later. With 40 % on credit and
    // sales of 100 then 200, month 2 collects 120 + 40 = 160. The credit share of month 12 falls
    // outside the year.
    m.encaissements = arrondiMontant(static_cast<double>(m.ventes) * (1 - credit) +
                                     (k > 1 ? static_cast<double>(precedentes) * credit : 0.0));
    // Cash and result differ on purpose: repaid capital leaves the cash but is not a charge, while
    // depreciation lowers the result without any payment.
    m.decaissements = m.achats + m.charges + m.salaires + e.capital + e.interet;
    tresorerie += m.encaissements - m.decaissements;
    m.tresorerie = tresorerie;
    precedentes = m.ventes;
    c.ventes += m.ventes;
    c.resultat += m.resultat;
    c.amortissementsAn += m.amortissements;
    c.interetsAn += m.interets;
    c.capitalAn1 += e.capital;
    c.tresorerieMin = std::min(c.tresorerieMin, m.tresorerie);
    if (m.tresorerie < 0) c.moisNegatifs.push_back(k);
    c.mois.push_back(m);
  }
  // Depreciation is added back because it was deducted from the result without costing cash.
  c.caf = c.resultat + c.amortissementsAn;
  c.chargesFixesAn = c.chargesMois * 12 + p.salaires * 12 + c.amortissementsAn + c.interetsAn;
  const double contribution = 1 - taux;
  if (contribution > 0) {
    // Each unit sold leaves only the contribution share to pay the fixed costs. With 400000 of
    // yearly fixed costs and purchases at 60 %, the threshold is 400000 / 0.4 = 1000000; sales of
    // 100000 a month then reach it in month 10.
    c.seuil = arrondiMontant(static_cast<double>(c.chargesFixesAn) / contribution);
    int64_t cumul = 0;
    for (const auto& m : c.mois) {
      cumul += m.ventes;
      if (cumul >= *c.seuil) {
        c.moisPointMort = m.mois;
        break;
      }
    }
  }
  if (c.capitalAn1 > 0) c.couvertureRemboursement = static_cast<double>(c.caf) / static_cast<double>(c.capitalAn1);
  c.annees[0] = {c.ventes, c.resultat};
  for (int an = 2; an <= 3; ++an) {
    AnneePlan a;
    // Growth compounds from the exact year 1 total, not from the rounded year 2 figure. At 10 %,
    // 1200000 becomes 1320000 and then 1452000.
    a.ventes = arrondiMontant(static_cast<double>(c.ventes) * std::pow(1 + p.croissance / 100.0, an - 1));
    int64_t interets = 0;
    // Year 2 covers loan months 13 to 24 and year 3 months 25 to 36. Interest is the only cost
    // recomputed by year; fixed charges, salaries and depreciation repeat those of year 1.
    for (int k = 12 * (an - 1) + 1; k <= 12 * an; ++k) interets += ligne(k).interet;
    a.resultat = arrondiMontant(static_cast<double>(a.ventes) * contribution) - c.chargesMois * 12 - p.salaires * 12 -
                 c.amortissementsAn - interets;
    c.annees[an - 1] = a;
  }
  return c;
}

std::string moisDuPlan(std::string_view debut, int k) {
  int annee = 0, mois = 1;
  if (estAnneeMois(debut)) {
    annee = std::stoi(std::string(debut.substr(0, 4)));
    mois = std::stoi(std::string(debut.substr(5, 2)));
  }
  // Counting months from year 0 makes the year change plain arithmetic. From 2025-11 with k = 3,
  // the total is 24313, which gives year 2026 and remainder 1, so 2026-02.
  const int total = annee * 12 + (mois - 1) + k;
  char t[16];
  std::snprintf(t, sizeof t, "%04d-%02d", total / 12, total % 12 + 1);
  return t;
}

int64_t ilYATroisMois(int64_t maintenantMs) {
  std::tm t = partiesLocales(maintenantMs);
  // The broken-down local time has no milliseconds, so they are set aside here and added back at
  // the end. The double modulo keeps them between 0 and 999 for times before 1970 too.
  const int64_t resteMs = ((maintenantMs % 1000) + 1000) % 1000;
  int annee = t.tm_year + 1900, mois = t.tm_mon - 3;
  // tm_mon counts from 0, so January gives -3, which becomes 9, October of the previous year.
  if (mois < 0) {
    mois += 12;
    annee -= 1;
  }
  static const int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int dernier = jours[mois];
  if (mois == 1 && ((annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0)) dernier = 29;
  std::tm cible{};
  cible.tm_year = annee - 1900;
  cible.tm_mon = mois;
  // Without this limit mktime would carry the extra days into the next month: 31 May would land in
  // early March instead of the last day of February.
  cible.tm_mday = std::min(t.tm_mday, dernier);
  cible.tm_hour = t.tm_hour;
  cible.tm_min = t.tm_min;
  cible.tm_sec = t.tm_sec;
  // A negative value lets mktime work out whether summer time applies on the target date, which
  // may differ from today.
  cible.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&cible)) * 1000 + resteMs;
}

std::optional<int64_t> moyenneVentesReelles(Environnement& env) {
  const int64_t maintenant = env.horloge.maintenantMs();
  const int64_t debut = ilYATroisMois(maintenant);
  const std::string debutIso = instantIso(debut);
  const StatistiquesVentes s = statistiquesVentes(env, debutIso, instantIso(maintenant + 1));
  if (s.nombre == 0) return std::nullopt;
  const int64_t bas = s.premiereMs;  // the oldest of these sales
  // The lower bound keeps a few days of sales from being inflated into a monthly figure: an oldest
  // sale 5 days ago still divides by 1. With 90000 sold since 45.6 days ago, the divisor is 1.5
  // and the average 60000.
  const double mois = std::clamp(static_cast<double>(maintenant - bas) / (30.4 * 86400000.0), 1.0, 3.0);
  return arrondiMontant(static_cast<double>(s.ventes) / mois);
}

// ---- prepared financing files -------------------------------------------------------

const std::vector<RubriquePlan>& rubriquesPlan() {
  // The order here fixes the order in the stored records. The ids are also the strings
  // pageDossierFinancement tests, so both places must change together.
  static const std::vector<RubriquePlan> r = {
      {"presentation", "Présentation du projet"},  {"financement", "Investissements et financement"},
      {"resultat", "Compte de résultat prévisionnel"}, {"tresorerie", "Trésorerie mois par mois"},
      {"seuil", "Seuil de rentabilité"},            {"annees", "Années 2 et 3"},
  };
  return r;
}

PartagePlan PartagePlan::lire(const Json& j) {
  PartagePlan p;
  if (!j.is_object()) return p;
  lireTexteChamp(j, "id", p.id);
  lireTexteChamp(j, "date", p.date);
  lireTexteChamp(j, "destinataire", p.destinataire);
  // Section ids are kept as stored, without checking them against rubriquesPlan; entries that are
  // not strings are skipped.
  if (j.contains("rubriques") && j["rubriques"].is_array())
    for (const Json& r : j["rubriques"])
      if (r.is_string()) p.rubriques.push_back(r.get<std::string>());
  return p;
}

Json PartagePlan::versJson() const {
  return {{"id", id}, {"date", date}, {"rubriques", rubriques}, {"destinataire", destinataire}};
}

std::vector<PartagePlan> lirePartagesPlan(Environnement& env) {
  std::vector<PartagePlan> liste;
  auto texte = env.stockage.lireTexte(cle::partagesPlan);
  std::optional<Json> j;
  if (texte) j = lireJson(*texte);
  if (!j || !j->is_array()) return liste;
  for (const Json& e : *j)
    if (e.is_object()) liste.push_back(PartagePlan::lire(e));
  return liste;
}

PartagePlan noterPartagePlan(Environnement& env, const SaisiePartagePlan& s) {
  PartagePlan p;
  p.id = env.nouvelId();
  p.date = env.maintenantIso();
  // Looping over the known sections, not over the input, gives the fixed order and drops unknown
  // ids and duplicates in one pass.
  for (const auto& r : rubriquesPlan())
    if (std::find(s.rubriques.begin(), s.rubriques.end(), r.id) != s.rubriques.end()) p.rubriques.emplace_back(r.id);
  p.destinataire = couper(texteLigne(s.destinataire), LONGUEUR_DESTINATAIRE);
  auto texte = env.stockage.lireTexte(cle::partagesPlan);
  std::optional<Json> j;
  if (texte) j = lireJson(*texte);
  Json liste = Json::array();
  // The new record goes in first, so the limit below drops the oldest ones. Older entries are
  // copied as raw JSON, which preserves fields that PartagePlan does not have.
  liste.push_back(p.versJson());
  if (j && j->is_array())
    for (const Json& e : *j) {
      if (liste.size() >= PARTAGES_PLAN_GARDES) break;
      liste.push_back(e);
    }
  try {
    env.stockage.ecrireTexte(cle::partagesPlan, liste.dump());
  } catch (const ErreurStockage&) {
    // a refused write records nothing; the file itself was already opened
  }
  return p;
}

}  // namespace kobel
