/*
 * Keeps the staff records that pay is worked out from: employees, daily attendance, piece-work and
 * salary advances. A save function cleans and checks its input first and throws before writing, so
 * a refused form changes nothing. Employees, tasks and advances are collections of JSON records,
 * read through shared views that are updated or read again after a write. Attendance is one JSON
 * object under a single key, rewritten whole when a mark changes. An advance also moves money, so
 * it is stored in one transaction with its operation.
 */
#include "ui/money/personnel/personnel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

const std::vector<TypePaie> TYPES_PAIE = {
    {"mensuel", "Salaire mensuel"_fr}, {"journalier", "Payé à la journée"_fr}, {"tache", "Payé à la tâche"_fr}};

// The match is exact, so an empty text or another letter case is refused. enregistrerEmploye
// relies on this to keep unknown types out of the store.
bool estTypePaie(std::string_view type) {
  for (const auto& t : TYPES_PAIE)
    if (t.type == type) return true;
  return false;
}

// An unknown type comes back as it is, so an odd record still shows something. The label is
// translated at the call, not when the table is built.
std::string libelleTypePaie(std::string_view type) {
  for (const auto& t : TYPES_PAIE)
    if (t.type == type) return tr(t.libelle);
  return std::string(type);
}

// ---- records ----------------------------------------------------------------------

namespace {

// Advances are numbered AVA-YYYY-counter: the store keeps their counters.
const bool avancesDeclarees = inscrireCollection(DeclarationCollection{
    std::string(cle::avances), {{"numero", "numero", ColonneIndexee::Genre::Texte, false}}, "", true, true});

// Ties a JSON key to a member for both reading and writing. A new member needs a line here, or it
// is neither loaded nor saved; renaming a key would lose the values stored under the old one.
const ChampsEnregistrement<Employe>& champsEmploye() {
  static const ChampsEnregistrement<Employe> champs = {
      {"id", &Employe::id},
      {"code", &Employe::code},
      {"nom", &Employe::nom},
      {"poste", &Employe::poste},
      {"telephone", &Employe::telephone},
      {"typePaie", &Employe::typePaie},
      {"montantBase", &Employe::montantBase},
      {"uniteTache", &Employe::uniteTache},
      {"dateEntree", &Employe::dateEntree},
      {"numeroCnss", &Employe::numeroCnss},
      {"actif", &Employe::actif},
      {"note", &Employe::note},
  };
  return champs;
}

// The quantity is marked as such because it may have decimals, unlike the amounts, which are whole
// numbers.
const ChampsEnregistrement<Tache>& champsTache() {
  static const ChampsEnregistrement<Tache> champs = {
      {"id", &Tache::id},
      {"employeId", &Tache::employeId},
      {"date", &Tache::date},
      {"quantite", &Tache::quantite, GenreChamp::Quantite},
      {"note", &Tache::note},
  };
  return champs;
}

const ChampsEnregistrement<Avance>& champsAvance() {
  static const ChampsEnregistrement<Avance> champs = {
      {"id", &Avance::id},         {"numero", &Avance::numero},     {"date", &Avance::date},
      {"employeId", &Avance::employeId}, {"montant", &Avance::montant}, {"mode", &Avance::mode},
      {"tranche", &Avance::tranche}, {"compteId", &Avance::compteId}, {"note", &Avance::note},
      {"operationId", &Avance::operationId},
  };
  return champs;
}

}  // namespace

// origine keeps the whole source object, including keys outside the table, and versJson hands it
// to the writer. A record that is not an object gets an empty one.
Employe Employe::lire(const Json& j) {
  Employe e = lireEnregistrement(j, champsEmploye());
  e.origine = j.is_object() ? j : Json::object();
  return e;
}
Json Employe::versJson() const { return ecrireEnregistrement(*this, champsEmploye(), origine); }

Tache Tache::lire(const Json& j) {
  Tache t = lireEnregistrement(j, champsTache());
  t.origine = j.is_object() ? j : Json::object();
  return t;
}
Json Tache::versJson() const { return ecrireEnregistrement(*this, champsTache(), origine); }

Avance Avance::lire(const Json& j) {
  Avance a = lireEnregistrement(j, champsAvance());
  a.origine = j.is_object() ? j : Json::object();
  return a;
}
Json Avance::versJson() const { return ecrireEnregistrement(*this, champsAvance(), origine); }

// ---- employees ----------------------------------------------------------------------

std::shared_ptr<const std::vector<Employe>> lireEmployes(Environnement& env) {
  return VueCollection<Employe>::lire(env, cle::employes);
}

// Returns nullptr when the id is unknown. The result points into the list passed in and lasts no
// longer than that list. Inactive employees are found too, so callers that need an active one test
// actif themselves.
const Employe* trouverEmploye(const std::vector<Employe>& employes, std::string_view id) {
  for (const auto& e : employes)
    if (e.id == id) return &e;
  return nullptr;
}

// Creates or updates depending on s.id. An id that matches no stored employee is dropped, and a
// new employee is created with a fresh id and code.
Employe enregistrerEmploye(Environnement& env, const SaisieEmploye& s) {
  const std::string nom = texteLigne(s.nom);
  if (nom.empty()) throw ErreurChamp("nom", "Le nom de l'employé est obligatoire."_fr);
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom"_fr);
  // A salary of 0 is accepted; negative amounts and those above the maximum are refused.
  if (s.montantBase < 0 || s.montantBase > static_cast<int64_t>(MONTANT_MAXIMUM))
    throw ErreurChamp("montantBase", "Indiquez le salaire."_fr);
  if (!estTypePaie(s.typePaie)) throw ErreurChamp("typePaie", "Choisissez comment il est payé."_fr);
  // Texts are cleaned before they are measured, so the limits apply to what will be stored and not
  // to what was typed.
  const std::string poste = texteLigne(s.poste), telephone = texteLigne(s.telephone),
                    unite = texteLigne(s.uniteTache), cnss = texteLigne(s.numeroCnss), note = texteNote(s.note),
                    date = rogner(s.dateEntree);
  verifierLongueur(poste, LONGUEUR_LIBELLE, "poste", "Poste"_fr);
  verifierLongueur(telephone, LONGUEUR_CODE, "telephone", "Téléphone"_fr);
  verifierLongueur(unite, LONGUEUR_LIBELLE, "uniteTache", "Unité de travail"_fr);
  verifierLongueur(cnss, LONGUEUR_CODE, "numeroCnss", "Numéro CNSS"_fr);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  // The entry date is optional. midi merely receives the converted time; what counts here is
  // whether the conversion succeeds.
  int64_t midi = 0;
  if (!date.empty() && !midiLocal(date, midi)) throw ErreurChamp("dateEntree", "Choisissez une date valide."_fr);

  // A list of its own, read from the store. It is not resized afterwards, so the pointer existant
  // stays valid until the end.
  std::vector<Employe> employes = VueCollection<Employe>::lireSansVue(env.stockage, cle::employes);
  Employe* existant = nullptr;
  if (!s.id.empty())
    for (auto& e : employes)
      if (e.id == s.id) existant = &e;
  Employe e;
  if (existant) {
    // Starting from the stored record keeps its id, code and origine; the form overwrites the
    // other fields below.
    e = *existant;
  } else {
    // Codes of inactive employees are included, as they are still in the list, so the next code is
    // chosen with them in view.
    std::vector<Json> codes;
    codes.reserve(employes.size());
    for (const auto& x : employes) codes.push_back(Json{{"code", x.code}});
    e.id = env.nouvelId();
    e.code = prochainCode(codes, "EMP");
  }
  e.nom = nom;
  e.poste = poste;
  e.telephone = telephone;
  e.typePaie = s.typePaie;
  e.montantBase = s.montantBase;
  e.uniteTache = unite;
  e.dateEntree = date;
  e.numeroCnss = cnss;
  e.actif = s.actif;
  e.note = note;
  // Goes through JSON and back, so the caller receives what a later reading of the record would
  // give, with origine up to date.
  e = Employe::lire(e.versJson());
  if (existant) {
    if (!env.stockage.remplacer(cle::employes, e.versJson())) throw ErreurStockage();
  } else {
    env.stockage.ajouterEnFin(cle::employes, e.versJson());
  }
  return e;
}

// ---- attendance -----------------------------------------------------------------------

namespace {

// Shared by lirePresences and ecrirePresences: with two different names, a write would not refresh
// what the reader returns.
constexpr std::string_view NOM_PRESENCES = "personnel:presences";

// An empty state is not among these: it means no mark, and callers handle it apart.
bool estEtatPresence(std::string_view etat) { return etat == "present" || etat == "absent" || etat == "demi"; }

// Written by hand in key order: the map holds a mark per employee and day
// (thousands over a few years), and an ordered JSON object inserts each key in
// linear time. The map written becomes the kept reading at once: a click does
// not parse back the map it just wrote.
void ecrirePresences(Environnement& env, std::shared_ptr<const Presences> p) {
  std::string t = "{";
  // An estimate that saves repeated growth; a wrong one costs speed, not correctness.
  t.reserve(p->size() * 56 + 2);
  for (const auto& [k, v] : *p) {
    // The opening brace alone has size 1, so the first entry gets no comma before it.
    if (t.size() > 1) t += ',';
    t += '"';
    ajouterEchappe(t, k);
    t += "\":\"";
    ajouterEchappe(t, v);
    t += '"';
  }
  t += '}';
  // A failed write throws here, before the kept reading is replaced, so memory does not run ahead
  // of the store.
  if (!env.stockage.ecrireTexte(cle::presences, t)) throw ErreurStockage();
  fixerValeurDerivee(env, NOM_PRESENCES, {cle::presences}, std::move(p));
}

// Reads the top-level text values of an object straight into the map (the
// same rules as reading the object whole: the last of a repeated key wins).
struct LecturePresences {
  Presences& r;
  // Number of objects and lists open at this point: 1 means directly inside the top object, where
  // the marks are.
  int profondeur = 0;
  // Becomes true when the text starts with an object; lirePresences drops the result otherwise.
  bool objet = false;
  std::string cle;
  // A plain value that is not text is skipped inside the object, but stops the reading when it
  // stands alone at the top.
  bool valeur() { return profondeur >= 1; }
  bool null() { return valeur(); }
  bool boolean(bool) { return valeur(); }
  bool number_integer(int64_t) { return valeur(); }
  bool number_unsigned(uint64_t) { return valeur(); }
  bool number_float(double, const std::string&) { return valeur(); }
  bool binary(nlohmann::json::binary_t&) { return valeur(); }
  bool string(std::string& v) {
    // Text deeper than the top object is passed over, and text standing alone at the top stops the
    // reading.
    if (profondeur != 1) return profondeur > 1;
    // The map is written in key order, so the next key usually belongs at the end, and the hint
    // makes that insertion cheap. Keys out of order still land in the right place.
    if (estEtatPresence(v)) r.insert_or_assign(r.end(), cle, v);
    else r.erase(cle);
    return true;
  }
  bool start_object(size_t) {
    if (profondeur == 0) objet = true;
    ++profondeur;
    return objet;
  }
  bool key(std::string& k) {
    // Keys of nested objects are ignored, so they cannot overwrite the current top-level key.
    if (profondeur == 1) {
      cle = k;
      r.erase(cle);  // a repeated key: its last value counts, even when it is no mark
    }
    return true;
  }
  bool end_object() {
    --profondeur;
    return true;
  }
  bool start_array(size_t) {
    ++profondeur;
    return profondeur > 1;  // a list at the top: not an attendance map
  }
  bool end_array() {
    --profondeur;
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// Year and month of a YYYY-MM text.
bool lireMois(std::string_view mois, int& a, int& m) {
  // The exact length and the dash are checked first, so the loop below can index seven characters.
  if (mois.size() != 7 || mois[4] != '-') return false;
  a = 0;
  m = 0;
  // The first four digits build the year and the last two the month: "2026-03" gives 2026 and 3.
  for (size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (mois[i] < '0' || mois[i] > '9') return false;
    (i < 4 ? a : m) = (i < 4 ? a : m) * 10 + (mois[i] - '0');
  }
  // The year 0000 and months outside 1 to 12 are refused.
  return a >= 1 && m >= 1 && m <= 12;
}

}  // namespace

bool estMois(std::string_view mois) {
  int a, m;
  return lireMois(mois, a, m);
}

// A missing key, broken JSON or a text that is not an object gives an empty map, not an error. The
// result is shared and const: copy it to change it.
std::shared_ptr<const Presences> lirePresences(Environnement& env) {
  // Parsed once per change of the key: a payment and the page that answers it read it again.
  return valeurDerivee<Presences>(env, NOM_PRESENCES, {cle::presences}, [&] {
    Presences r;
    auto texte = env.stockage.lireTexte(cle::presences);
    if (!texte) return r;
    LecturePresences lecture{r};
    // Marks read before a syntax error are dropped too, so a half-read map is not returned.
    if (!nlohmann::json::sax_parse(*texte, &lecture) || !lecture.objet) r.clear();
    return r;
  });
}

// Order of the states as a day is clicked: none, present, absent, half day, then none again. An
// unknown state goes back to none.
std::string_view presenceSuivante(std::string_view etat) {
  if (etat.empty()) return "present";
  if (etat == "present") return "absent";
  if (etat == "absent") return "demi";
  return "";
}

// Sets or removes the mark of one day. An empty state erases it, so a day without a mark has no
// entry in the map. The employee must exist but need not be active.
void noterPresence(Environnement& env, const SaisiePresence& saisie) {
  const std::string& employeId = saisie.employeId;
  const std::string& jour = saisie.jour;
  const std::string& etat = saisie.etat;
  if (!trouverEmploye(*lireEmployes(env), employeId)) throw ErreurMetier("Employé introuvable."_fr);
  int64_t midi = 0;
  if (!midiLocal(std::string(jour), midi)) throw ErreurChamp("jour", "Choisissez une date valide."_fr);
  if (!etat.empty() && !estEtatPresence(etat)) throw ErreurMetier("État de présence inconnu."_fr);
  // The kept reading is shared with other readers, so the change is made on a copy, which then
  // takes its place once written.
  auto p = std::make_shared<Presences>(*lirePresences(env));
  const std::string cle = employeId + "|" + jour;
  if (etat.empty()) p->erase(cle);
  else (*p)[cle] = etat;
  ecrirePresences(env, std::move(p));
}

// Walks the stretch of the sorted map that starts with the employee and month, without scanning
// the rest. With 20 present days and 3 half days, presents is 20, demis 3 and saisis 23: saisis
// counts marks, not days worked. A badly formed month gives zeros.
ComptePresences compterPresences(std::string_view employeId, std::string_view mois, const Presences& presences) {
  ComptePresences r;
  if (!estMois(mois)) return r;
  // Keys of one employee and month sort together: "id|2026-03-".
  const std::string debut = std::string(employeId) + "|" + std::string(mois) + "-";
  for (auto it = presences.lower_bound(debut); it != presences.end() && it->first.compare(0, debut.size(), debut) == 0;
       ++it) {
    // Exactly two characters must follow, the day; longer or shorter keys are not counted.
    if (it->first.size() != debut.size() + 2) continue;
    if (it->second == "present") ++r.presents;
    else if (it->second == "absent") ++r.absents;
    else if (it->second == "demi") ++r.demis;
  }
  r.saisis = r.presents + r.absents + r.demis;
  return r;
}

std::vector<std::string> joursDuMois(std::string_view mois) {
  std::vector<std::string> r;
  if (!estMois(mois)) return r;
  const std::string premier = std::string(mois) + "-01";
  // The last day is the day before the first of the next month: for 2026-02, 2026-03-01 less one
  // day gives 2026-02-28, and the loop stops there. This leaves leap years to the date functions.
  const std::string dernier = ajouterJours(ajouterMois(premier, 1), -1);
  for (int j = 1; j <= 31; ++j) {
    std::string jour = premier.substr(0, 8) + (j < 10 ? "0" : "") + std::to_string(j);
    r.push_back(jour);
    if (jour == dernier) break;
  }
  return r;
}

// Counts from 0 for Sunday, as tm_wday does, and gives -1 for an unreadable date. Just the first
// ten characters are read, so a full timestamp works too.
int jourDeSemaine(std::string_view jour) {
  int64_t midi = 0;
  if (!midiLocal(std::string(jour.substr(0, 10)), midi)) return -1;
  return partiesLocales(midi).tm_wday;
}

std::string moisLong(std::string_view mois) {
  static const TexteFr noms[] = {"janvier"_fr, "février"_fr, "mars"_fr,      "avril"_fr,   "mai"_fr,      "juin"_fr,
                                 "juillet"_fr, "août"_fr,    "septembre"_fr, "octobre"_fr, "novembre"_fr, "décembre"_fr};
  // This check also protects the lines below: it ensures that the digits convert and that m - 1 is
  // an index from 0 to 11.
  if (!estMois(mois)) return std::string(mois);
  const int m = std::stoi(std::string(mois.substr(5, 2)));
  return tr(noms[m - 1]) + " " + std::string(mois.substr(0, 4));
}

// Shifts by n months, backwards when n is negative, across year ends: 2026-12 and 1 give 2027-01.
// A badly formed month comes back unchanged.
std::string moisDecale(std::string_view mois, int n) {
  if (!estMois(mois)) return std::string(mois);
  return ajouterMois(std::string(mois) + "-01", n).substr(0, 7);
}

// Fills the unmarked days of a month with "present" for active employees and returns how many
// marks were added. Running it twice adds nothing the second time.
int marquerPresentsPasses(Environnement& env, const SaisieMoisPresences& saisie) {
  const std::string& mois = saisie.mois;
  if (!estMois(mois)) throw ErreurChamp("mois", "Choisissez le mois."_fr);
  const std::string aujourdhui = env.aujourdhui();
  auto p = std::make_shared<Presences>(*lirePresences(env));
  int n = 0;
  const std::vector<std::string> jours = joursDuMois(mois);
  for (const auto& e : *lireEmployes(env)) {
    if (!e.actif) continue;
    for (const auto& jour : jours) {
      // YYYY-MM-DD texts sort like dates, so a plain comparison finds the days to come. Today is
      // included, Sundays are left out.
      if (jour > aujourdhui || jourDeSemaine(jour) == 0) continue;
      // emplace leaves an existing entry alone, so an absence or half day already noted is kept
      // and not counted.
      if (p->emplace(e.id + "|" + jour, "present").second) ++n;
    }
  }
  // Without a new mark the whole map need not be written again.
  if (n > 0) ecrirePresences(env, std::move(p));
  return n;
}

// ---- piece-work -----------------------------------------------------------------------

std::shared_ptr<const std::vector<Tache>> lireTaches(Environnement& env) {
  return VueCollection<Tache>::lire(env, cle::taches);
}

// Accepts active employees paid by the task and refuses the rest on the same field. The task goes
// to the head of the collection, so the list is newest first.
Tache ajouterTache(Environnement& env, const SaisieTache& s) {
  const Employe* e = trouverEmploye(*lireEmployes(env), s.employeId);
  if (!e || !e->actif || e->typePaie != "tache") throw ErreurChamp("employeId", "Choisissez l'employé."_fr);
  int64_t midi = 0;
  if (!midiLocal(s.date, midi)) throw ErreurChamp("date", "Choisissez une date valide."_fr);
  // NaN compares false with everything, so isfinite has to catch it. The rounded value is tested
  // as well, because a tiny positive quantity could round to 0.
  if (!std::isfinite(s.quantite) || s.quantite <= 0 || s.quantite > QUANTITE_MAXIMUM ||
      arrondiQuantite(s.quantite) <= 0)
    throw ErreurChamp("quantite", "Indiquez une quantité."_fr);
  const std::string note = texteNote(s.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  Tache t;
  t.id = env.nouvelId();
  t.employeId = s.employeId;
  t.date = s.date;
  t.quantite = arrondiQuantite(s.quantite);
  t.note = note;
  t = Tache::lire(t.versJson());
  // Taken before the write and passed to apresEcriture along with the change, an insertion at the
  // front that mirrors ajouterEnTete.
  const uint64_t avant = env.stockage.generation(cle::taches);
  env.stockage.ajouterEnTete(cle::taches, t.versJson());
  VueCollection<Tache>::apresEcriture(env, cle::taches, avant, [&](std::vector<Tache>& v) { v.insert(v.begin(), t); });
  return t;
}

// Works on the raw JSON, so the remaining records go back as they were read, even those that are
// not objects. The first match is removed; an unknown id writes nothing.
void supprimerTache(Environnement& env, const SaisieSuppression& saisie) {
  const std::string& id = saisie.id;
  std::vector<Json> garder;
  bool trouve = false;
  for (auto& j : env.stockage.lireCollection(cle::taches)) {
    if (!trouve && j.is_object() && texteDe(j, "id") == id) {
      trouve = true;
      continue;
    }
    garder.push_back(std::move(j));
  }
  if (trouve) env.stockage.enregistrerCollection(cle::taches, garder);
}

// ---- advances ---------------------------------------------------------------------------

std::shared_ptr<const std::vector<Avance>> lireAvances(Environnement& env) {
  return VueCollection<Avance>::lire(env, cle::avances);
}

// Pays out an advance: the money leaves the account through an operation, and the advance record
// remembers how it is to be repaid. The checks come before the transaction, so a bad form opens
// none.
Avance donnerAvance(Environnement& env, const SaisieAvance& s) {
  const Employe* e = trouverEmploye(*lireEmployes(env), s.employeId);
  if (!e || !e->actif) throw ErreurChamp("employeId", "Choisissez l'employé."_fr);
  if (s.montant <= 0 || s.montant > static_cast<int64_t>(MONTANT_MAXIMUM))
    throw ErreurChamp("montant", "Indiquez un montant."_fr);
  if (s.mode != "totalite" && s.mode != "tranches") throw ErreurChamp("mode", "Choisissez le mode de remboursement."_fr);
  // Repayment in one go stores 0, so an instalment left in the form is neither checked nor kept.
  const int64_t tranche = s.mode == "tranches" ? s.tranche : 0;
  if (s.mode == "tranches" && (tranche <= 0 || tranche > static_cast<int64_t>(MONTANT_MAXIMUM)))
    throw ErreurChamp("tranche", "Indiquez le montant retenu à chaque paie."_fr);
  // The account must exist and be active; an unknown id and a closed account get the same message.
  bool compteValide = false;
  for (const auto& c : lireComptes(env))
    if (c.id == s.compteId && c.actif) compteValide = true;
  if (!compteValide) throw ErreurChamp("compteId", "Choisissez le compte."_fr);
  const std::string note = texteNote(s.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);

  // Read once, so that the operation and the advance carry the same instant.
  const std::string date = env.maintenantIso();
  const std::string nomEmploye = e->nom;
  Avance a;
  env.stockage.transaction([&] {
    SaisieOperation so;
    so.date = date;
    so.type = "avance";
    so.compteId = s.compteId;
    so.montant = s.montant;
    so.employeId = s.employeId;
    so.libelle = "Avance sur salaire – " + nomEmploye;
    // The operation comes first because the advance keeps its id in operationId. A failure further
    // down undoes it with the rest of the transaction.
    Operation o = enregistrerOperation(env, so);
    a.id = env.nouvelId();
    // Taken inside the transaction, together with the record that bears the number.
    a.numero = numeroSuivant(env.stockage, cle::avances, "AVA", env.maintenantMs());
    a.date = date;
    a.employeId = s.employeId;
    a.montant = s.montant;
    a.mode = s.mode;
    a.tranche = tranche;
    a.compteId = s.compteId;
    a.note = note;
    a.operationId = o.id;
    a = Avance::lire(a.versJson());
    const uint64_t avant = env.stockage.generation(cle::avances);
    env.stockage.ajouterEnTete(cle::avances, a.versJson());
    VueCollection<Avance>::apresEcriture(env, cle::avances, avant, [&](std::vector<Avance>& v) { v.insert(v.begin(), a); });
  });
  return a;
}

// dejaDeduit is what payslips have already withheld. With 150 000 advanced and 86 729 withheld, 63
// 271 remains; the result does not go below 0.
int64_t resteAvance(std::string_view employeId, const std::vector<Avance>& avances, int64_t dejaDeduit) {
  int64_t total = 0;
  for (const auto& a : avances)
    if (a.employeId == employeId) total += a.montant;
  return std::max<int64_t>(0, total - dejaDeduit);
}

// Proposes what the next pay should withhold, using dejaDeduit to pay off the oldest advances
// first. Take instalment advances of 10 000 at 3 000, then 20 000 at 5 000, with 12 000 withheld:
// the first is covered, 2 000 go to the second, 18 000 remain, and 5 000 is proposed. The net pay
// is not known here, so the limit it sets belongs to the pay calculation.
int64_t avanceProposee(std::string_view employeId, const std::vector<Avance>& avances, int64_t dejaDeduit) {
  // Oldest first: the collection is newest first, and advances of one instant keep that order reversed.
  std::vector<const Avance*> siennes;
  for (const auto& a : avances)
    if (a.employeId == employeId) siennes.push_back(&a);
  std::reverse(siennes.begin(), siennes.end());
  // The stable sort keeps the order set by the reversal for advances with the same date.
  std::stable_sort(siennes.begin(), siennes.end(), [](const Avance* x, const Avance* y) { return x->date < y->date; });
  int64_t credit = std::max<int64_t>(0, dejaDeduit), reste = 0, trancheMax = 0;
  bool totalite = false;
  for (const Avance* a : siennes) {
    // An advance absorbs no more than its amount, and a negative amount absorbs nothing, so credit
    // does not drop below 0.
    const int64_t couvert = std::min(std::max<int64_t>(0, a->montant), credit);
    credit -= couvert;
    const int64_t du = a->montant - couvert;
    if (du <= 0) continue;  // repaid: neither its mode nor its instalment counts
    reste += du;
    // The largest instalment among unpaid advances is used, not their sum.
    if (a->mode == "tranches") trancheMax = std::max(trancheMax, a->tranche);
    else totalite = true;
  }
  if (reste <= 0) return 0;
  // One unpaid advance due in one go makes the whole remainder due, instalment advances included.
  // So does the lack of a usable instalment, which would otherwise propose 0 and leave the debt
  // standing.
  if (totalite || trancheMax <= 0) return reste;
  // The last instalment may be smaller: with 2 000 left and an instalment of 5 000, 2 000 is
  // proposed.
  return std::min(reste, trancheMax);
}

}  // namespace kobel
