// Customers: the record and its operation, the credit positions (pure and
// from the store), the ceiling test, and the customers screen.
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/sales/clients/pertes.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/imprimables/imprimables.hpp"
#include "ui/sales/clients/releve.hpp"

namespace kobel {

// GoogleTest finds this printer by argument-dependent lookup in kobel, so it must stand here and
// not in the unnamed namespace below, where that lookup would not see it. A failed comparison of
// two positions then shows their fields in words.
void PrintTo(const PositionCredit& p, std::ostream* os) {
  *os << "{" << p.clientId << " du=" << p.du << " plusAncienne=" << p.plusAncienne << " echeance=" << p.echeance
      << " retard=" << p.joursRetard << " ouvertes=[";
  for (const auto& v : p.ventesOuvertes) *os << v.venteId << ":" << v.reste << " ";
  *os << "]}";
}

namespace {

using essai::venteACredit;

// One refused input: its field ("" for a refusal of no field), its message
// (not compared when empty) and the store unchanged.
void refuseSansEcrire(essai::Banc& b, const std::function<void()>& ecrire, const std::string& champ,
                      const std::string& message) {
  // The snapshot has to be taken before ecrire runs: the last check compares the whole of it, so a
  // refusal that had already changed another list, such as the journal, fails too.
  const auto avant = b.stockage.instantane();
  // refusDe runs the operation and gives back the refused field and the message. An empty message
  // is read as "the input was accepted".
  const auto [champRefuse, messageRefuse] = essai::refusDe(ecrire);
  EXPECT_FALSE(messageRefuse.empty()) << "accepté : " << champ << " " << message;
  EXPECT_EQ(champRefuse, champ) << messageRefuse;
  // Length cases pass an empty message: their wording is left free, but the check above still asks
  // for some message.
  if (!message.empty()) {
    EXPECT_EQ(messageRefuse, message);
  }
  EXPECT_EQ(b.stockage.instantane(), avant) << messageRefuse;
}

// A sale on credit (see venteACredit).
template <class... A>
Vente vente(A&&... a) {
  // Forwarding just the arguments given leaves the defaults to venteACredit. By position they are
  // id, customer, date, total, part paid at the counter, due date and cancelled.
  return venteACredit(std::forward<A>(a)...);
}

// The default id is made of customer, amount and date, so two payments alike in all three share
// it. Give an id when they must differ, as the random test does. numero is the same for all of
// them.
Encaissement paiement(std::string client, int64_t montant, std::string date = "2026-03-20T10:00:00.000Z",
                      bool annule = false, std::string id = "") {
  Encaissement e;
  // client and date are read here before they are moved from below; setting the id any later would
  // build it from emptied strings.
  e.id = id.empty() ? "enc-" + client + "-" + std::to_string(montant) + date : id;
  e.numero = "ENC-2026-000001";
  e.clientId = std::move(client);
  e.montant = montant;
  e.date = std::move(date);
  e.mode = "Espèces";
  e.annule = annule;
  return e;
}

// ---- positions: a table of cases ------------------------------------------------------

struct CasPosition {
  const char* nom;
  std::vector<Vente> ventes;  // stored order: newest first
  std::vector<Encaissement> paiements;
  // The day the delay is counted from, as YYYY-MM-DD. It is passed in, so the table does not
  // depend on a clock.
  std::string aujourdhui;
  // Expected position of customer "a" (nullopt: no position at all).
  std::optional<PositionCredit> attendue;
};

PositionCredit position(int64_t du, std::string plusAncienne, std::string echeance, int64_t retard,
                        std::vector<VenteOuverte> ouvertes) {
  return PositionCredit{"a", du, std::move(plusAncienne), std::move(echeance), retard, std::move(ouvertes)};
}

// Payments are pooled per customer and spent on the open sales from the oldest on, whatever the
// payments' own dates. In the first case 1200 settles v1 (1000) and leaves 200 for v2 (500): 300
// is due, and v2 becomes the oldest open sale. In the carry-over case a payment of 5 March covers
// part of a sale of 9 March.
TEST(PositionsCredit, TableDeCas) {
  const std::string d1 = "2026-03-01T09:00:00.000Z", d5 = "2026-03-05T09:00:00.000Z", d9 = "2026-03-09T09:00:00.000Z";
  // With no due date on the sale, it falls seven days after the local day of the sale: 5 March
  // gives 12 March. The delay is today minus that date, and 0 when that is not positive. Sales of
  // equal date are paid in stored order: 500 settles vA (400) and leaves 300 on vB. A valid
  // payment alone gives a position with nothing due, whereas a cancelled one, or a sale paid in
  // full at the counter, gives none.
  const std::vector<CasPosition> cas = {
      {"la plus ancienne d'abord, échéance par défaut",
       {vente("v2", "a", d5, 500), vente("v1", "a", d1, 1000)}, {paiement("a", 1200)}, "2026-03-10",
       position(300, d5, "2026-03-12", 0, {{"v2", 300}})},
      {"échéance donnée par la vente",
       {vente("v2", "a", d5, 500, 0, "2026-03-06"), vente("v1", "a", d1, 1000)}, {paiement("a", 1200)}, "2026-03-10",
       position(300, d5, "2026-03-06", 4, {{"v2", 300}})},
      {"paiements partiels cumulés",
       {vente("v1", "a", d1, 1000, 100)}, {paiement("a", 300), paiement("a", 200, d5)}, "2026-03-05",
       position(400, d1, "2026-03-08", 0, {{"v1", 400}})},
      {"paiement au-delà de la dette : rien de dû, pas de solde créditeur",
       {vente("v1", "a", d1, 1000)}, {paiement("a", 1500)}, "2026-03-20", position(0, "", "", 0, {})},
      {"l'argent restant va à la vente suivante (report)",
       {vente("v2", "a", d9, 1000), vente("v1", "a", d1, 1000)}, {paiement("a", 1500, d5)}, "2026-03-10",
       position(500, d9, "2026-03-16", 0, {{"v2", 500}})},
      {"seulement des paiements", {}, {paiement("a", 800)}, "2026-03-10", position(0, "", "", 0, {})},
      {"vente annulée jamais ouverte",
       {vente("v2", "a", d5, 700, 0, "", true), vente("v1", "a", d1, 1000)}, {}, "2026-03-05",
       position(1000, d1, "2026-03-08", 0, {{"v1", 1000}})},
      {"vente entièrement payée au comptoir", {vente("v1", "a", d1, 1000, 1000)}, {}, "2026-03-05", std::nullopt},
      {"paiement annulé ignoré",
       {vente("v1", "a", d1, 1000)}, {paiement("a", 600, d5, true)}, "2026-03-05",
       position(1000, d1, "2026-03-08", 0, {{"v1", 1000}})},
      {"un seul paiement annulé : pas de position", {}, {paiement("a", 600, d5, true)}, "2026-03-05", std::nullopt},
      {"créance perdue comptée comme un paiement",
       {vente("v1", "a", d1, 1000)},
       encaissementsAvecPertes({paiement("a", 200)}, {CreancePerdue{"p1", "CPE-2026-000001", d9, "a", 800, "Parti", {}}}),
       "2026-03-20", position(0, "", "", 0, {})},
      {"échéance le 10, aujourd'hui le 15 : 5 jours",
       {vente("v1", "a", d1, 1000, 0, "2026-03-10")}, {}, "2026-03-15",
       position(1000, d1, "2026-03-10", 5, {{"v1", 1000}})},
      {"échéance aujourd'hui : pas de retard",
       {vente("v1", "a", d1, 1000, 0, "2026-03-15")}, {}, "2026-03-15",
       position(1000, d1, "2026-03-15", 0, {{"v1", 1000}})},
      // 23:30 UTC is 00:30 the next day in Niamey: the due date counts from the local day.
      {"vente après minuit heure locale",
       {vente("v1", "a", "2026-03-01T23:30:00.000Z", 1000)}, {}, "2026-03-10",
       position(1000, "2026-03-01T23:30:00.000Z", "2026-03-09", 1, {{"v1", 1000}})},
      {"dates égales : l'ordre enregistré",
       {vente("vA", "a", d1, 400), vente("vB", "a", d1, 400)}, {paiement("a", 500)}, "2026-03-02",
       position(300, d1, "2026-03-08", 0, {{"vB", 300}})},
  };
  for (const auto& c : cas) {
    PositionsCredit p = positionsCredit(c.ventes, c.paiements, c.aujourdhui);
    const PositionCredit* trouvee = p.trouver("a");
    // Presence is asserted first, so the optional read on the next line holds a value whenever a
    // position was found. The mismatch stops the table here, while a wrong figure lets the other
    // cases run.
    ASSERT_EQ(trouvee != nullptr, c.attendue.has_value()) << c.nom;
    if (trouvee) EXPECT_EQ(*trouvee, *c.attendue) << c.nom;
  }
}

TEST(PositionsCredit, OrdreDesClients) {
  const std::string d = "2026-03-01T09:00:00.000Z";
  // Stored newest first: b's open sale is met first, then a's; c and d only pay,
  // d before c in the payment list; a cancelled sale of e counts for nothing.
  std::vector<Vente> ventes = {vente("1", "b", d, 100), vente("2", "e", d, 100, 0, "", true), vente("3", "a", d, 100),
                               vente("4", "b", d, 100), vente("5", "", d, 100)};
  // The payment and the sale with an empty customer id must give no position. These payments are
  // dated 20 March, after the day passed as today, and still count.
  std::vector<Encaissement> paiements = {paiement("d", 5), paiement("a", 5), paiement("c", 5), paiement("", 5)};
  PositionsCredit p = positionsCredit(ventes, paiements, "2026-03-02");
  std::vector<std::string> ordre;
  for (const auto& x : p.liste()) ordre.push_back(x.clientId);
  // Customers with an open sale come first, in the stored order of the sales, then those who have
  // just paid, in payment order. So a keeps the place of its sale although d's payment is listed
  // before its own.
  EXPECT_EQ(ordre, (std::vector<std::string>{"b", "a", "d", "c"}));
  EXPECT_EQ(p.du("b"), 200);
  EXPECT_EQ(p.du("a"), 95);
  EXPECT_EQ(p.du("inconnu"), 0);
}

TEST(PositionsCredit, DepassePlafond) {
  Client c;
  c.id = "a";
  c.plafond = 10000;
  // The ceiling is compared with the debt plus the new amount and may be reached but not passed:
  // 8000 + 2000 = 10000 is accepted, 2001 is one too many.
  EXPECT_FALSE(depassePlafond(&c, 8000, 2000));
  EXPECT_TRUE(depassePlafond(&c, 8000, 2001));
  // A ceiling of 0 means no limit, and so does a null customer below.
  c.plafond = 0;
  EXPECT_FALSE(depassePlafond(&c, 8000, 1000000));
  EXPECT_FALSE(depassePlafond(nullptr, 8000, 1000000));
}

// ---- positions from the store equal the full computation --------------------------------

void poserVente(essai::Banc& b, const Vente& v) { b.stockage.ajouterEnTete(cle::ventes, v.versJson()); }
// Like poserVente, this puts the record at the head of its list without going through a business
// operation: no rule is applied to it, and the list stays newest first.
void poserPaiement(essai::Banc& b, const Encaissement& e) { b.stockage.ajouterEnTete(cle::encaissements, e.versJson()); }
// A write-off as an import stores it, whatever the customer owes.
void poserPerte(essai::Banc& b, const std::string& client, int64_t montant, const std::string& id) {
  b.stockage.ajouterEnTete(cle::creancesPerdues, Json{{"id", id}, {"numero", "CPE-2026-" + id}, {"date", b.env.maintenantIso()},
                                                      {"clientId", client}, {"montant", montant}, {"motif", "Parti"}});
}

// Each step makes one random change to the store, then compares the positions read from it with
// the full computation, taken as the reference. The seed is fixed, so a failing step, printed as
// "pas", comes back on the next run. A new way of writing sales, payments or write-offs deserves a
// branch of its own in the switch.
TEST(PositionsCredit, LuesDansLeMagasinEgalesAuCalculComplet) {
  std::mt19937 alea(12);
  auto tirage = [&](int n) { return static_cast<int>(alea() % static_cast<unsigned>(n)); };
  essai::Banc b;
  const std::vector<std::string> clients = {"a", "b", "c", "d", "e"};
  std::vector<std::string> ventes;
  std::map<std::string, std::string> sauvegarde;
  for (int pas = 0; pas < 400; ++pas) {
    const std::string client = clients[tirage(5)];
    // Sixty possible instants, half a day apart, from 25 February to 26 March 2026. With so few,
    // equal dates come up and the tie rule is exercised as well.
    const std::string date = instantIso(1772000000000 + static_cast<int64_t>(tirage(60)) * 86400000 / 2);
    switch (tirage(6)) {
      case 0:
      case 1: {
        // Totals run from 100 to 3000. About one sale in eight has no customer, and about one in
        // three has the whole, half or a third of its total paid at once, so some sales are stored
        // that must not count as open. The due date is either left out or the day of the sale.
        int64_t total = 100 * (1 + tirage(30));
        Vente v = vente("v" + std::to_string(pas), tirage(8) ? client : "", date, total,
                        tirage(3) ? 0 : total / (1 + tirage(3)), tirage(2) ? "" : date.substr(0, 10));
        poserVente(b, v);
        // This list must match the ids in the store: a cancellation picks one of them and reads
        // the row found without testing it. That is why the branches that rewrite or restore the
        // sales rebuild it.
        ventes.push_back(v.id);
        break;
      }
      case 2: poserPaiement(b, paiement(client, 50 * (1 + tirage(40)), date, tirage(10) == 0, "e" + std::to_string(pas))); break;
      case 3:
        if (!ventes.empty()) {  // a cancellation
          auto e = b.stockage.chercher(cle::ventes, ventes[tirage(static_cast<int>(ventes.size()))]);
          // The stored record is read, changed and written back whole, as a cancellation changes a
          // row in place. The same sale may be drawn twice and is then cancelled again.
          Vente v = Vente::lire(*lireJson(e->texte));
          v.annulee = true;
          v.annuleeLe = date;
          v.motifAnnulation = "Erreur";
          b.stockage.remplacer(cle::ventes, v.versJson());
        }
        break;
      case 4: poserPerte(b, client, 100 * (1 + tirage(10)), "p" + std::to_string(pas)); break;
      case 5:
        switch (tirage(4)) {
          // No row changes here, just the day, by 0 to 2 days. The delays must follow even though
          // nothing was written.
          case 0: b.horloge.avancer(86400000LL * tirage(3)); break;
          case 1: {  // the whole list written again: in another order, or with changed, gone and new sales
            auto liste = b.stockage.lireCollection(cle::ventes);
            if (tirage(2)) {
              // Swapping the two ends changes the order and no figure. The order still matters,
              // for it settles equal dates and the order of the customers.
              if (liste.size() > 2) std::swap(liste[0], liste[liste.size() - 1]);
            } else {
              // Setting 100 as paid can open or close a sale: one of 1000 paid in full is now open
              // for 900, while one of 100 is closed.
              if (!liste.empty()) liste[tirage(static_cast<int>(liste.size()))]["paye"] = 100;
              if (liste.size() > 1) liste.erase(liste.begin() + tirage(static_cast<int>(liste.size())));
              // The test for an empty list keeps tirage from being called with 0, which would
              // divide by zero.
              liste.insert(liste.begin() + (liste.empty() ? 0 : tirage(static_cast<int>(liste.size()))),
                           vente("r" + std::to_string(pas), client, date, 700).versJson());
            }
            b.stockage.enregistrerCollection(cle::ventes, liste);
            ventes.clear();
            for (const auto& j : liste) ventes.push_back(j["id"].get<std::string>());
            break;
          }
          case 2:  // a restore: of the data as they are, or of an earlier backup
            // Putting back the same data must also leave the kept table right. The earlier backup
            // can be drawn once step 10 has taken one.
            if (tirage(2) && !sauvegarde.empty()) b.stockage.remplacerTout(sauvegarde);
            else b.stockage.remplacerTout(b.stockage.instantane());
            ventes.clear();
            for (const auto& j : b.stockage.lireCollection(cle::ventes)) ventes.push_back(j["id"].get<std::string>());
            break;
          case 3: {  // the list written by another program, in another spacing: kept as a text
            Json liste = Json::array();
            for (auto& j : b.stockage.lireCollection(cle::ventes)) liste.push_back(j);
            b.stockage.ecrireTexte(cle::ventes, liste.dump(1));
            break;
          }
        }
        break;
    }
    // A backup at steps 10, 60, 110 and so on, so that a restore can bring back sales since
    // changed or removed.
    if (pas % 50 == 10) sauvegarde = b.stockage.instantane();
    auto lues = positionsClients(b.env);
    PositionsCredit completes = positionsCompletes(b.env);
    // The kept table holds exactly the open credit sales of the rows.
    if (b.stockage.estCollection(cle::ventes)) {
      // When the sales are kept as one text this count is skipped, but the positions are still
      // compared below.
      Stockage::Requete q(b.stockage, "SELECT COUNT(*) FROM ventes_credit");
      size_t ouvertes = 0;
      for (const auto& j : b.stockage.lireCollection(cle::ventes)) {
        Vente v = Vente::lire(j);
        // Open here depends on the sale's own row: not cancelled, with a customer, and not fully
        // paid at the counter. Later payments do not count, so a sale they have settled still has
        // its row in ventes_credit.
        ouvertes += !v.annulee && !v.clientId.empty() && v.total > v.paye;
      }
      ASSERT_TRUE(q.ligne());
      ASSERT_EQ(static_cast<size_t>(q.entier(0)), ouvertes) << "pas " << pas;
    }
    ASSERT_EQ(*lues, completes) << "pas " << pas;
    for (const auto& c : clients) {
      const PositionCredit* p = completes.trouver(c);
      PositionCredit seule = positionClient(b.env, c);
      // positionClient returns a record even for a customer without a position; in that case just
      // the zero debt is compared.
      EXPECT_EQ(seule.du, p ? p->du : 0) << c << " pas " << pas;
      if (p) EXPECT_EQ(seule, *p) << c << " pas " << pas;
    }
  }
}

// A store written before the open credit sales were kept beside the rows:
// its first opening fills them.
TEST(PositionsCredit, MagasinAncienCompleteALOuverture) {
  // The process id keeps two runs at the same time from sharing the file.
  const std::string chemin = ::testing::TempDir() + "/kobel-credit-" + std::to_string(::getpid()) + ".sqlite3";
  // SQLite may leave a -wal and a -shm file beside the database. All three go, or rows of an
  // earlier run could come back.
  for (const char* s : {"", "-wal", "-shm"}) std::remove((chemin + s).c_str());
  {
    // The inner block closes this first bench before the file is opened again below; the filling
    // under test happens at that second opening.
    essai::Banc b(1774944900000, false, chemin);
    poserVente(b, vente("v1", "a", "2026-03-01T09:00:00.000Z", 1000));
    poserVente(b, vente("v2", "b", "2026-03-02T09:00:00.000Z", 500, 500));
    // The sales rows stay while the table of open sales and its state table are emptied, which
    // gives the store its older shape.
    Stockage::Requete(b.stockage, "DELETE FROM ventes_credit").executer();
    Stockage::Requete(b.stockage, "DELETE FROM ventes_credit_etat").executer();
  }
  essai::Banc b(1774944900000, false, chemin);
  // v2 was paid in full, 500 of 500, so v1 is the one sale to be filled in.
  EXPECT_EQ(positionsClients(b.env)->du("a"), 1000);
  EXPECT_EQ(*positionsClients(b.env), positionsCompletes(b.env));
  // b still has the database open at this point. On POSIX the names can be removed already, and
  // the space is freed once the files are closed.
  for (const char* s : {"", "-wal", "-shm"}) std::remove((chemin + s).c_str());
}

// ---- the customer operation --------------------------------------------------------------

TEST(EnregistrerClient, CreationCodesEtPlafond) {
  essai::Banc b;
  // The name loses its control characters, here an escape and U+0085 written as two UTF-8 bytes,
  // and its outer spaces. The negative ceiling is brought to 0 and not refused.
  Client c1 = enregistrerClient(b.env, {.nom = "  Awa\x1b Maïga\xc2\x85 ", .telephone = " 90 00 00 01 ", .plafond = -50});
  EXPECT_EQ(c1.code, "CLI-0001");
  EXPECT_EQ(c1.nom, "Awa Maïga");
  EXPECT_EQ(c1.telephone, " 90 00 00 01 ");  // as typed
  EXPECT_EQ(c1.plafond, 0);
  EXPECT_EQ(c1.creeLe, "2026-03-31T08:15:00.000Z");
  // Put straight into the store, this customer shows that the next code follows the codes present
  // and not the number of customers: two are stored, yet the next is CLI-0010.
  b.stockage.ajouterEnTete(cle::clients, Json{{"id", "x"}, {"code", "CLI-0009"}, {"nom", "Ancien"}});
  Client c2 = enregistrerClient(b.env, {.nom = "Ali", .plafond = 1501});
  EXPECT_EQ(c2.code, "CLI-0010");
  EXPECT_EQ(c2.plafond, 1501);
  auto stockes = b.stockage.lireCollection(cle::clients);
  ASSERT_EQ(stockes.size(), 3u);
  EXPECT_EQ(stockes[0]["id"], c2.id);  // newest first
  // The exact text is compared, so the order of the keys counts, and fields left blank must be
  // written as empty strings.
  EXPECT_EQ(stockes[0].dump(), R"({"id":")" + c2.id +
                                   R"(","code":"CLI-0010","nom":"Ali","telephone":"","adresse":"","plafond":1501,"note":"","creeLe":"2026-03-31T08:15:00.000Z"})");
  auto journal = b.stockage.lireCollection(cle::journal);
  // Two entries for three customers: the one put straight into the store went through no operation
  // and left no trace in the journal.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0]["action"], "client_cree");
  EXPECT_EQ(journal[0]["detail"], "CLI-0010 Ali");
}

TEST(EnregistrerClient, MiseAJourGardeIdCodeDateEtChampsInconnus) {
  essai::Banc b;
  // fidelite is not part of the input. The update must lay its fields over the stored object, as
  // building a new one would lose the points.
  b.stockage.ajouterEnTete(cle::clients, Json{{"id", "k1"}, {"code", "CLI-0042"}, {"nom", "Awa"}, {"telephone", "1"},
                                              {"creeLe", "2025-01-01T00:00:00.000Z"}, {"fidelite", {{"points", 3}}}});
  Client c = enregistrerClient(b.env, {.id = "k1", .nom = "awa ", .telephone = "1", .plafond = 5000,
                                       .note = "Ligne 1\nLigne 2\x07"});
  EXPECT_EQ(c.id, "k1");
  auto j = b.stockage.lireCollection(cle::clients).at(0);
  EXPECT_EQ(j["code"], "CLI-0042");
  EXPECT_EQ(j["nom"], "awa");  // its own name, in another case: accepted
  EXPECT_EQ(j["telephone"], "1");
  EXPECT_EQ(j["note"], "Ligne 1\nLigne 2");  // a note keeps its line breaks
  EXPECT_EQ(j["creeLe"], "2025-01-01T00:00:00.000Z");
  EXPECT_EQ(j["plafond"], 5000);
  EXPECT_EQ(j["fidelite"]["points"], 3);
  EXPECT_EQ(b.stockage.lireCollection(cle::journal).at(0)["action"], "client_modifie");
}

TEST(EnregistrerClient, RefusSansRienEcrire) {
  essai::Banc b;
  // This customer gives the duplicate cases something to collide with. Names are compared once
  // cleaned and without regard to case, accented letters included, so "AWA\x07 MAÏGA" is the same
  // name.
  enregistrerClient(b.env, {.nom = "Awa Maïga"});
  struct Cas {
    SaisieClient saisie;
    std::string champ, message;  // champ "": a refusal of no field
  } cas[] = {
      {{.id = "fantome", .nom = "Ali"}, "", "Client introuvable."},
      {{.nom = "   "}, "nom", "Le nom du client est obligatoire."},
      {{.nom = "\x07\x1b\xc2\x9b "}, "nom", "Le nom du client est obligatoire."},
      {{.nom = " awa maïga  "}, "nom", "Un client porte déjà ce nom."},
      {{.nom = "AWA\x07 MAÏGA"}, "nom", "Un client porte déjà ce nom."},
      {{.nom = std::string(LONGUEUR_NOM + 1, 'x')}, "nom", ""},
      {{.nom = "Ali", .telephone = std::string(LONGUEUR_LIBELLE + 1, '9')}, "telephone", ""},
      {{.nom = "Ali", .adresse = std::string(LONGUEUR_NOTE + 1, 'a')}, "adresse", ""},
      {{.nom = "Ali", .plafond = 2'000'000'000'000}, "plafond", "Montant trop grand : au plus 1 000 000 000 000."},
      {{.nom = "Ali", .note = std::string(LONGUEUR_NOTE + 1, 'n')}, "note", ""},
  };
  // The cases share one bench, which works because a refusal writes nothing: each of them meets
  // the same store.
  for (const auto& c : cas) refuseSansEcrire(b, [&] { enregistrerClient(b.env, c.saisie); }, c.champ, c.message);
}

// ---- write-offs ------------------------------------------------------------------------------

TEST(CreancesPerdues, CeQueLeClientDoitEtRefus) {
  essai::Banc b;
  // Three situations: a owes 1500 (2000 less 500 paid at once), b owes 10, and r has paid his 700
  // and owes nothing, so his write-off must be refused.
  b.stockage.enregistrerCollection(cle::clients, {{{"id", "a"}, {"nom", "Awa"}}, {{"id", "b"}, {"nom", "Bala"}},
                                                  {{"id", "r"}, {"nom", "Rien"}}});
  poserVente(b, vente("v1", "a", "2026-03-01T10:00:00.000Z", 2000, 500, "2026-03-08"));
  poserVente(b, vente("v2", "b", "2026-03-02T10:00:00.000Z", 10));
  poserVente(b, vente("v3", "r", "2026-03-02T10:00:00.000Z", 700));
  poserPaiement(b, paiement("r", 700));
  struct Cas {
    SaisieCreancePerdue saisie;
    std::string champ, message;  // champ "": a refusal of no field
  } cas[] = {
      {{"fantome", "Parti"}, "clientId", "Client introuvable."},
      {{"", "Parti"}, "clientId", "Client introuvable."},
      {{"a", "  "}, "motif", "Indiquez le motif."},
      {{"a", "\x07\x1b\xc2\x85"}, "motif", "Indiquez le motif."},
      {{"a", std::string(LONGUEUR_NOTE + 1, 'm')}, "motif", ""},
      {{"r", "Parti"}, "", "Ce client ne doit plus rien."},
  };
  for (const auto& c : cas) refuseSansEcrire(b, [&] { enregistrerCreancePerdue(b.env, c.saisie); }, c.champ, c.message);

  // The amount is what he owes, whatever a screen believed.
  CreancePerdue p1 = enregistrerCreancePerdue(b.env, {"a", " Parti\x07 au village "});
  CreancePerdue p2 = enregistrerCreancePerdue(b.env, {"b", "Décédé"});
  // The refused attempts above used up no number: the series still starts at 000001.
  EXPECT_EQ(p1.numero, "CPE-2026-000001");
  EXPECT_EQ(p2.numero, "CPE-2026-000002");
  EXPECT_EQ(p1.montant, 1500);
  EXPECT_EQ(p2.montant, 10);
  EXPECT_EQ(p1.motif, "Parti au village");
  EXPECT_EQ(positionClient(b.env, "a").du, 0);
  // The snapshot is taken again after the two write-offs, so that the refused second one for a can
  // be compared with it.
  const auto apres = b.stockage.instantane();
  EXPECT_THROW(enregistrerCreancePerdue(b.env, {"a", "Encore"}), ErreurMetier);  // he owes nothing now
  EXPECT_EQ(b.stockage.instantane(), apres);
  EXPECT_TRUE(b.stockage.lireCollection(cle::journal).empty());  // no audit event

  ASSERT_EQ(creancesPerduesDuClient(b.env, "a").size(), 1u);
  poserPaiement(b, paiement("a", 300));
  auto liste = encaissementsAvecPertes(b.env);
  // Two payments, then two write-offs, each group newest first. A write-off is presented as a
  // payment, with its own number and its reason as the note, which is how it lowers the debt in
  // the same computation.
  ASSERT_EQ(liste.size(), 4u);
  EXPECT_EQ(liste[0].montant, 300);  // the payments first
  EXPECT_EQ(liste[2].numero, "CPE-2026-000002");
  EXPECT_EQ(liste[3].mode, "Espèces");
  EXPECT_EQ(liste[3].note, "Parti au village");
  EXPECT_FALSE(liste[3].annule);
}

// ---- the statement ---------------------------------------------------------------------------

TEST(Releve, SoldeCourantResteAPayerEtEchappement) {
  essai::Banc b;
  Client c;
  c.id = "a";
  c.code = "CLI-0007";
  c.nom = "Awa & \"Fils\"";
  // Given newest first, with a cancelled sale and one of another customer among them: pageReleve
  // has to filter and sort by itself.
  std::vector<Vente> ventes = {vente("v3", "a", "2026-03-02T09:00:00.000Z", 9999, 0, "", true),
                               vente("v2", "a", "2026-03-05T09:00:00.000Z", 500),
                               vente("v1", "a", "2026-03-01T09:00:00.000Z", 1000), vente("v9", "z", "2026-03-01", 77)};
  std::vector<Encaissement> paiements = {paiement("a", 1200, "2026-03-06T09:00:00.000Z"),
                                         paiement("a", 50, "2026-03-07T09:00:00.000Z", true)};
  // The amount owed is passed in by the caller; 300 agrees with the lines, 1000 + 500 - 1200.
  std::string page = pageReleve(b.env, c, ventes, paiements, 300);
  EXPECT_NE(page.find("Awa &amp; &quot;Fils&quot;"), std::string::npos);
  EXPECT_EQ(page.find("Awa & \"Fils\""), std::string::npos);
  EXPECT_NE(page.find("<title>Relevé CLI-0007</title>"), std::string::npos);
  // The invoice's header band, the document's block on the right.
  EXPECT_NE(page.find("<div class=\"document\"><h1>RELEVÉ DE COMPTE</h1>"), std::string::npos);
  // Running balances 1 000, 1 500, 300, then the amount owed.
  size_t p1 = page.find("1\u202f000 FCFA</td></tr>"), p2 = page.find("1\u202f500 FCFA</td></tr>"),
         p3 = page.find("300 FCFA</td></tr>");
  // These must be asserted before the order is compared: npos is the largest size_t, so a missing
  // last balance would pass as coming after the others.
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  ASSERT_NE(p3, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  EXPECT_NE(page.find("Reste à payer</td><td class=\"montant\">300 FCFA"), std::string::npos);
  EXPECT_EQ(page.find("9\u202f999"), std::string::npos);  // the cancelled sale
  // The search also matches the end of a longer amount. A new figure ending in 77, or in 50 for
  // the next line, would make these checks fail.
  EXPECT_EQ(page.find("77 FCFA"), std::string::npos);     // another customer's
  EXPECT_EQ(page.find("50 FCFA"), std::string::npos);     // the cancelled payment
}

// Thousands of sales give a statement above what the host opens: the host is
// not called and the message says why.
TEST(Releve, TropGrandPourLePosteDitEnMots) {
  essai::Banc b;
  Client c;
  c.id = "a";
  c.code = "CLI-0001";
  c.nom = std::string(150, 'n');
  std::vector<Vente> ventes;
  for (int i = 0; i < 14000; ++i) ventes.push_back(vente("v" + std::to_string(i), "a", "2026-03-01T09:00:00.000Z", 1000));
  // Checks the premise: if the page became shorter or the limit higher, the test would stop here
  // instead of going on with a statement that fits.
  ASSERT_GT(pageReleve(b.env, c, ventes, {}, 0).size(), TAILLE_MAX_IMPRIMABLE);
  Contexte ctx(b.env, b.session);
  // The refusal must reach the user as an effect of the context and not as an exception.
  EXPECT_NO_THROW(imprimerReleve(ctx, c, ventes, {}, 0));
  for (const auto& a : b.hote.appels) EXPECT_NE(a.commande, "open_commercial_document");
  // Banc::effets reads the effects from an object with an "effets" key, so the context's list is
  // wrapped in one. Exactly one alert is expected.
  auto messages = essai::Banc::effets(Json{{"effets", ctx.effets()}}, "alerte");
  ASSERT_EQ(messages.size(), 1u);
  // Just the start is compared, so what stands inside the parenthesis may change freely.
  EXPECT_TRUE(messages[0].starts_with("Ce document est trop volumineux pour être ouvert (")) << messages[0];
}

}  // namespace
}  // namespace kobel
