/*
 * Turns a short list of tax settings into dated periods with an estimated amount, and records
 * their payment as money operations. lireObligations yields a list of fixed length and order, and
 * enregistrerObligations demands that same shape back before it writes. calendrierImpots has
 * periodesObligation cut time into periods, puts a figure on each from the settings, the journal
 * or the payslips, and derives its state from the payments found. payerImpot records a payment
 * under the obligation's id and period label, the same two keys by which the next calendar finds
 * it. Period dates are zero-padded YYYY-MM-DD strings, so comparing the text compares the dates.
 */
#include "ui/money/impots/impots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"
#include "ui/money/journal/tresorerie.hpp"
#include "ui/money/paie/paie.hpp"

namespace kobel {

// payerImpot looks ids up here and enregistrerObligations compares a list with it index by index,
// so this order must stay the same as the one in obligationsParDefaut.
const std::vector<std::string_view> IDS_OBLIGATIONS = {"tva", "synthetique", "patente", "is", "salaires"};

namespace {

// One table serves both lire and versJson, so a field added here is read and written under the
// same key.
const ChampsEnregistrement<ObligationFiscale>& champsObligation() {
  static const ChampsEnregistrement<ObligationFiscale> champs = {
      {"id", &ObligationFiscale::id},
      {"nom", &ObligationFiscale::nom},
      {"frequence", &ObligationFiscale::frequence},
      {"jour", &ObligationFiscale::jour},
      {"moisAnnuel", &ObligationFiscale::moisAnnuel},
      {"base", &ObligationFiscale::base},
      {"taux", &ObligationFiscale::taux, GenreChamp::Nombre},
      {"montantFixe", &ObligationFiscale::montantFixe},
      {"compte", &ObligationFiscale::compte},
      {"actif", &ObligationFiscale::actif},
      {"note", &ObligationFiscale::note},
      {"depuis", &ObligationFiscale::depuis, true},
  };
  return champs;
}

// The accepted words are the ones the period and estimate code branches on; a new frequency or
// basis needs a branch there as well as an entry here.
bool estFrequence(std::string_view f) { return f == "mensuelle" || f == "trimestrielle" || f == "annuelle"; }
bool estBase(std::string_view b) { return b == "chiffre-affaires" || b == "benefice" || b == "fixe"; }

// Year and month of "YYYY-MM" or "YYYY-MM-DD".
bool anneeMois(std::string_view t, int& a, int& m) {
  // The length is checked first because the fixed positions below are indexed directly. Whatever
  // follows the seventh character is not looked at, so a full date passes like a bare month.
  if (t.size() < 7 || t[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6})
    if (t[i] < '0' || t[i] > '9') return false;
  a = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
  m = (t[5] - '0') * 10 + (t[6] - '0');
  // The outputs are already written when the month is refused: "2025-13" leaves m at 13 and
  // returns false, so callers must test the result.
  return m >= 1 && m <= 12;
}

// The padding to four and two digits is what lets these strings be ordered with < and >.
std::string premierDuMois(int a, int m) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-01", a, m);
  return b;
}

// The ISO instant of a date's local midnight (what the profit's bounds compare with).
std::string minuitDe(const std::string& date) {
  int64_t ms = 0;
  // A date that midiLocal cannot read is handed back unchanged instead of raising an error.
  if (!midiLocal(date, ms)) return date;
  return instantIso(minuitLocal(ms));
}

}  // namespace

ObligationFiscale ObligationFiscale::lire(const Json& j) {
  ObligationFiscale o = lireEnregistrement(j, champsObligation());
  // The source object is kept so that versJson can pass it back to ecrireEnregistrement with the
  // fields; anything that is not an object becomes an empty one.
  o.origine = j.is_object() ? j : Json::object();
  return o;
}

Json ObligationFiscale::versJson() const { return ecrireEnregistrement(*this, champsObligation(), origine); }

// Each pair is the VAT rate, then the profit tax rate, in percent. The values only seed the
// defaults; a stored obligation keeps its own rate.
TauxPays tauxParPays(std::string_view c) {
  if (c == "NE") return {19, 30};
  if (c == "BF") return {18, 27.5};
  if (c == "CI") return {18, 25};
  if (c == "TG") return {18, 27};
  if (c == "CM") return {19.25, 33};
  if (c == "NG") return {7.5, 30};
  if (c == "GH") return {15, 25};
  return {18, 30};  // ML, SN, BJ and every other country
}

std::vector<ObligationFiscale> obligationsParDefaut(std::string_view pays) {
  const TauxPays t = tauxParPays(pays);
  // Builds one unticked obligation; depuis stays empty until the screen first ticks it.
  auto o = [](std::string id, std::string nom, std::string frequence, int64_t jour, int64_t mois, std::string base,
              double taux, std::string compte, std::string note) {
    ObligationFiscale r;
    r.id = std::move(id);
    r.nom = std::move(nom);
    r.frequence = std::move(frequence);
    r.jour = jour;
    // The monthly and quarterly entries carry a month too: periodesObligation ignores it for them,
    // but enregistrerObligations refuses a value outside 1 to 12, and it becomes the proposal if
    // the user switches to yearly.
    r.moisAnnuel = mois;
    r.base = std::move(base);
    r.taux = taux;
    r.montantFixe = 0;
    r.compte = std::move(compte);
    r.actif = false;
    r.note = std::move(note);
    return r;
  };
  return {
      o("tva", "TVA (régime du réel)", "mensuelle", 15, 4, "chiffre-affaires", t.tva, "64",
        "Estimation sur les ventes ; la TVA payée sur vos achats se déduit. Votre comptable calcule le montant exact."),
      o("synthetique", "Impôt synthétique ou forfaitaire (petites entreprises)", "trimestrielle", 15, 4, "fixe", 0, "64",
        "Montant fixé par le centre des impôts : saisissez-le."),
      o("patente", "Patente / contribution des patentes", "annuelle", 31, 3, "fixe", 0, "64",
        "Montant inscrit sur votre avis d'imposition."),
      o("is", "Impôt sur les bénéfices (IS / BIC)", "annuelle", 30, 4, "benefice", t.benefice, "891",
        "Calculé sur le bénéfice de l'année ; un minimum forfaitaire peut s'appliquer."),
      o("salaires", "Retenues sur salaires et cotisations sociales", "mensuelle", 15, 4, "fixe", 0, "43",
        "Montants détaillés avec le module Paie : cotisations CNSS et impôt sur salaires à reverser."),
  };
}

// Starts from the defaults and overlays the stored entries by id, which guarantees the order
// whatever the storage holds. Stored entries with an unknown id are dropped, and for a repeated id
// the first one wins.
std::vector<ObligationFiscale> lireObligations(Environnement& env) {
  std::vector<ObligationFiscale> stockees;
  for (const auto& j : env.stockage.lireCollection(cle::obligations)) stockees.push_back(ObligationFiscale::lire(j));
  std::vector<ObligationFiscale> r = obligationsParDefaut(paysCourant().code);
  if (stockees.empty()) return r;
  // The five in their order: each stored one in its place, a missing one from the defaults.
  for (auto& o : r)
    for (const auto& s : stockees)
      if (s.id == o.id) {
        // The stored entry replaces the default whole, so a later change of country does not alter
        // its rate.
        o = s;
        break;
      }
  return r;
}

// The whole list is checked before the first write, so a refusal leaves the storage as it was.
void enregistrerObligations(Environnement& env, const std::vector<ObligationFiscale>& liste) {
  if (liste.size() != IDS_OBLIGATIONS.size()) throw ErreurMetier("Liste des impôts invalide."_fr);
  for (size_t i = 0; i < liste.size(); ++i) {
    const ObligationFiscale& o = liste[i];
    // With the size check above, comparing position by position also rules out duplicates and
    // missing ids.
    if (o.id != IDS_OBLIGATIONS[i]) throw ErreurMetier("Liste des impôts invalide."_fr);
    // The suffix gives names such as "jour-tva", the keys under which the screen keeps its typed
    // fields and their errors.
    const std::string suffixe = "-" + o.id;
    if (!estFrequence(o.frequence)) throw ErreurChamp("frequence" + suffixe, "Choisissez la fréquence."_fr);
    if (o.jour < 1 || o.jour > 31) throw ErreurChamp("jour" + suffixe, "Indiquez un jour entre 1 et 31."_fr);
    if (o.moisAnnuel < 1 || o.moisAnnuel > 12) throw ErreurChamp("moisAnnuel" + suffixe, "Choisissez le mois."_fr);
    if (!estBase(o.base)) throw ErreurChamp("base" + suffixe, "Choisissez le calcul."_fr);
    // The finite test comes first because a NaN would pass both range comparisons.
    if (!std::isfinite(o.taux) || o.taux < 0 || o.taux > 100)
      throw ErreurChamp("taux" + suffixe, "Indiquez un taux entre 0 et 100 %."_fr);
    if (o.montantFixe < 0 || o.montantFixe > MONTANT_MAXIMUM)
      throw ErreurChamp("montantFixe" + suffixe, "Indiquez un montant de 0 ou plus."_fr);
    if (!o.depuis.empty() && !estDateSeule(o.depuis)) throw ErreurMetier("Liste des impôts invalide."_fr);
  }
  std::vector<Json> j;
  for (const auto& o : liste) j.push_back(o.versJson());
  env.stockage.transaction([&] { env.stockage.enregistrerCollection(cle::obligations, j); });
}

// Selects by account and not by id, so whatever is booked to "891" counts as profit tax.
std::vector<std::string> obligationsSurBenefice(const std::vector<ObligationFiscale>& liste) {
  std::vector<std::string> r;
  for (const auto& o : liste)
    if (o.compte == "891") r.push_back(o.id);
  return r;
}

std::vector<std::string> obligationsSurBenefice(Environnement& env) { return obligationsSurBenefice(lireObligations(env)); }

std::string dateLimite(int annee, int mois, int jour) {
  static const int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  mois = std::clamp(mois, 1, 12);
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  // February has 29 days in 2024 and 2000 but 28 in 1900 and 2025. A deadline on the 31st
  // therefore gives 2025-02-28, or 2024-02-29.
  const int dernier = mois == 2 && bissextile ? 29 : jours[mois - 1];
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", annee, mois, std::clamp(jour, 1, dernier));
  return b;
}

std::vector<PeriodeFiscale> periodesObligation(const ObligationFiscale& o, std::string_view premier,
                                               std::string_view dernier) {
  std::vector<PeriodeFiscale> r;
  int a = 0, m = 0, fa = 0, fm = 0;
  // A bound that cannot be read gives an empty list, not an error.
  if (!anneeMois(premier, a, m) || !anneeMois(dernier, fa, fm)) return r;
  // Clamped while still 64 bits wide, so a huge stored value cannot wrap when narrowed to int.
  const int jour = static_cast<int>(std::clamp<int64_t>(o.jour, 1, 31));
  // Both comparisons are strict. With depuis at 2025-02-01, January ends on that very date and is
  // left out, while February, ending 2025-03-01, is kept.
  auto garder = [&](const PeriodeFiscale& p) {
    if (o.depuis.empty()) return true;
    return o.frequence == "annuelle" ? p.echeance > o.depuis : p.fin > o.depuis;
  };
  if (o.frequence == "annuelle") {
    // A month outside 1 to 12 falls back to April, the same fallback the screen shows in its month
    // list.
    const int mois = o.moisAnnuel >= 1 && o.moisAnnuel <= 12 ? static_cast<int>(o.moisAnnuel) : 4;
    for (int y = a; y <= fa; ++y) {
      // A year's tax falls due in the following year: 2024 with day 30 and month 4 gives
      // 2025-04-30.
      PeriodeFiscale p{o.id, std::to_string(y), premierDuMois(y, 1), premierDuMois(y + 1, 1),
                       dateLimite(y + 1, mois, jour)};
      if (garder(p)) r.push_back(std::move(p));
    }
    return r;
  }
  const bool trimestre = o.frequence == "trimestrielle";
  const int pas = trimestre ? 3 : 1;
  // Moves back to the first month of the quarter: May gives (5 - 1) / 3 * 3 + 1 = 4, so the
  // quarter holding the first bound is included whole.
  if (trimestre) m = (m - 1) / 3 * 3 + 1;
  while (a < fa || (a == fa && m <= fm)) {
    PeriodeFiscale p;
    p.obligationId = o.id;
    p.debut = premierDuMois(a, m);
    p.fin = ajouterMois(p.debut, pas);
    char b[16];
    // The quarter number comes from its first month: April gives (4 + 2) / 3 = 2, hence "2025-T2".
    if (trimestre) std::snprintf(b, sizeof b, "%04d-T%d", a, (m + 2) / 3);
    else std::snprintf(b, sizeof b, "%04d-%02d", a, m);
    p.periode = b;
    int ea = 0, em = 0;
    // The excluded end is the first day of the next month, which is also the month of the
    // deadline: December 2025 ends 2026-01-01 and is due 2026-01-15 for day 15.
    anneeMois(p.fin, ea, em);
    p.echeance = dateLimite(ea, em, jour);
    if (garder(p)) r.push_back(std::move(p));
    m += pas;
    if (m > 12) {
      m -= 12;
      ++a;
    }
  }
  return r;
}

// A loss or negative sales count as 0, so the estimate is never below 0.
int64_t estimerImpot(const ObligationFiscale& o, int64_t ventes, int64_t benefice) {
  if (o.base == "fixe") return std::max<int64_t>(0, o.montantFixe);
  const int64_t base = o.base == "benefice" ? std::max<int64_t>(0, benefice) : std::max<int64_t>(0, ventes);
  // The rate taken to four decimals of a percent, the product made in integers.
  const int64_t taux = std::isfinite(o.taux) && o.taux > 0 ? std::llround(std::min(o.taux, 100.0) * 10000) : 0;
  // The product is held in 128 bits because a large base times a scaled rate can exceed 64.
  const __int128 n = static_cast<__int128>(base) * taux;
  // Doubling, then adding the divisor's half, rounds halves up: a base of 10 at 5 % gives (1000000
  // + 1000000) / 2000000 = 1.
  return static_cast<int64_t>((n * 2 + 1000000) / 2000000);
}

std::vector<LigneCalendrier> calendrierImpots(Environnement& env, const std::vector<ObligationFiscale>& liste,
                                              bool avecSalaires) {
  std::vector<LigneCalendrier> r;
  const std::string aujourdhui = env.aujourdhui();
  const std::vector<std::string> surBenefice = obligationsSurBenefice(liste);
  // The journal and the payslips are loaded at the first row that needs them, then reused for the
  // remaining rows.
  std::optional<Tresorerie> tresorerie;
  std::shared_ptr<const std::vector<Bulletin>> bulletins;
  for (size_t i = 0; i < liste.size(); ++i) {
    const ObligationFiscale& o = liste[i];
    if (!o.actif) continue;
    const bool annuelle = o.frequence == "annuelle";
    // On 2025-05-20 a yearly tax yields 2024 and 2025, so last year's tax shows while this year's
    // accumulates.
    const auto periodes = annuelle ? periodesObligation(o, ajouterMois(aujourdhui, -12), aujourdhui)
                                   : periodesObligation(o, ajouterMois(aujourdhui, -4), ajouterMois(aujourdhui, 2));
    if (periodes.empty()) continue;
    const std::vector<Operation> paiements = operationsDeLObligation(env, o.id);
    for (const auto& p : periodes) {
      // A period that has not begun is left out; one that starts today is kept.
      if (p.debut > aujourdhui) continue;
      LigneCalendrier l;
      l.obligation = i;
      l.periode = p;
      // Tested before the basis: the payroll row takes its figure from the payslips of the month
      // in which the period starts, whatever basis or fixed amount is set.
      if (o.id == "salaires") {
        if (!avecSalaires) {
          l.estimation = 0;
        } else {
          if (!bulletins) bulletins = lireBulletins(env);
          l.estimation = totauxPaieMois(*bulletins, p.debut.substr(0, 7)).aReverser;
        }
      } else if (o.base == "fixe") {
        l.estimation = estimerImpot(o, 0, 0);
      } else {
        if (!tresorerie) tresorerie = Tresorerie::lire(env);
        const BeneficePeriode b = tresorerie->benefice(minuitDe(p.debut), minuitDe(p.fin), surBenefice);
        // The profit tax already booked is added back so that paying it does not shrink its own
        // base: a profit of 700000 after 300000 of that tax is estimated on 1000000.
        l.estimation = estimerImpot(o, b.ventes, b.benefice + b.impotsBenefice);
      }
      bool paye = false;
      // Cancelled operations are skipped, so cancelling a payment makes its period payable again.
      // Several live payments of one period are summed.
      for (const auto& op : paiements)
        if (!op.annulee && op.type == "impot" && op.periode == p.periode) {
          paye = true;
          l.paye += op.montant;
        }
      // The order decides the state. For February with day 15, an unpaid row is upcoming until the
      // end of February, to be paid from 1 to 15 March, deadline day included, and late from the
      // 16th.
      if (paye) l.etat = LigneCalendrier::Etat::Paye;
      else if (p.fin > aujourdhui) l.etat = LigneCalendrier::Etat::AVenir;
      else if (p.echeance < aujourdhui) l.etat = LigneCalendrier::Etat::EnRetard;
      else l.etat = LigneCalendrier::Etat::APayer;
      r.push_back(std::move(l));
    }
  }
  // The sort is stable, so rows due on the same day keep the order of the list.
  std::stable_sort(r.begin(), r.end(),
                   [](const LigneCalendrier& x, const LigneCalendrier& y) { return x.periode.echeance < y.periode.echeance; });
  return r;
}

Operation payerImpot(Environnement& env, const std::vector<ObligationFiscale>& liste, const SaisieImpot& s) {
  const ObligationFiscale* o = nullptr;
  for (const auto& x : liste)
    if (x.id == s.obligationId) o = &x;
  if (!o || std::find(IDS_OBLIGATIONS.begin(), IDS_OBLIGATIONS.end(), o->id) == IDS_OBLIGATIONS.end())
    throw ErreurMetier("Impôt introuvable."_fr);
  // The label must be one of this obligation's periods.
  bool connue = false;
  int a = 0, m = 0;
  // The label's shape must match the frequency the obligation has now: "2025" is refused once the
  // tax has become monthly. Appending "-01" lets anneeMois check the four digits of the year.
  if (o->frequence == "annuelle" && s.periode.size() == 4) {
    connue = anneeMois(s.periode + "-01", a, m);
  } else if (o->frequence == "trimestrielle" && s.periode.size() == 7 && s.periode[5] == 'T') {
    connue = anneeMois(s.periode.substr(0, 4) + "-01", a, m) && s.periode[4] == '-' && s.periode[6] >= '1' &&
             s.periode[6] <= '4';
  } else if (o->frequence == "mensuelle" && s.periode.size() == 7) {
    connue = anneeMois(s.periode, a, m);
  }
  if (!connue) throw ErreurMetier("Choisissez la période."_fr);
  Operation r;
  // The search for an earlier payment and the write share one transaction, so the answer still
  // holds when the operation is recorded.
  env.stockage.transaction([&] {
    for (const auto& op : operationsDeLObligation(env, o->id))
      if (!op.annulee && op.type == "impot" && op.periode == s.periode)
        throw ErreurMetier("Cette période est déjà payée."_fr);
    if (s.montant <= 0 || s.montant > MONTANT_MAXIMUM) throw ErreurChamp("montant", "Indiquez un montant."_fr);
    if (!compteEnService(env, s.compteId)) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
    SaisieOperation so;
    so.type = "impot";
    so.compteId = s.compteId;
    so.montant = s.montant;
    so.categorie = o->id == "salaires" ? std::string("43") : o->compte;
    // The id and the period label are what calendrierImpots matches to mark the row as paid.
    so.obligationId = o->id;
    so.periode = s.periode;
    so.libelle = o->nom + " – " + s.periode;
    r = enregistrerOperation(env, so);
  });
  return r;
}

}  // namespace kobel
