/*
 * Checks that the kept treasury journal gives the same figures as the pure functions computed
 * afresh from the stored records. histoire fills a test store with random records from a seed, and
 * memesResultats sets the two sets of answers against each other by period and by account. The
 * tests alternate writes with calls to memesResultats, and that alternation matters: one reading
 * leaves a journal behind, which the next has to bring up to date after the writes in between.
 * Other tests cover a write refused for lack of room, records made by the sales and supplier
 * modules, and the store's count of head insertions, on which updating in place rests.
 */
#include "ui/money/journal/tresorerie.hpp"

#include <gtest/gtest.h>

#include <random>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/clients/pertes.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace {

// A random history written as the modules write it, with the odd damaged or
// unusual record (escapes, nested values, strings for numbers, missing ids).
void histoire(essai::Banc& b, uint32_t graine, size_t n) {
  // The standard fixes the sequence of mt19937, so a seed named in a failure message gives the
  // same history again. One more or one fewer draw anywhere shifts what all later records look
  // like.
  std::mt19937 alea(graine);
  // Gives 0 to k - 1, so tirage(10) == 0 holds about once in ten and tirage(3) used as a condition
  // is true twice in three.
  auto tirage = [&](uint32_t k) { return alea() % k; };
  // Sales draw from all five, the empty mode included. Purchases stop at the fourth and the two
  // kinds of payment at the third, so those never get an empty mode.
  const char* modes[] = {"Espèces", "Mobile money", "Banque", "Crédit", ""};
  // Steps of half a day from 1 March 2026 at midnight UTC: draw 0 is that midnight, draw 13 is 7
  // March at noon, draw 39 is 20 March at noon. The periods of memesResultats lie inside this
  // range.
  auto date = [&] {
    // Few distinct instants, so that many lines share one.
    return instantIso(1772323200000 + static_cast<int64_t>(tirage(40)) * 43200000);
  };
  std::vector<Json> ventes, encaissements, achats, paiements, operations, mouvements, creances;
  for (size_t i = 0; i < n; ++i) {
    // From 100 to 5000 by hundreds, so the half payment below stays a whole number.
    const int64_t total = 100 * (1 + tirage(50));
    // Two sales in three are paid in full. The rest split evenly between nothing paid and half
    // paid.
    Json v{{"id", "v" + std::to_string(i)}, {"numero", "REC-" + std::to_string(i)}, {"date", date()},
           {"lignes", Json::array({Json{{"articleId", "a"}, {"libelle", "Riz \"long\" \\ 5kg"}, {"quantite", 1}}})},
           {"total", total}, {"paye", tirage(3) ? total : (tirage(2) ? 0 : total / 2)},
           {"mode", modes[tirage(5)]}, {"annulee", tirage(10) == 0}};
    if (tirage(15) == 0) v["paye"] = "500";               // not a number: 0
    if (tirage(20) == 0) v["mode"] = "Mobile \u00e9\"x";  // an escape in a field read
    if (tirage(30) == 0) v.erase("id");                   // left out by every reading
    if (tirage(25) == 0) v["total"] = 2.5e2;              // other number forms
    if (tirage(40) == 0) v["paye"] = -0.0;
    ventes.push_back(v);
    // Both arms of the amount become a double, so the zero is stored as a decimal too. The half
    // unit in 250.5 makes both sides treat fractions alike.
    encaissements.push_back(Json{{"id", "e" + std::to_string(i)}, {"numero", "ENC-" + std::to_string(i)},
                                 {"date", date()}, {"clientId", "c"}, {"montant", tirage(4) ? 250.5 : 0},
                                 {"mode", modes[tirage(3)]}, {"annule", tirage(12) == 0}});
    achats.push_back(Json{{"id", "a" + std::to_string(i)}, {"numero", "ACH-" + std::to_string(i)}, {"date", date()},
                          {"lignes", Json::array()}, {"paye", 300 * tirage(4)}, {"mode", modes[tirage(4)]},
                          {"annule", tirage(9) == 0}});
    paiements.push_back(Json{{"id", "p" + std::to_string(i)}, {"numero", "PAF-" + std::to_string(i)}, {"date", date()},
                             {"montant", 40 * tirage(3)}, {"mode", modes[tirage(3)]}});
    // The draw tirage(9) below has to follow the length of this list: a type added without raising
    // it is never drawn, and a larger bound reads past the end.
    static const char* types[] = {"depense", "retrait", "apport", "transfert", "autre-recette", "ecart-caisse",
                                  "impot", "salaire", "echeance-pret"};
    Json o{{"id", "o" + std::to_string(i)}, {"numero", "OPE-2026-" + std::to_string(i)}, {"date", date()},
           {"type", types[tirage(9)]}, {"compteId", tirage(2) ? "caisse" : "banque"}, {"montant", 10 * (1 + tirage(90))},
           {"libelle", "op " + std::to_string(i)}, {"annulee", tirage(8) == 0}};
    // One transfer in four keeps no destination. When there is one, it differs from the source,
    // which is caisse or banque.
    if (o["type"] == "transfert" && tirage(4)) o["versCompteId"] = tirage(2) ? "mobile" : "tontine";
    if (o["type"] == "ecart-caisse" && tirage(2)) o["sens"] = -1;
    // memesResultats passes only "is" to the profit, so both sides must sort these two obligations
    // in the same way.
    if (o["type"] == "impot") o["obligationId"] = tirage(2) ? "is" : "tva";
    // The comma keeps both assignments under the if: a salary has its gross and its employer's
    // charges together, or neither.
    if (o["type"] == "salaire" && tirage(2)) o["brut"] = 5000, o["chargesPatronales"] = 800;
    if (o["type"] == "echeance-pret") o["interets"] = 7;
    operations.push_back(o);
    static const char* tm[] = {"vente", "annulation-vente", "perte", "casse", "ajustement", "achat", "initial"};
    // Thirds of a unit at costs such as 1000/7 have no exact binary form, so the last bits of a
    // sum can depend on the order of the additions. The strict equality on costs in memesResultats
    // then has something to catch.
    for (int k = 0; k < 2; ++k)
      mouvements.push_back(Json{{"id", "m" + std::to_string(i) + "-" + std::to_string(k)}, {"articleId", "a"},
                                {"magasinId", "principal"}, {"quantite", (tirage(2) ? -1.0 : 1.0) * (1 + tirage(3)) / 3.0},
                                {"type", tm[tirage(7)]}, {"coutUnitaire", 1000.0 / (1 + tirage(7))}, {"date", date()}});
    if (tirage(10) == 0)
      creances.push_back(Json{{"id", "c" + std::to_string(i)}, {"numero", "CPE"}, {"date", date()}, {"clientId", "c"},
                              {"montant", 75}, {"motif", "parti"}});
  }
  // Seeds 1, 3 and 5 store the sales as a collection, 2 and 4 as indented text. Each test that
  // loops over seeds therefore meets both forms.
  if (graine % 2) {
    b.stockage.enregistrerCollection(cle::ventes, ventes);
  } else {
    // Kept as a plain text (spaces, another layout), read leniently.
    b.stockage.ecrireTexte(cle::ventes, Json(ventes).dump(1));
  }
  b.stockage.enregistrerCollection(cle::encaissements, encaissements);
  b.stockage.enregistrerCollection(cle::achats, achats);
  b.stockage.enregistrerCollection(cle::paiementsFournisseurs, paiements);
  b.stockage.enregistrerCollection(cle::operations, operations);
  b.stockage.enregistrerCollection(cle::mouvements, mouvements);
  b.stockage.enregistrerCollection(cle::creancesPerdues, creances);
}

// Holds for any content of the store and writes nothing of its own, so it can be called after each
// change. The expected side is rebuilt from the stored records on each call, while
// Tresorerie::lire may start from what an earlier call left. contexte names the step in the
// failure message.
void memesResultats(essai::Banc& b, const std::string& contexte, size_t minimum = 0) {
  const DonneesArgent d = lireDonneesArgent(b.env);
  const auto journal = journalArgent(d);
  // Without a minimum, a history that produced no lines would pass the comparisons below by being
  // empty on both sides.
  EXPECT_GE(journal.size(), minimum);
  const Tresorerie t = Tresorerie::lire(b.env);
  EXPECT_EQ(t.soldes(d.comptes), soldesComptes(d.comptes, journal)) << contexte;
  // Bounds are compared as text, which follows time for ISO dates. "2026-03-05" sorts before any
  // instant of that day, so the first day is in, and "2026-03-12" before any of its own, so the
  // last is out. The third period starts and ends on instants that histoire can draw: noon on the
  // 7th counts, midnight on the 8th does not. The fourth is reversed and must give nothing.
  const std::pair<std::string, std::string> periodes[] = {
      {"0000", "9999"}, {"2026-03-05", "2026-03-12"}, {"2026-03-07T12:00:00.000Z", "2026-03-08T00:00:00.000Z"},
      {"2026-03-09", "2026-03-01"}};
  for (const auto& [debut, fin] : periodes) {
    const auto es = entreesSorties(journal, debut, fin);
    EXPECT_EQ(t.entreesSorties(debut, fin).entrees, es.entrees) << contexte << debut;
    EXPECT_EQ(t.entreesSorties(debut, fin).sorties, es.sorties) << contexte << debut;
    const auto a = t.benefice(debut, fin, {"is"});
    const auto e = beneficePeriode(d, debut, fin, {"is"});
    EXPECT_EQ(a.ventes, e.ventes);
    EXPECT_EQ(a.coutVentes, e.coutVentes);
    EXPECT_EQ(a.pertesStock, e.pertesStock);
    EXPECT_EQ(a.depenses, e.depenses);
    EXPECT_EQ(a.impotsBenefice, e.impotsBenefice);
    EXPECT_EQ(a.salaires, e.salaires);
    EXPECT_EQ(a.benefice, e.benefice) << contexte << debut;
    // The empty string stands for all accounts together. The expected lines are filtered here by
    // hand, start included and end excluded, rather than by a function under test.
    for (std::string compte : {"", "caisse", "mobile", "tontine"}) {
      // Newest first: the reverse of the journal's order.
      std::vector<std::string> attendu;
      for (auto it = journal.rbegin(); it != journal.rend(); ++it)
        if (it->date >= debut && it->date < fin && (compte.empty() || it->compteId == compte))
          attendu.push_back(it->id + "|" + it->compteId + "|" + std::to_string(it->montant) + "|" + it->nature + "|" +
                            it->libelle + "|" + it->reference + "|" + it->date);
      // Seven fields joined in one string: a single comparison of the two lists checks content,
      // order and number, and a failure shows the line that differs.
      std::vector<std::string> lu;
      for (const auto& l : t.lignes(d.comptes, debut, fin, compte))
        lu.push_back(l.id + "|" + l.compteId + "|" + std::to_string(l.montant) + "|" + l.nature + "|" + l.libelle + "|" +
                     l.reference + "|" + l.date);
      EXPECT_EQ(lu, attendu) << contexte << " " << debut << " " << compte;
      EXPECT_EQ(t.compter(d.comptes, debut, fin, compte), attendu.size());
      // The last argument caps the list. When fewer than 7 lines match, they all come back, hence
      // the min.
      auto premieres = t.lignes(d.comptes, debut, fin, compte, 7);
      EXPECT_EQ(premieres.size(), std::min<size_t>(7, attendu.size()));
    }
  }
}

}  // namespace

TEST(Tresorerie, MemesChiffresQueLesFonctionsPures) {
  // Each round reads once, then compares again after each group of writes, so the later
  // comparisons start from a journal already kept.
  for (uint32_t graine : {1u, 2u, 3u}) {
    essai::Banc b;
    histoire(b, graine, 300);
    // With 300 records of each kind, fewer than 500 lines would mean that whole collections were
    // not read.
    memesResultats(b, "graine " + std::to_string(graine), 500);
    // Writes through the operations, then another module's collection changing.
    Operation o = enregistrerOperation(b.env, {.type = "transfert", .compteId = "caisse", .montant = 777,
                                               .libelle = "dépôt", .date = "2026-03-05T11:00:00.000Z",
                                               .versCompteId = "banque"});
    // The transfer is dated 5 March, inside the history and not after it, so its lines have to
    // take their place by date.
    memesResultats(b, "après un transfert");
    annulerOperation(b.env, {o.id, "erreur"});
    // Whether o5 is already cancelled depends on the seed. Both outcomes are accepted, and the
    // comparison that follows must hold in either case.
    try {
      annulerOperation(b.env, {"o5", "erreur"});
    } catch (const ErreurMetier&) {
      // already cancelled in this history
    }
    memesResultats(b, "après deux annulations");
    // Put at the head of the collection although many sales are more recent: position in the store
    // and position in the journal are two different things. Its instant is also the very start of
    // the third period, where it must count.
    b.stockage.ajouterEnTete(cle::ventes, Json{{"id", "nouvelle"}, {"numero", "REC-X"}, {"date", "2026-03-07T12:00:00.000Z"},
                                               {"total", 900}, {"paye", 900}, {"mode", "Banque"}, {"annulee", false}});
    enregistrerCompte(b.env, {"banque", "Banque", "mobile", 500, false});  // the type changes: lines follow it
    memesResultats(b, "après une vente et un compte changé");
  }
}

TEST(Tresorerie, UneEcritureRefuseeNeLaissePasLaVueEnAvance) {
  int refus = 0, succes = 0;
  // The same thirty writes run under each page limit from 8 to 39, so that room runs out at
  // different points of the transaction.
  for (int pages = 8; pages < 40; ++pages) {
    essai::Banc b;
    // Called before the snapshot: should a first reading store anything, it is already part of
    // avant and does not pass for a difference later.
    lireComptes(b.env);
    enregistrerOperation(b.env, {.type = "apport", .compteId = "caisse", .montant = 100, .libelle = "a"});
    // Taken after the deposit of 100, this is the state a refused transaction has to bring back.
    // The treasury is then read once, so that a kept view exists before the writes and could run
    // ahead of the store if the refusal were not noticed.
    const auto avant = b.stockage.instantane();
    (void)Tresorerie::lire(b.env).soldes(lireComptes(b.env));
    b.stockage.limiterPages(pages);
    bool refuse = false;
    try {
      b.stockage.transaction([&] {
        // The long labels are there to use up pages: 30 times 400 characters is 12 000 for the
        // labels alone.
        for (int i = 0; i < 30; ++i)
          enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 10,
                                       .libelle = std::string(400, 'x')});
      });
    } catch (const ErreurStockage&) {
      refuse = true;
    }
    // Raised again before the checks, so that the readings below do not themselves meet the limit.
    b.stockage.limiterPages(1000000);
    const auto soldes = Tresorerie::lire(b.env).soldes(lireComptes(b.env));
    if (refuse) {
      ++refus;
      EXPECT_EQ(b.stockage.instantane(), avant) << pages;  // all or nothing
      // Only the deposit remains, even though several of the thirty expenses may have been
      // recorded before the refusal.
      EXPECT_EQ(soldes.at("caisse"), 100) << pages;
    } else {
      ++succes;
      // Thirty expenses of 10 on a deposit of 100 leave -200.
      EXPECT_EQ(soldes.at("caisse"), 100 - 300) << pages;
    }
  }
  // If no limit had refused anything, the rollback branch would never have been checked.
  EXPECT_GT(refus, 0);
}

TEST(Tresorerie, LesEnregistrementsDesAutresModules) {
  essai::Banc b;
  b.stockage.enregistrerCollection(cle::clients, {{{"id", "c1"}, {"nom", "Moussa Traoré"}}});
  b.stockage.enregistrerCollection(cle::articles, {{{"id", "riz"}, {"code", "ART-0001"}, {"nom", "Riz 25 kg"},
                                                    {"type", "article"}, {"prixVente", 10000}, {"actif", true}}});
  lireMagasins(b.env);
  SaisieFournisseur f;
  f.nom = "Sahel Distribution";
  const std::string fournisseur = enregistrerFournisseur(b.env, f).id;
  SaisieAchat na;
  na.fournisseurId = fournisseur;
  // Ten bags at 6000 make 60 000. With 3 000 paid at once, 57 000 stay owed, which leaves room for
  // the later supplier payment of 1 000.
  na.lignes = {LigneAchat{"riz", "", 10, 6000, nullptr}};
  na.paye = 3000;
  na.mode = "Banque";
  na.echeance = "2026-04-30";
  Achat a = enregistrerAchat(b.env, na);
  // A sale of 10 000 paid 4 000 in cash, then 6 000 by mobile money.
  SaisieVente saisie;
  LigneVente l;
  l.articleId = "riz";
  l.libelle = "Riz 25 kg";
  l.quantite = 1;
  l.prixUnitaire = 10000;
  saisie.lignes = {l};
  saisie.total = 10000;
  saisie.paye = 4000;
  saisie.mode = "Espèces";
  saisie.clientId = "c1";
  saisie.echeance = "2026-04-07";
  saisie.vendeur = "Awa";
  Vente v = enregistrerVente(b.env, saisie);
  // Exactly the 6 000 left of the sale, so the client owes nothing from here on. The written-off
  // debt and the second payment below both rely on that.
  Encaissement e = enregistrerEncaissement(b.env, {"c1", 6000, "Mobile money", "", ""});
  SaisiePaiementFournisseur np;
  np.fournisseurId = fournisseur;
  np.montant = 1000;
  np.mode = "Espèces";
  PaiementFournisseur p = enregistrerPaiementFournisseur(b.env, np);
  // Beyond what he owed, as an import may store it: no money moves.
  b.stockage.ajouterEnTete(cle::creancesPerdues, Json{{"id", "cpe1"}, {"numero", "CPE-2026-000001"},
                                                      {"date", b.env.maintenantIso()}, {"clientId", "c1"},
                                                      {"montant", 500}, {"motif", "parti"}});

  const auto comptes = lireComptes(b.env);
  auto soldes = Tresorerie::lire(b.env).soldes(comptes);
  // Each mode leads to its account: cash to caisse, 4 000 in from the sale and 1 000 out to the
  // supplier, mobile money to mobile, and the purchase's 3 000 to banque.
  EXPECT_EQ(soldes["caisse"], 4000 - 1000);
  EXPECT_EQ(soldes["mobile"], 6000);
  EXPECT_EQ(soldes["banque"], -3000);
  // The prefix of an id tells which kind of record the line comes from. The purchase was recorded
  // before the sale yet stands above it, so this order is not the order of the calls.
  std::vector<std::string> ids;
  for (const auto& x : Tresorerie::lire(b.env).lignes(comptes, "0000", "9999", "")) ids.push_back(x.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"paf:" + p.id, "achat:" + a.id, "enc:" + e.id, "vente:" + v.id}));
  const BeneficePeriode bp = Tresorerie::lire(b.env).benefice("0000", "9999");
  // The cost of sales is one bag at 6 000, not the 60 000 of the purchase: buying stock does not
  // lower the profit until the goods leave.
  EXPECT_EQ(bp.ventes, 10000);
  EXPECT_EQ(bp.coutVentes, 6000);  // the sale's exit at the purchase's cost
  // Counts against the profit although it gave no line in the list of ids above.
  EXPECT_EQ(bp.creancesPerdues, 500);
  memesResultats(b, "modules");
  // Recorded while the journal is kept: taken in place, same answers.
  SaisieVente s2 = saisieVente(v);
  s2.paye = 10000;
  s2.mode = "Banque";
  s2.echeance.clear();
  // Both generations must be read before the sale is recorded, since the counts below run from
  // them.
  const uint64_t gv = b.stockage.generation(cle::ventes), gm = b.stockage.generation(cle::mouvements);
  Vente v2 = enregistrerVente(b.env, s2);
  // What the sales module writes is head insertions only: nothing read again.
  EXPECT_EQ(b.stockage.ajoutsEnTeteDepuis(cle::ventes, gv), std::optional<size_t>(1));
  EXPECT_EQ(b.stockage.ajoutsEnTeteDepuis(cle::mouvements, gm), std::optional<size_t>(1));
  // He owes nothing: a payment that only an import stores.
  e.id = "enc2";
  // The same object is stored again under a new id and number, so it counts as a second payment
  // and not as a change to the first.
  e.numero = "ENC-2026-000002";
  e.montant = 1500;
  b.stockage.ajouterEnTete(cle::encaissements, e.versJson());
  memesResultats(b, "vente et paiement après la lecture");
  // Two bags have now left at 6 000 each.
  EXPECT_EQ(Tresorerie::lire(b.env).benefice("0000", "9999").coutVentes, 12000);
  annulerVente(b.env, {v2.id, "erreur"});
  annulerVente(b.env, {v.id, "erreur"});
  // The cash of the cancelled sale is gone and only the 1 000 paid to the supplier remains. The
  // client's payments are records of their own and survive the cancellation: 6 000 and 1 500.
  soldes = Tresorerie::lire(b.env).soldes(comptes);
  EXPECT_EQ(soldes["caisse"], -1000);
  EXPECT_EQ(soldes["mobile"], 6000 + 1500);
  EXPECT_EQ(Tresorerie::lire(b.env).benefice("0000", "9999").coutVentes, 0);  // the return cancels the cost
  memesResultats(b, "vente annulée");
}

// What the store tells of the records put at its head since a generation.
TEST(Tresorerie, AjoutsEnTeteDepuisUneGeneration) {
  essai::Banc b;
  Stockage& s = b.stockage;
  s.ajouterEnTete(cle::ventes, Json{{"id", "a"}});
  const uint64_t g0 = s.generation(cle::ventes);
  // Zero is a real answer, nothing added, and differs from the empty optional, which means the
  // changes were not head insertions alone.
  EXPECT_EQ(s.ajoutsEnTeteDepuis(cle::ventes, g0), std::optional<size_t>(0));
  s.ajouterEnTete(cle::ventes, Json{{"id", "b"}});
  s.ajouterEnTete(cle::clients, Json{{"id", "x"}});  // another key changes nothing here
  s.ajouterEnTete(cle::ventes, Json{{"id", "c"}});
  // b and c only; the client record went under another key.
  EXPECT_EQ(s.ajoutsEnTeteDepuis(cle::ventes, g0), std::optional<size_t>(2));
  const uint64_t g1 = s.generation(cle::ventes);
  s.remplacer(cle::ventes, Json{{"id", "a"}, {"x", 1}});  // not a head insertion
  // The replacement voids the count from both marks, the old one and the one taken just before it.
  EXPECT_FALSE(s.ajoutsEnTeteDepuis(cle::ventes, g0));
  EXPECT_FALSE(s.ajoutsEnTeteDepuis(cle::ventes, g1));
  const uint64_t g2 = s.generation(cle::ventes);
  try {
    // The insertion is undone by the throw. The answer from g2 is then unknown and not 0, so a
    // reader that took d into its view in the meantime has to build it again.
    s.transaction([&] {
      s.ajouterEnTete(cle::ventes, Json{{"id", "d"}});
      throw ErreurMetier(std::string("non"));
    });
  } catch (const ErreurMetier&) {
  }
  EXPECT_FALSE(s.ajoutsEnTeteDepuis(cle::ventes, g2));  // rolled back
  const uint64_t g3 = s.generation(cle::ventes);
  s.ajouterEnTete(cle::ventes, Json{{"id", "e"}});
  EXPECT_EQ(s.ajoutsEnTeteDepuis(cle::ventes, g3), std::optional<size_t>(1));
  // An addition at the end breaks the count as a replacement does, even after a valid head
  // insertion.
  s.ajouterEnFin(cle::ventes, Json{{"id", "f"}});
  EXPECT_FALSE(s.ajoutsEnTeteDepuis(cle::ventes, g3));
}

// Sales, payments and movements recorded after the journal was kept are put
// into it in place; any other change builds the part again. Either way the
// answers are those of the pure functions.
TEST(Tresorerie, AjoutsRepris) {
  for (uint32_t graine : {4u, 5u}) {
    essai::Banc b;
    histoire(b, graine, 200);
    memesResultats(b, "départ");
    std::mt19937 alea(graine);
    const char* modes[] = {"Espèces", "Mobile money", "Banque", "Crédit"};
    auto date = [&] { return instantIso(1772323200000 + static_cast<int64_t>(alea() % 40) * 43200000); };
    // The rounds add 1, 4, 7, 10, 13 then 16 sales. The comparison that ends each one leaves the
    // journal up to date, so the next only has that batch to take in.
    for (int tour = 0; tour < 6; ++tour) {
      for (int k = 0; k < 1 + tour * 3; ++k) {
        const std::string n = std::to_string(tour) + "-" + std::to_string(k);
        const std::string d = date();
        // The sale, the movement and the payment of one k share the date d, which gives equal
        // instants across collections. Nothing is paid when k is a multiple of 3, and k = 4, 9 and
        // 14 are cancelled.
        b.stockage.ajouterEnTete(cle::ventes, Json{{"id", "nv" + n}, {"numero", "REC-N" + n}, {"date", d},
                                                   {"total", 700 + k}, {"paye", k % 3 ? 700 : 0},
                                                   {"mode", modes[alea() % 4]}, {"annulee", k % 5 == 4}});
        b.stockage.ajouterEnTete(cle::mouvements,
                                 Json{{"id", "nm" + n}, {"articleId", "a"}, {"magasinId", "principal"},
                                      {"quantite", -1.0 / 3.0}, {"type", k % 2 ? "vente" : "perte"},
                                      {"coutUnitaire", 1000.0 / 7}, {"date", d}});
        if (k % 2)
          b.stockage.ajouterEnTete(cle::encaissements,
                                   Json{{"id", "ne" + n}, {"numero", "ENC-N" + n}, {"date", d}, {"clientId", "c"},
                                        {"montant", 250.5}, {"mode", modes[alea() % 3]}, {"annule", false}});
        // Such a record is a head insertion for the store but gives no line, so the number of
        // insertions and the number of new lines differ.
        if (k == 2 && tour == 3) b.stockage.ajouterEnTete(cle::ventes, Json{{"numero", "sans id"}});
      }
      // nv0-0 dates from the first round. Its new version has another date and amount, so the old
      // line must go and not merely be joined by a new one.
      if (tour == 4) b.stockage.remplacer(cle::ventes, Json{{"id", "nv0-0"}, {"date", date()}, {"total", 1}, {"paye", 1}});
      memesResultats(b, "tour " + std::to_string(tour));
    }
    // More than a part takes in one go: built again.
    for (int k = 0; k < 80; ++k)
      b.stockage.ajouterEnTete(cle::ventes, Json{{"id", "lot" + std::to_string(k)}, {"date", date()}, {"total", 5},
                                                 {"paye", 5}, {"mode", "Banque"}, {"annulee", false}});
    memesResultats(b, "lot");
  }
}

}  // namespace kobel
