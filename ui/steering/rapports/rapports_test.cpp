/*
 * Records sales, customers, articles, expenses and a salary on a test bench, builds reports from
 * them and compares the parsed cells with expected values. vente() records the sales; rapport()
 * builds a file and passes its text to lireCsv(), so most cases compare plain cells without
 * quoting. Each case has its own bench and shares no records with the others. The last case goes
 * through the screen instead and looks at the calls the host received and the alerts raised.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/paie/paie.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"
#include "ui/steering/rapports/rapports.hpp"

namespace kobel {
namespace {

using essai::Banc;
using Rangs = std::vector<std::vector<std::string>>;

// The file's rows and cells, quotes removed (every cell is quoted).
Rangs lireCsv(std::string texte) {
  if (texte.rfind("\xEF\xBB\xBF", 0) == 0) texte.erase(0, 3);
  Rangs r(1);
  std::string cellule;
  bool dedans = false;
  // Inside quotes a doubled quote stands for one quote and ; is plain text. Outside, only a quote,
  // ; and CR LF count, and other characters are dropped. So "a"";b";"c" gives two cells, a";b and
  // c.
  for (size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (dedans) {
      if (c == '"' && i + 1 < texte.size() && texte[i + 1] == '"') cellule += '"', ++i;
      else if (c == '"') dedans = false;
      else cellule += c;
    } else if (c == '"') dedans = true;
    else if (c == ';') r.back().push_back(std::move(cellule)), cellule.clear();
    else if (c == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n') {
      // The clear() is needed after the move: a moved-from string has unspecified content, which
      // could otherwise lead the next cell.
      r.back().push_back(std::move(cellule)), cellule.clear();
      r.emplace_back();
      ++i;
    }
  }
  // No separator follows the last cell, so it is stored here. A text ending in CR LF would give
  // one more row with an empty cell, and the row counts below leave no room for one.
  r.back().push_back(std::move(cellule));
  return r;
}

Rangs rapport(Banc& b, std::string_view id, bool voitSalaires = true) {
  auto f = construireRapport(b.env, id, voitSalaires);
  // EXPECT_TRUE does not stop the test. With an unknown id the caller gets an empty table, and its
  // ASSERT_EQ on the row count ends the case before a row is indexed.
  EXPECT_TRUE(f && !f->tropGrand);
  return f ? lireCsv(f->texte) : Rangs{};
}

Vente vente(Banc& b, std::string date, std::string client, int64_t total, int64_t paye, std::string libelle) {
  // Only a sale with something left to pay gets a due date; a fully paid one passes an empty
  // string.
  Vente v = essai::venteACredit("", std::move(client), std::move(date), total, paye, paye < total ? "2026-04-30" : "");
  v.lignes[0].libelle = std::move(libelle);
  // Returns the sale as saved, whose id and number the cases use to cancel it and to find its row.
  return enregistrerVente(b.env, saisieVente(v));
}

}  // namespace

TEST(Rapports, VentesEtClients) {
  Banc b;  // 31 March 2026
  const Client awa = enregistrerClient(b.env, {.nom = "Awa"});
  enregistrerClient(b.env, {.nom = "Bala", .telephone = "96 00 00 00"});
  vente(b, "2026-03-30T10:00:00.000Z", awa.id, 5000, 1000, "Riz \"long\"; 25 kg");
  const Vente v = vente(b, "2026-03-31T08:00:00.000Z", "", 700, 700, "=SOMME(A1)");
  annulerVente(b.env, {v.id, "Erreur"});

  const Rangs ventes = rapport(b, "ventes");
  ASSERT_EQ(ventes.size(), 3u);
  EXPECT_EQ(ventes[0], (std::vector<std::string>{"Numéro", "Date", "Client", "Articles", "Total", "Payé", "Reste dû",
                                                 "État"}));
  // The newest sale comes first. Cancelled, it keeps its row and amounts and is marked in the last
  // column. 08:00 UTC reads 09:00 local, and the = sign, not being first in its cell, is left as
  // typed.
  EXPECT_EQ(ventes[1], (std::vector<std::string>{v.numero, "31/03/2026 09:00:00", "", "1 × =SOMME(A1)", "700", "700",
                                                 "0", "Annulée"}));
  EXPECT_EQ(ventes[2][2], "Awa");
  EXPECT_EQ(ventes[2][3], "1 × Riz \"long\"; 25 kg");
  EXPECT_EQ(ventes[2][6], "4000");
  EXPECT_EQ(ventes[2][7], "Valide");

  const Rangs clients = rapport(b, "clients");
  ASSERT_EQ(clients.size(), 3u);
  // Stored order, newest first.
  EXPECT_EQ(clients[1], (std::vector<std::string>{"CLI-0002", "Bala", "96 00 00 00", "0", "", "0"}));
  // 4000 is what Awa's sale leaves unpaid, 5000 − 1000, and the date is the due date set by
  // vente().
  EXPECT_EQ(clients[2], (std::vector<std::string>{"CLI-0001", "Awa", "", "4000", "2026-04-30", "0"}));
}

TEST(Rapports, StockSansServicesValeurDuNiveauPositif) {
  Banc b;
  const Article riz = enregistrerArticle(b.env, {.nom = "Riz", .prixAchat = 1000, .stockDepart = 3});
  enregistrerArticle(b.env, {.nom = "Livraison", .type = "service"});
  const Article vieux = enregistrerArticle(b.env, {.nom = "Vieux", .prixAchat = 200, .stockDepart = 1});
  // Archiving is an ordinary save of the same article with actif turned off.
  SaisieArticle archive = saisieArticle(vieux);
  archive.actif = false;
  enregistrerArticle(b.env, archive);
  mouvementManuel(b.env, {riz.id, "", -5, "perte", 0, ""});  // level −2
  const Rangs s = rapport(b, "stocks");
  // The header and two rows: the service is left out, while the archived article is still listed
  // with its 1 × 200.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], (std::vector<std::string>{"Code", "Article", "Quantité", "Coût moyen", "Valeur"}));
  EXPECT_EQ(s[1], (std::vector<std::string>{vieux.code, "Vieux", "1", "200", "200"}));
  // 3 − 5 gives −2, shown as it is, but a level below zero is worth 0 and not −2000.
  EXPECT_EQ(s[2], (std::vector<std::string>{riz.code, "Riz", "-2", "1000", "0"}));
}

TEST(Rapports, BeneficeDesDouzeMoisLocaux) {
  Banc b;
  vente(b, "2026-02-28T23:30:00.000Z", "", 1000, 1000, "Sucre");  // 00:30 on 1 March in Niamey
  enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 300, .libelle = "Loyer",
                               .date = "2026-03-31T07:00:00.000Z", .categorie = "Loyer"});
  // Built without rapport(), which returns only the rows, because the file name is checked too.
  const auto f = construireRapport(b.env, "benefice", true);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->nom, "benefice-2026.csv");
  const Rangs r = lireCsv(f->texte);
  // The header and twelve months: a month without records still has its row of zeros.
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[1], (std::vector<std::string>{"janvier 2026", "0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(r[2][1], "0");  // February holds nothing
  EXPECT_EQ(r[3], (std::vector<std::string>{"mars 2026", "1000", "0", "300", "0", "0", "0", "700"}));
  EXPECT_EQ(r[12][0], "décembre 2026");
}

TEST(Rapports, MouvementsSansSalairesPourQuiNeLesVoitPas) {
  Banc b;
  enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 300, .libelle = "-Loyer",
                               .categorie = "Loyer"});
  SaisieEmploye e;
  e.nom = "Issa";
  e.montantBase = 50000;
  e.dateEntree = "2026-01-01";
  const Employe issa = enregistrerEmploye(b.env, e);
  payerSalaire(b.env, {.employeId = issa.id, .mois = "2026-02", .compteId = "caisse"});
  // Both tables come from the same records, so the one row between them is the salary payment.
  const Rangs tout = rapport(b, "tresorerie", true), sans = rapport(b, "tresorerie", false);
  ASSERT_EQ(tout.size(), 3u);
  ASSERT_EQ(sans.size(), 2u);
  // The leading apostrophe makes a spreadsheet take the cell as text and not as a formula starting
  // with a minus sign.
  EXPECT_EQ(sans[1][3], "'-Loyer");
  EXPECT_EQ(sans[1][6], "300");
}

TEST(Rapports, EcranCartesEtExport) {
  Banc b(1774944900000, true);
  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("v", "Vendeur", "Actif", "1234")});
  b.magasinSession[std::string(CLE_SESSION)] = "p";
  std::string h = Banc::html(b.ouvrir("rapports"));
  size_t avant = 0;
  for (const auto& r : RAPPORTS) {
    const size_t p = h.find("data-testid=\"rapport-" + std::string(r.id) + "\"");
    ASSERT_NE(p, std::string::npos) << r.id;
    // Strictly rising positions prove that the cards follow the order of RAPPORTS.
    EXPECT_GT(p, avant) << r.id;
    avant = p;
  }
  b.hote.reponses["save_report_csv"] = ResultatHote::succes("/home/awa/Téléchargements/etat-stock.csv");
  auto rep = b.envoyer("rapports.exporter", Json::object(), "stocks");
  ASSERT_EQ(b.hote.appels.back().commande, "save_report_csv");
  EXPECT_EQ(b.hote.appels.back().arguments["filename"], "etat-stock.csv");
  EXPECT_NE(Banc::html(rep).find("CSV enregistré : /home/awa/Téléchargements/etat-stock.csv"), std::string::npos);
  // Replaces the earlier answer to the same command, so the next export fails and the host's
  // message must reach the user as the alert.
  b.hote.reponses["save_report_csv"] = ResultatHote::echec("Disque plein");
  rep = b.envoyer("rapports.exporter", Json::object(), "ventes");
  EXPECT_EQ(Banc::effets(rep, "alerte"), std::vector<std::string>{"Disque plein"});

  // A seller has no reports: the forged event is refused and nothing is saved.
  b.magasinSession[std::string(CLE_SESSION)] = "v";
  // Counted after the switch to the seller, so an equal count afterwards means the event caused no
  // host call of any kind.
  const size_t appels = b.hote.appels.size();
  b.envoyer("rapports.exporter", Json::object(), "ventes");
  EXPECT_EQ(b.hote.appels.size(), appels);
}

}  // namespace kobel
