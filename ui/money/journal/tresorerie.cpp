#include "ui/money/journal/tresorerie.hpp"

#include <algorithm>
#include <any>
#include <cmath>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/lecteur_json.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace tresorerie {

// ---- reading top-level fields straight from a stored record ---------------------
// Sales and purchases carry nested lines: the fast reader (ui/core/lecteur_json.hpp)
// reads the few top-level fields the journal needs and checks and skips every
// other value. It answers only for texts it is sure of (no escape in a text
// field it reads); anything else is read by the JSON reader, which gives the
// same values.

using Genre = ValeurBrute::Genre;

// The lenient readings of texteDe, montantEntierDe and boolDe on a scanned value.
std::string_view texteDe(const ValeurBrute& v) { return v.genre == Genre::Texte ? v.texte : std::string_view(); }
int64_t montantDe(const ValeurBrute& v) {
  if (v.genre != Genre::Nombre || !std::isfinite(v.nombre) || std::fabs(v.nombre) > MONTANT_MAXIMUM) return 0;
  return arrondiMontant(v.nombre);
}
bool boolDe(const ValeurBrute& v) { return v.genre == Genre::Booleen && v.booleen; }

// From a parsed object, the same values.
ValeurBrute valeurDe(const Json& j, std::string_view nom, std::string& tampon) {
  ValeurBrute v;
  auto it = j.find(std::string(nom));
  if (it == j.end()) return v;
  if (it->is_string()) {
    tampon = it->get<std::string>();
    v.genre = Genre::Texte;
    v.texte = tampon;
  } else if (it->is_number()) {
    v.genre = Genre::Nombre;
    v.nombre = it->get<double>();
  } else if (it->is_boolean()) {
    v.genre = Genre::Booleen;
    v.booleen = it->get<bool>();
  } else {
    v.genre = it->is_null() ? Genre::Nul : Genre::Autre;
  }
  return v;
}

// Reads the named fields of one stored record into `v` (names[0] must be
// "id"); false when the record has no text id (left out by every reading).
template <size_t N>
bool lireChamps(std::string_view texte, const std::string_view (&noms)[N], ValeurBrute (&v)[N], std::string (&tampons)[N]) {
  LectureTexte l = lireChampsObjet(texte, noms, N, v);
  if (l == LectureTexte::SansId) return false;
  if (l == LectureTexte::General) {
    auto j = lireJson(texte);
    if (!j || !j->is_object() || !j->contains("id") || !(*j)["id"].is_string()) return false;
    for (size_t i = 0; i < N; ++i) v[i] = valeurDe(*j, noms[i], tampons[i]);
  }
  return true;
}

// Reads the named fields of each stored record of a collection, in stored
// order; `f` gets the values.
template <size_t N, class F>
void parcourirChamps(const Stockage& s, std::string_view cle, const std::string_view (&noms)[N], F f) {
  ValeurBrute v[N];
  std::string tampons[N];
  s.pourChaque(cle, [&](Enregistrement&& e) {
    if (lireChamps(e.texte, noms, v, tampons)) f(v);
    return true;
  });
}

// The rank of the mode among the modes money is paid in; anything else the till's.
int classeMode(std::string_view mode) {
  for (size_t k = 0; k < MODES_REGLEMENT.size(); ++k)
    if (MODES_REGLEMENT[k].nom == mode) return static_cast<int>(k);
  return 0;
}

// ---- the parts ------------------------------------------------------------------

// Sales, customer payments, purchases or supplier payments: one entry per
// record that counts, sorted by date (stable), its texts in one buffer.
struct LigneModale {
  uint32_t texte = 0;
  uint16_t lDate = 0, lId = 0, lNumero = 0;
  uint8_t classe = 0;
  int64_t montant = 0;  // the journal amount (0: the record gives no line)
  int64_t total = 0;    // sales: the total (profit)
};
struct PartieModale {
  uint64_t generation = 0;
  int rang = 0;  // 0 sales, 1 payments, 2 purchases, 3 supplier payments
  std::string textes;
  std::vector<LigneModale> lignes;
  int64_t sommes[3] = {0, 0, 0};
  size_t nombres[3] = {0, 0, 0};  // lines per class

  std::string_view date(const LigneModale& l) const { return {textes.data() + l.texte, l.lDate}; }
  std::string_view id(const LigneModale& l) const { return {textes.data() + l.texte + l.lDate, l.lId}; }
  std::string_view numero(const LigneModale& l) const {
    return {textes.data() + l.texte + l.lDate + l.lId, l.lNumero};
  }
  size_t borne(std::string_view d) const {
    return static_cast<size_t>(std::lower_bound(lignes.begin(), lignes.end(), d,
                                                [&](const LigneModale& l, std::string_view x) { return date(l) < x; }) -
                               lignes.begin());
  }
  void ajouter(std::string_view date, std::string_view id, std::string_view numero, std::string_view mode,
               int64_t montant, int64_t total) {
    auto court = [](std::string_view t) { return t.substr(0, std::min<size_t>(t.size(), 65535)); };
    date = court(date);
    id = court(id);
    numero = court(numero);
    LigneModale l;
    l.texte = static_cast<uint32_t>(textes.size());
    l.lDate = static_cast<uint16_t>(date.size());
    l.lId = static_cast<uint16_t>(id.size());
    l.lNumero = static_cast<uint16_t>(numero.size());
    l.classe = static_cast<uint8_t>(classeMode(mode));
    l.montant = montant;
    l.total = total;
    textes.append(date).append(id).append(numero);
    lignes.push_back(l);
    if (montant != 0) {
      sommes[l.classe] += montant;
      ++nombres[l.classe];
    }
  }
  // The line just added (the newest record of the collection) moved to the
  // first place among those of its date, as the stable sort puts it.
  void placerDerniere() {
    const LigneModale l = lignes.back();
    const size_t k = borne(date(l));
    std::rotate(lignes.begin() + static_cast<long>(k), lignes.end() - 1, lignes.end());
  }
  void trier() {
    std::stable_sort(lignes.begin(), lignes.end(),
                     [&](const LigneModale& a, const LigneModale& b) { return date(a) < date(b); });
    textes.shrink_to_fit();
    lignes.shrink_to_fit();
  }
};

struct LigneOperation {
  uint32_t operation = 0;
  uint8_t cote = 0;  // 0 the only line, 1 a transfer's sending side, 2 its receiving side
};
struct PartieOperations {
  uint64_t generation = 0;
  std::vector<Operation> operations;  // not cancelled, sorted by date (stable)
  std::vector<LigneOperation> lignes;
  std::unordered_map<std::string_view, uint32_t> parId;  // into `operations`

  void etendre() {
    parId.clear();
    parId.reserve(operations.size());
    for (size_t i = 0; i < operations.size(); ++i) parId.emplace(operations[i].id, static_cast<uint32_t>(i));
    lignes.clear();
    lignes.reserve(operations.size() + 16);
    for (size_t i = 0; i < operations.size(); ++i) {
      const Operation& o = operations[i];
      if (o.type == "transfert") {
        lignes.push_back({static_cast<uint32_t>(i), 1});
        if (!o.versCompteId.empty()) lignes.push_back({static_cast<uint32_t>(i), 2});
      } else if (o.montant != 0) {  // a salary of 0 (taken by an advance) moves no money
        lignes.push_back({static_cast<uint32_t>(i), 0});
      }
    }
  }
  const std::string& date(const LigneOperation& l) const { return operations[l.operation].date; }
  size_t borne(std::string_view d) const {
    return static_cast<size_t>(
        std::lower_bound(lignes.begin(), lignes.end(), d,
                         [&](const LigneOperation& l, std::string_view x) { return date(l) < x; }) -
        lignes.begin());
  }
  const std::string& compte(const LigneOperation& l) const {
    const Operation& o = operations[l.operation];
    return l.cote == 2 ? o.versCompteId : o.compteId;
  }
  int64_t montant(const LigneOperation& l) const {
    const Operation& o = operations[l.operation];
    if (l.cote == 1) return -o.montant;
    if (l.cote == 2) return o.montant;
    return signeOperation(o) * o.montant;
  }
};

// Stock movements that enter the profit, in stored order (the order the pure
// computation adds them in).
struct LigneMouvement {
  uint32_t date = 0;
  uint8_t lDate = 0;
  uint8_t categorie = 0;
  double valeur = 0;  // −quantite × coutUnitaire
};
struct PartieMouvements {
  uint64_t generation = 0;
  std::string dates;
  std::vector<LigneMouvement> lignes;
  std::vector<std::string> longues;  // dates of more than 255 bytes (never written by this program)
};

struct PartieCreances {
  uint64_t generation = 0;
  std::vector<std::pair<std::string, int64_t>> lignes;  // date, amount
};

// ---- building ---------------------------------------------------------------------

// The fields a part reads, per collection.
constexpr std::string_view CHAMPS_VENTE[] = {"id", "numero", "date", "mode", "paye", "total", "annulee"};
constexpr std::string_view CHAMPS_ENCAISSEMENT[] = {"id", "numero", "date", "mode", "montant", "annule"};
constexpr std::string_view CHAMPS_ACHAT[] = {"id", "numero", "date", "mode", "paye", "annule"};
constexpr std::string_view CHAMPS_PAIEMENT[] = {"id", "numero", "date", "mode", "montant"};

// Adds one record's line to the part (nothing for a record that gives none);
// true when a line was added.
bool ajouterRecord(PartieModale& p, const ValeurBrute* v) {
  if (p.rang == 0) {
    if (boolDe(v[6])) return false;
    const int64_t paye = montantDe(v[4]);
    p.ajouter(texteDe(v[2]), texteDe(v[0]), texteDe(v[1]), texteDe(v[3]), paye > 0 ? paye : 0, montantDe(v[5]));
    return true;
  }
  const int64_t m = montantDe(v[4]);
  if (m <= 0 || (p.rang != 3 && boolDe(v[5]))) return false;
  p.ajouter(texteDe(v[2]), texteDe(v[0]), texteDe(v[1]), texteDe(v[3]), p.rang == 1 ? m : -m, 0);
  return true;
}

template <class F>
void selonRang(int rang, F f) {
  switch (rang) {
    case 0:
      f(CHAMPS_VENTE);
      break;
    case 1:
      f(CHAMPS_ENCAISSEMENT);
      break;
    case 2:
      f(CHAMPS_ACHAT);
      break;
    default:
      f(CHAMPS_PAIEMENT);
      break;
  }
}

std::shared_ptr<PartieModale> construireModale(const Stockage& s, std::string_view cle, int rang) {
  auto p = std::make_shared<PartieModale>();
  p->rang = rang;
  p->generation = s.generation(cle);
  selonRang(rang, [&](const auto& noms) { parcourirChamps(s, cle, noms, [&](const ValeurBrute* v) { ajouterRecord(*p, v); }); });
  p->trier();
  return p;
}

// Records put at the head of the collection since the part was made, and
// nothing else: they are read alone and put in place. nullptr when the part
// has to be built again.
constexpr size_t AJOUTS_REPRIS = 64;

std::shared_ptr<PartieModale> avecAjouts(const Stockage& s, std::string_view cle,
                                         std::shared_ptr<PartieModale>& p) {
  if (!p) return nullptr;
  auto n = s.ajoutsEnTeteDepuis(cle, p->generation);
  if (!n || *n > AJOUTS_REPRIS) return nullptr;
  const uint64_t generation = s.generation(cle);
  std::vector<Enregistrement> tete = s.page(cle, 0, *n);
  if (tete.size() != *n) return nullptr;
  // Readers still holding the part keep it unchanged.
  if (p.use_count() > 1) p = std::make_shared<PartieModale>(*p);
  selonRang(p->rang, [&](const auto& noms) {
    constexpr size_t N = std::size(std::remove_reference_t<decltype(noms)>{});
    ValeurBrute v[N];
    std::string tampons[N];
    // Oldest first, each before the lines of its date: the newest ends first.
    for (auto it = tete.rbegin(); it != tete.rend(); ++it)
      if (lireChamps(it->texte, noms, v, tampons) && ajouterRecord(*p, v)) p->placerDerniere();
  });
  p->generation = generation;
  return p;
}

std::shared_ptr<PartieOperations> construireOperations(const Stockage& s) {
  auto p = std::make_shared<PartieOperations>();
  p->generation = s.generation(cle::operations);
  s.pourChaque(cle::operations, [&](Enregistrement&& e) {
    auto o = Operation::lireTexte(e.texte);
    if (!o) return true;
    if (!o->annulee) p->operations.push_back(std::move(*o));
    return true;
  });
  std::stable_sort(p->operations.begin(), p->operations.end(),
                   [](const Operation& a, const Operation& b) { return a.date < b.date; });
  p->etendre();
  return p;
}

// One movement's line, when it enters the profit; `precedente` is the date
// of the line before it in the same pass (its text shared when equal).
std::optional<LigneMouvement> ligneMouvement(PartieMouvements& p, std::string_view texte,
                                             std::optional<LigneMouvement>& precedente, std::string& datePrecedente) {
  auto m = lireLigneMouvement(texte);
  if (!m) return std::nullopt;
  const int cat = categorieMouvement(m->type);
  if (cat == 0) return std::nullopt;
  LigneMouvement l;
  l.categorie = static_cast<uint8_t>(cat);
  l.valeur = -m->quantite * m->coutUnitaire;
  if (m->date.size() <= 255) {
    // The lines of one sale share their date: kept once.
    if (precedente && m->date == datePrecedente) {
      l.date = precedente->date;
    } else {
      l.date = static_cast<uint32_t>(p.dates.size());
      p.dates += m->date;
    }
    l.lDate = static_cast<uint8_t>(m->date.size());
    datePrecedente = m->date;
    precedente = l;
  } else {
    l.date = static_cast<uint32_t>(p.longues.size());
    l.lDate = 0;
    l.categorie |= 0x80;  // the date is in `longues`
    precedente.reset();
    p.longues.push_back(m->date);
  }
  return l;
}

std::shared_ptr<PartieMouvements> construireMouvements(const Stockage& s) {
  auto p = std::make_shared<PartieMouvements>();
  p->generation = s.generation(cle::mouvements);
  std::optional<LigneMouvement> precedente;
  std::string datePrecedente;
  s.pourChaque(cle::mouvements, [&](Enregistrement&& e) {
    if (auto l = ligneMouvement(*p, e.texte, precedente, datePrecedente)) p->lignes.push_back(*l);
    return true;
  });
  p->dates.shrink_to_fit();
  p->lignes.shrink_to_fit();
  return p;
}

// The movements put at the head of the log since the part was made: their
// lines go in front, in stored order (the order the profit adds them in).
std::shared_ptr<PartieMouvements> mouvementsAvecAjouts(const Stockage& s, std::shared_ptr<PartieMouvements>& p) {
  if (!p) return nullptr;
  auto n = s.ajoutsEnTeteDepuis(cle::mouvements, p->generation);
  if (!n || *n > AJOUTS_REPRIS) return nullptr;
  const uint64_t generation = s.generation(cle::mouvements);
  std::vector<Enregistrement> tete = s.page(cle::mouvements, 0, *n);
  if (tete.size() != *n) return nullptr;
  if (p.use_count() > 1) p = std::make_shared<PartieMouvements>(*p);
  std::vector<LigneMouvement> nouvelles;
  std::optional<LigneMouvement> precedente;
  std::string datePrecedente;
  for (const auto& e : tete)
    if (auto l = ligneMouvement(*p, e.texte, precedente, datePrecedente)) nouvelles.push_back(*l);
  p->lignes.insert(p->lignes.begin(), nouvelles.begin(), nouvelles.end());
  p->generation = generation;
  return p;
}

std::shared_ptr<PartieCreances> construireCreances(const Stockage& s) {
  auto p = std::make_shared<PartieCreances>();
  p->generation = s.generation(cle::creancesPerdues);
  static const std::string_view noms[] = {"id", "date", "montant"};
  parcourirChamps(s, cle::creancesPerdues, noms,
                  [&](const ValeurBrute* v) { p->lignes.emplace_back(std::string(texteDe(v[1])), montantDe(v[2])); });
  return p;
}

// The parts as kept in the store object (each notes the generation it follows).
template <class P>
std::shared_ptr<P>& emplacement(Environnement& env, std::string_view nom) {
  return etatDerive<std::shared_ptr<P>>(env.stockage, "tresorerie:" + std::string(nom));
}

std::shared_ptr<const PartieOperations> partieOperations(Environnement& env) {
  auto& p = emplacement<PartieOperations>(env, "operations");
  if (!p || p->generation != env.stockage.generation(cle::operations)) p = construireOperations(env.stockage);
  return p;
}

}  // namespace tresorerie

using namespace tresorerie;

Tresorerie Tresorerie::lire(Environnement& env) {
  Tresorerie t;
  const std::string_view cles[] = {cle::ventes, cle::encaissements, cle::achats, cle::paiementsFournisseurs};
  const char* const noms[] = {"ventes", "encaissements", "achats", "paiements"};
  std::shared_ptr<const PartieModale>* cibles[] = {&t.ventes_, &t.encaissements_, &t.achats_, &t.paiements_};
  for (int i = 0; i < 4; ++i) {
    auto& p = emplacement<PartieModale>(env, noms[i]);
    if (!p || p->generation != env.stockage.generation(cles[i]))
      if (!avecAjouts(env.stockage, cles[i], p)) p = construireModale(env.stockage, cles[i], i);
    *cibles[i] = p;
  }
  t.operations_ = partieOperations(env);
  auto& m = emplacement<PartieMouvements>(env, "mouvements");
  if (!m || m->generation != env.stockage.generation(cle::mouvements))
    if (!mouvementsAvecAjouts(env.stockage, m)) m = construireMouvements(env.stockage);
  t.mouvements_ = m;
  auto& c = emplacement<PartieCreances>(env, "creances");
  if (!c || c->generation != env.stockage.generation(cle::creancesPerdues)) c = construireCreances(env.stockage);
  t.creances_ = c;
  return t;
}

std::map<std::string, int64_t> Tresorerie::soldes(const std::vector<Compte>& comptes) const {
  std::map<std::string, int64_t> r;
  for (const auto& c : comptes) r.emplace(c.id, c.soldeOuverture);
  std::string parClasse[MODES_REGLEMENT.size()];
  for (size_t k = 0; k < MODES_REGLEMENT.size(); ++k) parClasse[k] = compteDuMode(comptes, MODES_REGLEMENT[k].nom);
  for (const PartieModale* p : {ventes_.get(), encaissements_.get(), achats_.get(), paiements_.get()})
    for (int k = 0; k < 3; ++k)
      if (p->nombres[k] > 0) r[parClasse[k]] += p->sommes[k];
  const PartieOperations& o = *operations_;
  for (const auto& l : o.lignes) r[o.compte(l)] += o.montant(l);
  return r;
}

EntreesSorties Tresorerie::entreesSorties(std::string_view debut, std::string_view fin) const {
  EntreesSorties r;
  auto ajouter = [&](int64_t m) {
    if (m > 0) r.entrees += m;
    else r.sorties += -m;
  };
  if (!(debut < fin)) return r;
  for (const PartieModale* p : {ventes_.get(), encaissements_.get(), achats_.get(), paiements_.get()}) {
    const size_t a = p->borne(debut), b = p->borne(fin);
    for (size_t i = a; i < b; ++i)
      if (p->lignes[i].montant != 0) ajouter(p->lignes[i].montant);
  }
  const PartieOperations& o = *operations_;
  const size_t a = o.borne(debut), b = o.borne(fin);
  for (size_t i = a; i < b; ++i)
    if (o.operations[o.lignes[i].operation].type != "transfert") ajouter(o.montant(o.lignes[i]));
  return r;
}

namespace {

// Walks the journal lines of [debut, fin) from the newest, as the reverse of
// the stable sort: the latest date first, and among lines of one date the
// last source (operations, then supplier payments, purchases, payments, sales)
// and the last of each source first.
template <class F>
void parcourirRecents(const PartieModale* const (&parties)[4], const PartieOperations& o, std::string_view debut,
                      std::string_view fin, F f) {
  if (!(debut < fin)) return;
  size_t bas[5], haut[5];
  for (int i = 0; i < 4; ++i) {
    bas[i] = parties[i]->borne(debut);
    haut[i] = parties[i]->borne(fin);
  }
  bas[4] = o.borne(debut);
  haut[4] = o.borne(fin);
  for (;;) {
    int choisi = -1;
    std::string_view meilleure;
    for (int i = 4; i >= 0; --i) {
      if (haut[i] == bas[i]) continue;
      std::string_view d = i == 4 ? std::string_view(o.date(o.lignes[haut[i] - 1]))
                                  : parties[i]->date(parties[i]->lignes[haut[i] - 1]);
      if (choisi < 0 || d > meilleure) {
        choisi = i;
        meilleure = d;
      }
    }
    if (choisi < 0) return;
    const size_t k = --haut[choisi];
    if (!f(choisi, k)) return;
  }
}

}  // namespace

std::vector<FluxArgent> Tresorerie::lignes(const std::vector<Compte>& comptes, std::string_view debut,
                                           std::string_view fin, std::string_view compteId, size_t nombre) const {
  std::vector<FluxArgent> r;
  if (nombre == 0) return r;
  std::string parClasse[MODES_REGLEMENT.size()];
  for (size_t k = 0; k < MODES_REGLEMENT.size(); ++k) parClasse[k] = compteDuMode(comptes, MODES_REGLEMENT[k].nom);
  const PartieModale* const parties[4] = {ventes_.get(), encaissements_.get(), achats_.get(), paiements_.get()};
  static const char* const prefixes[] = {"vente:", "enc:", "achat:", "paf:"};
  static const char* const natures[] = {"vente", "encaissement", "achat", "paiement-fournisseur"};
  static const char* const libelles[] = {"Vente", "Paiement d'un client", "Achat", "Paiement à un fournisseur"};
  const PartieOperations& o = *operations_;
  parcourirRecents(parties, o, debut, fin, [&](int source, size_t k) {
    if (source < 4) {
      const PartieModale& p = *parties[source];
      const LigneModale& l = p.lignes[k];
      if (l.montant == 0) return true;
      const std::string& compte = parClasse[l.classe];
      if (!compteId.empty() && compte != compteId) return true;
      r.push_back({prefixes[source] + std::string(p.id(l)), std::string(p.date(l)), compte, l.montant,
                   natures[source], libelles[source], std::string(p.numero(l))});
    } else {
      const LigneOperation& l = o.lignes[k];
      const std::string& compte = o.compte(l);
      if (!compteId.empty() && compte != compteId) return true;
      const Operation& op = o.operations[l.operation];
      std::string id = "op:" + op.id + (l.cote == 1 ? ":de" : l.cote == 2 ? ":vers" : "");
      r.push_back({std::move(id), op.date, compte, o.montant(l), op.type, op.libelle, op.numero});
    }
    return r.size() < nombre;
  });
  return r;
}

size_t Tresorerie::compter(const std::vector<Compte>& comptes, std::string_view debut, std::string_view fin,
                           std::string_view compteId) const {
  if (!(debut < fin)) return 0;
  size_t n = 0;
  std::string parClasse[MODES_REGLEMENT.size()];
  for (size_t k = 0; k < MODES_REGLEMENT.size(); ++k) parClasse[k] = compteDuMode(comptes, MODES_REGLEMENT[k].nom);
  for (const PartieModale* p : {ventes_.get(), encaissements_.get(), achats_.get(), paiements_.get()}) {
    const size_t a = p->borne(debut), b = p->borne(fin);
    for (size_t i = a; i < b; ++i)
      if (p->lignes[i].montant != 0 && (compteId.empty() || parClasse[p->lignes[i].classe] == compteId)) ++n;
  }
  const PartieOperations& o = *operations_;
  const size_t a = o.borne(debut), b = o.borne(fin);
  for (size_t i = a; i < b; ++i)
    if (compteId.empty() || o.compte(o.lignes[i]) == compteId) ++n;
  return n;
}

BeneficePeriode Tresorerie::benefice(std::string_view debut, std::string_view fin,
                                     const std::vector<std::string>& ids) const {
  SommeBenefice s;
  {
    const PartieModale& v = *ventes_;
    if (debut < fin)
      for (size_t i = v.borne(debut), b = v.borne(fin); i < b; ++i) s.ventes += v.lignes[i].total;
  }
  const PartieMouvements& m = *mouvements_;
  for (const auto& l : m.lignes) {
    std::string_view d = (l.categorie & 0x80) ? std::string_view(m.longues[l.date])
                                               : std::string_view(m.dates.data() + l.date, l.lDate);
    if (d < debut || d >= fin) continue;
    const int cat = l.categorie & 0x7f;
    if (cat == 1) s.coutVentes += l.valeur;
    else s.pertesStock += l.valeur;
  }
  const PartieOperations& o = *operations_;
  if (debut < fin)
    for (size_t i = std::lower_bound(o.operations.begin(), o.operations.end(), debut,
                                     [](const Operation& x, std::string_view d) { return x.date < d; }) -
                    o.operations.begin();
         i < o.operations.size() && o.operations[i].date < fin; ++i)
      s.operation(o.operations[i], ids);
  for (const auto& [d, montant] : creances_->lignes)
    if (d >= debut && d < fin) s.creancesPerdues += montant;
  return s.finir();
}

const Operation* Tresorerie::operation(std::string_view id) const {
  auto it = operations_->parId.find(id);
  return it == operations_->parId.end() ? nullptr : &operations_->operations[it->second];
}

void tresorerieApresOperation(Environnement& env, uint64_t generationAvant, const Operation& op, bool annulation) {
  auto& p = emplacement<PartieOperations>(env, "operations");
  if (!p || p->generation != generationAvant) {
    p.reset();
    return;
  }
  // Readers still holding the part keep it unchanged.
  if (p.use_count() > 1) p = std::make_shared<PartieOperations>(*p);
  auto& ops = p->operations;
  if (annulation) {
    for (auto it = ops.begin(); it != ops.end(); ++it)
      if (it->id == op.id) {
        ops.erase(it);
        break;
      }
  } else {
    if (!op.annulee) {
      Operation o = op;
      o.objet = Json::object();
      // The newest record of the collection: first among those of its date.
      auto at = std::lower_bound(ops.begin(), ops.end(), o.date,
                                 [](const Operation& x, const std::string& d) { return x.date < d; });
      ops.insert(at, std::move(o));
    }
  }
  p->etendre();
  p->generation = env.stockage.generation(cle::operations);
}

}  // namespace kobel
