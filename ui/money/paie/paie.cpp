/*
 * Computes an employee's pay for a month, then records, cancels and prints the payslip. Presences,
 * tasks, advances and a scale of rates meet in paieDuMois, which hands them to calculerPaie;
 * payerSalaire runs that computation again inside a transaction and stores a treasury operation
 * and a payslip that keeps the operation's id, and annulerBulletin cancels both together. Amounts
 * are whole numbers and rates are integers of percent × 10 000, multiplied in 128 bits and rounded
 * at the end, so binary fractions do not enter the totals. The scale starts from built-in defaults
 * that stored values replace field by field. After each payslip write, the kept list of payslips
 * is changed in the same way as the store.
 */
#include "ui/money/paie/paie.hpp"

#include <algorithm>
#include <cmath>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {

// What 100 % is worth in the unit of tauxExact. Dividing by it takes the scale of the rate back
// out of a product.
constexpr int64_t MILLION = 1000000;

// Payslips are numbered BUL-YYYY-counter: the store keeps their counters (a
// payment looks the next number up instead of reading every payslip).
const bool bulletinsDeclares = inscrireCollection(DeclarationCollection{
    std::string(cle::bulletins), {{"numero", "numero", ColonneIndexee::Genre::Texte, false}}, "", true, true});
// Bounds the bonus and the contribution ceiling. Bracket limits may reach twelve times as much,
// since they are yearly.
constexpr int64_t MONTANT_MAX = static_cast<int64_t>(MONTANT_MAXIMUM);

// n / d rounded half up, for n >= 0 and d > 0.
int64_t diviserArrondi(__int128 n, __int128 d) {
  // Adding half the divisor before the truncating division rounds half up: 7 / 2 gives (7 + 1) / 2
  // = 4. Zero and negative numerators give 0, so a deduction computed here is never below zero.
  if (n <= 0) return 0;
  return static_cast<int64_t>((n + d / 2) / d);
}

// A part of a rate: base × taux (percent × 10 000) / 100, rounded half up.
int64_t partDe(int64_t base, int64_t taux) { return diviserArrondi(static_cast<__int128>(base) * taux, MILLION); }

// "2.5", "21", "12.125": plain, a point for decimals, no separator.
std::string nombreSimple(int64_t milliemes) {
  // Works from thousandths: 21500 gives "21", then "500" cut to "5", hence "21.5".
  std::string r = std::to_string(milliemes / 1000);
  int64_t f = milliemes % 1000;
  if (f == 0) return r;
  char b[8];
  // The padding to three digits matters: 12005 leaves 5, which has to read "005" for "12.005".
  // Only zeros at the end are removed afterwards.
  std::snprintf(b, sizeof b, "%03lld", static_cast<long long>(f));
  std::string d = b;
  while (!d.empty() && d.back() == '0') d.pop_back();
  return r + "." + d;
}

// The type is tested first, so the conversion runs on numbers only. Both bounds, 0 and 100, are
// accepted.
bool tauxValide(const Json& v) {
  return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0 && v.get<double>() <= 100;
}
// Checks the range and not that the number is whole: 26.4 passes, and the caller rounds it.
// Testing before converting keeps NaN and huge values away from the integer conversion.
bool entierValide(const Json& v, int64_t min, int64_t max) {
  if (!v.is_number()) return false;
  const double x = v.get<double>();
  return std::isfinite(x) && x >= static_cast<double>(min) && x <= static_cast<double>(max);
}

}  // namespace

// ---- the scale ------------------------------------------------------------------------

int64_t tauxExact(double pourcent) {
  // Rounding removes the binary error of the decimal: 5.25 becomes 52500 and 16.4 becomes 164000
  // exactly. Decimals beyond the fourth are lost. The result stays between 0 and 1 000 000, as a
  // negative or non-finite rate counts as 0 and one above 100 as 100.
  if (!std::isfinite(pourcent) || pourcent <= 0) return 0;
  return std::llround(std::min(pourcent, 100.0) * 10000);
}

// Also the starting point of lireBareme, so each field needs a usable value here: it is what
// remains when the stored one is missing or wrong.
BaremePaie baremeNiger() {
  BaremePaie b;
  b.pays = "Niger";
  b.date = "2026-11-30";
  b.source =
      "Valeurs indicatives d'après la CNSS du Niger et le Code général des impôts (impôt sur les traitements et "
      "salaires) : à vérifier";
  b.relecteur = "En attente de relecture par un professionnel";
  b.cnssSalarie = 5.25;
  b.cnssEmployeur = 16.4;
  b.plafondCnss = 500000;
  // Each pair is an upper limit of yearly income and its rate, not a width: the second bracket
  // taxes at 2 % the part from 300 000 to 400 000. The last has no limit and takes all the rest.
  b.tranchesImpot = {{300000, 1},   {400000, 2},   {700000, 6},   {1000000, 13},
                     {1500000, 25}, {2000000, 30}, {3000000, 32}, {std::nullopt, 35}};
  b.joursOuvres = 26;
  return b;
}

Json BaremePaie::versJson() const {
  // Starts from the record as it was read, so keys unknown to this code survive a rewrite. The
  // known fields are then laid over it.
  Json j = origine.is_object() ? origine : Json::object();
  j["pays"] = pays;
  j["date"] = date;
  j["source"] = source;
  j["relecteur"] = relecteur;
  j["cnssSalarie"] = cnssSalarie;
  j["cnssEmployeur"] = cnssEmployeur;
  j["plafondCnss"] = plafondCnss;
  Json t = Json::array();
  // An open bracket is written as null, which lireBareme reads back as open.
  for (const auto& x : tranchesImpot)
    t.push_back(Json{{"jusqua", x.jusqua ? Json(*x.jusqua) : Json(nullptr)}, {"taux", x.taux}});
  j["tranchesImpot"] = t;
  j["joursOuvres"] = joursOuvres;
  return j;
}

// Starts from the defaults and replaces only what is present, of the right type and in range, so
// one bad value does not lose the others.
BaremePaie lireBareme(Environnement& env) {
  BaremePaie b = baremeNiger();
  auto texte = env.stockage.lireTexte(cle::bareme);
  std::optional<Json> j;
  if (texte) j = lireJson(*texte);
  // Nothing usable is stored. Outside Niger only the country's name and the source text change;
  // the rates remain those of Niger, as that text tells the reader.
  if (!j || !j->is_object()) {
    const Pays& p = paysCourant();
    if (p.code != "NE") {
      b.pays = std::string(p.nom.fr);
      b.source = "Barème à compléter avec votre comptable (valeurs du Niger proposées par défaut)";
    }
    return b;
  }
  const Json& o = *j;
  // Kept for versJson, which lays the known fields over it.
  b.origine = o;
  for (auto [nom, champ] : {std::pair{"pays", &b.pays}, {"date", &b.date}, {"source", &b.source},
                            {"relecteur", &b.relecteur}})
    if (o.contains(nom) && o[nom].is_string()) *champ = o[nom].get<std::string>();
  if (o.contains("cnssSalarie") && tauxValide(o["cnssSalarie"])) b.cnssSalarie = o["cnssSalarie"].get<double>();
  if (o.contains("cnssEmployeur") && tauxValide(o["cnssEmployeur"])) b.cnssEmployeur = o["cnssEmployeur"].get<double>();
  // 0 is a valid value here and means no ceiling.
  if (o.contains("plafondCnss") && entierValide(o["plafondCnss"], 0, MONTANT_MAX))
    b.plafondCnss = arrondiMontant(o["plafondCnss"].get<double>());
  // The very wide range only makes sure that the number can be converted. The clamp then brings it
  // into a month: 45 becomes 31, and 0 or -3 becomes 1.
  if (o.contains("joursOuvres") && entierValide(o["joursOuvres"], -1000000000000000LL, 1000000000000000LL))
    b.joursOuvres = std::clamp<int64_t>(arrondiMontant(o["joursOuvres"].get<double>()), 1, 31);
  if (o.contains("tranchesImpot") && o["tranchesImpot"].is_array()) {
    std::vector<TranchePaie> t;
    for (const auto& x : o["tranchesImpot"]) {
      // A bracket without a valid rate is dropped and the others are still read.
      if (!x.is_object() || !x.contains("taux") || !tauxValide(x["taux"])) continue;
      TranchePaie tp;
      tp.taux = x["taux"].get<double>();
      // A limit that is absent or null makes an open bracket. One that is present but unusable
      // drops the bracket, because reading it as open would tax all higher income at that rate.
      if (x.contains("jusqua") && entierValide(x["jusqua"], 0, 12 * MONTANT_MAX))
        tp.jusqua = arrondiMontant(x["jusqua"].get<double>());
      else if (x.contains("jusqua") && !x["jusqua"].is_null())
        continue;
      t.push_back(tp);
    }
    // If no bracket could be read, the default ones stay, since an empty list would mean no tax at
    // all.
    if (!t.empty()) b.tranchesImpot = std::move(t);
  }
  return b;
}

// Stops at the first wrong field and names it as the form does, with the bracket's index: "taux-2"
// is the rate of the third bracket.
void validerBareme(const BaremePaie& b) {
  auto taux = [](double v, const std::string& champ) {
    if (!std::isfinite(v) || v < 0 || v > 100) throw ErreurChamp(champ, "Indiquez un taux entre 0 et 100 %."_fr);
  };
  taux(b.cnssSalarie, "cnssSalarie");
  taux(b.cnssEmployeur, "cnssEmployeur");
  if (b.plafondCnss < 0 || b.plafondCnss > MONTANT_MAX)
    throw ErreurChamp("plafondCnss", "Indiquez un plafond de 0 ou plus (0 = sans plafond)."_fr);
  if (b.joursOuvres < 1 || b.joursOuvres > 31)
    throw ErreurChamp("joursOuvres", "Indiquez un nombre de jours entre 1 et 31."_fr);
  if (b.tranchesImpot.empty()) throw ErreurChamp("jusqua-0", "Indiquez au moins une tranche."_fr);
  // Below any valid limit, so that a first limit of 0 is accepted by the strict comparison.
  int64_t precedente = -1;
  for (size_t i = 0; i < b.tranchesImpot.size(); ++i) {
    const auto& t = b.tranchesImpot[i];
    const std::string n = std::to_string(i);
    taux(t.taux, "taux-" + n);
    // Only the last bracket may be open, and it has to be: impotProgressifExact stops at an open
    // one, so brackets after it would never apply, and without one the income above the last limit
    // would go untaxed.
    const bool derniere = i + 1 == b.tranchesImpot.size();
    if (derniere && t.jusqua) throw ErreurChamp("jusqua-" + n, "La dernière tranche doit rester ouverte (au-delà)."_fr);
    if (!derniere && !t.jusqua) throw ErreurChamp("jusqua-" + n, "Seule la dernière tranche est ouverte."_fr);
    if (t.jusqua) {
      // Strictly increasing limits keep each slice wider than nothing.
      if (*t.jusqua <= precedente || *t.jusqua > 12 * MONTANT_MAX)
        throw ErreurChamp("jusqua-" + n, "Chaque limite doit être plus grande que la précédente."_fr);
      precedente = *t.jusqua;
    }
  }
  // Measured after texteLigne, the form in which enregistrerBareme stores these texts.
  for (auto [texte, champ, libelle] : {std::tuple{&b.pays, "pays", "Pays"_fr}, {&b.source, "source", "Source"_fr},
                                       {&b.relecteur, "relecteur", "Relecture"_fr}})
    verifierLongueur(texteLigne(*texte), LONGUEUR_NOTE, champ, libelle);
}

BaremePaie enregistrerBareme(Environnement& env, const BaremePaie& donne) {
  // Checked before anything is written, so a scale that is refused leaves the stored one as it
  // was.
  validerBareme(donne);
  BaremePaie b = donne;
  b.pays = texteLigne(b.pays);
  b.source = texteLigne(b.source);
  b.relecteur = texteLigne(b.relecteur);
  // The date is that of the saving, whatever the caller put there.
  b.date = env.aujourdhui();
  // A false return means that the text was not stored; it becomes an exception so that the caller
  // does not take the scale for saved.
  if (!env.stockage.ecrireTexte(cle::bareme, b.versJson().dump())) throw ErreurStockage();
  return b;
}

// Takes a yearly income and returns the tax times MILLION, unrounded. Each rate applies only to
// the slice of income inside its bracket. With the default scale, 450 000 gives 300 000 at 1 %,
// 100 000 at 2 % and 50 000 at 6 %, that is 3 000 + 2 000 + 3 000 = 8 000, returned as 8 000 000
// 000.
__int128 impotProgressifExact(int64_t revenu, const std::vector<TranchePaie>& tranches) {
  __int128 total = 0;
  int64_t bas = 0;
  for (const auto& t : tranches) {
    if (revenu <= bas) break;
    const int64_t haut = t.jusqua ? std::min(revenu, *t.jusqua) : revenu;
    if (haut > bas) total += static_cast<__int128>(haut - bas) * tauxExact(t.taux);
    if (!t.jusqua || revenu <= *t.jusqua) break;  // this bracket holds the income
    // The floor never moves down, so limits read out of order from the store cannot tax the same
    // slice twice.
    bas = std::max(bas, *t.jusqua);
  }
  return total;
}

// The same tax as a decimal. calculerPaie uses the exact form instead, to round only once.
double impotProgressif(int64_t revenu, const std::vector<TranchePaie>& tranches) {
  return static_cast<double>(impotProgressifExact(revenu, tranches)) / MILLION;
}

// ---- the computed pay ---------------------------------------------------------------------

CalculPaie calculerPaie(const Employe& e, std::string_view mois, const Presences& presences,
                        const std::vector<Tache>& taches, int64_t primes, bool retenirAbsences,
                        int64_t proposee, const BaremePaie& bareme) {
  // The steps follow each other and cannot be swapped: gross, employee's contribution, taxable
  // pay, tax, advance, net. With the default scale, a gross of 200 000 gives a contribution of 10
  // 500 and a taxable pay of 189 500, or 2 274 000 a year. The yearly tax is 424 680, so 35 390 a
  // month, and without an advance the net is 154 110.
  CalculPaie c;
  const ComptePresences p = compterPresences(e.id, mois, presences);
  c.presents = p.presents;
  c.absents = p.absents;
  c.demis = p.demis;
  const int64_t montant = std::max<int64_t>(0, e.montantBase);
  if (e.typePaie == "journalier") {
    // Counting in half-days keeps the sum whole: 43 half-days at 3 000 a day make 64 500, shown as
    // "21.5 j × 3000".
    const int64_t demiJours = p.demiJoursTravailles();
    c.base = diviserArrondi(static_cast<__int128>(montant) * demiJours, 2);
    c.detailBase = nombreSimple(demiJours * 500) + " j × " + std::to_string(montant);
  } else if (e.typePaie == "tache") {
    // Each quantity is rounded to the thousandth before it is added, so the total is exact: 12.5
    // units are 12500, and at 400 each they make 5 000.
    int64_t milliemes = 0;
    // A task belongs to the month when its date begins with it, as "2026-03-14" does with
    // "2026-03".
    const std::string prefixe(mois);
    for (const auto& t : taches)
      if (t.employeId == e.id && t.date.compare(0, prefixe.size(), prefixe) == 0 && t.quantite > 0)
        milliemes += std::llround(t.quantite * 1000);
    c.base = diviserArrondi(static_cast<__int128>(montant) * milliemes, 1000);
    c.detailBase = nombreSimple(milliemes) + " " + (e.uniteTache.empty() ? std::string("unités") : e.uniteTache) +
                   " × " + std::to_string(montant);
  } else {
    int64_t retenue = 0;
    // An absence counts as two half-days and a half-day as one. For 130 000 a month over 26
    // working days, one of each takes off 130 000 × 3 / 52 = 7 500.
    const int64_t demiJours = 2 * static_cast<int64_t>(p.absents) + p.demis;
    if (retenirAbsences && demiJours > 0)
      retenue = diviserArrondi(static_cast<__int128>(montant) * demiJours, 2 * std::max<int64_t>(1, bareme.joursOuvres));
    // More absences than working days would otherwise give a negative base.
    c.base = std::max<int64_t>(0, montant - retenue);
    // The second condition still shows the absences when the deduction itself rounds to 0.
    c.detailBase = retenue > 0 || (retenirAbsences && demiJours > 0)
                       ? "mensuel − " + nombreSimple(demiJours * 500) + " j d'absence"
                       : "mensuel";
  }
  // payerSalaire refuses a bonus out of range, but paieDuMois can be called without it, so the
  // bound is applied here too.
  c.primes = std::clamp<int64_t>(primes, 0, MONTANT_MAX);
  c.brut = c.base + c.primes;
  // Contributions stop growing at the ceiling, and the same capped base serves the employee and
  // the employer. With a ceiling of 500 000, a gross of 600 000 pays 5.25 % of 500 000, that is 26
  // 250.
  const int64_t assiette = bareme.plafondCnss > 0 ? std::min(c.brut, bareme.plafondCnss) : c.brut;
  c.cnssSalarie = partDe(assiette, tauxExact(bareme.cnssSalarie));
  c.imposable = c.brut - c.cnssSalarie;
  // The brackets are yearly, so the month is multiplied by 12 for the lookup. Dividing by 12 and
  // by MILLION in one go rounds a single time.
  c.impot = diviserArrondi(impotProgressifExact(c.imposable * 12, bareme.tranchesImpot), 12 * MILLION);
  const int64_t disponible = std::max<int64_t>(0, c.brut - c.cnssSalarie - c.impot);
  // The advance takes at most what is left after contribution and tax, so it cannot push the net
  // below zero: with 80 000 proposed and 50 000 available, 50 000 is held back.
  c.avanceDeduite = std::clamp<int64_t>(proposee, 0, disponible);
  c.cnssEmployeur = partDe(assiette, tauxExact(bareme.cnssEmployeur));
  c.net = c.brut - c.cnssSalarie - c.impot - c.avanceDeduite;
  // The employee's deductions are already inside the gross. Only the employer's share comes on
  // top.
  c.coutEmployeur = c.brut + c.cnssEmployeur;
  return c;
}

// ---- payslips --------------------------------------------------------------------------------

namespace {

// One table serves both reading and writing, so a field added here is handled in both directions.
// The day counts are absent because they sit in a nested "jours" object, which lire and versJson
// treat on their own.
const ChampsEnregistrement<Bulletin>& champsBulletin() {
  static const ChampsEnregistrement<Bulletin> champs = {
      {"id", &Bulletin::id},
      {"numero", &Bulletin::numero},
      {"employeId", &Bulletin::employeId},
      {"periode", &Bulletin::periode},
      {"base", &Bulletin::base},
      {"detailBase", &Bulletin::detailBase},
      {"primes", &Bulletin::primes},
      {"brut", &Bulletin::brut},
      {"cnssSalarie", &Bulletin::cnssSalarie},
      {"imposable", &Bulletin::imposable},
      {"impot", &Bulletin::impot},
      {"avanceDeduite", &Bulletin::avanceDeduite},
      {"net", &Bulletin::net},
      {"cnssEmployeur", &Bulletin::cnssEmployeur},
      {"coutEmployeur", &Bulletin::coutEmployeur},
      {"retenirAbsences", &Bulletin::retenirAbsences},
      {"statut", &Bulletin::statut},
      {"payeLe", &Bulletin::payeLe},
      {"compteId", &Bulletin::compteId},
      {"operationId", &Bulletin::operationId},
      {"motifAnnulation", &Bulletin::motifAnnulation, true},
  };
  return champs;
}

// Anything that is not a number from 0 to 31 counts as 0, and decimals are cut: 2.7 gives 2.
int entierJour(const Json& j, const char* nom) {
  if (!j.is_object() || !j.contains(nom) || !j[nom].is_number()) return 0;
  const double v = j[nom].get<double>();
  return std::isfinite(v) && v >= 0 && v <= 31 ? static_cast<int>(v) : 0;
}

}  // namespace

Bulletin Bulletin::lire(const Json& j) {
  Bulletin b = lireEnregistrement(j, champsBulletin());
  if (j.is_object() && j.contains("jours")) {
    b.presents = entierJour(j["jours"], "presents");
    b.absents = entierJour(j["jours"], "absents");
    b.demis = entierJour(j["jours"], "demis");
  }
  // Keeps the whole record, so that versJson can write back keys that the table does not know.
  b.origine = j.is_object() ? j : Json::object();
  return b;
}

Json Bulletin::versJson() const {
  Json j = ecrireEnregistrement(*this, champsBulletin(), origine);
  j["jours"] = Json{{"presents", presents}, {"absents", absents}, {"demis", demis}};
  return j;
}

std::shared_ptr<const std::vector<Bulletin>> lireBulletins(Environnement& env) {
  // The list is shared and read-only for callers. payerSalaire and annulerBulletin change it
  // through apresEcriture once the store is written.
  return VueCollection<Bulletin>::lire(env, cle::bulletins);
}

const Bulletin* bulletinPaye(const std::vector<Bulletin>& bulletins, std::string_view employeId, std::string_view mois) {
  // A cancelled payslip no longer has the status "paye", so its month can be paid again. The
  // pointer leads into the list given, and lasts only as long as that list.
  for (const auto& b : bulletins)
    if (b.employeId == employeId && b.periode == mois && b.statut == "paye") return &b;
  return nullptr;
}

TotauxPaie totauxPaieMois(const std::vector<Bulletin>& bulletins, std::string_view mois) {
  TotauxPaie t;
  for (const auto& b : bulletins) {
    // Cancelled payslips are left out of all totals, the count included.
    if (b.periode != mois || b.statut != "paye") continue;
    ++t.nombre;
    t.brut += b.brut;
    t.net += b.net;
    t.chargesPatronales += b.cnssEmployeur;
    t.coutTotal += b.coutEmployeur;
    // What the employer passes on: both contributions and the tax. In the totals, coutTotal equals
    // net + aReverser + avances, because the gross splits into net, employee's contribution, tax
    // and advance.
    t.aReverser += b.cnssSalarie + b.impot + b.cnssEmployeur;
    t.avances += b.avanceDeduite;
  }
  return t;
}

CalculPaie paieDuMois(Environnement& env, const Employe& e, std::string_view mois, int64_t primes,
                      bool retenirAbsences, const BaremePaie* bareme) {
  const auto avances = lireAvances(env);
  const auto bulletins = lireBulletins(env);
  // The payslips are needed to know how much of the advances earlier pays have already held back.
  const int64_t proposee = avanceProposee(e.id, *avances, avancesRetenues(e.id, *bulletins));
  // A null scale means the stored one. The lists read inside the call live until calculerPaie
  // returns, and its result keeps no reference to them.
  return calculerPaie(e, mois, *lirePresences(env), *lireTaches(env), primes, retenirAbsences, proposee,
                      bareme ? *bareme : lireBareme(env));
}

Bulletin payerSalaire(Environnement& env, const SaisiePaie& s) {
  const auto employes = lireEmployes(env);
  const Employe* trouve = trouverEmploye(*employes, s.employeId);
  if (!trouve) throw ErreurMetier("Employé introuvable."_fr);
  const Employe e = *trouve;
  if (!estMois(s.mois)) throw ErreurChamp("mois", "Choisissez le mois."_fr);
  // Refused here because calculerPaie would silently bring the value into range and pay another
  // bonus than the one entered.
  if (s.primes < 0 || s.primes > MONTANT_MAX) throw ErreurChamp("primes", "Indiquez une prime de 0 ou plus."_fr);
  // Only a scale given with the request needs this check; the stored one passes through the field
  // checks of lireBareme.
  if (s.bareme) validerBareme(*s.bareme);
  Bulletin b;
  // Operation and payslip are stored together or not at all: an exception at any step, a refused
  // account included, undoes what was written before it.
  env.stockage.transaction([&] {
    // Looked up inside the transaction, next to the write that it protects.
    if (bulletinPaye(*lireBulletins(env), e.id, s.mois))
      throw ErreurMetier("Le salaire de ce mois est déjà payé pour cet employé."_fr);
    bool compteValide = false;
    for (const auto& c : lireComptes(env))
      if (c.id == s.compteId && c.actif) compteValide = true;
    if (!compteValide) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
    // Computed again from the stored presences, tasks and advances; figures shown earlier to the
    // user are not taken over.
    const CalculPaie c = paieDuMois(env, e, s.mois, s.primes, s.retenirAbsences, s.bareme ? &*s.bareme : nullptr);
    // The gross is tested and not the net, so a pay wholly taken by an advance gets past this
    // check.
    if (c.brut <= 0) throw ErreurMetier("Rien à payer pour ce mois."_fr);
    const std::string maintenant = env.maintenantIso();
    const std::string periode(s.mois);
    SaisieOperation so;
    so.date = maintenant;
    so.type = "salaire";
    so.compteId = s.compteId;
    // Only the net leaves the account. The other amounts go along as details, and montant,
    // avanceDeduite and retenuesSociales add up to the gross.
    so.montant = c.net;
    so.employeId = e.id;
    so.periode = periode;
    so.brut = c.brut;
    so.avanceDeduite = c.avanceDeduite;
    so.retenuesSociales = c.cnssSalarie + c.impot;
    so.chargesPatronales = c.cnssEmployeur;
    so.libelle = "Salaire " + periode + " – " + e.nom;
    // Comes before the payslip, which has to hold the operation's id for a later cancellation.
    Operation o = enregistrerOperation(env, so);
    // Copies the computed figures into the base part of the payslip and leaves its other fields
    // alone.
    static_cast<CalculPaie&>(b) = c;
    b.id = env.nouvelId();
    int64_t moisMs = 0;  // numbered by the year of the pay month
    // A December 2026 salary paid in January 2027 is therefore numbered in the 2026 series.
    midiLocal(periode + "-01", moisMs);
    b.numero = numeroSuivant(env.stockage, cle::bulletins, "BUL", moisMs);
    b.employeId = e.id;
    b.periode = periode;
    b.retenirAbsences = s.retenirAbsences;
    b.statut = "paye";
    b.payeLe = maintenant;
    b.compteId = s.compteId;
    b.operationId = o.id;
    // Written and read back so that the object returned and put in the kept list is what a later
    // reading of the store would give.
    b = Bulletin::lire(b.versJson());
    // Has to be read before the insertion, which moves the generation on. apresEcriture receives
    // the generation from which the change started.
    const uint64_t avant = env.stockage.generation(cle::bulletins);
    env.stockage.ajouterEnTete(cle::bulletins, b.versJson());
    // The view takes the new payslip in place (a rollback changes the generation: rebuilt then).
    VueCollection<Bulletin>::apresEcriture(env, cle::bulletins, avant,
                                           [&](std::vector<Bulletin>& v) { v.insert(v.begin(), b); });
  });
  return b;
}

void annulerBulletin(Environnement& env, const SaisieAnnulation& saisie) {
  const std::string& id = saisie.id;
  // Cancelling the operation and marking the payslip go together: if either fails, neither stays.
  env.stockage.transaction([&] {
    auto bulletins = lireBulletins(env);
    const Bulletin* trouve = nullptr;
    for (const auto& b : *bulletins)
      if (b.id == id && b.statut == "paye") trouve = &b;
    if (!trouve) throw ErreurMetier("Bulletin introuvable ou déjà annulé."_fr);
    const std::string motif = texteLigne(saisie.motif);
    if (motif.empty()) throw ErreurChamp("motif", "Indiquez le motif de l'annulation."_fr);
    verifierLongueur(motif, LONGUEUR_NOTE, "motif", "Motif de l'annulation"_fr);
    // A copy, because trouve points into the list that is released further down.
    Bulletin b = *trouve;
    // An operation that is missing or already cancelled does not stop the payslip from being
    // cancelled.
    if (auto o = chercherOperation(env, b.operationId); o && !o->annulee) annulerOperation(env, SaisieAnnulation{o->id, motif});
    b.statut = "annule";
    b.motifAnnulation = motif;
    // The position is worked out while the list is still held; after the reset the pointer must
    // not be used.
    const size_t position = static_cast<size_t>(trouve - bulletins->data());
    bulletins.reset();  // the kept view is then changed in place, not copied
    const uint64_t avant = env.stockage.generation(cle::bulletins);
    // A false return means that no record was replaced. The exception then also undoes the
    // cancelled operation.
    if (!env.stockage.remplacer(cle::bulletins, b.versJson())) throw ErreurStockage();
    VueCollection<Bulletin>::apresEcriture(env, cle::bulletins, avant,
                                           [&](std::vector<Bulletin>& v) { v[position] = Bulletin::lire(b.versJson()); });
  });
}

// ---- the printed payslip -------------------------------------------------------------------

Bulletin bulletinProjet(const Employe& e, std::string_view mois, const CalculPaie& c, bool retenirAbsences) {
  // A preview that is not stored. It has no id, and its empty status keeps it from passing for a
  // paid month. For March 2026 its number is "BUL-2026-03-PROJET".
  Bulletin b;
  static_cast<CalculPaie&>(b) = c;
  b.numero = "BUL-" + std::string(mois) + "-PROJET";
  b.employeId = e.id;
  b.periode = std::string(mois);
  b.retenirAbsences = retenirAbsences;
  b.statut = "";
  return b;
}

namespace {

std::string e(std::string_view t) { return echapperHtml(t); }
std::string argent(int64_t m) { return formatMontant(m); }
// Amounts arrive as positive numbers and get their sign here; a zero is shown without one.
std::string negatif(int64_t m) { return m == 0 ? argent(0) : "− " + argent(m); }

// A rate as the scale holds it, in the local number format ("5,25").
std::string pourcent(double taux) { return formatNombre(static_cast<double>(tauxExact(taux)) / 10000); }

// Escapes both cells itself, so callers hand over plain text; markup passed here would show up as
// text.
std::string ligne(const std::string& libelle, const std::string& montant, bool total = false) {
  return std::string(total ? "<tr class=\"total\">" : "<tr>") + "<td>" + e(libelle) + "</td><td class=\"montant\">" +
         e(montant) + "</td></tr>";
}

}  // namespace

// Prints the amounts held by the payslip without computing them again. The percentages and the
// footer come from the scale, which the payslip does not contain, so the caller has to give the
// scale used for the pay if rates and amounts are to agree. Names and other typed texts go through
// e before joining the page.
std::string pageBulletin(const Employe& emp, const Bulletin& b, const BaremePaie& bareme, const Structure& entreprise) {
  // 1. The header: the company on the left, the payslip on the right.
  std::string gauche = imageLogo() + "<h2>" + e(rogner(entreprise.nom)) + "</h2>";
  const std::string lieu = joindreNonVides({rogner(entreprise.commune), rogner(entreprise.region)}, ", ");
  if (!lieu.empty()) gauche += "<p>" + e(lieu) + "</p>";
  std::string droite = "<h1>" + e(tr("BULLETIN DE PAIE"_fr)) + "</h1><p>" + e(b.numero) + "</p><p><strong>" +
                       e(moisLong(b.periode)) + "</strong></p>";
  std::string corps = enteteA4(gauche, droite);
  // 2. The warning.
  corps += "<p style=\"border:1.5px solid #8e4711;color:#8e4711;border-radius:6px;padding:6px 10px;margin:10px 0\">" +
           e(tr("Bulletin simplifié, indicatif : barème non validé par un professionnel."_fr)) + "</p>";
  // 3. The employee.
  std::string entree = emp.dateEntree.empty() ? "—" : formatDate(emp.dateEntree);
  std::string employe = "<strong>" + e(emp.nom) + "</strong>";
  if (!rogner(emp.poste).empty()) employe += " · " + e(emp.poste);
  employe += " · " + e(traduire("Entré(e) le {1}"_fr, {{"1", entree}}));
  if (!emp.numeroCnss.empty()) employe += " · CNSS " + e(emp.numeroCnss);
  corps += "<p class=\"tiers\">" + employe + "</p>";
  // 4. The pay.
  std::string t = "<table class=\"lignes\"><thead><tr><th>" + e(tr("Élément"_fr)) + "</th><th class=\"montant\">" +
                  e(tr("Montant"_fr)) + "</th></tr></thead><tbody>";
  t += ligne(tr("Salaire de base"_fr) + " (" + b.detailBase + ")", argent(b.base));
  // Bonus and advance lines appear only when they are not zero. Contribution and tax stay even at
  // 0, so the path from gross to net is always visible.
  if (b.primes != 0) t += ligne(tr("Primes"_fr), argent(b.primes));
  t += ligne(tr("Salaire brut"_fr), argent(b.brut), true);
  t += ligne(traduire("Cotisation sociale salarié ({1} %)"_fr, {{"1", pourcent(bareme.cnssSalarie)}}),
             negatif(b.cnssSalarie));
  t += ligne(tr("Impôt sur salaire"_fr), negatif(b.impot));
  if (b.avanceDeduite != 0) t += ligne(tr("Remboursement d'avance"_fr), negatif(b.avanceDeduite));
  t += ligne(tr("Net à payer"_fr), argent(b.net), true);
  t += "</tbody></table>";
  // 5. The employer's part.
  t += "<table class=\"lignes\"><thead><tr><th colspan=\"2\">" + e(tr("Part employeur"_fr)) + "</th></tr></thead><tbody>";
  t += ligne(traduire("Cotisations sociales employeur ({1} %)"_fr, {{"1", pourcent(bareme.cnssEmployeur)}}),
             argent(b.cnssEmployeur));
  t += ligne(tr("Coût total pour l'entreprise"_fr), argent(b.coutEmployeur), true);
  t += "</tbody></table>";
  corps += t;
  // 6. The days.
  corps += "<p class=\"mention\">" +
           e(traduire("Jours présents : {1} · demi-journées : {2} · absences : {3}"_fr,
                      {{"1", std::to_string(b.presents)}, {"2", std::to_string(b.demis)}, {"3", std::to_string(b.absents)}})) +
           "</p>";
  // 7. The scale's footer.
  const std::string sep(deuxPoints());
  corps += "<p class=\"mention\">" + e(tr("Barème"_fr) + sep + trTexte(bareme.pays) + ", " + formatDate(bareme.date)) +
           "<br>" + e(tr("Source"_fr) + sep + trTexte(bareme.source)) + "<br>" +
           e(tr("Relecture"_fr) + sep + trTexte(bareme.relecteur)) + "</p>";
  // 8. The signatures.
  corps += "<table style=\"width:100%;margin-top:18mm\"><tr><td style=\"width:50%;vertical-align:top\">" +
           e(tr("Signature de l'employeur"_fr)) + "</td><td style=\"width:50%;vertical-align:top\">" +
           e(tr("Signature de l'employé(e)"_fr)) + "</td></tr><tr><td style=\"height:22mm\"></td><td></td></tr></table>";
  corps += "<p class=\"pied\">" + e(tr("Document établi avec ZAMBU KOLI. À conserver par l'employé(e) sans limitation de durée."_fr)) + "</p>";
  return pageImprimable(tr("Bulletin de paie"_fr) + " " + b.numero, corps, "a4");
}

void imprimerBulletin(Contexte& ctx, const Employe& emp, const Bulletin& b, const BaremePaie& bareme,
                      const Structure& entreprise) {
  // Keeps only plain letters, digits and hyphens of the number for the reference. Numbers such as
  // "BUL-2026-000012" or "BUL-2026-03-PROJET" pass unchanged; other characters are dropped from
  // the reference, while the page shows the number in full.
  std::string reference;
  for (char c : b.numero)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') reference += c;
  ouvrirImprimable(ctx, pageBulletin(emp, b, bareme, entreprise), reference, "Bulletin de paie");
}

}  // namespace kobel
