/*
 * Checks the till in two layers. The pure rules get carts and typed texts built in memory: a cart
 * goes through calculer, then verifierVente, and becomes a sale through venteDeCaisse if no
 * message came back. The screen tests send events to a bench that holds a store, a session and a
 * clock, then read the HTML, the effects and the stored records. On screen a sale takes two steps,
 * caisse.valider to open the confirmation and caisse.confirmer to write, and several tests change
 * something between the two. Each test builds its own bench, or one per pass of its loop, so carts
 * and records don't leak from one to the next.
 */
#include "ui/sales/caisse/caisse.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/formats.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// An article that exists in memory only: the cart rules need its id, name and price, not a store.
Article article(std::string id, std::string nom, int64_t prix) {
  Article a;
  a.id = std::move(id);
  a.nom = std::move(nom);
  a.prixVente = prix;
  return a;
}

// A line with no articleId, so it refers to no article in the store. The label is a filler; tests
// use it where only quantity times price matters.
LigneVente ligne(double quantite, double prix) {
  LigneVente l;
  l.libelle = "x";
  l.quantite = quantite;
  l.prixUnitaire = prix;
  return l;
}

// Expected messages pass through formatMontant, so the tests don't fix how an amount is grouped or
// labelled.
std::string montant(int64_t m) { return formatMontant(m); }

}  // namespace

TEST(CaisseRegles, CodeNettoyeDesCaracteresDeControle) {
  // The literals are split after each \x escape because a hex escape takes in every hex digit that
  // follows: unsplit, the 6001 would become part of the \x02. The high bytes are UTF-8, two for
  // each of NEXT LINE, the no-break space and é, so a cleaner that dropped everything above 0x7F
  // would fail the café row.
  for (auto [brut, propre] : std::vector<std::pair<std::string, std::string>>{
           {"6001234567890", "6001234567890"},
           {"  ART-0001 \t", "ART-0001"},
           {"\x02" "6001234567890\r\n", "6001234567890"},  // a scanner's prefix and suffix
           {"60012\x1d" "34567", "6001234567"},            // a group separator inside
           {"\x7f" "ABC\xc2\x85", "ABC"},                   // DEL, then C1 NEXT LINE
           {"\xc2\xa0 café \xc2\xa0", "café"},             // no-break spaces round it, é kept
           {"\r\n\t ", ""},
       })
    EXPECT_EQ(nettoyerCode(brut), propre) << brut;
}

TEST(CaisseRegles, PanierLignesEtQuantites) {
  std::vector<LigneVente> p;
  Article riz = article("a1", "Riz", 3200);
  // The same article at the same price adds to the line already there: three calls give one line
  // of 3.
  ajouterArticle(p, riz);
  ajouterArticle(p, riz);
  ajouterArticle(p, riz);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].quantite, 3);
  EXPECT_EQ(p[0].libelle, "Riz");
  // A new price is a new line; the older line keeps its price.
  riz.prixVente = 3500;
  ajouterArticle(p, riz);
  ASSERT_EQ(p.size(), 2u);
  // The price is part of what identifies a line. Merging on the id alone would reprice the three
  // bags already in the cart from 3 200 to 3 500.
  EXPECT_EQ(p[1].prixUnitaire, 3500);
  EXPECT_EQ(p[1].quantite, 1);

  // Free lines: a label and an amount above 0, rounded to a whole unit.
  EXPECT_FALSE(ajouterLigneLibre(p, "   ", "500"));
  EXPECT_FALSE(ajouterLigneLibre(p, "Réparation", "0"));
  EXPECT_FALSE(ajouterLigneLibre(p, "Réparation", ""));
  EXPECT_FALSE(ajouterLigneLibre(p, "Réparation", "-5"));
  EXPECT_FALSE(ajouterLigneLibre(p, "Réparation", "abc"));
  // 0,4 is above 0 as typed but rounds to 0, so the amount has to be judged after rounding.
  EXPECT_FALSE(ajouterLigneLibre(p, "Réparation", "0,4"));
  ASSERT_EQ(p.size(), 2u);
  // Shows the accepted way of typing: a space between thousands, a decimal comma, spaces round the
  // label. 1250.5 rounds up to 1251.
  EXPECT_TRUE(ajouterLigneLibre(p, "  Réparation ", "1 250,5"));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].libelle, "Réparation");
  EXPECT_TRUE(p[2].articleId.empty());
  EXPECT_EQ(p[2].prixUnitaire, 1251);
  EXPECT_EQ(p[2].quantite, 1);

  // "−" lowers, then removes at 1 or less; "+" raises.
  diminuer(p, 0);
  EXPECT_EQ(p[0].quantite, 2);
  augmenter(p, 2);
  EXPECT_EQ(p[2].quantite, 2);
  // A half unit is already at 1 or less, so lowering removes the line instead of leaving -0.5. The
  // free line then moves from index 2 to index 1, which is why an index is good only until the
  // next removal.
  p[1].quantite = 0.5;
  diminuer(p, 1);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].libelle, "Réparation");
  // An index past the end leaves the cart as it was.
  diminuer(p, 7);  // no such line
  EXPECT_EQ(p.size(), 2u);

  // Quantities are kept to three decimals, halves up: 1.2345 becomes 1.235. Empty or 0 means one
  // unit, while a negative or tiny value is raised to the smallest quantity, 0.001. Text that
  // isn't a plain number, an exponent included, and an amount as large as two thousand million
  // give nullopt, so a caller can tell a refusal from a quantity.
  for (auto [texte, attendue] : std::vector<std::pair<std::string, std::optional<double>>>{
           {"0", 1.0}, {"", 1.0}, {"0.0004", 0.001}, {"2,5", 2.5}, {"1.2345", 1.235}, {"-3", 0.001},
           {"abc", std::nullopt}, {"1e3", std::nullopt}, {"2000000000", std::nullopt}})
    EXPECT_EQ(quantiteSaisie(texte), attendue) << texte;
}

TEST(CaisseRegles, ReglementEtVerifications) {
  Client awa;
  awa.id = "c1";
  awa.nom = "Awa";
  awa.plafond = 10000;
  // The ceiling keeps its default here, which stands for no limit: a row below lets this customer
  // take 3 000 more with 900 000 already owed.
  Client sansPlafond;
  sansPlafond.id = "c2";
  // One row is what was typed, the customer and what they already owe (du), then the expected
  // results. An empty message means the sale is accepted; modeEnregistre is compared only in that
  // case.
  struct Cas {
    std::vector<LigneVente> panier;
    std::string remise, mode, montant;
    const Client* client;
    int64_t du;
    int64_t total, paye, rendu, reste;
    std::string message, modeEnregistre;
  };
  const std::string espece(MODE_ESPECES), mobile(MODE_MOBILE_MONEY), credit(MODE_CREDIT);
  const std::vector<Cas> cas = {
      // Mobile money, the amount left empty: fully paid in mobile money.
      {{ligne(1, 3200)}, "", mobile, "", nullptr, 0, 3200, 3200, 0, 0, "", mobile},
      // Cash, 5 000 handed over for 3 200: 1 800 back, 3 200 paid.
      {{ligne(1, 3200)}, "", espece, "5000", nullptr, 0, 3200, 3200, 1800, 0, "", espece},
      // Credit, nothing paid.
      {{ligne(1, 3000)}, "", credit, "0", &sansPlafond, 0, 3000, 0, 0, 3000, "", credit},
      {{ligne(1, 3000)}, "", credit, "", &sansPlafond, 0, 3000, 0, 0, 3000, "", credit},
      // Credit with 1 000 already paid: the part paid is cash.
      {{ligne(1, 3000)}, "", credit, "1000", &sansPlafond, 0, 3000, 1000, 0, 2000, "", espece},
      // A remainder without a customer.
      {{ligne(1, 3000)}, "", espece, "1000", nullptr, 0, 3000, 1000, 0, 2000,
       "Il reste " + montant(2000) + " à payer : choisissez le client qui doit cette somme.", ""},
      // A discount equal to the total, an empty cart.
      {{ligne(1, 3000)}, "3000", espece, "", nullptr, 0, 0, 0, 0, 0, "Ajoutez au moins un article.", ""},
      {{}, "", espece, "", nullptr, 0, 0, 0, 0, 0, "Ajoutez au moins un article.", ""},
      // A negative discount counts as 0; the line product is rounded halves up.
      {{ligne(3, 333.335)}, "-50", espece, "", nullptr, 0, 1000, 1000, 0, 0, "", espece},
      // Ceiling 10 000 with 8 000 owed: 2 000 more passes, 2 001 is refused.
      {{ligne(1, 3000)}, "", espece, "1000", &awa, 8000, 3000, 1000, 0, 2000, "", espece},
      {{ligne(1, 3000)}, "", espece, "999", &awa, 8000, 3000, 999, 0, 2001,
       "Ce crédit dépasse le plafond accordé à ce client (" + montant(10000) + ").", ""},
      {{ligne(1, 3000)}, "", credit, "", &sansPlafond, 900000, 3000, 0, 0, 3000, "", credit},
      // A negative amount handed over counts as 0.
      {{ligne(1, 3000)}, "", espece, "-20", &sansPlafond, 0, 3000, 0, 0, 3000, "", credit},
      // Unreadable entries stop at their message.
      {{ligne(1, 3000)}, "", espece, "12abc", nullptr, 0, 3000, 3000, 0, 0, "Nombre illisible.", ""},
  };
  // The index is printed with each failure, since the rows have no name; it counts from 0.
  for (size_t i = 0; i < cas.size(); ++i) {
    const Cas& c = cas[i];
    SaisieCaisse s{c.panier, c.remise, c.mode, c.montant};
    // The calculation comes first because the check reads its result, including any reading error,
    // and the sale is built from both.
    CalculCaisse k = calculer(s);
    EXPECT_EQ(k.total, c.total) << i;
    EXPECT_EQ(k.reglement.paye, c.paye) << i;
    EXPECT_EQ(k.reglement.rendu, c.rendu) << i;
    EXPECT_EQ(k.reglement.reste, c.reste) << i;
    const std::string message = verifierVente(s, k, c.client, c.du);
    // For this row the table's text is only a marker. What is checked is that the message shown is
    // the calculation's own erreurMontant, whatever its wording. The totals above still hold: an
    // unreadable amount is counted like an empty one, 3 000 paid out of 3 000.
    if (c.message == "Nombre illisible.") {
      EXPECT_FALSE(message.empty()) << i;
      EXPECT_EQ(message, k.erreurMontant) << i;
      continue;
    }
    EXPECT_EQ(message, c.message) << i;
    // A refused cart never reaches venteDeCaisse, so its recorded mode is left empty in the table.
    if (!message.empty()) continue;
    SaisieVente v = venteDeCaisse(s, k, c.client ? c.client->id : "", "2026-03-30T10:00:00.000Z", "Ali", "principal");
    // The recorded mode follows the money and not just the button. Credit with 1 000 paid is
    // stored as cash, and cash with -20 handed over, counted as 0, is stored as credit.
    EXPECT_EQ(v.mode, c.modeEnregistre) << i;
    EXPECT_EQ(v.paye, c.paye) << i;
    EXPECT_EQ(v.total, c.total) << i;
    // A due date exists only when something is left to pay, and falls seven days after the sale:
    // 30 March gives 6 April.
    EXPECT_EQ(v.echeance, c.reste > 0 ? "2026-04-06" : "") << i;
    EXPECT_EQ(v.origine, "caisse");
    EXPECT_EQ(v.vendeur, "Ali");
    EXPECT_EQ(v.magasinId, "principal");
  }
}

// ---- the screen ----------------------------------------------------------------------------

namespace {

// The bench opened on the till with two articles chosen for their differences: the rice has a
// barcode and 20 in stock, the oil has neither a barcode nor a movement.
struct Caisse : essai::Banc {
  Article riz, huile;
  Caisse() {
    // The creation order matters: the internal codes follow it, and tests below count on ART-0001
    // for the rice and ART-0002 for the oil.
    riz = enregistrerArticle(env, {.nom = "Riz 5 kg", .prixVente = 3200, .codeBarres = "6001234567890"});
    huile = enregistrerArticle(env, {.nom = "Huile", .prixVente = 1500});
    ajouterMouvements(env, {Mouvement{"", riz.id, "principal", 20, "initial", 2000, "", "", "", Json()}});
    ouvrir("caisse");
  }
  // The code travels as the event's value, the last argument; the third is the target, empty here.
  Json scan(const std::string& code) { return envoyer("caisse.scanner", Json::object(), "", code); }
  // Counts the stored records, so a test can tell a sale that was written from one that is only
  // shown.
  size_t ventes() { return stockage.compter(cle::ventes); }
  // Draws the session's current state without sending an event, for looking at the screen between
  // two actions.
  std::string dernierHtml() {
    Contexte ctx(env, session);
    return session.rendre(ctx).html();
  }
};

}  // namespace

TEST(CaisseEcran, ScansEtCodeInconnu) {
  Caisse b;
  // Three ways to name the same rice: its barcode, the barcode wrapped in a scanner's control
  // characters, and the internal code in lower case. They must end on one line of 3.
  b.scan("6001234567890");
  b.scan("\x02" "6001234567890\r");
  b.scan("art-0001");
  // An unknown code opens the creation form with the trimmed code already in it, so the cashier
  // doesn't type it again.
  Json r = b.scan("  999888777 ");
  std::string h = essai::Banc::html(r);
  EXPECT_NE(h.find("Code inconnu : créer l'article"), std::string::npos);
  EXPECT_NE(h.find("value=\"999888777\""), std::string::npos);
  // The scan field is emptied each time.
  EXPECT_EQ(essai::Banc::effets(r, "valeur", "selecteur"), std::vector<std::string>{"#champ-scan"});
  // Saving closes the dialogue and also puts the new article in the cart: it isn't scanned
  // afterwards, yet it makes up the third line counted below. The price 250,4 is rounded to 250.
  b.envoyer("caisse.enregistrer-article", {{"nom", " Bougie "}, {"prixVente", "250,4"}, {"codeBarres", "999888777"}});
  h = b.dernierHtml();
  EXPECT_EQ(h.find("dialogue-article"), std::string::npos);
  b.scan(b.huile.code);
  // The label printed for an article without a barcode carries its internal code.
  b.scan("kbart0002\n");
  h = b.dernierHtml();
  EXPECT_EQ(h.find("dialogue-article"), std::string::npos);
  EXPECT_NE(h.find("value=\"3\""), std::string::npos);  // 3 bags of rice on one line
  EXPECT_NE(h.find("value=\"2\""), std::string::npos);  // 2 bottles of oil
  EXPECT_EQ(essai::compter(h, "class=\"ligne-panier\""), 3u);
  // The newest article comes first in the list, so front() is the one just created.
  auto articles = lireArticles(b.env);
  EXPECT_EQ(articles->front().nom, "Bougie");
  EXPECT_EQ(articles->front().prixVente, 250);
  EXPECT_EQ(articles->front().unite, "pièce");
  EXPECT_EQ(articles->front().prixAchat, 0);
  // Filling the cart and creating an article must not write a sale.
  EXPECT_EQ(b.ventes(), 0u);
}

TEST(CaisseEcran, VenteEnregistreeEtEtatApres) {
  Caisse b;
  Client awa = enregistrerClient(b.env, {.nom = "Awa"});
  b.envoyer("coquille.ouvrir", Json::object(), "dashboard");
  b.envoyer("coquille.ouvrir", Json::object(), "caisse");
  b.scan("6001234567890");
  b.scan("6001234567890");
  b.envoyer("caisse.client", Json::object(), "", awa.id);
  b.envoyer("caisse.mode", Json::object(), "Crédit");
  b.envoyer("caisse.brouillon", {{"montant", "1000"}, {"remise", "400"}});
  // Two bags make 6 400, less 400 of discount: 6 000 to pay, 1 000 received and 5 000 owed. This
  // event only opens the confirmation.
  std::string h = essai::Banc::html(b.envoyer("caisse.valider", {{"montant", "1000"}, {"remise", "400"}}));
  ASSERT_NE(h.find("dialogue-confirmation"), std::string::npos);
  EXPECT_NE(h.find("Je valide cette vente ?"), std::string::npos);
  Json r = b.envoyer("caisse.confirmer");
  ASSERT_EQ(b.ventes(), 1u);
  // Reads the record back from the store, so the checks bear on what was written and not on what
  // the screen remembers.
  Vente v = Vente::lire(*lireJson(b.stockage.page(cle::ventes, 0, 1).front().texte));
  EXPECT_EQ(v.numero, "REC-2026-000001");
  EXPECT_EQ(v.date, "2026-03-31T08:15:00.000Z");
  EXPECT_EQ(v.clientId, awa.id);
  EXPECT_EQ(v.total, 6000);
  EXPECT_EQ(v.remise, 400);
  EXPECT_EQ(v.paye, 1000);
  // Credit was chosen, but 1 000 was paid, so the sale is recorded as cash, with the rest due a
  // week later.
  EXPECT_EQ(v.mode, "Espèces");
  EXPECT_EQ(v.echeance, "2026-04-07");
  EXPECT_EQ(v.magasinId, "principal");
  EXPECT_EQ(v.origine, "caisse");
  // The sale takes its two bags out of the stock: 20 less 2.
  EXPECT_EQ(syntheseStock(b.env)->niveau(b.riz.id), 18);
  EXPECT_EQ(essai::Banc::effets(r, "focus", "selecteur"), std::vector<std::string>{"#champ-scan"});
  for (const auto& f : r["effets"])
    if (f.value("type", "") == "focus") EXPECT_EQ(f.value("delai", 0), 50);
  h = essai::Banc::html(r);
  EXPECT_NE(h.find("Le panier est vide."), std::string::npos);
  EXPECT_NE(h.find("✓ REC-2026-000001"), std::string::npos);
  EXPECT_NE(h.find("Vente REC-2026-000001 enregistrée"), std::string::npos);
  EXPECT_NE(h.find("Montant reçu (FCFA)"), std::string::npos);  // mode back to cash
  EXPECT_NE(h.find("<option value=\"\" selected>Client comptant"), std::string::npos);
  // The selector must show the new debt at once, 6 000 less 1 000, without the screen being opened
  // again.
  EXPECT_NE(h.find("Awa · doit " + montant(5000)), std::string::npos);
  // The receipt and the invoice of the last sale; a double click opens each once.
  EXPECT_EQ(essai::Banc::effets(b.envoyer("caisse.recu"), "ouvrirOnglet", "nomSecours"),
            std::vector<std::string>{"Reçu-REC-2026-000001.html"});
  // The repeat is held back for each document separately: the receipt just opened doesn't stop the
  // invoice, and once the clock has moved on by 1500 the receipt opens again.
  EXPECT_TRUE(essai::Banc::effets(b.envoyer("caisse.recu"), "ouvrirOnglet").empty());
  EXPECT_EQ(essai::Banc::effets(b.envoyer("caisse.facture"), "ouvrirOnglet", "nomSecours"),
            std::vector<std::string>{"Facture-REC-2026-000001.html"});
  b.horloge.avancer(1500);
  EXPECT_EQ(essai::Banc::effets(b.envoyer("caisse.recu"), "ouvrirOnglet").size(), 1u);
  // The next article clears the last-sale box.
  b.scan("6001234567890");
  EXPECT_EQ(b.dernierHtml().find("derniere-vente"), std::string::npos);
}

TEST(CaisseEcran, PlafondReluAuMomentDeConfirmer) {
  Caisse b;
  Client awa = enregistrerClient(b.env, {.nom = "Awa", .plafond = 10000});
  b.envoyer("coquille.ouvrir", Json::object(), "dashboard");
  b.envoyer("coquille.ouvrir", Json::object(), "caisse");
  // 3 200 on credit is under the ceiling of 10 000, so the first check passes and the confirmation
  // opens.
  b.scan("6001234567890");
  b.envoyer("caisse.client", Json::object(), "", awa.id);
  b.envoyer("caisse.mode", Json::object(), "Crédit");
  ASSERT_NE(essai::Banc::html(b.envoyer("caisse.valider")).find("dialogue-confirmation"), std::string::npos);
  // Meanwhile another credit sale for her is recorded (elsewhere in the program).
  SaisieVente autre;
  autre.date = b.env.maintenantIso();
  autre.clientId = awa.id;
  autre.lignes = {ligne(1, 8000)};
  autre.total = 8000;
  autre.mode = "Crédit";
  autre.echeance = "2026-04-07";
  enregistrerVente(b.env, autre);
  // The debt is read again when confirming: 8 000 plus 3 200 makes 11 200, above 10 000. A check
  // made only at caisse.valider would let this sale through.
  std::string h = essai::Banc::html(b.envoyer("caisse.confirmer"));
  // The one record is the other sale, written directly above.
  EXPECT_EQ(b.ventes(), 1u);
  EXPECT_NE(h.find("Ce crédit dépasse le plafond accordé à ce client (" + montant(10000) + ")."), std::string::npos);
  EXPECT_EQ(h.find("dialogue-confirmation"), std::string::npos);
  EXPECT_EQ(essai::compter(h, "class=\"ligne-panier\""), 1u);  // the cart stays
}

TEST(CaisseEcran, LeMessageDesVerificationsPartAvecSaCause) {
  const std::string manque = "choisissez le client qui doit cette somme.";
  // Cause gone by choosing the customer, or by correcting the amount received.
  for (bool parClient : {true, false}) {
    Caisse b;
    Client awa = enregistrerClient(b.env, {.nom = "Awa"});
    b.scan("6001234567890");
    // 1 000 received for 3 200 leaves 2 200 that no customer owes yet, hence the message.
    std::string h = essai::Banc::html(b.envoyer("caisse.valider", {{"montant", "1000"}}));
    ASSERT_NE(h.find(manque), std::string::npos);
    // Either way out removes the cause: a customer now owes the 2 200, or the 3 200 is paid in
    // full and nothing is left to owe.
    h = parClient ? essai::Banc::html(b.envoyer("caisse.client", {{"montant", "1000"}}, "", awa.id))
                  : essai::Banc::html(b.envoyer("caisse.brouillon", {{"montant", "3200"}}));
    EXPECT_EQ(h.find(manque), std::string::npos) << parClient;
    // When the message goes, the sale must still wait for a new caisse.valider.
    EXPECT_EQ(h.find("dialogue-confirmation"), std::string::npos);
  }
  // A message whose cause stays, stays.
  Caisse b;
  b.scan("6001234567890");
  b.envoyer("caisse.valider", {{"montant", "1000"}});
  // With 2 000 received, 1 200 is still owed by nobody, so editing the amount alone must not clear
  // the message.
  EXPECT_NE(essai::Banc::html(b.envoyer("caisse.brouillon", {{"montant", "2000"}})).find(manque), std::string::npos);
}

TEST(CaisseEcran, EcritureRefuseeNeLaisseRien) {
  Caisse b;
  b.scan("6001234567890");
  // The confirmation is opened before the store is filled, so that the failure falls on the write
  // made by caisse.confirmer.
  b.envoyer("caisse.valider");
  // The store full: a few pages more, filled.
  int64_t pages = 0;
  {
    // The block ends the query's life before the page limit is set and the filling starts.
    Stockage::Requete q(b.stockage, "PRAGMA page_count");
    if (q.ligne()) pages = q.entier(0);
  }
  b.stockage.limiterPages(pages + 4);
  try {
    // The loop is meant to be cut short by the first refused write; the exception only says that
    // the store is full.
    for (int i = 0; i < 200; ++i)
      b.stockage.ajouterEnFin("kobel-durim-essai-v1", Json{{"id", std::to_string(i)}, {"x", std::string(900, 'x')}});
  } catch (const ErreurStockage&) {
  }
  b.stockage.refuserApres(3);  // the sale's own rows may still find room: a later write is refused
  // Taken after the filling, so the filler rows belong to the reference and any difference comes
  // from the sale.
  const auto avant = b.stockage.instantane();
  Json r = b.envoyer("caisse.confirmer");
  // The limit is lifted before the store is looked at again. Equal snapshots then show that no
  // part of the sale stayed behind, neither its rows nor the effects of the writes that went
  // through before the refused one.
  b.stockage.limiterPages(1000000);
  EXPECT_EQ(b.stockage.instantane(), avant);
  EXPECT_EQ(b.ventes(), 0u);
  EXPECT_EQ(essai::Banc::effets(r, "alerte").size(), 1u);  // the storage-failure message
  EXPECT_EQ(essai::compter(essai::Banc::html(r), "class=\"ligne-panier\""), 1u);  // the cart stays
}

TEST(CaisseEcran, ScanPendantUnDialogueAttendSaFermeture) {
  Caisse b;
  b.scan("6001234567890");
  b.envoyer("caisse.valider");
  b.scan(b.huile.code);  // would change the cart being confirmed
  // Still one line: the scan is held while the dialogue is open, so the cart confirmed is the cart
  // that was shown.
  std::string h = b.dernierHtml();
  EXPECT_EQ(essai::compter(h, "class=\"ligne-panier\""), 1u);
  // Closing the dialogue lets the held scan through, and the oil becomes the second line. A scan
  // that was simply dropped would leave one.
  h = essai::Banc::html(b.envoyer("caisse.fermer"));
  EXPECT_EQ(essai::compter(h, "class=\"ligne-panier\""), 2u);
}

TEST(CaisseEcran, EntreeDansLaRechercheAjouteLaPremiereTuile) {
  Caisse b;
  b.envoyer("caisse.premier-article", Json::object(), "", "  ");  // nothing searched: nothing added
  // The search text comes as the event's value, and case doesn't count: HUI finds Huile. The
  // single line also shows that the blank search before it added nothing.
  std::string h = essai::Banc::html(b.envoyer("caisse.premier-article", Json::object(), "", "HUI"));
  EXPECT_EQ(essai::compter(h, "class=\"ligne-panier\""), 1u);
  EXPECT_NE(h.find("<strong data-sans-traduction>Huile</strong>"), std::string::npos);
}

// The catalogue and the customers screen search the same collections through
// other texts: each screen keeps its own, whichever is drawn first.
TEST(CaisseEcran, RecherchesDesAutresEcransSansEffetSurLaCaisse) {
  Caisse b;
  for (int i = 1; i <= 12; ++i) enregistrerClient(b.env, {.nom = "Client " + std::to_string(i)});
  b.envoyer("coquille.ouvrir", Json::object(), "catalogue");
  b.envoyer("catalogue.chercher", Json::object(), "", "6001");  // a barcode: the catalogue finds it
  // Makes sure the catalogue did find the rice by its barcode, so the till's empty result further
  // down comes from its own search text.
  EXPECT_NE(b.dernierHtml().find("Riz 5 kg"), std::string::npos);
  b.envoyer("coquille.ouvrir", Json::object(), "clients");
  b.envoyer("clients.chercher", Json::object(), "", "client 1");
  b.envoyer("coquille.ouvrir", Json::object(), "caisse");
  // The till's tiles look into the name and the code only, never across both.
  std::string h = essai::Banc::html(b.envoyer("caisse.chercher", Json::object(), "", "6001"));
  EXPECT_NE(h.find("Aucun article ne correspond à la recherche."), std::string::npos);
  // The text spans the end of "Riz 5 kg" and the start of "ART-0001". It would match if name and
  // code were joined by a space into one searched text.
  h = essai::Banc::html(b.envoyer("caisse.chercher", Json::object(), "", "kg art"));
  EXPECT_NE(h.find("Aucun article ne correspond à la recherche."), std::string::npos);
  h = essai::Banc::html(b.envoyer("caisse.chercher", Json::object(), "", "art-0002"));
  EXPECT_NE(h.find("tuile-ART-0002"), std::string::npos);
  EXPECT_EQ(h.find("tuile-ART-0001"), std::string::npos);
  h = essai::Banc::html(b.envoyer("caisse.chercher-client", Json::object(), "", "cli-0012"));
  EXPECT_NE(h.find(">Client 12</option>"), std::string::npos);
  // The closing tag is part of the text searched for; without it "Client 1" would also be found
  // inside "Client 12".
  EXPECT_EQ(h.find(">Client 1</option>"), std::string::npos);
  // And back: the catalogue still finds by barcode.
  b.envoyer("coquille.ouvrir", Json::object(), "catalogue");
  h = essai::Banc::html(b.envoyer("catalogue.chercher", Json::object(), "", "6001"));
  EXPECT_NE(h.find("Riz 5 kg"), std::string::npos);
}

TEST(CaisseEcran, MagasinLigneLibreQuantitesEtModes) {
  Caisse b;
  // One store: no selector.
  EXPECT_EQ(b.dernierHtml().find("name=\"magasin\""), std::string::npos);
  Magasin depot = creerMagasin(b.env, {"Dépôt"});
  // Moves 5 of the 20 bags, so the two stores show different figures, 15 and 5, and the screen
  // can't pass by showing the total.
  transfererStock(b.env, {b.riz.id, "principal", depot.id, 5, ""});
  std::string h = b.dernierHtml();
  ASSERT_NE(h.find("name=\"magasin\""), std::string::npos);
  EXPECT_NE(h.find("ART-0001</span> · stock 15"), std::string::npos);  // the first store
  h = essai::Banc::html(b.envoyer("caisse.magasin", Json::object(), "", depot.id));
  EXPECT_NE(h.find("ART-0001</span> · stock 5"), std::string::npos);
  EXPECT_NE(h.find("ART-0002</span></small>"), std::string::npos);  // no movement: no stock shown

  // A free line: label and amount, then both fields emptied.
  Json r = b.envoyer("caisse.libre", {{"libelleLibre", " Réparation "}, {"montantLibre", "2 500"}});
  EXPECT_EQ(essai::Banc::effets(r, "valeur", "selecteur"), (std::vector<std::string>{"#champ-libre", "#champ-montant-libre"}));
  // An amount of 0 adds no line, so the rice scanned next takes index 1, the target used by the
  // quantity events below.
  b.envoyer("caisse.libre", {{"libelleLibre", "Sans montant"}, {"montantLibre", "0"}});
  b.scan("6001234567890");
  // Typed quantities: 0 counts as 1, 0.0004 is raised to 0.001, shown as taken when the field is left.
  b.envoyer("caisse.quantite", Json::object(), "1", "0");
  r = b.envoyer("caisse.quantite-fin", Json::object(), "1", "0.0004");
  bool vu = false;
  // Looks for the effect aimed at this line's quantity field and keeps the value it sets; vu stays
  // false if no such effect was sent.
  for (const auto& f : r["effets"])
    if (f.value("selecteur", "") == "[name=\"quantite-1\"]") vu = f.value("valeur", "") == "0.001";
  EXPECT_TRUE(vu);
  b.envoyer("caisse.quantite-fin", Json::object(), "1", "2,5");
  b.envoyer("caisse.mode", Json::object(), "Mobile money");
  // No amount was typed, so the sale counts as fully paid in the chosen mode.
  b.envoyer("caisse.valider");
  b.envoyer("caisse.confirmer");
  ASSERT_EQ(b.ventes(), 1u);
  Vente v = Vente::lire(*lireJson(b.stockage.page(cle::ventes, 0, 1).front().texte));
  EXPECT_EQ(v.magasinId, depot.id);
  EXPECT_EQ(v.mode, "Mobile money");
  EXPECT_EQ(v.paye, 10500);  // 2 500 + 2.5 × 3 200
  ASSERT_EQ(v.lignes.size(), 2u);
  EXPECT_EQ(v.lignes[0].libelle, "Réparation");
  EXPECT_TRUE(v.lignes[0].articleId.empty());
  EXPECT_EQ(v.lignes[1].quantite, 2.5);
  // The sale draws on the store chosen on screen: its 5 bags less 2.5.
  EXPECT_EQ(syntheseStock(b.env)->niveau(b.riz.id, depot.id), 2.5);
}

TEST(CaisseEcran, QuitterLaCaissePerdLePanier) {
  Caisse b;
  b.scan("6001234567890");
  Json rc = b.envoyer("coquille.ouvrir", Json::object(), "catalogue");
  // Leaving with a full cart triggers no effect at all, no question included; the cart is simply
  // gone on return.
  EXPECT_EQ(rc["effets"].dump(), "[]");
  std::string h = essai::Banc::html(b.envoyer("coquille.ouvrir", Json::object(), "caisse"));
  EXPECT_NE(h.find("Le panier est vide."), std::string::npos);
}

// The discount typed beside the cart travels with every event of the till:
// whichever button or field sent it, the till keeps what was typed.
TEST(CaisseEcran, ChaqueEvenementPrendLaRemiseTapee) {
  Caisse b;
  b.scan("6001234567890");
  struct Cas {
    const char* action;
    const char* cible;
    const char* valeur;
  };
  // The order keeps the cart filled throughout: the quantity goes from 1 to 2, then 3, and the
  // last event lowers it to 2.
  const Cas cas[] = {{"caisse.plus-un", "0", ""},        {"caisse.quantite", "0", "3"},
                     {"caisse.mode", "Mobile money", ""}, {"caisse.chercher", "", "riz"},
                     {"caisse.magasin", "", "principal"}, {"caisse.moins-un", "0", ""}};
  int n = 0;
  for (const auto& c : cas) {
    // A different discount for each event, 100 to 105, so a value kept from the event before can't
    // pass for the new one.
    const std::string remise = std::to_string(100 + n++);
    const std::string h = essai::Banc::html(b.envoyer(c.action, {{"remise", remise}}, c.cible, c.valeur));
    const size_t champ = h.find("name=\"remise\"");
    ASSERT_NE(champ, std::string::npos) << c.action;
    // Cuts out the one tag that holds the discount field, from the < before its name to the next
    // >. Searching the whole page could find the same value on another field.
    const size_t debut = h.rfind('<', champ);
    const std::string balise = h.substr(debut, h.find('>', champ) - debut);
    EXPECT_NE(balise.find("value=\"" + remise + "\""), std::string::npos) << c.action << " " << balise;
  }
}

TEST(CaisseEcran, ClientsCherchesEtPremierChoisiParEntree) {
  Caisse b;
  // Phone numbers end in 100 + i, so "00 117" can only be Client 17.
  for (int i = 1; i <= 30; ++i)
    enregistrerClient(b.env, {.nom = "Client " + std::to_string(i), .telephone = "90 00 " + std::to_string(100 + i)});
  b.envoyer("coquille.ouvrir", Json::object(), "dashboard");
  b.envoyer("coquille.ouvrir", Json::object(), "caisse");
  std::string h = essai::Banc::html(b.envoyer("caisse.chercher-client", Json::object(), "", "00 117"));
  // The empty choice, the walk-in customer, stays in the list whatever is searched, and appears
  // once.
  EXPECT_EQ(essai::compter(h, "<option value=\"\""), 1u);
  EXPECT_NE(h.find(">Client 17</option>"), std::string::npos);
  EXPECT_EQ(h.find(">Client 18</option>"), std::string::npos);
  // Enter selects the first customer found, here by internal code, which follows the creation
  // order.
  h = essai::Banc::html(b.envoyer("caisse.premier-client", {{"rechercheClient", "cli-0003"}}, "", "cli-0003"));
  EXPECT_NE(h.find("selected data-sans-traduction>Client 3</option>"), std::string::npos) << h.substr(h.find("choix-client"), 600);
}

}  // namespace kobel

namespace kobel {

// The amounts the selector shows are the customers' positions, exactly.
TEST(CaisseClients, DusEgauxAuxPositions) {
  essai::Banc b;
  Client awa = enregistrerClient(b.env, {.nom = "Awa"});
  Client ali = enregistrerClient(b.env, {.nom = "Ali"});
  // Records a sale directly, without the till. What isn't paid becomes the customer's debt, and
  // only then is a due date given.
  auto vendre = [&](const Client& c, int64_t total, int64_t paye, const std::string& date) {
    SaisieVente v;
    v.date = date;
    v.clientId = c.id;
    v.lignes = {ligne(1, static_cast<double>(total))};
    v.total = total;
    v.paye = paye;
    v.mode = paye ? "Espèces" : "Crédit";
    if (paye < total) v.echeance = "2026-04-01";
    return enregistrerVente(b.env, v);
  };
  vendre(awa, 1000, 0, "2026-03-01T09:00:00.000Z");
  Vente annulee = vendre(awa, 5000, 0, "2026-03-02T09:00:00.000Z");
  // A cancelled sale must leave no debt: the 5 000 drops out of Awa's position.
  annulerVente(b.env, {annulee.id, "erreur"});
  vendre(awa, 500, 100, "2026-03-05T09:00:00.000Z");
  vendre(ali, 700, 0, "2026-03-05T09:00:00.000Z");
  enregistrerEncaissement(b.env, {awa.id, 1200, "Espèces", "", "2026-03-06T09:00:00.000Z"});
  // Awa: 1 000 + 400 left on the third sale - 1 200 collected = 200. Ali's 700 is untouched by her
  // payment. The map comparison ignores order but would fail on an extra customer.
  EXPECT_EQ(dusClients(b.env), (std::unordered_map<std::string, int64_t>{{awa.id, 200}, {ali.id, 700}}));
}

TEST(CaisseArticles, CreationDepuisLaCaisse) {
  essai::Banc b;
  enregistrerArticle(b.env, {.nom = "Huile", .prixVente = 1500, .codeBarres = "6001"});
  struct Cas {
    SaisieArticleCaisse saisie;
    // An empty message means that only the field at fault is checked, as for the price that is too
    // large.
    std::string champ, message;
  } cas[] = {
      {{"  ", 100, ""}, "nom", "Le nom de l'article est obligatoire."},
      {{"\x07\x1b", 100, ""}, "nom", "Le nom de l'article est obligatoire."},
      {{"Riz", 0, ""}, "prixVente", "Indiquez un prix de vente (1 ou plus)."},
      {{"Riz", -5, ""}, "prixVente", "Indiquez un prix de vente (1 ou plus)."},
      {{"Riz", 2'000'000'000'000, ""}, "prixVente", ""},
      {{"Riz", 100, " 6001 "}, "codeBarres", "Ce code-barres est déjà utilisé par un autre article."},
  };
  // One snapshot serves all the rows, since each refusal must leave the store exactly as it was.
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    try {
      creerArticleCaisse(b.env, c.saisie);
      // Reached only if the creation went through, which is the failure here; without it a missing
      // exception would pass unnoticed.
      ADD_FAILURE() << c.saisie.nom;
    } catch (const ErreurChamp& e) {
      // The field name tells the form where to show the message. A name made of control characters
      // counts as empty, and the barcode is trimmed before it is compared with the existing ones.
      EXPECT_EQ(e.champ(), c.champ) << c.saisie.nom;
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
  // The escape character is removed but the space after it stays, so the name reads "Riz 5 kg". An
  // empty barcode is accepted, and unit and type get their defaults.
  Article a = creerArticleCaisse(b.env, {" Riz\x1b 5 kg ", 3200, ""});
  EXPECT_EQ(a.nom, "Riz 5 kg");
  EXPECT_EQ(a.prixVente, 3200);
  EXPECT_EQ(a.unite, "pièce");
  EXPECT_EQ(a.type, "article");
}

}  // namespace kobel
