/*
 * Turns the stored sales, payments, purchases and operations into signed account lines, and works
 * out balances, period totals, profit and CSV text from them. Money and profit follow two separate
 * paths: journalArgent counts what was paid, while beneficePeriode goes back to the records and
 * counts what was sold, used up or owed. The profit is added up in a SommeBenefice, record by
 * record, and its finir must come last because the rounding and the total are done there. The last
 * part goes the other way: lireReleveCsv splits a statement's text, finds its columns from the
 * header and reads dates and amounts with the cell readers above it.
 */
#include "ui/money/journal/journal.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"

namespace kobel {

namespace {
// Keeps the records whose text parses to a JSON object with a text "id"; anything else is passed
// over, so one damaged record does not stop the reading of a collection.
template <class T>
std::vector<T> lireTout(Environnement& env, std::string_view cle) {
  std::vector<T> r;
  env.stockage.pourChaque(cle, [&](Enregistrement&& e) {
    auto j = lireJson(e.texte);
    if (j && j->is_object() && estTexte(*j, "id")) r.push_back(T::lire(*j));
    return true;
  });
  return r;
}
}  // namespace

DonneesArgent lireDonneesArgent(Environnement& env) {
  DonneesArgent d;
  d.comptes = lireComptes(env);
  d.operations = lireTout<Operation>(env, cle::operations);
  d.ventes = lireTout<Vente>(env, cle::ventes);
  d.encaissements = lireTout<Encaissement>(env, cle::encaissements);
  d.achats = lireTout<Achat>(env, cle::achats);
  d.paiementsFournisseurs = lireTout<PaiementFournisseur>(env, cle::paiementsFournisseurs);
  // The stock movements come in a container of their own; copying them by iterator keeps their
  // order.
  JournalMouvements m = lireMouvements(env);
  d.mouvements.assign(m.begin(), m.end());
  d.creancesPerdues = lireTout<CreancePerdue>(env, cle::creancesPerdues);
  return d;
}

// ---- the journal ---------------------------------------------------------------------

std::vector<FluxArgent> journalArgent(const DonneesArgent& d) {
  // The amount is what was paid, not the sale's total: a sale of 10 000 with 4 000 paid gives a
  // line of 4 000, and one with nothing paid gives none. The id prefix keeps lines distinct when a
  // sale and, say, an operation share the same id.
  std::vector<FluxArgent> r;
  for (const auto& v : d.ventes)
    if (!v.annulee && v.paye > 0)
      r.push_back({"vente:" + v.id, v.date, compteDuMode(d.comptes, v.mode), v.paye, "vente", "Vente", v.numero});
  for (const auto& e : d.encaissements)
    if (!e.annule && e.montant > 0)
      r.push_back({"enc:" + e.id, e.date, compteDuMode(d.comptes, e.mode), e.montant, "encaissement",
                   "Paiement d'un client", e.numero});
  // Money going out is stored negated, here and for the supplier payments, so that a plain sum of
  // lines gives a balance.
  for (const auto& a : d.achats)
    if (!a.annule && a.paye > 0)
      r.push_back({"achat:" + a.id, a.date, compteDuMode(d.comptes, a.mode), -a.paye, "achat", "Achat", a.numero});
  for (const auto& p : d.paiementsFournisseurs)
    if (p.montant > 0)
      r.push_back({"paf:" + p.id, p.date, compteDuMode(d.comptes, p.mode), -p.montant, "paiement-fournisseur",
                   "Paiement à un fournisseur", p.numero});
  for (const auto& o : d.operations) {
    // Skipped before the type is looked at, so a cancelled transfer loses both of its sides
    // together.
    if (o.annulee) continue;
    if (o.type == "transfert") {
      // A transfer gives two lines with opposite amounts, so the sum over the two accounts does
      // not move. The suffixes ":de" and ":vers" keep their ids apart; with no destination
      // account, the second line is not written.
      r.push_back({"op:" + o.id + ":de", o.date, o.compteId, -o.montant, o.type, o.libelle, o.numero});
      if (!o.versCompteId.empty())
        r.push_back({"op:" + o.id + ":vers", o.date, o.versCompteId, o.montant, o.type, o.libelle, o.numero});
    } else if (o.montant != 0) {  // a salary of 0 (taken by an advance) moves no money
      r.push_back({"op:" + o.id, o.date, o.compteId, signeOperation(o) * o.montant, o.type, o.libelle, o.numero});
    }
  }
  // The sort has to be stable: the order of the loops above is what ranks lines of the same date,
  // and std::sort could shuffle them. Comparing texts gives time order as long as the dates share
  // one year-first format.
  std::stable_sort(r.begin(), r.end(), [](const FluxArgent& a, const FluxArgent& b) { return a.date < b.date; });
  return r;
}

std::map<std::string, int64_t> soldesComptes(const std::vector<Compte>& comptes, const std::vector<FluxArgent>& lignes) {
  std::map<std::string, int64_t> r;
  // Opening balances go in before the lines: emplace does nothing when the key exists, so an entry
  // created first by a line would lose its opening balance. For the same reason, the first of two
  // accounts with one id wins.
  for (const auto& c : comptes) r.emplace(c.id, c.soldeOuverture);
  for (const auto& l : lignes) r[l.compteId] += l.montant;
  return r;
}

EntreesSorties entreesSorties(const std::vector<FluxArgent>& lignes, std::string_view debut, std::string_view fin) {
  EntreesSorties r;
  for (const auto& l : lignes) {
    // The start is included and the end is not, so adjoining periods share no line. Transfers are
    // left out because they would swell both totals with money that stayed in the business.
    if (l.nature == "transfert" || l.date < debut || l.date >= fin) continue;
    // Both totals are kept positive: a line of -40 adds 40 to sorties.
    if (l.montant > 0) r.entrees += l.montant;
    else r.sorties += -l.montant;
  }
  return r;
}

// ---- profit ----------------------------------------------------------------------------

int categorieMouvement(std::string_view type) {
  // A cancelled sale shares the category of the sale, so that its movement of opposite sign takes
  // the cost back out of the same sum.
  if (type == "vente" || type == "annulation-vente") return 1;
  if (type == "perte" || type == "casse" || type == "peremption" || type == "consommation" || type == "ajustement")
    return 2;
  return 0;
}

// Adds one operation to the part its type belongs to. The date is not checked here: the caller
// passes the operations of its period. A type with no branch, such as a transfer, a withdrawal or
// an advance, moves money without changing the profit.
void SommeBenefice::operation(const Operation& o, const std::vector<std::string>& ids) {
  if (o.annulee) return;
  const std::string& t = o.type;
  if (t == "depense") {
    depenses += o.montant;
  } else if (t == "impot") {
    if (o.categorie == "43") return;  // payroll remittance: already in the salaries
    // A tax goes to impotsBenefice when its obligation is in the caller's list, otherwise to the
    // expenses. Both parts are subtracted in finir, so the list changes the breakdown and not the
    // profit.
    if (!o.obligationId.empty() && std::find(ids.begin(), ids.end(), o.obligationId) != ids.end())
      impotsBenefice += o.montant;
    else
      depenses += o.montant;
  } else if (t == "salaire") {
    // A salary costs its gross plus the employer's charges, whatever was paid out: gross 100 000
    // and charges 16 400 count for 116 400 even if 83 600 left the account. When the gross is
    // ABSENT, the amount paid stands in for it.
    salaires += (o.brut == ABSENT ? o.montant : o.brut) + o.chargesPatronales;
  } else if (t == "echeance-pret") {
    // The interest is the cost of the loan; the capital repaid is not. An instalment of 12 000
    // with 2 000 of interest adds 2 000.
    interets += o.interets;
  } else if (t == "ecart-caisse") {
    // Signed by sens: a shortfall of 250 with sens -1 adds -250, which is why finir adds this part
    // instead of subtracting it.
    ecartsCaisse += o.sens * o.montant;
  } else if (t == "autre-recette") {
    autresRecettes += o.montant;
  }
}

void SommeBenefice::mouvement(std::string_view type, double valeur) {
  switch (categorieMouvement(type)) {
    case 1:
      coutVentes += valeur;
      break;
    case 2:
      pertesStock += valeur;
      break;
    default:
      break;
  }
}

// The stock parts stay in double until here and are rounded once: three movements worth 0.4 make
// 1.2, then 1, where rounding them singly would give 0. The profit is computed from the rounded
// parts, so the figures in the result add up exactly.
BeneficePeriode SommeBenefice::finir() const {
  BeneficePeriode b;
  b.ventes = ventes;
  b.coutVentes = arrondiMontant(coutVentes);
  b.depenses = depenses;
  b.pertesStock = arrondiMontant(pertesStock);
  b.creancesPerdues = creancesPerdues;
  b.ecartsCaisse = ecartsCaisse;
  b.autresRecettes = autresRecettes;
  b.interets = interets;
  b.impotsBenefice = impotsBenefice;
  b.salaires = salaires;
  b.benefice = b.ventes - b.coutVentes - b.depenses - b.pertesStock - b.creancesPerdues + b.ecartsCaisse +
               b.autresRecettes - b.interets - b.impotsBenefice - b.salaires;
  return b;
}

BeneficePeriode beneficePeriode(const DonneesArgent& d, std::string_view debut, std::string_view fin,
                                const std::vector<std::string>& ids) {
  // Text comparison lets a bare date bound a timestamp: "2026-03-01T10:00" is longer than
  // "2026-03-01" and so sorts after it, inside a period that starts there and outside one that
  // ends there.
  auto dans = [&](const std::string& date) { return date >= debut && date < fin; };
  SommeBenefice s;
  for (const auto& v : d.ventes)
    if (!v.annulee && dans(v.date)) s.ventes += v.total;
  // Stock going out has a negative quantity, hence the minus: -2 at 1 500.25 becomes a cost of 3
  // 000.5.
  for (const auto& m : d.mouvements)
    if (dans(m.date)) s.mouvement(m.type, -m.quantite * m.coutUnitaire);
  for (const auto& o : d.operations)
    if (dans(o.date)) s.operation(o, ids);
  for (const auto& c : d.creancesPerdues)
    if (dans(c.date)) s.creancesPerdues += c.montant;
  return s.finir();
}

// ---- expense categories ----------------------------------------------------------------------

const std::vector<CategorieDepense> CATEGORIES_DEPENSE = {
    {"transport", "Transport"_fr, "618"},
    {"loyer", "Loyer"_fr, "622"},
    {"electricite", "Électricité"_fr, "6052"},
    {"eau", "Eau"_fr, "6051"},
    {"telephone", "Téléphone et internet"_fr, "628"},
    {"salaires", "Salaires"_fr, "661"},
    {"taxes", "Impôts et taxes"_fr, "64"},
    {"reparations", "Réparations et entretien"_fr, "624"},
    {"matieres", "Matières premières"_fr, "602"},
    {"emballages", "Emballages"_fr, "608"},
    {"carburant", "Carburant"_fr, "6042"},
    {"fournitures", "Fournitures de bureau"_fr, "6055"},
    {"publicite", "Publicité"_fr, "627"},
    {"frais-bancaires", "Frais bancaires"_fr, "631"},
    {"autre", "Autre dépense"_fr, "658"},
};

// The pointer leads into the constant table, so the caller does not own it; an unknown id gives
// nullptr, which must be tested before use.
const CategorieDepense* categorieDepense(std::string_view id) {
  for (const auto& c : CATEGORIES_DEPENSE)
    if (c.id == id) return &c;
  return nullptr;
}

std::string_view compteCategorie(std::string_view id) {
  const CategorieDepense* c = categorieDepense(id);
  return c ? c->compte : std::string_view("658");
}

// ---- CSV ------------------------------------------------------------------------------------------

std::string csvJournal(const std::vector<FluxArgent>& lignes, const std::vector<Compte>& comptes) {
  // The keys are views of the ids held by comptes, which outlives this map.
  std::map<std::string_view, std::string> noms;
  for (const auto& c : comptes) noms.emplace(c.id, nomCompte(c));
  LigneCsv entetes = {tr("Date"_fr),      tr("Compte"_fr), tr("Nature"_fr), tr("Libellé"_fr),
                      tr("Référence"_fr), tr("Entrée"_fr), tr("Sortie"_fr)};
  std::vector<LigneCsv> rangs;
  rangs.reserve(lignes.size());
  for (const auto& l : lignes) {
    auto n = noms.find(l.compteId);
    // The sign picks the column and both columns show positive figures; an amount of 0 leaves both
    // empty. A line on an account missing from the list keeps its row, with an empty account name.
    rangs.push_back({formatDate(l.date), n == noms.end() ? std::string() : n->second, libelleNature(l.nature),
                     l.libelle, l.reference, l.montant > 0 ? CelluleCsv(l.montant) : CelluleCsv(),
                     l.montant < 0 ? CelluleCsv(-l.montant) : CelluleCsv()});
  }
  return construireCsv(entetes, rangs);
}

// ---- statements --------------------------------------------------------------------------------------

std::vector<std::string> decouperLigneCsv(std::string_view ligne, char sep) {
  // Quotes are dropped and toggle a state in which the separator is ordinary text, so "a;b" in
  // quotes is one cell. A doubled quote toggles twice and disappears. An empty line still gives
  // one empty cell.
  std::vector<std::string> r;
  std::string cellule;
  bool guillemets = false;
  for (char c : ligne) {
    if (c == '"') guillemets = !guillemets;
    else if (c == sep && !guillemets) {
      r.push_back(rogner(cellule));
      cellule.clear();
    } else cellule += c;
  }
  r.push_back(rogner(cellule));
  return r;
}

namespace {

std::string_view sansGuillemets(std::string_view t) {
  t = rognerVue(t);
  if (!t.empty() && t.front() == '"') t.remove_prefix(1);
  if (!t.empty() && t.back() == '"') t.remove_suffix(1);
  return t;
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Lower case, then the combining marks of the canonical decomposition removed.
std::string sansAccents(std::string_view texte) { return sansMarquesCombinantes(minuscules(texte)); }

}  // namespace

std::string lireDateReleve(std::string_view cellule) {
  // A year-first date is tried before the day-first form and may be followed by a time, which is
  // cut off: "2025-03-05T10:00" gives "2025-03-05".
  std::string_view t = sansGuillemets(cellule);
  if (t.size() >= 10 && chiffre(t[0]) && chiffre(t[1]) && chiffre(t[2]) && chiffre(t[3]) && t[4] == '-' &&
      chiffre(t[5]) && chiffre(t[6]) && t[7] == '-' && chiffre(t[8]) && chiffre(t[9]))
    return std::string(t.substr(0, 10));
  // d{1,2} sep d{1,2} sep d{2,4}, the whole cell.
  size_t i = 0;
  // Reads up to max digits from i and fails when there are too few or when another digit follows,
  // so "123/03/25" is refused instead of being read as day 12.
  auto groupe = [&](size_t min, size_t max, std::string& g) {
    size_t debut = i;
    while (i < t.size() && chiffre(t[i]) && i - debut < max) ++i;
    g.assign(t.substr(debut, i - debut));
    return g.size() >= min && (i >= t.size() || !chiffre(t[i]));
  };
  auto separateur = [&] {
    if (i < t.size() && (t[i] == '/' || t[i] == '.' || t[i] == '-')) {
      ++i;
      return true;
    }
    return false;
  };
  std::string j, m, a;
  // The order is day, month, year, and i must have reached the end: "05/03/2025 10:00" gives "".
  // The calls share i, so their order is the order of the text.
  if (!groupe(1, 2, j) || !separateur() || !groupe(1, 2, m) || !separateur() || !groupe(2, 4, a) || i != t.size())
    return "";
  if (a.size() == 2) a = "20" + a;
  if (j.size() == 1) j = "0" + j;
  if (m.size() == 1) m = "0" + m;
  return a + "-" + m + "-" + j;
}

// Reads an amount in the French or English style and rounds it to a whole number. The result 0
// also stands for a cell that cannot be read; lireReleveCsv drops both cases alike.
int64_t lireMontantReleve(std::string_view cellule) {
  std::string_view t = sansGuillemets(cellule);
  std::string s;
  for (size_t i = 0; i < t.size();) {
    size_t l = 1;
    int32_t c = lireCaractere(t, i, l);
    const bool lettre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Drops spaces, ASCII letters and a few currency signs, so "3 000 FCFA" becomes "3000". Other
    // characters are copied with all their bytes and, if they do not belong in a number, make the
    // check below return 0, as with "(300)".
    if (!estEspace(c) && !lettre && c != 0x20AC && c != 0x20A6 && c != 0x20B5) s.append(t.substr(i, l));
    i += l;
  }
  const size_t virgule = s.rfind(',');
  // The last comma is a decimal one when one or two digits follow it: "1.234,5" is read as 1234.5,
  // its points being separators of thousands. With three digits, as in "2,500", the commas are the
  // separators and the result is 2500.
  const bool decimale = virgule != std::string::npos && s.size() - virgule - 1 >= 1 && s.size() - virgule - 1 <= 2 &&
                        std::all_of(s.begin() + static_cast<long>(virgule) + 1, s.end(), chiffre);
  std::string n;
  if (decimale) {
    bool premiere = true;
    for (char c : s) {
      if (c == '.') continue;
      if (c == ',' && premiere) {
        n += '.';
        premiere = false;
      } else n += c;
    }
  } else {
    for (char c : s)
      if (c != ',') n += c;
  }
  if (n.empty()) return 0;
  // A decimal number: an optional sign, digits, at most one point, at least one digit.
  size_t i = 0;
  // The sign is read apart from the digits because std::from_chars does not accept a leading plus.
  bool negatif = false;
  if (n[0] == '-' || n[0] == '+') {
    negatif = n[0] == '-';
    i = 1;
  }
  bool point = false, unChiffre = false;
  for (size_t k = i; k < n.size(); ++k) {
    if (chiffre(n[k])) unChiffre = true;
    else if (n[k] == '.' && !point) point = true;
    else return 0;
  }
  // A lone sign or point ends here, which also guarantees that corps is not empty when front() is
  // called.
  if (!unChiffre) return 0;
  double v = 0;
  std::string corps = n.substr(i);
  if (corps.front() == '.') corps = "0" + corps;
  auto res = std::from_chars(corps.data(), corps.data() + corps.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0;
  return arrondiMontant(negatif ? -v : v);
}

std::vector<LigneReleve> lireReleveCsv(std::string_view texte) {
  if (texte.substr(0, 3) == "\xEF\xBB\xBF") texte.remove_prefix(3);
  std::vector<std::string_view> lignes;
  size_t debut = 0;
  // The bound is inclusive so that an empty text, or one ending in a line feed, passes once more
  // with an empty last line, which is not kept. The views point into texte.
  while (debut <= texte.size()) {
    size_t fin = texte.find('\n', debut);
    std::string_view l = texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!rognerVue(l).empty()) lignes.push_back(l);
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  if (lignes.size() < 2) throw ErreurMetier("Le fichier ne contient aucune opération."_fr);
  // The separator that cuts the header into the most cells wins; on a tie the earlier candidate
  // stays, semicolon first. Looking at the header alone keeps decimal commas in the rows from
  // counting.
  char sep = ';';
  size_t pieces = decouperLigneCsv(lignes[0], ';').size();
  for (char candidat : {';', '\t', ','}) {
    size_t p = decouperLigneCsv(lignes[0], candidat).size();
    if (p > pieces) {
      sep = candidat;
      pieces = p;
    }
  }
  std::vector<std::string> entete = decouperLigneCsv(lignes[0], sep);
  // Headers are folded to lower case without accents, so "Débit" matches "debit".
  for (auto& c : entete) c = sansAccents(c);
  // Gives the first column, from the left, whose header contains one of the words, or -1; the
  // order of the words does not matter.
  auto colonne = [&](std::initializer_list<std::string_view> mots) -> int {
    for (size_t i = 0; i < entete.size(); ++i)
      for (auto m : mots)
        if (entete[i].find(m) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  const int date = colonne({"date"});
  const int libelle = colonne({"libelle", "description", "operation", "intitule", "motif", "details"});
  const int montant = colonne({"montant", "amount"});
  const int debit = colonne({"debit", "retrait", "sortie"});
  const int credit = colonne({"credit", "depot", "entree"});
  if (date < 0 || (montant < 0 && debit < 0 && credit < 0))
    throw ErreurMetier(
        "Colonnes introuvables : il faut au moins « Date » et « Montant » (ou « Débit » et « Crédit »)."_fr);
  std::vector<LigneReleve> r;
  for (size_t k = 1; k < lignes.size(); ++k) {
    std::vector<std::string> cellules = decouperLigneCsv(lignes[k], sep);
    // A column that was not found, or a row that is too short, reads as an empty cell. The view
    // points into cellules, which lasts for one turn of the loop, hence the copy of the label
    // below.
    auto cellule = [&](int i) -> std::string_view {
      return i >= 0 && static_cast<size_t>(i) < cellules.size() ? std::string_view(cellules[i]) : std::string_view();
    };
    std::string d = lireDateReleve(cellule(date));
    // Rows without a readable date, such as a line of totals, are passed over without an error.
    if (d.empty()) continue;
    // A single amount column takes precedence. Otherwise the debit counts by its absolute value,
    // so banks that write 1500 and those that write -1500 both give -1500.
    int64_t m = montant >= 0 ? lireMontantReleve(cellule(montant))
                             : lireMontantReleve(cellule(credit)) - std::llabs(lireMontantReleve(cellule(debit)));
    if (m == 0) continue;
    r.push_back({d, std::string(cellule(libelle)), m});
  }
  return r;
}

}  // namespace kobel
