/*
 * Checks and stores loans, recomputes their repayment schedule from the stored terms, and works
 * out what is paid by matching that schedule with the money operations. enregistrerPret writes the
 * loan and, if asked, its receipt and fee in one transaction. payerEcheance reads the loan again,
 * asks etatPret for the next unpaid instalment and records it as an operation; etatPret in turn
 * calls echeancierPret. Paid instalments are known only by their number in those operations, so a
 * change to the schedule arithmetic also changes the balances shown for loans already running.
 */
#include "ui/money/prets/prets.hpp"

#include <algorithm>
#include <cmath>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/vues.hpp"

namespace kobel {

namespace {

// Loans are numbered PRT-YYYY-counter: the store keeps their counters.
const bool pretsDeclares = inscrireCollection(DeclarationCollection{
    std::string(cle::prets), {{"numero", "numero", ColonneIndexee::Genre::Texte, false}}, "", true, true});

const ChampsEnregistrement<Pret>& champsPret() {
  // Read by both Pret::lire and Pret::versJson: a field added to Pret must be listed here, or it
  // is neither loaded nor written as a field.
  static const ChampsEnregistrement<Pret> champs = {
      {"id", &Pret::id},
      {"numero", &Pret::numero},
      {"date", &Pret::date},
      {"preteur", &Pret::preteur},
      {"compteId", &Pret::compteId},
      {"montant", &Pret::montant},
      {"tauxAnnuel", &Pret::tauxAnnuel, GenreChamp::Nombre},
      {"dureeMois", &Pret::dureeMois, GenreChamp::Nombre},
      {"premiereEcheance", &Pret::premiereEcheance},
      {"methode", &Pret::methode},
      {"frais", &Pret::frais},
      {"note", &Pret::note},
      {"annule", &Pret::annule},
  };
  return champs;
}

// The rate in hundredths of a percent (12.5 % -> 1250), within 0 to 100 %.
int64_t tauxCentiemes(double taux) {
  // NaN fails every comparison, so it needs the isfinite test; an infinite rate also gives 0,
  // whereas a finite 150 is capped to 10000.
  if (!std::isfinite(taux) || taux <= 0) return 0;
  return std::llround(std::min(taux, 100.0) * 100);
}

// Twelve months of hundredths of a percent: the monthly rate is t / DIVISEUR.
constexpr int64_t DIVISEUR = 12 * 100 * 100;

// n / d rounded half up, for n >= 0 and d > 0.
int64_t diviserArrondi(__int128 n, __int128 d) { return n <= 0 ? 0 : static_cast<int64_t>((n * 2 + d) / (d * 2)); }

bool dateReelle(const std::string& date) {
  int64_t ms = 0;
  return midiLocal(date, ms);
}

}  // namespace

Pret Pret::lire(const Json& j) {
  Pret p = lireEnregistrement(j, champsPret());
  // The source object is kept because versJson hands it back to the writer as its base; anything
  // that is not an object is replaced by an empty one.
  p.origine = j.is_object() ? j : Json::object();
  return p;
}

Json Pret::versJson() const { return ecrireEnregistrement(*this, champsPret(), origine); }

// Positional initialisation: the order must follow the members of TermesPret. The fees are left
// out because they do not shape the schedule; etatPret adds them to the cost.
TermesPret termesDe(const Pret& p) { return {p.montant, p.tauxAnnuel, p.dureeMois, p.premiereEcheance, p.methode}; }

std::vector<Echeance> echeancierPret(const TermesPret& t) {
  std::vector<Echeance> r;
  if (t.montant <= 0 || !estDateSeule(t.premiereEcheance)) return r;
  const double duree = std::isfinite(t.dureeMois) ? t.dureeMois : 1;
  // The inner clamp comes before llround, whose result is unspecified for values too large for its
  // type. The outer one then bounds the count: 0.4 gives 1 instalment, 500 gives 360.
  const int n = static_cast<int>(std::clamp<double>(std::llround(std::clamp(duree, -1e6, 1e6)), 1, DUREE_PRET_MAXIMUM));
  const int64_t taux = tauxCentiemes(t.tauxAnnuel);
  // Any method other than "capital-constant", even an empty one, is computed as equal instalments.
  const bool annuites = t.methode != "capital-constant";
  // The constant instalment, rounded to the unit (exact when the rate is 0).
  int64_t constante = diviserArrondi(t.montant, n);
  // At rate 0 the formula below would divide 0 by 0, so the plain amount / n is kept.
  if (annuites && taux > 0) {
    const long double mensuel = static_cast<long double>(taux) / DIVISEUR;
    // Annuity formula M·i / (1 − (1+i)^−n); expm1 and log1p keep the precision when i is tiny.
    // 1,200,000 at 12 % over 12 months: i = 0.01, a ≈ 106,618.55, rounded to 106,619. The first
    // instalment then holds 12,000 of interest and 94,619 of principal.
    const long double a = static_cast<long double>(t.montant) * mensuel / -std::expm1(-n * std::log1p(mensuel));
    constante = static_cast<int64_t>(std::floor(a + 0.5L));
  }
  int64_t restant = t.montant;
  r.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n && restant > 0; ++k) {
    Echeance e;
    e.n = k;
    // Counted from the first due date, not from the previous one: chaining would keep a 31st on
    // the 28th after February.
    e.date = ajouterMois(t.premiereEcheance, k - 1);
    // The product is widened first, so that no amount can overflow 64 bits.
    e.interets = diviserArrondi(static_cast<__int128>(restant) * taux, DIVISEUR);
    // The rounded instalment may just cover the interest; the floor at 0 prevents a negative
    // principal, which would make the debt grow.
    e.capital = annuites ? std::max<int64_t>(0, constante - e.interets) : diviserArrondi(t.montant, n);
    // The last instalment absorbs the rounding: 1,000 over 3 months at rate 0 gives 333, 333, then
    // 334.
    if (k == n || e.capital > restant) e.capital = restant;
    // 5 units over 12 months at rate 0 round to 0 a month; taking 1 each time, the loop ends after
    // 5 instalments.
    if (e.capital + e.interets == 0) e.capital = 1;  // never an instalment of nothing
    restant -= e.capital;
    e.total = e.capital + e.interets;
    e.restant = restant;
    r.push_back(e);
  }
  return r;
}

EtatPret etatPret(const Pret& pret, const std::vector<Operation>& operations) {
  EtatPret s;
  s.echeances = echeancierPret(termesDe(pret));
  const int n = static_cast<int>(s.echeances.size());
  // Payments are matched by instalment number within the computed schedule. The set makes two
  // operations for the same number count once.
  for (const auto& o : operations)
    if (!o.annulee && o.type == "echeance-pret" && o.pretId == pret.id && o.numeroEcheance >= 1 && o.numeroEcheance <= n)
      s.payees.insert(static_cast<int>(o.numeroEcheance));
  s.restantDu = pret.montant;
  for (const auto& e : s.echeances) {
    s.totalInterets += e.interets;
    // The principal deducted is the recomputed one, not the amount held by the operation. The
    // first gap becomes the next instalment: if payment 2 is cancelled while 3 stands, 2 is due
    // again.
    if (s.payees.count(e.n)) s.restantDu -= e.capital;
    else if (!s.prochaine) s.prochaine = e;
  }
  s.coutTotal = s.totalInterets + pret.frais;
  return s;
}

EtatPret etatPret(Environnement& env, const Pret& pret) { return etatPret(pret, operationsDuPret(env, pret.id)); }

std::vector<Pret> lirePrets(Environnement& env) { return *VueCollection<Pret>::lire(env, cle::prets); }

std::optional<Pret> chercherPret(Environnement& env, std::string_view id) {
  // The pointer belongs to the view, so the loan is copied out before returning.
  auto vue = VueCollection<Pret>::indexee(env, cle::prets);
  if (const Pret* p = vue.trouver(id)) return *p;
  return std::nullopt;
}

Pret enregistrerPret(Environnement& env, const SaisiePret& s) {
  // Normalised first, so that the emptiness and length checks apply to the text actually stored.
  const std::string preteur = texteLigne(s.preteur);
  if (preteur.empty()) throw ErreurChamp("preteur", "Indiquez la banque ou le prêteur."_fr);
  verifierLongueur(preteur, LONGUEUR_NOM, "preteur", "Banque ou prêteur"_fr);
  if (s.montant <= 0 || s.montant > MONTANT_MAXIMUM) throw ErreurChamp("montant", "Indiquez le montant et la durée."_fr);
  // Stricter than the schedule, which would round: 12.5 months is refused here.
  if (!std::isfinite(s.dureeMois) || s.dureeMois < 1 || s.dureeMois > DUREE_PRET_MAXIMUM ||
      s.dureeMois != std::floor(s.dureeMois))
    throw ErreurChamp("dureeMois", "Indiquez le montant et la durée."_fr);
  if (!std::isfinite(s.tauxAnnuel) || s.tauxAnnuel < 0 || s.tauxAnnuel > 100)
    throw ErreurChamp("tauxAnnuel", "Indiquez un taux entre 0 et 100 %."_fr);
  if (s.frais < 0 || s.frais > MONTANT_MAXIMUM) throw ErreurChamp("frais", "Indiquez des frais de 0 ou plus."_fr);
  if (!dateReelle(s.premiereEcheance))
    throw ErreurChamp("premiereEcheance", "Indiquez la date de la première échéance."_fr);
  if (s.methode != "annuites" && s.methode != "capital-constant")
    throw ErreurChamp("methode", "Choisissez le mode de remboursement."_fr);
  if (!compteEnService(env, s.compteId)) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
  const std::string note = texteNote(s.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);

  Pret p;
  env.stockage.transaction([&] {
    // p lives outside the lambda; starting afresh keeps nothing from an earlier run of it.
    p = Pret{};
    p.id = env.nouvelId();
    p.numero = numeroSuivant(env.stockage, cle::prets, "PRT", env.maintenantMs());
    p.date = env.maintenantIso();
    p.preteur = preteur;
    p.compteId = s.compteId;
    p.montant = s.montant;
    // The same precision as the schedule uses: 5.678 is stored as 5.68.
    p.tauxAnnuel = std::round(s.tauxAnnuel * 100) / 100;
    p.dureeMois = s.dureeMois;
    p.premiereEcheance = s.premiereEcheance;
    p.methode = s.methode;
    p.frais = s.frais;
    p.note = note;
    p.annule = false;
    // A round trip through JSON, so that the returned loan equals what a later read gives, with
    // origine filled.
    p = Pret::lire(p.versJson());
    // Must be read before the write, since apresEcriture takes it as the generation preceding it.
    // The view inserts at the front, as the store does.
    const uint64_t avant = env.stockage.generation(cle::prets);
    env.stockage.ajouterEnTete(cle::prets, p.versJson());
    VueCollection<Pret>::apresEcriture(env, cle::prets, avant, [&](std::vector<Pret>& v) { v.insert(v.begin(), p); });
    // Leaves only the lambda: the loan is stored alone, without its fee operation, though the fee
    // still counts in coutTotal.
    if (!s.argentArrive) return;
    SaisieOperation recu;
    recu.type = "pret-recu";
    recu.date = p.date;
    recu.compteId = p.compteId;
    recu.montant = p.montant;
    recu.pretId = p.id;
    recu.libelle = "Prêt " + p.numero + " – " + p.preteur;
    enregistrerOperation(env, recu);
    if (p.frais <= 0) return;
    // The fee is a separate expense, not netted from the receipt: 1,000,000 borrowed with 20,000
    // of fees gives two operations. It carries the loan's id, but etatPret skips it by its type.
    SaisieOperation frais;
    frais.type = "depense";
    frais.date = p.date;
    frais.compteId = p.compteId;
    frais.montant = p.frais;
    frais.categorie = "frais-bancaires";
    frais.pretId = p.id;
    frais.libelle = "Frais de dossier " + p.numero;
    enregistrerOperation(env, frais);
  });
  return p;
}

Operation payerEcheance(Environnement& env, std::string_view pretId, std::string_view compteId, int numero) {
  Operation o;
  // The check and the write in one transaction: a replayed click finds the
  // instalment paid.
  env.stockage.transaction([&] {
    const std::optional<Pret> p = chercherPret(env, pretId);
    if (!p) throw ErreurMetier("Prêt introuvable."_fr);
    const EtatPret etat = etatPret(env, *p);
    // Tested before the "all paid" case, so that a second click on the final instalment still gets
    // the message about that instalment.
    if (numero > 0 && etat.payees.count(numero)) throw ErreurMetier("Cette échéance est déjà payée."_fr);
    if (!etat.prochaine) throw ErreurMetier("Toutes les échéances sont déjà payées."_fr);
    if (numero > 0 && numero != etat.prochaine->n)
      throw ErreurMetier("Les échéances se paient dans l'ordre : payez d'abord la prochaine."_fr);
    if (!compteEnService(env, compteId)) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
    // Refers into etat, which must outlive the uses below.
    const Echeance& e = *etat.prochaine;
    SaisieOperation so;
    so.type = "echeance-pret";
    so.compteId = std::string(compteId);
    so.montant = e.total;
    so.capital = e.capital;
    so.interets = e.interets;
    so.pretId = p->id;
    so.numeroEcheance = e.n;
    so.libelle = "Échéance " + std::to_string(e.n) + " – " + p->numero + " (" + p->preteur + ")";
    o = enregistrerOperation(env, so);
  });
  return o;
}

std::string csvEcheancier(const std::vector<Echeance>& echeances) {
  std::vector<LigneCsv> lignes;
  lignes.reserve(echeances.size());
  for (const auto& e : echeances)
    lignes.push_back({CelluleCsv(static_cast<double>(e.n)), CelluleCsv(e.date), CelluleCsv(static_cast<double>(e.capital)),
                      CelluleCsv(static_cast<double>(e.interets)), CelluleCsv(static_cast<double>(e.total)),
                      CelluleCsv(static_cast<double>(e.restant))});
  // The headings must keep the order of the cells pushed above.
  return construireCsv({CelluleCsv(tr("N°"_fr)), CelluleCsv(tr("Date"_fr)), CelluleCsv(tr("Capital"_fr)),
                        CelluleCsv(tr("Intérêts"_fr)), CelluleCsv(tr("Échéance"_fr)), CelluleCsv(tr("Restant dû après"_fr))},
                       lignes);
}

std::string nomFichierEcheancier(const Pret& pret) {
  std::string n;
  for (char c : pret.numero) {
    // Only ASCII letters, digits and hyphens pass, so no space or path separator reaches the file
    // name; a number left empty gives "echeancier-pret.csv".
    if (c >= 'A' && c <= 'Z') n += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') n += c;
  }
  return "echeancier-" + (n.empty() ? std::string("pret") : n) + ".csv";
}

}  // namespace kobel
