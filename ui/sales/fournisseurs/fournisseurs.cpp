/*
 * Keeps suppliers, their purchases and the payments made to them as JSON records in three stored
 * collections, and derives debts and the month's purchases from them. A record is read through a
 * field table and remembers the JSON it came from, so a rewrite keeps fields the table doesn't
 * know. Saving checks the input first, throwing an ErreurChamp that names the field, and a
 * purchase or its cancellation is then written in one transaction with its stock movements. Debts
 * are computed from SQL columns when both collections are kept row by row, otherwise from the full
 * records.
 */
#include "ui/sales/fournisseurs/fournisseurs.hpp"

#include <algorithm>
#include <any>
#include <cmath>
#include <ctime>
#include <map>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

constexpr std::string_view CLE_FOURNISSEURS = cle::fournisseurs;
constexpr std::string_view CLE_ACHATS = cle::achats;
constexpr std::string_view CLE_PAIEMENTS = cle::paiementsFournisseurs;
const std::string TABLE_ACHATS = tableCollection(CLE_ACHATS);
const std::string TABLE_PAIEMENTS = tableCollection(CLE_PAIEMENTS);

// The columns the debts and the month's figure read: the supplier (his
// purchases and payments), the instant (the month); the number (its counters
// are the store's index of a numbered collection), the amounts, the date
// text, the due date and the cancelled mark are read beside the row, so that
// neither figure reads a purchase's text.
const bool achatsDeclares = inscrireCollection(DeclarationCollection{
    std::string(CLE_ACHATS),
    {{"fournisseur", "fournisseurId", ColonneIndexee::Genre::Texte},
     {"instant", "date", ColonneIndexee::Genre::Instant},
     {"numero", "numero", ColonneIndexee::Genre::Texte, false},
     {"date", "date", ColonneIndexee::Genre::Texte, false},
     {"total", "total", ColonneIndexee::Genre::Nombre, false},
     {"paye", "paye", ColonneIndexee::Genre::Nombre, false},
     {"echeance", "echeance", ColonneIndexee::Genre::Texte, false},
     {"annule", "annule", ColonneIndexee::Genre::Booleen, false}},
    "", true, true});
// The constant exists for its initialiser, which declares the collection during static
// initialisation. The debts need only the sum of payments per supplier, so the payment date is not
// among the columns.
const bool paiementsDeclares = inscrireCollection(DeclarationCollection{
    std::string(CLE_PAIEMENTS),
    {{"fournisseur", "fournisseurId", ColonneIndexee::Genre::Texte},
     {"numero", "numero", ColonneIndexee::Genre::Texte, false},
     {"montant", "montant", ColonneIndexee::Genre::Nombre, false}},
    "", true, true});

// One table serves both reading and writing, so a new field of the struct must be listed here to
// be stored. It is built on first use.
const ChampsEnregistrement<Fournisseur>& champsFournisseur() {
  static const ChampsEnregistrement<Fournisseur> champs = {
      {"id", &Fournisseur::id},           {"code", &Fournisseur::code},       {"nom", &Fournisseur::nom},
      {"telephone", &Fournisseur::telephone}, {"adresse", &Fournisseur::adresse}, {"note", &Fournisseur::note},
      {"creeLe", &Fournisseur::creeLe},
  };
  return champs;
}

const ChampsEnregistrement<LigneAchat>& champsLigne() {
  static const ChampsEnregistrement<LigneAchat> champs = {
      {"articleId", &LigneAchat::articleId},
      {"libelle", &LigneAchat::libelle},
      {"quantite", &LigneAchat::quantite, GenreChamp::Quantite},
      {"prixUnitaire", &LigneAchat::prixUnitaire, GenreChamp::Decimal},
  };
  return champs;
}

// The lines and the nullable due date are written by hand around the table.
const ChampsEnregistrement<Achat>& champsAchat() {
  static const ChampsEnregistrement<Achat> champs = {
      {"id", &Achat::id},
      {"numero", &Achat::numero},
      {"date", &Achat::date},
      {"fournisseurId", &Achat::fournisseurId},
      {"magasinId", &Achat::magasinId},
      {"frais", &Achat::frais},
      {"total", &Achat::total},
      {"paye", &Achat::paye},
      {"mode", &Achat::mode},
      {"note", &Achat::note},
      {"annule", &Achat::annule},
      {"motifAnnulation", &Achat::motifAnnulation, true},
  };
  return champs;
}

const ChampsEnregistrement<PaiementFournisseur>& champsPaiement() {
  static const ChampsEnregistrement<PaiementFournisseur> champs = {
      {"id", &PaiementFournisseur::id},           {"numero", &PaiementFournisseur::numero},
      {"fournisseurId", &PaiementFournisseur::fournisseurId}, {"montant", &PaiementFournisseur::montant},
      {"mode", &PaiementFournisseur::mode},       {"date", &PaiementFournisseur::date},
      {"note", &PaiementFournisseur::note},
  };
  return champs;
}

// An empty text is written as null, so a purchase with nothing left to pay carries a null due date
// rather than an empty string.
Json texteOuNul(const std::string& t) { return t.empty() ? Json(nullptr) : Json(t); }

// The fields in the order a new purchase is written.
Json squeletteAchat() {
  Json j = Json::object();
  for (const char* n : {"id", "numero", "date", "fournisseurId", "magasinId", "lignes", "frais", "total", "paye", "mode",
                        "echeance", "note", "annule"})
    j[n] = nullptr;
  return j;
}

}  // namespace

// ---- records ----------------------------------------------------------------------

Fournisseur Fournisseur::lire(const Json& j) {
  Fournisseur f = lireEnregistrement(j, champsFournisseur());
  // The source object is kept as the base for versJson; anything that is not an object is replaced
  // by an empty one.
  f.origine = j.is_object() ? j : Json::object();
  return f;
}

Json Fournisseur::versJson() const { return ecrireEnregistrement(*this, champsFournisseur(), origine); }

LigneAchat LigneAchat::lire(const Json& j) {
  LigneAchat l = lireEnregistrement(j, champsLigne());
  // A line keeps only the fields outside its table, not its whole source object. autres is left at
  // its default when there are none, which is why versJson tests is_object first.
  Json autres = champsInconnus(j, champsLigne());
  if (!autres.empty()) l.autres = std::move(autres);
  return l;
}

Json LigneAchat::versJson() const {
  Json j = ecrireEnregistrement(*this, champsLigne());
  // These keys were picked because the table does not know them, so copying them back cannot
  // overwrite a value just written from the struct.
  if (autres.is_object())
    for (auto it = autres.begin(); it != autres.end(); ++it) j[it.key()] = *it;
  return j;
}

// Reading is lenient: a missing or non-array "lignes" gives a purchase without lines, and elements
// that are not objects are skipped.
Achat Achat::lire(const Json& j) {
  Achat a = lireEnregistrement(j, champsAchat());
  a.echeance = texteDe(j, "echeance");
  if (j.is_object())
    if (auto it = j.find("lignes"); it != j.end() && it->is_array())
      for (const auto& l : *it)
        if (l.is_object()) a.lignes.push_back(LigneAchat::lire(l));
  a.objet = j.is_object() ? j : Json::object();
  return a;
}

Json Achat::versJson() const {
  // A purchase read from the store is rewritten over its own JSON, a new one over the skeleton.
  // The lines are then rebuilt whole from the struct, so changing them inside objet has no effect.
  Json j = objet.is_object() && !objet.empty() ? objet : squeletteAchat();
  j = ecrireEnregistrement(*this, champsAchat(), j);
  j["echeance"] = texteOuNul(echeance);
  Json lignesJson = Json::array();
  for (const auto& l : lignes) lignesJson.push_back(l.versJson());
  j["lignes"] = std::move(lignesJson);
  return j;
}

PaiementFournisseur PaiementFournisseur::lire(const Json& j) {
  PaiementFournisseur p = lireEnregistrement(j, champsPaiement());
  p.objet = j.is_object() ? j : Json::object();
  return p;
}

Json PaiementFournisseur::versJson() const { return ecrireEnregistrement(*this, champsPaiement(), objet); }

// ---- arithmetic -------------------------------------------------------------------

namespace {
// x in whole millionths (prices) or thousandths (quantities), exactly as typed decimals.
__int128 enUnites(double x, double echelle) {
  // Converting infinity or NaN to an integer is undefined, so such a value counts as 0. The added
  // half absorbs binary error: 1.005 × 1000 gives 1004.9999999999999 as a double and still ends as
  // 1005 thousandths.
  if (!std::isfinite(x)) return 0;
  return static_cast<__int128>(std::floor(x * echelle + 0.5));
}
}  // namespace

// Sums in integers so that rounding happens once, on the grand total, and not line by line. For 3
// units at 0.5 the product is 3000 × 500000 = 1.5 × 10^9; adding half a unit gives 2 × 10^9, hence
// a total of 2.
int64_t totalAchat(const std::vector<LigneAchat>& lignes, double frais) {
  // In 10^-9 units: quantities in thousandths times prices in millionths.
  __int128 somme = 0;
  for (const auto& l : lignes) somme += enUnites(l.quantite, 1e3) * enUnites(l.prixUnitaire, 1e6);
  const __int128 milliard = 1'000'000'000;
  // Millionths times 1000 brings the costs to the same 10^-9 unit as the lines. Negative or
  // non-finite costs are ignored.
  if (std::isfinite(frais) && frais > 0) somme += enUnites(frais, 1e6) * 1000;
  // Halves upward: floor((s + 1/2)) in whole units.
  __int128 s = somme + milliard / 2;
  __int128 q = s / milliard;
  // C++ division truncates toward zero, so a negative sum with a remainder needs one less to
  // become a floor. For −1.2, s is −0.7 × 10^9, the quotient is 0, and the result is −1.
  if (s % milliard != 0 && s < 0) --q;
  // An oversized sum is held at the int64_t bounds instead of wrapping. The lower bound is
  // −INT64_MAX, so the result can be negated without overflow.
  if (q > static_cast<__int128>(INT64_MAX)) return INT64_MAX;
  if (q < -static_cast<__int128>(INT64_MAX)) return -INT64_MAX;
  return static_cast<int64_t>(q);
}

// Spreads the landing costs over the lines in proportion to their value and returns one unit cost
// per line, in the same order. With 10 × 100 and 5 × 200 and costs of 300, s is 2000 and each line
// bears 150: the unit costs become 115 and 230.
std::vector<double> coutsRevient(const std::vector<LigneAchat>& lignes, double frais) {
  double s = 0;
  for (const auto& l : lignes) s += l.quantite * l.prixUnitaire;
  std::vector<double> r;
  r.reserve(lignes.size());
  for (const auto& l : lignes) {
    // A quantity that is zero, negative or NaN gets cost 0, which also keeps it out of the
    // division. When the lines have no value in total there is nothing to share by, and the unit
    // price is returned as it is.
    if (!(l.quantite > 0)) r.push_back(0);
    else if (s > 0) r.push_back(l.prixUnitaire + frais * (l.quantite * l.prixUnitaire) / s / l.quantite);
    else r.push_back(l.prixUnitaire);
  }
  return r;
}

namespace {
// The debt of one supplier from his open purchases (oldest first) and the sum of his payments.
struct Ouvert {
  // What the purchase left unpaid when it was recorded, before any later payment to the supplier.
  int64_t reste = 0;
  std::string echeance;
};
// Spends the payments on the purchases in the order given, then adds up what is left. With 100 and
// 200 open and 150 paid, the first purchase is closed, the second keeps 150, and du is 150 with
// the second's due date.
PositionFournisseur position(std::string id, const std::vector<Ouvert>& ouverts, int64_t pot) {
  PositionFournisseur p;
  p.fournisseurId = std::move(id);
  bool trouvee = false;
  for (const auto& o : ouverts) {
    // Never more than the purchase owes, and never below 0, so a negative pot cannot increase a
    // debt. Money left after the last purchase is not reported: du stops at 0.
    int64_t applique = std::max<int64_t>(0, std::min(pot, o.reste));
    pot -= applique;
    int64_t reste = o.reste - applique;
    if (reste > 0) {
      p.du += reste;
      // Takes the due date of the oldest purchase still owing that has one; a later purchase due
      // sooner does not replace it.
      if (!trouvee && !o.echeance.empty()) {
        p.echeance = o.echeance;
        trouvee = true;
      }
    }
  }
  return p;
}
}  // namespace

// Works on full records. Suppliers come out in order of first appearance, purchases before
// payments, and one whose purchases are all settled or cancelled still gets an entry with a debt
// of 0.
std::vector<PositionFournisseur> dettesFournisseurs(const std::vector<Achat>& achats,
                                                    const std::vector<PaiementFournisseur>& paiements) {
  std::vector<std::string> ordre;
  std::map<std::string, std::vector<const Achat*>> ouverts;
  std::map<std::string, int64_t> pots;
  auto nommer = [&](const std::string& id) {
    // emplace inserts only an unknown id, so each supplier enters ordre once.
    if (ouverts.emplace(id, std::vector<const Achat*>{}).second) ordre.push_back(id);
  };
  for (const auto& a : achats) {
    nommer(a.fournisseurId);
    if (!a.annule && a.total > a.paye) ouverts[a.fournisseurId].push_back(&a);
  }
  for (const auto& p : paiements) {
    nommer(p.fournisseurId);
    pots[p.fournisseurId] += p.montant;
  }
  std::vector<PositionFournisseur> r;
  for (const auto& id : ordre) {
    auto& liste = ouverts[id];
    // The dates are compared as text, which follows time for ISO instants written in the same
    // form. Equal dates keep the order of the input.
    std::stable_sort(liste.begin(), liste.end(), [](const Achat* x, const Achat* y) { return x->date < y->date; });
    std::vector<Ouvert> o;
    for (const Achat* a : liste) o.push_back({a->total - a->paye, a->echeance});
    r.push_back(position(id, o, pots[id]));
  }
  return r;
}

// ---- reading ------------------------------------------------------------------------

std::shared_ptr<const std::vector<Fournisseur>> lireFournisseurs(Environnement& env) {
  return VueCollection<Fournisseur>::lire(env, CLE_FOURNISSEURS);
}

namespace {
// Rows whose text is not a JSON object are dropped, so a page can hold fewer records than were
// asked for.
template <class T>
std::vector<T> lireLignes(const std::vector<Enregistrement>& lignes) {
  std::vector<T> r;
  r.reserve(lignes.size());
  for (const auto& l : lignes)
    if (auto j = lireJson(l.texte); j && j->is_object()) r.push_back(T::lire(*j));
  return r;
}
template <class T>
std::vector<T> lireTout(Environnement& env, std::string_view cle) {
  std::vector<T> r;
  for (const auto& j : env.stockage.lireCollection(cle)) r.push_back(T::lire(j));
  return r;
}
}  // namespace

std::vector<Achat> pageAchats(Environnement& env, size_t debut, size_t nombre) {
  return lireLignes<Achat>(env.stockage.page(CLE_ACHATS, debut, nombre));
}

size_t nombreAchats(Environnement& env) { return env.stockage.compter(CLE_ACHATS); }

// An unreadable record gives the same empty answer as an unknown id, so callers cannot tell the
// two apart.
std::optional<Achat> chercherAchat(Environnement& env, std::string_view id) {
  auto e = env.stockage.chercher(CLE_ACHATS, id);
  if (!e) return std::nullopt;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object()) return std::nullopt;
  return Achat::lire(*j);
}

std::vector<Achat> lireAchats(Environnement& env) { return lireTout<Achat>(env, CLE_ACHATS); }
std::vector<PaiementFournisseur> lirePaiementsFournisseurs(Environnement& env) {
  return lireTout<PaiementFournisseur>(env, CLE_PAIEMENTS);
}

namespace {
// A stored amount as the lenient reading gives it (montantEntierDe).
int64_t montantColonne(double v) {
  // An amount out of range counts as 0; it is not brought back to the maximum.
  return std::isfinite(v) && std::fabs(v) <= MONTANT_MAXIMUM ? arrondiMontant(v) : 0;
}

// The declared columns answer only while the key is kept row by row (a
// damaged text kept as it stands is read whole, leniently).
bool parColonnes(Stockage& s, std::string_view cle) { return !s.existe(cle) || s.estCollection(cle); }

// Applies the rule of dettesFournisseurs without parsing the JSON records. One collection not kept
// row by row is enough to send both through the full reading. On the column path, a supplier with
// neither an open purchase nor a payment has no entry, so a missing id must be read as no debt.
std::unordered_map<std::string, PositionFournisseur> calculerDettes(Environnement& env) {
  Stockage& s = env.stockage;
  std::unordered_map<std::string, PositionFournisseur> r;
  if (!parColonnes(s, CLE_ACHATS) || !parColonnes(s, CLE_PAIEMENTS)) {
    for (auto& p : dettesFournisseurs(lireAchats(env), lirePaiementsFournisseurs(env))) r[p.fournisseurId] = p;
    return r;
  }
  // Open purchases only (total above paid, not cancelled), in stored order.
  struct Ligne {
    std::string date;
    Ouvert ouvert;
  };
  std::map<std::string, std::vector<Ligne>> ouverts;
  {
    Stockage::Requete q(s, std::string("SELECT fournisseur, date, total, paye, echeance FROM ") + TABLE_ACHATS +
                               " WHERE total > paye AND annule = 0 ORDER BY rang DESC");
    while (q.ligne()) {
      int64_t total = montantColonne(q.reel(2)), paye = montantColonne(q.reel(3));
      // The query compares the raw numbers, and rounding can close the gap: 100.4 against 100.1
      // passes the SQL test, but both are 100 here and nothing is owed.
      if (total <= paye) continue;
      ouverts[q.texte(0)].push_back({q.texte(1), {total - paye, q.texte(4)}});
    }
  }
  std::map<std::string, int64_t> pots;
  {
    // Rounds each payment before summing and counts one beyond 1e12 as 0, as montantColonne does
    // in C++. The two limits must stay equal, or the column path and the full reading would give
    // different debts.
    Stockage::Requete q(s, std::string("SELECT fournisseur, SUM(CASE WHEN abs(montant) <= 1e12 THEN "
                                       "CAST(floor(montant + 0.5) AS INTEGER) ELSE 0 END) FROM ") +
                               TABLE_PAIEMENTS + " GROUP BY fournisseur");
    while (q.ligne()) pots[q.texte(0)] = q.entier(1);
  }
  for (auto& [id, liste] : ouverts) {
    // The stable sort puts the oldest purchase first, as position requires, and leaves equal dates
    // in stored order.
    std::stable_sort(liste.begin(), liste.end(), [](const Ligne& x, const Ligne& y) { return x.date < y.date; });
    std::vector<Ouvert> o;
    for (auto& l : liste) o.push_back(l.ouvert);
    auto it = pots.find(id);
    r[id] = position(id, o, it == pots.end() ? 0 : it->second);
  }
  // Suppliers with payments but no open purchase get a zero position, whatever the amount paid.
  for (auto& [id, pot] : pots)
    if (!r.count(id)) r[id] = PositionFournisseur{id, 0, ""};
  return r;
}


// [start, end) of the local month of an instant, in milliseconds.
std::pair<int64_t, int64_t> moisLocal(int64_t ms) { return {debutMoisLocal(ms), debutMoisLocal(ms, 1)}; }
}  // namespace

std::shared_ptr<const std::unordered_map<std::string, PositionFournisseur>> dettesParFournisseur(Environnement& env) {
  // Both collections read by the calculation are named as its sources; another collection read by
  // calculerDettes would have to be added here.
  return valeurDerivee<std::unordered_map<std::string, PositionFournisseur>>(
      env, "fournisseurs:dettes", {CLE_ACHATS, CLE_PAIEMENTS}, [&] { return calculerDettes(env); });
}

// Adds up the totals of the purchases dated in the current local month, whether paid or not,
// leaving out cancelled ones. The start is included and the end excluded, so a purchase at
// midnight on the first counts in one month only.
int64_t achatsDuMois(Environnement& env) {
  Stockage& s = env.stockage;
  auto [debut, fin] = moisLocal(env.maintenantMs());
  if (!parColonnes(s, CLE_ACHATS)) {
    int64_t total = 0;
    for (const auto& a : lireAchats(env)) {
      int64_t ms = 0;
      // A purchase whose date cannot be read belongs to no month and is left out.
      if (!a.annule && lireInstant(a.date, ms) && ms >= debut && ms < fin) total += a.total;
    }
    return total;
  }
  Stockage::Requete q(s, std::string("SELECT total FROM ") + TABLE_ACHATS +
                             " WHERE instant >= ? AND instant < ? AND annule = 0");
  q.lier(1, debut).lier(2, fin);
  int64_t total = 0;
  while (q.ligne()) total += montantColonne(q.reel(0));
  return total;
}

// ---- operations -------------------------------------------------------------------

Fournisseur enregistrerFournisseur(Environnement& env, const SaisieFournisseur& donne) {
  // Cleaning comes first, so the checks for emptiness, length and duplicates judge the very text
  // that will be stored.
  const std::string nom = texteLigne(donne.nom);
  const std::string telephone = texteLigne(donne.telephone);
  const std::string adresse = texteNote(donne.adresse);
  const std::string note = texteNote(donne.note);
  if (nom.empty()) throw ErreurChamp("nom", "Le nom du fournisseur est obligatoire."_fr);
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom"_fr);
  verifierLongueur(telephone, LONGUEUR_CODE, "telephone", "Téléphone"_fr);
  verifierLongueur(adresse, LONGUEUR_NOTE, "adresse", "Adresse"_fr);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  auto liste = lireFournisseurs(env);
  const std::string cherche = minuscules(nom);
  // Points into the list that liste keeps alive, so it stays valid until the end of the function.
  const Fournisseur* existant = nullptr;
  size_t position = 0;
  for (size_t i = 0; i < liste->size(); ++i) {
    const Fournisseur& f = (*liste)[i];
    // The supplier being edited is not compared with itself, so it can keep its name or change
    // only the case. Any other supplier with the same name, ignoring case, stops the save.
    if (!donne.id.empty() && f.id == donne.id) {
      existant = &f;
      position = i;
    } else if (minuscules(rogner(f.nom)) == cherche) {
      throw ErreurChamp("nom", "Un fournisseur porte déjà ce nom."_fr);
    }
  }
  Fournisseur r;
  if (existant) {
    // Starting from a copy keeps the id, the code, the creation date and the unknown fields; only
    // the four entered texts are replaced below.
    r = *existant;
  } else {
    // prochainCode takes JSON records, hence the wrapping of each code. An id that matched no
    // supplier also ends here and is replaced by a new one.
    std::vector<Json> codes;
    for (const auto& f : *liste) codes.push_back(Json{{"code", f.code}});
    r.id = env.nouvelId();
    r.code = prochainCode(codes, "FOU");
    r.creeLe = env.maintenantIso();
  }
  r.nom = nom;
  r.telephone = telephone;
  r.adresse = adresse;
  r.note = note;
  Json j = r.versJson();
  // Read back from the JSON just built, so that the returned record and the one put in the view
  // are what a later reading would give.
  r = Fournisseur::lire(j);
  // Must be taken before the write, since apresEcriture is given the generation that preceded it.
  uint64_t avant = env.stockage.generation(CLE_FOURNISSEURS);
  // The change made to the view has to mirror the one made in the store: same position for a
  // replacement, head of the list for an addition.
  if (existant) {
    env.stockage.remplacer(CLE_FOURNISSEURS, j);
    VueCollection<Fournisseur>::apresEcriture(env, CLE_FOURNISSEURS, avant,
                                              [&](std::vector<Fournisseur>& v) { v[position] = r; });
  } else {
    env.stockage.ajouterEnTete(CLE_FOURNISSEURS, j);
    VueCollection<Fournisseur>::apresEcriture(env, CLE_FOURNISSEURS, avant,
                                              [&](std::vector<Fournisseur>& v) { v.insert(v.begin(), r); });
  }
  return r;
}

namespace {
bool fournisseurExiste(Environnement& env, const std::string& id) {
  // An empty id is refused outright, even if a stored supplier had an empty one.
  if (id.empty()) return false;
  auto liste = lireFournisseurs(env);
  return std::any_of(liste->begin(), liste->end(), [&](const Fournisseur& f) { return f.id == id; });
}
}  // namespace

// Every check comes before the transaction, so refused input writes nothing and takes no number.
// The first problem found is the one thrown.
Achat enregistrerAchat(Environnement& env, const SaisieAchat& donne) {
  // 1. The supplier.
  if (!fournisseurExiste(env, donne.fournisseurId))
    throw ErreurChamp("fournisseur", "Choisissez le fournisseur."_fr);
  // 2. The lines: each an existing stocked article, a quantity above 0, a price of 0 or more.
  auto articles = lireArticles(env);
  std::vector<LigneAchat> lignes;
  for (const auto& l : donne.lignes) {
    auto a = std::find_if(articles->begin(), articles->end(), [&](const Article& x) { return x.id == l.articleId; });
    // A quantity that is not finite becomes 0 and fails the q > 0 test below, as does one that
    // rounds to 0. The rounded quantity is the one kept, so total, costs and stock all use the
    // same figure.
    const double q = std::isfinite(l.quantite) ? arrondiQuantite(l.quantite) : 0;
    const bool prixLisible = std::isfinite(l.prixUnitaire) && l.prixUnitaire >= 0 && l.prixUnitaire <= MONTANT_MAXIMUM;
    if (l.articleId.empty() || a == articles->end() || !a->estStocke() || !(q > 0) || q > QUANTITE_MAXIMUM ||
        !prixLisible)
      throw ErreurChamp("lignes", "Vérifiez les lignes de l'achat."_fr);
    LigneAchat ligne = l;
    ligne.quantite = q;
    // A line without a label takes the article's current name, which is then stored with the
    // purchase and does not follow a later renaming.
    ligne.libelle = texteLigne(l.libelle).empty() ? a->nom : texteLigne(l.libelle);
    verifierLongueur(ligne.libelle, LONGUEUR_NOM, "lignes", "Désignation"_fr);
    lignes.push_back(std::move(ligne));
  }
  if (lignes.empty()) throw ErreurChamp("lignes", "Vérifiez les lignes de l'achat."_fr);
  // 3. Landing costs, whole and at least 0; the mode; the store; the due date; the note.
  if (donne.frais < 0) throw ErreurChamp("frais", "Les frais d'approche ne peuvent pas être négatifs."_fr);
  if (donne.frais > MONTANT_MAXIMUM) throw ErreurChamp("frais", "Montant trop grand : au plus 1 000 000 000 000."_fr);
  if (!estModePaiement(donne.mode)) throw ErreurChamp("mode", "Choisissez le mode de paiement."_fr);
  auto magasins = lireMagasins(env);
  // Without a chosen store the first one is used, so lireMagasins must return at least one.
  std::string magasin = magasins.front().id;
  if (!donne.magasinId.empty()) {
    auto m = std::find_if(magasins.begin(), magasins.end(), [&](const Magasin& x) { return x.id == donne.magasinId; });
    if (m == magasins.end()) throw ErreurChamp("magasin", "Choisissez le magasin."_fr);
    magasin = m->id;
  }
  // Receives the parsed instant, but only the success of the parsing matters; the due date is
  // stored as the text entered.
  int64_t midi = 0;
  if (!donne.echeance.empty() && (donne.echeance.size() != 10 || !midiLocal(donne.echeance, midi)))
    throw ErreurChamp("echeance", "Date d'échéance illisible."_fr);
  const std::string note = texteNote(donne.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  // The limit applies in both directions and is checked before the payment is brought into range
  // further down.
  if (std::llabs(donne.paye) > MONTANT_MAXIMUM)
    throw ErreurChamp("paye", "Montant trop grand : au plus 1 000 000 000 000."_fr);

  Achat a;
  a.frais = donne.frais;
  a.lignes = std::move(lignes);
  // Computed from the checked lines, with their rounded quantities, rather than from the raw
  // input.
  a.total = totalAchat(a.lignes, static_cast<double>(a.frais));
  // Kept between 0 and the total: for a total of 5000, 6000 paid is recorded as 5000 and −10 as 0.
  // The amount left to pay is therefore never negative.
  a.paye = std::min(a.total, std::max<int64_t>(0, donne.paye));
  a.id = env.nouvelId();
  a.date = env.maintenantIso();
  a.fournisseurId = donne.fournisseurId;
  a.magasinId = magasin;
  a.mode = donne.mode;
  // A purchase paid in full has nothing to fall due, so an entered due date is dropped.
  a.echeance = a.paye < a.total ? donne.echeance : "";
  a.note = note;
  // The landed costs of the very frais stored.
  const std::vector<double> couts = coutsRevient(a.lignes, static_cast<double>(a.frais));

  // The number, the purchase and its stock movements belong to one transaction, so that a failure
  // in one does not leave a purchase without its stock or stock without its purchase.
  env.stockage.transaction([&] {
    a.numero = numeroSuivant(env.stockage, CLE_ACHATS, "ACH", env.maintenantMs());
    Json j = a.versJson();
    a = Achat::lire(j);
    env.stockage.ajouterEnTete(CLE_ACHATS, j);
    std::vector<Mouvement> lot;
    // The index also serves couts, computed before the purchase was read back. The two match
    // because each line is written as an object and reading keeps their order.
    for (size_t i = 0; i < a.lignes.size(); ++i) {
      Mouvement m;
      m.articleId = a.lignes[i].articleId;
      m.magasinId = a.magasinId;
      m.quantite = a.lignes[i].quantite;
      m.type = "achat";
      // The stock receives the landed cost, with its share of the costs, and not the bare purchase
      // price.
      m.coutUnitaire = couts[i];
      m.reference = a.numero;
      m.date = a.date;
      lot.push_back(std::move(m));
    }
    ajouterMouvements(env, std::move(lot));
  });
  return a;
}

std::optional<Achat> annulerAchat(Environnement& env, const SaisieAnnulation& saisie) {
  const std::string& achatId = saisie.id;
  const std::string& motifDonne = saisie.motif;
  std::optional<Achat> a = chercherAchat(env, achatId);
  // An unknown purchase and one already cancelled both end here without a change; the second test
  // keeps the goods from being taken out of stock twice.
  if (!a || a->annule) return std::nullopt;
  const std::string motif = texteLigne(motifDonne);
  if (motif.empty()) throw ErreurChamp("motif", "Indiquez le motif de l'annulation."_fr);
  verifierLongueur(motif, LONGUEUR_NOTE, "motif", "Motif de l'annulation"_fr);
  a->annule = true;
  a->motifAnnulation = motif;
  // The record stays in the store, marked as cancelled with its reason, and the opposite movements
  // are written in the same transaction.
  env.stockage.transaction([&] {
    Json j = a->versJson();
    env.stockage.remplacer(CLE_ACHATS, j);
    *a = Achat::lire(j);
    std::vector<Mouvement> lot;
    for (const auto& l : a->lignes) {
      Mouvement m;
      m.articleId = l.articleId;
      // A purchase recorded without a store is taken back from the main one.
      m.magasinId = a->magasinId.empty() ? std::string(ID_MAGASIN_PRINCIPAL) : a->magasinId;
      // The negative quantity undoes the entry made by the purchase: 12 received become a movement
      // of −12.
      m.quantite = -l.quantite;
      m.type = "annulation-achat";
      m.coutUnitaire = l.prixUnitaire;
      m.reference = a->numero;
      m.note = motif;
      lot.push_back(std::move(m));
    }
    ajouterMouvements(env, std::move(lot));
  });
  return a;
}

// Records money paid to a supplier without tying it to a purchase; position later spends it on the
// oldest open ones. The amount is not compared with the debt here.
PaiementFournisseur enregistrerPaiementFournisseur(Environnement& env, const SaisiePaiementFournisseur& donne) {
  if (!fournisseurExiste(env, donne.fournisseurId))
    throw ErreurChamp("fournisseur", "Choisissez le fournisseur."_fr);
  if (donne.montant > MONTANT_MAXIMUM)
    throw ErreurChamp("montant", "Montant trop grand : au plus 1 000 000 000 000."_fr);
  const int64_t montant = donne.montant;
  if (montant <= 0) throw ErreurChamp("montant", "Le montant doit être supérieur à zéro."_fr);
  if (!estModeReglement(donne.mode)) throw ErreurChamp("mode", "Choisissez le mode de paiement."_fr);
  // Starts as the current time and is overwritten by the entered date when there is one. It is
  // then passed to numeroSuivant, so the number follows the date of the payment and not the moment
  // of entry.
  int64_t ms = env.maintenantMs();
  if (!donne.date.empty() && !lireInstant(donne.date, ms)) throw ErreurChamp("date", "Date illisible."_fr);
  const std::string note = texteNote(donne.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  PaiementFournisseur p;
  p.id = env.nouvelId();
  p.fournisseurId = donne.fournisseurId;
  p.montant = montant;
  p.mode = donne.mode;
  p.date = donne.date.empty() ? env.maintenantIso() : donne.date;
  p.note = note;
  env.stockage.transaction([&] {
    p.numero = numeroSuivant(env.stockage, CLE_PAIEMENTS, "PAF", ms);
    Json j = Json{{"id", p.id}, {"numero", p.numero}};
    // A new payment has no source object, so this small one serves as the base onto which versJson
    // writes the other fields.
    p.objet = j;
    j = p.versJson();
    // As for purchases, the caller gets the record as it reads back from the stored JSON.
    p = PaiementFournisseur::lire(j);
    env.stockage.ajouterEnTete(CLE_PAIEMENTS, j);
  });
  return p;
}

}  // namespace kobel
