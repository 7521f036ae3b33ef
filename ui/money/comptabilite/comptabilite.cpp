/*
 * Turns the stored sales, payments, purchases and money operations into balanced double-entry
 * accounting lines, and links bank statement lines to the money flows already recorded. One of the
 * two readers fills a DonneesArgent, and ecrituresComptables converts it, using the service
 * article ids from articlesServices, into a list sorted by date. The slicing by period relies on
 * that order, and the slices feed the payroll masking, the balance and the totals; the CSV
 * builders take finished lists. For reconciliation, matches are first proposed without writing
 * anything, then validated as stored links, which later serve to recognise statement lines already
 * handled.
 */
#include "ui/money/comptabilite/comptabilite.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/lecteur_json.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// ---- chart of accounts ------------------------------------------------------------

const std::vector<CompteComptable>& planComptable() {
  // Both general and detailed numbers are listed, such as 571 and 5718. Their order does not
  // affect the lookup, which keeps the longest match. Since the table is static, pointers to its
  // titles stay valid.
  static const std::vector<CompteComptable> plan = {
      {"104", "Compte de l'exploitant"_fr},
      {"162", "Emprunts auprès des établissements de crédit"_fr},
      {"401", "Fournisseurs"_fr},
      {"411", "Clients"_fr},
      {"421", "Personnel – avances et acomptes"_fr},
      {"43", "Organismes sociaux et État (cotisations et impôt sur salaires à reverser)"_fr},
      {"521", "Banque"_fr},
      {"552", "Monnaie électronique (mobile money)"_fr},
      {"571", "Caisse"_fr},
      {"5718", "Tontine"_fr},
      {"601", "Achats de marchandises"_fr},
      {"6015", "Frais sur achats"_fr},
      {"602", "Achats de matières premières"_fr},
      {"6042", "Matières combustibles"_fr},
      {"6051", "Fournitures non stockables – eau"_fr},
      {"6052", "Fournitures non stockables – électricité"_fr},
      {"6055", "Fournitures de bureau"_fr},
      {"608", "Achats d'emballages"_fr},
      {"618", "Autres frais de transport"_fr},
      {"622", "Locations et charges locatives"_fr},
      {"624", "Entretien, réparations"_fr},
      {"627", "Publicité"_fr},
      {"628", "Frais de télécommunications"_fr},
      {"631", "Frais bancaires"_fr},
      {"64", "Impôts et taxes"_fr},
      {"651", "Pertes sur créances clients"_fr},
      {"658", "Charges diverses"_fr},
      {"661", "Rémunérations du personnel"_fr},
      {"664", "Charges sociales (part employeur)"_fr},
      {"671", "Intérêts des emprunts"_fr},
      {"701", "Ventes de marchandises"_fr},
      {"706", "Services vendus"_fr},
      {"758", "Produits divers"_fr},
      {"891", "Impôts sur le bénéfice"_fr},
  };
  return plan;
}

// Finds the title by longest prefix, so numbered accounts need no entry of their own: 5712 matches
// only 571 and reads "Caisse", while 57182 matches 571 and 5718 and takes the longer, "Tontine".
// Returns null when no listed number begins the given one.
const TexteFr* intituleCompte(std::string_view numero) {
  const TexteFr* r = nullptr;
  size_t longueur = 0;
  for (const auto& c : planComptable())
    if (c.numero.size() > longueur && numero.starts_with(c.numero)) {
      r = &c.intitule;
      longueur = c.numero.size();
    }
  return r;
}

// The title in French whatever the display language, used by the balance and the journal CSV;
// empty for an unknown number.
std::string_view intituleCompteFr(std::string_view numero) {
  const TexteFr* t = intituleCompte(numero);
  return t ? t->fr : std::string_view();
}

std::string intituleCompteTraduit(std::string_view numero) {
  const TexteFr* t = intituleCompte(numero);
  return t ? tr(*t) : std::string();
}

// Gives each cash account its own number by its rank among those of the same base: two banks get
// 521 and 5212. The numbers follow the order of the list, so a different order would give the same
// accounts different numbers.
std::map<std::string, std::string> numerosComptesTresorerie(const std::vector<Compte>& comptes) {
  std::map<std::string, std::string> r;
  std::map<std::string_view, int> vus;  // per base: numbers given so far
  for (const auto& c : comptes) {
    // A type other than mobile, banque or tontine is treated as a till.
    std::string_view base = c.type == "mobile" ? "552" : c.type == "banque" ? "521" : c.type == "tontine" ? "5718" : "571";
    const bool caisse = base == "571";
    // A reference into the map, so the count carries over to the next account of that base.
    int& n = vus[base];
    // The next number of the sequence base, base2, base3…; a till's never begins with 5718.
    std::string numero;
    // The eighth till would get 571 + 8 = 5718, the tontine number, so it goes on to 5719. The
    // same test skips 57180 to 57189 further on.
    do {
      ++n;
      numero = n == 1 ? std::string(base) : std::string(base) + std::to_string(n);
    } while (caisse && numero.starts_with("5718"));
    r.emplace(c.id, std::move(numero));
  }
  return r;
}

// An account id that is not in the list, such as an empty one, falls back to the first till
// number, so the entry is still written and the record still balances.
std::string numeroTresorerie(const std::map<std::string, std::string>& numeros, std::string_view compteId) {
  auto it = numeros.find(std::string(compteId));
  return it == numeros.end() ? std::string("571") : it->second;
}

// ---- entries -------------------------------------------------------------------------

namespace {

// The entries of one source record. A negative amount goes to the other side,
// so that whatever is stored, each record's entries balance.
struct Piece {
  // Entries go straight into the caller's list, which must outlive this object. Date, journal,
  // piece and label are copied into each entry as it is written, so a caller may change the
  // journal and label halfway through a record.
  std::vector<EcritureComptable>& sortie;
  std::string date, journal, piece, libelle;
  bool salaire = false;

  void ecrire(const std::string& compte, int64_t debit, int64_t credit, const std::string& libelleLigne) {
    // Zero amounts leave no line, so callers can pass optional parts such as fees or withholdings
    // without testing them.
    if (debit == 0 && credit == 0) return;
    sortie.push_back({date, journal, piece, compte, libelleLigne.empty() ? libelle : libelleLigne,
                      debit, credit, salaire});
  }
  // debit("571", -500) is written as a credit of 500, which keeps both columns free of negative
  // amounts.
  void debit(const std::string& compte, int64_t m, const std::string& l = {}) {
    if (m >= 0) ecrire(compte, m, 0, l);
    else ecrire(compte, 0, -m, l);
  }
  // Goes through debit with the sign reversed: a credit of 500 becomes debit(-500), which writes
  // 500 on the credit side.
  void credit(const std::string& compte, int64_t m, const std::string& l = {}) { debit(compte, -m, l); }
};

// The account facing the cash account. The sign matters only for a till difference: a surplus is
// income (758), a shortage a charge (658). Types not named here end up in 658.
std::string compteContrepartie(const Operation& o, int64_t signe) {
  const std::string& t = o.type;
  if (t == "depense") return std::string(compteCategorie(o.categorie));
  // For a tax, the category is itself the account number; without one, the general 64 is used.
  if (t == "impot") return o.categorie.empty() ? std::string("64") : o.categorie;
  if (t == "retrait" || t == "apport") return "104";
  if (t == "autre-recette") return "758";
  if (t == "pret-recu") return "162";
  if (t == "avance") return "421";
  if (t == "ecart-caisse") return signe >= 0 ? "758" : "658";
  return "658";
}

// Writes both sides of one operation. Transfers, salaries and loan instalments have their own
// layout; the other types are one cash line and one counterpart.
void ecrituresOperation(const Operation& o, const std::map<std::string, std::string>& numeros, Piece& p) {
  const std::string a = numeroTresorerie(numeros, o.compteId);
  const int64_t signe = signeOperation(o);
  const int64_t s = signe * o.montant;  // the money journal's amount on the account
  if (o.type == "transfert") {
    p.debit(numeroTresorerie(numeros, o.versCompteId), o.montant);
    p.credit(a, o.montant);
  } else if (o.type == "salaire") {
    const int64_t retenues = o.avanceDeduite + o.retenuesSociales + o.montant;
    // A gross that does not add up to what was paid and withheld would unbalance the record.
    const int64_t brut = o.brut != ABSENT && o.brut == retenues ? o.brut : retenues;
    // With 90 000 paid, 10 000 of advance deducted, 5 000 withheld and 8 000 of employer charges,
    // the debits are 105 000 + 8 000 and the credits 10 000 + 13 000 + 90 000, so 113 000 on each
    // side.
    p.debit("661", brut);
    p.debit("664", o.chargesPatronales);
    p.credit("421", o.avanceDeduite);
    p.credit("43", o.retenuesSociales + o.chargesPatronales);
    p.credit(a, o.montant);
  } else if (o.type == "echeance-pret") {
    // Only the capital part reduces the debt: an instalment of 26 655 with 3 000 of interest
    // debits 162 with 23 655 and 671 with 3 000.
    p.debit("162", o.montant - o.interets);
    p.debit("671", o.interets);
    p.credit(a, o.montant);
  } else if (s >= 0) {
    p.debit(a, s);
    p.credit(compteContrepartie(o, signe), s);
  } else {
    // Here s is negative, so the two calls swap sides. For an expense of 500, credit(-500) debits
    // the charge and debit(-500) credits the cash account. Calling them in this order still puts
    // the debit line first.
    p.credit(compteContrepartie(o, signe), s);
    p.debit(a, s);
  }
}

}  // namespace

// Builds the entries of the given records, leaving out cancelled sales, payments, purchases and
// operations. The services set decides which part of a sale goes to 706 instead of 701. The
// returned list is sorted by date, as trancheEcritures requires.
std::vector<EcritureComptable> ecrituresComptables(const DonneesArgent& d, const std::set<std::string>& services) {
  std::vector<EcritureComptable> r;
  // Only an estimate to limit reallocations: a sale or a purchase makes at most 5 lines, but a
  // salary can exceed the 2 counted for an operation.
  r.reserve(d.ventes.size() * 5 + d.operations.size() * 2 + d.achats.size() * 5 + d.encaissements.size() * 2 +
            d.paiementsFournisseurs.size() * 2 + d.creancesPerdues.size() * 2);
  const std::map<std::string, std::string> numeros = numerosComptesTresorerie(d.comptes);
  auto mode = [&](std::string_view m) { return numeroTresorerie(numeros, compteDuMode(d.comptes, m)); };

  for (const auto& v : d.ventes) {
    if (v.annulee) continue;
    Piece p{r, jourLocal(v.date), "VT", v.numero, "Vente"};
    int64_t s = 0;
    for (const auto& l : v.lignes)
      if (!l.articleId.empty() && services.count(l.articleId)) s += montantLigne(l);
    // The lines can add up to more than the sale's total, for instance after a discount on the
    // whole sale. With services of 10 000 and a total of 9 000, 706 gets 9 000 and 701 gets no
    // line; without the cap 701 would go negative.
    s = std::max<int64_t>(0, std::min(s, v.total));
    p.debit("411", v.total);
    p.credit("701", v.total - s);
    p.credit("706", s);
    // The whole sale is first owed by the customer, then the payment reduces that debt. A sale of
    // 15 000 with 10 000 paid leaves 5 000 on 411, which later payments clear. Both parts keep the
    // same date and number, so they stay together in the sort.
    if (v.paye > 0) {
      p.journal = "TR";
      p.libelle = "Paiement de la vente";
      p.debit(mode(v.mode), v.paye);
      p.credit("411", v.paye);
    }
  }
  for (const auto& e : d.encaissements) {
    if (e.annule || e.montant <= 0) continue;
    Piece p{r, jourLocal(e.date), "TR", e.numero, "Paiement d'un client"};
    p.debit(mode(e.mode), e.montant);
    p.credit("411", e.montant);
  }
  for (const auto& c : d.creancesPerdues) {
    Piece p{r, jourLocal(c.date), "OD", c.numero, "Créance perdue"};
    // The loss takes the unpaid amount off the customer's account without touching any cash
    // account.
    p.debit("651", c.montant);
    p.credit("411", c.montant);
  }
  for (const auto& a : d.achats) {
    if (a.annule) continue;
    Piece p{r, jourLocal(a.date), "AC", a.numero, "Achat"};
    // The total already includes the fees: 52 000 with 2 000 of fees gives 50 000 of goods and 2
    // 000 on 6015. Adding the fees to the total instead would unbalance the record.
    p.debit("601", a.total - a.frais);
    p.debit("6015", a.frais, "Frais sur achat");
    p.credit("401", a.total);
    if (a.paye > 0) {
      p.journal = "TR";
      p.libelle = "Paiement de l'achat";
      p.debit("401", a.paye);
      p.credit(mode(a.mode), a.paye);
    }
  }
  for (const auto& f : d.paiementsFournisseurs) {
    if (f.montant <= 0) continue;
    Piece p{r, jourLocal(f.date), "TR", f.numero, "Paiement à un fournisseur"};
    p.debit("401", f.montant);
    p.credit(mode(f.mode), f.montant);
  }
  for (const auto& o : d.operations) {
    if (o.annulee) continue;
    // Till differences and salaries go to the OD journal, the other operations to TR.
    const bool od = o.type == "ecart-caisse" || o.type == "salaire";
    // The last field marks the entries that masquerSalaires will group; it covers advances as well
    // as salaries.
    Piece p{r, jourLocal(o.date), od ? "OD" : "TR", o.numero, o.libelle.empty() ? o.type : o.libelle,
            o.type == "salaire" || o.type == "avance"};
    ecrituresOperation(o, numeros, p);
  }
  // Sorted by date then piece, in production order otherwise: a record's
  // entries are written together, so the runs of one date and piece are
  // sorted (stable) and moved once, not the entries themselves.
  struct Suite {
    // A run of neighbouring entries, from debut up to but not including fin.
    size_t debut, fin;
  };
  std::vector<Suite> suites;
  for (size_t i = 0; i < r.size();) {
    size_t j = i + 1;
    while (j < r.size() && r[j].date == r[i].date && r[j].piece == r[i].piece) ++j;
    suites.push_back({i, j});
    i = j;
  }
  // The comparison reads the dates and pieces inside r through references, so r must stay
  // untouched until the sort is over. Stability keeps runs with equal keys in production order.
  std::stable_sort(suites.begin(), suites.end(), [&](const Suite& a, const Suite& b) {
    return std::tie(r[a.debut].date, r[a.debut].piece) < std::tie(r[b.debut].date, r[b.debut].piece);
  });
  std::vector<EcritureComptable> triees;
  triees.reserve(r.size());
  // Entries are moved out only now; moving them earlier would empty the strings that the sort
  // compares.
  for (const Suite& s : suites)
    for (size_t i = s.debut; i < s.fin; ++i) triees.push_back(std::move(r[i]));
  return triees;
}

// The ids to pass to ecrituresComptables as its services.
std::set<std::string> articlesServices(Environnement& env) {
  std::set<std::string> r;
  for (const auto& a : *lireArticles(env))
    if (a.type == "service") r.insert(a.id);
  return r;
}

namespace {

// The first local instant of a YYYY-MM-DD day (far bounds for a text that is no day).
int64_t minuitDe(const std::string& jour) {
  // midiLocal both checks the text and gives an instant inside the day, which minuitLocal takes
  // back to its start. Text that is no day is placed by its order: "" gives the low bound and "~"
  // the high one. Half the integer range leaves room for later arithmetic.
  int64_t ms = 0;
  if (!midiLocal(jour, ms)) return jour < "1970" ? INT64_MIN / 2 : INT64_MAX / 2;
  return minuitLocal(ms);
}

template <class T>
void lireParInstant(Environnement& env, std::string_view cle, int64_t debut, int64_t fin, std::vector<T>& sortie) {
  // The start is included and the end is not, so two periods that follow each other share no
  // record.
  const std::vector<Filtre> filtres = {{"instant", debut, Filtre::Comparaison::AuMoins},
                                       {"instant", fin, Filtre::Comparaison::Avant}};
  for (auto& e : env.stockage.page(cle, 0, SIZE_MAX, filtres)) {
    auto j = lireJson(e.texte);
    if (j && j->is_object() && estTexte(*j, "id")) sortie.push_back(T::lire(*j));
  }
}

// Records kept when their local day is in [debut, fin): the operations
// through their typed view, the payments and write-offs (never cached whole)
// read row by row.
template <class T>
void garderDansPeriode(const T& x, const std::string& debut, const std::string& fin, std::vector<T>& sortie) {
  // The local day decides, not the UTC one: at UTC+1, 23:30 UTC on 31 March belongs to 1 April.
  // Comparing texts works because YYYY-MM-DD sorts in date order.
  const std::string jour = jourLocal(x.date);
  if (jour >= debut && jour < fin) sortie.push_back(x);
}
void operationsDansPeriode(Environnement& env, const std::string& debut, const std::string& fin,
                           std::vector<Operation>& sortie) {
  for (const auto& o : *VueCollection<Operation>::lire(env, cle::operations)) garderDansPeriode(o, debut, fin, sortie);
}
// Each stored record of a collection, in stored order.
template <class T, class F>
void lireChaque(Environnement& env, std::string_view cle, F f) {
  env.stockage.pourChaque(cle, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    // Rows that are not objects or lack a text id are skipped, and the reading goes on.
    if (j && j->is_object() && estTexte(*j, "id")) f(T::lire(*j));
    return true;
  });
}
template <class T>
void lireDansPeriode(Environnement& env, std::string_view cle, const std::string& debut, const std::string& fin,
                     std::vector<T>& sortie) {
  // Reads every row but keeps only those of the period, so the rest of the collection is not held
  // in memory.
  lireChaque<T>(env, cle, [&](T&& x) { garderDansPeriode(x, debut, fin, sortie); });
}
template <class T>
void lireToutes(Environnement& env, std::string_view cle, std::vector<T>& sortie) {
  lireChaque<T>(env, cle, [&](T&& x) { sortie.push_back(std::move(x)); });
}

// ---- the sales' accounting fields, without a JSON tree ----
// The entries need a sale's number, day, amounts, mode, state and, for the
// service part, its lines' article, quantity, price and discount: the fast
// reader (ui/core/lecteur_json.hpp) takes those and checks and skips the rest.
// A text it is not sure of is read whole by the general reader, which gives
// the same values.

const ChampsEnregistrement<Vente>& champsVenteComptable() {
  static const ChampsEnregistrement<Vente> champs = {
      {"id", &Vente::id},     {"numero", &Vente::numero}, {"date", &Vente::date},      {"total", &Vente::total},
      {"paye", &Vente::paye}, {"mode", &Vente::mode},     {"annulee", &Vente::annulee}};
  return champs;
}

// A line's decimal as lireEnregistrement reads it (a number within the bound, else 0).
double decimalBrut(const ValeurBrute& b, double borne) {
  // A number stored as text, or one beyond the bound, counts as 0; it is not cut down to the
  // bound.
  return b.genre == ValeurBrute::Genre::Nombre && std::isfinite(b.nombre) && std::fabs(b.nombre) <= borne ? b.nombre
                                                                                                           : 0;
}

// Lue means the sale is filled in, SansId that the record is to be dropped, and Generale that the
// text must be read again by the general reader.
enum class LectureVente { Lue, SansId, Generale };

// Goes over the text twice: first for the sale's own fields, then for its lines. When it answers
// Generale, v may already be partly filled and must be thrown away.
LectureVente lireVenteComptable(std::string_view texte, Vente& v) {
  const LectureTexte l = lireEnregistrementTexte(texte, champsVenteComptable(), v);
  if (l != LectureTexte::Lu) return l == LectureTexte::SansId ? LectureVente::SansId : LectureVente::Generale;
  static constexpr std::string_view nomLignes[] = {"lignes"};
  ValeurBrute lignes;
  OptionsChamps options;
  options.blancs = false;
  if (lireChampsObjet(texte, nomLignes, 1, &lignes, options) != LectureTexte::Lu) return LectureVente::Generale;
  // A sale whose lines are missing or not a list is accepted without lines; its total then goes
  // entirely to 701.
  if (lignes.genre != ValeurBrute::Genre::Autre || !lignes.brut.starts_with('[')) return LectureVente::Lue;
  LecteurJson lecteur(lignes.brut, LecteurJson::Exactitude::Ignoree, false);
  lecteur.car('[');
  if (lecteur.car(']')) return LectureVente::Lue;
  static constexpr std::string_view noms[] = {"articleId", "quantite", "prixUnitaire", "remise"};
  ValeurBrute b[4];
  for (;;) {
    if (lecteur.sur('{')) {
      LecteurJson::Champs c{noms, 4, b};
      if (!lecteur.objetChamps(3, c)) return LectureVente::Generale;
      // An escaped id would have to be decoded before it could match the set of service ids, so
      // the general reader takes over.
      if (b[0].genre == ValeurBrute::Genre::Texte && b[0].echappee) return LectureVente::Generale;
      LigneVente x;
      if (b[0].genre == ValeurBrute::Genre::Texte) x.articleId.assign(b[0].texte);
      x.quantite = arrondiQuantite(decimalBrut(b[1], QUANTITE_MAXIMUM));
      x.prixUnitaire = decimalBrut(b[2], MONTANT_MAXIMUM);
      x.remise = decimalBrut(b[3], MONTANT_MAXIMUM);
      v.lignes.push_back(std::move(x));
    } else if (!lecteur.sauter(2)) {
      return LectureVente::Generale;
    }
    // A comma leads to the next line. Otherwise the list must close with nothing after it, or the
    // text is not trusted and is read again.
    if (lecteur.car(',')) continue;
    return lecteur.car(']') && lecteur.auBout() ? LectureVente::Lue : LectureVente::Generale;
  }
}

void ajouterVenteComptable(std::string_view texte, std::vector<Vente>& sortie) {
  // A fresh sale for each text: in the Generale case it is dropped with whatever lines it holds,
  // and the sale pushed is the one built by Vente::lire.
  Vente v;
  switch (lireVenteComptable(texte, v)) {
    case LectureVente::Lue:
      sortie.push_back(std::move(v));
      return;
    case LectureVente::SansId:
      return;
    case LectureVente::Generale:
      if (auto j = lireJson(texte); j && j->is_object() && estTexte(*j, "id")) sortie.push_back(Vente::lire(*j));
  }
}

}  // namespace

// Reads the records of every period, including the stock movements that lireArgentPeriode leaves
// out.
DonneesArgent lireArgentComptable(Environnement& env) {
  DonneesArgent d;
  d.comptes = lireComptes(env);
  lireToutes(env, cle::operations, d.operations);
  env.stockage.pourChaque(cle::ventes, [&](Enregistrement&& e) {
    // Sales take the faster path, which fills only the fields the entries need; the other fields
    // of these Vente objects keep their initial values.
    ajouterVenteComptable(e.texte, d.ventes);
    return true;
  });
  lireToutes(env, cle::encaissements, d.encaissements);
  lireToutes(env, cle::achats, d.achats);
  lireToutes(env, cle::paiementsFournisseurs, d.paiementsFournisseurs);
  JournalMouvements m = lireMouvements(env);
  d.mouvements.assign(m.begin(), m.end());
  lireToutes(env, cle::creancesPerdues, d.creancesPerdues);
  return d;
}

// Reads the days from debut up to but not including fin: the year 2026 is "2026-01-01" to
// "2027-01-01". The stock movements stay empty here.
DonneesArgent lireArgentPeriode(Environnement& env, const std::string& debut, const std::string& fin) {
  DonneesArgent d;
  // The same bounds as instants, for the collections searched by index; the others compare the
  // local day as text.
  const int64_t a = minuitDe(debut), b = minuitDe(fin);
  d.comptes = lireComptes(env);  // may write the default accounts: before the read transaction
  operationsDansPeriode(env, debut, fin, d.operations);
  env.stockage.lecture([&] {
    lireDansPeriode(env, cle::paiementsFournisseurs, debut, fin, d.paiementsFournisseurs);
    lireDansPeriode(env, cle::creancesPerdues, debut, fin, d.creancesPerdues);
    // The sales through their register (its covering index on the instant).
    parcourirTextesRegistre(env, Periode{instantIso(a), instantIso(b)}, [&](std::string_view texte) {
      ajouterVenteComptable(texte, d.ventes);
      return true;
    });
    lireParInstant(env, cle::encaissements, a, b, d.encaissements);
    lireParInstant(env, cle::achats, a, b, d.achats);
  });
  return d;
}

// Returns the years that have records, newest first. The current year is put in front even when it
// has none.
std::vector<int> anneesAvecEcritures(Environnement& env, int anneeCourante) {
  // The smaller collections through their views; the large ones counted through their instant index.
  std::set<int> petites;
  DonneesArgent tout;
  // "" sorts before any day and "~" after, so these bounds let all the dates through.
  lireDansPeriode(env, cle::paiementsFournisseurs, "", "~", tout.paiementsFournisseurs);
  lireDansPeriode(env, cle::creancesPerdues, "", "~", tout.creancesPerdues);
  operationsDansPeriode(env, "", "~", tout.operations);
  auto annees = [&](const auto& liste) {
    for (const auto& x : liste) {
      const std::string jour = jourLocal(x.date);
      int an = 0;
      // Reads only the first four characters, and ignores a date that did not give a ten-character
      // day.
      if (jour.size() == 10 && std::from_chars(jour.data(), jour.data() + 4, an).ec == std::errc()) petites.insert(an);
    }
  };
  annees(tout.paiementsFournisseurs);
  annees(tout.creancesPerdues);
  annees(tout.operations);
  // Records from `debut` (ms, or none) to `fin`: the sales through their register's index.
  auto compte = [&](std::optional<int64_t> debut, int64_t fin) {
    std::vector<Filtre> filtres = {{"instant", fin, Filtre::Comparaison::Avant}};
    if (debut) filtres.push_back({"instant", *debut, Filtre::Comparaison::AuMoins});
    // Asks for a page of zero rows, as only the total is wanted. Without a start, "0000" serves as
    // the lowest text bound.
    size_t n = registreVentes(env, Periode{debut ? instantIso(*debut) : "0000", instantIso(fin)}, "", 0, 0).total;
    for (auto c : {cle::encaissements, cle::achats}) n += env.stockage.compter(c, filtres);
    return n;
  };
  std::vector<int> r = {anneeCourante};
  // Goes back year by year until nothing that old remains, with a limit of 199 past years. An
  // empty year does not stop it: with records only in 2023 and 2026 as the current year, 2025 and
  // 2024 are passed over, 2023 is added and the loop ends at 2022.
  for (int an = anneeCourante - 1; an > anneeCourante - 200; --an) {
    const int64_t debut = minuitDe(std::to_string(an) + "-01-01"), fin = minuitDe(std::to_string(an + 1) + "-01-01");
    const bool plusAncien = (!petites.empty() && *petites.begin() <= an) ||
                            compte(std::nullopt, fin) > 0;
    if (!plusAncien) break;
    if (petites.count(an) || compte(debut, fin) > 0)
      r.push_back(an);
  }
  return r;
}

// Two binary searches, valid only on a list sorted by date. The result runs from debut up to but
// not including fin: with entries on 30 March, 31 March and 1 April, the bounds 31 March and 1
// April give {1, 2}. The second search starts at a, so reversed bounds give an empty slice.
Tranche trancheEcritures(const std::vector<EcritureComptable>& e, std::string_view debut, std::string_view fin) {
  auto avant = [](const EcritureComptable& x, std::string_view d) { return std::string_view(x.date) < d; };
  const size_t a = std::lower_bound(e.begin(), e.end(), debut, avant) - e.begin();
  const size_t b = std::lower_bound(e.begin() + a, e.end(), fin, avant) - e.begin();
  return {a, b};
}

// Replaces the payroll entries of the slice with sums without piece number or personal label.
// Salaries of 90 000 and 60 000 paid from the same till on one day become a single credit of 150
// 000. The totals per account do not change, so the balance still agrees.
std::vector<EcritureComptable> masquerSalaires(const std::vector<EcritureComptable>& e, Tranche t) {
  std::vector<EcritureComptable> r;
  // Per date, account and side: where the sum stands in r.
  std::map<std::tuple<std::string, std::string, bool>, size_t> sommes;
  for (size_t i = t.debut; i < t.fin; ++i) {
    const EcritureComptable& x = e[i];
    if (!x.salaire) {
      r.push_back(x);
      continue;
    }
    // The side is part of the key, so a debit and a credit on the same account stay two lines
    // instead of sharing one.
    auto cle = std::make_tuple(x.date, x.compte, x.debit != 0);
    auto it = sommes.find(cle);
    if (it == sommes.end()) {
      // Keeps a position and not a reference, because later push_back calls may move the elements.
      // The sum stands where the first of its entries was, which keeps the dates in order.
      sommes.emplace(cle, r.size());
      r.push_back({x.date, x.journal, "", x.compte, "Salaires", x.debit, x.credit, true});
    } else {
      r[it->second].debit += x.debit;
      r[it->second].credit += x.credit;
    }
  }
  return r;
}

// Adds up the slice by account. The map sorts numbers as text, so 571 comes before 5712 and 5718,
// ahead of 601.
std::vector<LigneBalance> balanceComptable(const std::vector<EcritureComptable>& e, Tranche t) {
  std::map<std::string, LigneBalance> m;
  for (size_t i = t.debut; i < t.fin; ++i) {
    LigneBalance& l = m[e[i].compte];
    l.debit += e[i].debit;
    l.credit += e[i].credit;
  }
  std::vector<LigneBalance> r;
  r.reserve(m.size());
  for (auto& [compte, l] : m) {
    l.compte = compte;
    l.libelle = std::string(intituleCompteFr(compte));
    // Positive when the debits are larger: 411 with 15 000 debited and 10 000 credited shows 5 000
    // still owed by customers.
    l.solde = l.debit - l.credit;
    r.push_back(std::move(l));
  }
  return r;
}

std::vector<LigneBalance> balanceComptable(const std::vector<EcritureComptable>& e) {
  return balanceComptable(e, Tranche{0, e.size()});
}

// A record's entries share one date, so a slice cut by date holds whole records and its two totals
// come out equal.
TotauxEcritures totaux(const std::vector<EcritureComptable>& e, Tranche t) {
  TotauxEcritures r;
  for (size_t i = t.debut; i < t.fin; ++i) {
    r.debit += e[i].debit;
    r.credit += e[i].credit;
  }
  return r;
}

// The headings follow the display language while the account titles stay in French. A zero side is
// left as an empty cell, so each row shows its amount in one column only.
std::string csvJournalComptable(const std::vector<EcritureComptable>& e) {
  LigneCsv entetes = {tr("Date"_fr),   tr("Journal"_fr), tr("Pièce"_fr), tr("Compte"_fr),
                      tr("Intitulé du compte"_fr), tr("Libellé"_fr), tr("Débit"_fr), tr("Crédit"_fr)};
  std::vector<LigneCsv> rangs;
  rangs.reserve(e.size());
  for (const auto& x : e)
    rangs.push_back({x.date, x.journal, x.piece, x.compte, intituleCompteFr(x.compte), x.libelle,
                     x.debit ? CelluleCsv(x.debit) : CelluleCsv(), x.credit ? CelluleCsv(x.credit) : CelluleCsv()});
  return construireCsv(entetes, rangs);
}

std::string csvBalance(const std::vector<LigneBalance>& lignes) {
  LigneCsv entetes = {tr("Compte"_fr), tr("Intitulé"_fr), tr("Débit"_fr), tr("Crédit"_fr), tr("Solde"_fr)};
  std::vector<LigneCsv> rangs;
  rangs.reserve(lignes.size());
  for (const auto& l : lignes) rangs.push_back({l.compte, l.libelle, l.debit, l.credit, l.solde});
  return construireCsv(entetes, rangs);
}

// ---- reconciliation ------------------------------------------------------------------------

int64_t ecartJours(std::string_view a, std::string_view b) {
  // Counts days between local dates, whichever comes first. The instants only serve to check both
  // dates; -1 means one of them is unreadable, so callers must test for it before comparing with a
  // limit.
  int64_t ma = 0, mb = 0;
  if (!midiLocal(jourLocal(a), ma) || !midiLocal(jourLocal(b), mb)) return -1;
  return std::llabs(joursEntre(jourLocal(a), jourLocal(b)));
}

// Suggests at most one flow for each statement line and one statement line for each flow, without
// writing anything. The amounts must be equal, sign included, and the dates at most tolerance days
// apart. Every statement line gets an entry in the result, with an empty fluxId when nothing fits.
std::vector<PropositionRapprochement> proposerRapprochements(const std::vector<LigneReleve>& releve,
                                                             const std::vector<FluxArgent>& lignes,
                                                             const std::set<std::string>& dejaLies, int tolerance) {
  // Grouping the flows by amount avoids comparing every statement line with every flow.
  std::unordered_map<int64_t, std::vector<size_t>> parMontant;
  for (size_t j = 0; j < lignes.size(); ++j)
    if (!dejaLies.count(lignes[j].id)) parMontant[lignes[j].montant].push_back(j);
  struct Paire {
    int64_t ecart;
    size_t i, j;
  };
  std::vector<Paire> paires;
  for (size_t i = 0; i < releve.size(); ++i) {
    auto it = parMontant.find(releve[i].montant);
    if (it == parMontant.end()) continue;
    for (size_t j : it->second) {
      const int64_t e = ecartJours(releve[i].date, lignes[j].date);
      // The lower test rejects the -1 of an unreadable date, which would otherwise pass as the
      // closest match.
      if (e >= 0 && e <= tolerance) paires.push_back({e, i, j});
    }
  }
  // The smallest gap goes first, then the statement order; flows still tied keep the order of
  // their list.
  std::stable_sort(paires.begin(), paires.end(),
                   [](const Paire& a, const Paire& b) { return std::tie(a.ecart, a.i) < std::tie(b.ecart, b.i); });
  std::vector<PropositionRapprochement> r(releve.size());
  for (size_t i = 0; i < r.size(); ++i) r[i].indice = i;
  std::vector<bool> ligneprise(lignes.size(), false);
  for (const auto& p : paires) {
    // Closest pairs are served first. With statement lines of 5 000 on 10 and 12 March and a
    // single flow on the 12th, the second line takes it with a gap of 0 and the first stays
    // without a proposal.
    if (!r[p.i].fluxId.empty() || ligneprise[p.j]) continue;
    r[p.i].fluxId = lignes[p.j].id;
    r[p.i].ecart = p.ecart;
    ligneprise[p.j] = true;
  }
  return r;
}

namespace {
const ChampsEnregistrement<Rapprochement>& champsRapprochement() {
  static const ChampsEnregistrement<Rapprochement> champs = {
      {"id", &Rapprochement::id},           {"compteId", &Rapprochement::compteId},
      {"fluxId", &Rapprochement::fluxId},   {"date", &Rapprochement::date},
      {"libelle", &Rapprochement::libelle}, {"montant", &Rapprochement::montant},
      {"valideLe", &Rapprochement::valideLe}};
  return champs;
}
}  // namespace

Rapprochement Rapprochement::lire(const Json& j) {
  Rapprochement r = lireEnregistrement(j, champsRapprochement());
  // The whole stored object is kept so that versJson can write back the fields this code does not
  // know.
  r.origine = j.is_object() ? j : Json::object();
  return r;
}

Json Rapprochement::versJson() const { return ecrireEnregistrement(*this, champsRapprochement(), origine); }

std::vector<Rapprochement> lireRapprochements(Environnement& env) {
  return *VueCollection<Rapprochement>::lire(env, cle::rapprochements);
}

// Stores the chosen links and returns them in the order given. One bad link refuses the whole
// batch, since the checks throw before anything is written.
std::vector<Rapprochement> validerRapprochements(Environnement& env, const std::vector<SaisieRapprochement>& liens) {
  const std::vector<Compte> comptes = lireComptes(env);
  std::set<std::string> lies;
  for (const auto& l : *VueCollection<Rapprochement>::lire(env, cle::rapprochements)) lies.insert(l.fluxId);
  // Every check before the first write.
  for (const auto& l : liens) {
    if (std::none_of(comptes.begin(), comptes.end(), [&](const Compte& c) { return c.id == l.compteId; }))
      throw ErreurChamp("compteId", "Choisissez le compte."_fr);
    // Inserting while checking also catches the same flow chosen twice within the batch, not only
    // one linked earlier.
    if (l.fluxId.empty() || !lies.insert(l.fluxId).second)
      throw ErreurMetier("Cette opération du logiciel est déjà rapprochée."_fr);
    int64_t ms = 0;
    if (!midiLocal(l.date, ms)) throw ErreurMetier("La date de cette ligne n'est pas valide."_fr);
    verifierLongueur(l.libelle, LONGUEUR_NOTE, "libelle", "Libellé"_fr);
  }
  // Read once, so the links validated together carry the same time.
  const std::string valideLe = env.maintenantIso();
  std::vector<Rapprochement> r;
  for (const auto& l : liens) {
    Rapprochement x;
    x.id = env.nouvelId();
    x.compteId = l.compteId;
    x.fluxId = l.fluxId;
    x.date = l.date;
    x.libelle = l.libelle;
    x.montant = l.montant;
    x.valideLe = valideLe;
    r.push_back(std::move(x));
  }
  env.stockage.transaction([&] {
    // Put at the head one by one from the last: the batch keeps its order.
    for (auto it = r.rbegin(); it != r.rend(); ++it) env.stockage.ajouterEnTete(cle::rapprochements, it->versJson());
  });
  return r;
}

void defaireRapprochement(Environnement& env, std::string_view id) {
  // Works on the raw JSON, so the links that remain are written back without passing through the
  // typed record.
  std::vector<Json> liste = env.stockage.lireCollection(cle::rapprochements);
  auto it = std::find_if(liste.begin(), liste.end(), [&](const Json& j) { return texteDe(j, "id") == id; });
  if (it == liste.end()) throw ErreurMetier("Ce lien n'existe plus."_fr);
  liste.erase(it);
  env.stockage.enregistrerCollection(cle::rapprochements, liste);
}

// Marks the statement lines already linked, by date, amount and label. Links are counted, not just
// looked up: with two identical fees of 500 on one day and a single link, only the first is marked
// and the second is still to be handled.
std::vector<bool> lignesDejaRapprochees(const std::vector<LigneReleve>& releve,
                                        const std::vector<Rapprochement>& liens) {
  std::map<std::tuple<std::string, int64_t, std::string>, int> restants;
  for (const auto& l : liens) ++restants[{l.date, l.montant, l.libelle}];
  std::vector<bool> r(releve.size(), false);
  for (size_t i = 0; i < releve.size(); ++i) {
    auto it = restants.find({releve[i].date, releve[i].montant, releve[i].libelle});
    if (it != restants.end() && it->second > 0) {
      // Each link is used up by one line.
      --it->second;
      r[i] = true;
    }
  }
  return r;
}

}  // namespace kobel
