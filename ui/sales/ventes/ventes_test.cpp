/*
 * Drives the sales module from the entry of a sale to its figures: amounts, settlement, numbering,
 * refusals, cancellation, customer payments, statistics and ranking. The helpers build a valid
 * sale and fill a bench with customers, articles and opening stock, so that a test changes only
 * what it is about. A sale goes through enregistrerVente and is then looked at from several sides:
 * the returned record, the stored collection, the stock level and the journal. Tests that use a
 * store make their own Banc, whose clock reads 2026-03-31T08:15 UTC until it is moved.
 */
#include "ui/sales/ventes/ventes.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/nombres.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// An empty article makes a free line, known by its label alone. With no label given, the article
// id serves as the label.
LigneVente ligne(std::string article, double quantite, double prix, double remise = 0, std::string libelle = "") {
  LigneVente l;
  l.articleId = std::move(article);
  // Reads l.articleId and not the parameter, whose text has just been moved away.
  l.libelle = libelle.empty() ? l.articleId : libelle;
  l.quantite = quantite;
  l.prixUnitaire = prix;
  l.remise = remise;
  return l;
}

// A sale as the till makes it: total from the lines, paid in cash or left on credit.
SaisieVente vente(std::vector<LigneVente> lignes, int64_t paye = -1, std::string client = "") {
  // The defaults give a sale that passes every check: paid in full, in cash, with no customer. A
  // rest to pay also needs a customer, which the caller has to give.
  SaisieVente v;
  v.lignes = std::move(lignes);
  // Computed from v.lignes, since the parameter was emptied by the move above.
  v.total = totalVente(v.lignes);
  // A negative amount means "paid in full"; zero is a real value and means that nothing was paid.
  v.paye = paye < 0 ? v.total : paye;
  // Credit is the mode of a sale with no money received. A part payment stays in cash, because the
  // mode then tells how that part was paid.
  v.mode = v.paye == 0 ? std::string(MODE_CREDIT) : std::string(MODE_ESPECES);
  v.clientId = std::move(client);
  // A due date goes with a rest to pay and only with it: the module refuses a rest without a date
  // as well as a date without a rest.
  if (v.paye < v.total) v.echeance = "2026-04-07";
  v.vendeur = "Awa Diallo";
  return v;
}

// Opens the stock at 100 units of riz and 100 of huile, the base of every level expected below.
// The service "pose" gets no movement, so tests that are not about stock sell it.
void preparer(essai::Banc& b) {
  b.stockage.enregistrerCollection(cle::clients, {{{"id", "c1"}, {"nom", "Moussa Traoré"}},
                                                  {{"id", "c2"}, {"nom", "Aïcha Kané"}}});
  b.stockage.enregistrerCollection(cle::articles, {{{"id", "riz"}, {"nom", "Riz 25 kg"}, {"type", "article"}},
                                                   {{"id", "huile"}, {"nom", "Huile 1 l"}, {"type", "article"}},
                                                   {{"id", "pose"}, {"nom", "Pose"}, {"type", "service"}}});
  Mouvement m;
  m.articleId = "riz";
  m.magasinId = "principal";
  m.quantite = 100;
  m.type = "achat";
  m.coutUnitaire = 12000;
  // The copy keeps the warehouse, the quantity and the type; only the article and its cost differ.
  Mouvement h = m;
  h.articleId = "huile";
  h.coutUnitaire = 900;
  ajouterMouvements(b.env, {m, h});
}

// Asks for the stock summary again at each call, so a level read after a sale or a cancellation
// takes its movements into account.
double niveau(essai::Banc& b, const std::string& article) { return syntheseStock(b.env)->niveau(article); }

}  // namespace

// Amounts are whole numbers, rounded on the way. 0.142 × 1250 is 177.5 and counts as 178; 3 ×
// 333.335 is 1000.005 and counts as 1000. In the last row the lines make 1000 + 200 and the
// discount of 199.5 weighs 200, which leaves 1000. A discount on the sale larger than its lines
// gives zero, as it does on a line.
TEST(Ventes, MontantsDesLignesEtTotaux) {
  struct Cas {
    std::vector<LigneVente> lignes;
    double remise;
    int64_t attendu;
  } cas[] = {
      {{ligne("a", 0.142, 1250)}, 0, 178},
      {{ligne("a", 3, 333.335)}, 0, 1000},
      {{ligne("a", 1, 500, 600)}, 0, 0},  // never below zero
      {{ligne("a", 2, 750), ligne("", 1.5, 333, 0.5)}, 0, 1500 + 500 - 1},
      {{ligne("a", 2, 500)}, 1000, 0},
      {{ligne("a", 2, 500)}, 1200, 0},
      {{ligne("a", 2, 500), ligne("b", 1, 250, 50)}, 199.5, 1000},
  };
  for (const auto& c : cas) EXPECT_EQ(totalVente(c.lignes, c.remise), c.attendu) << c.lignes.size() << " " << c.remise;
  // The floor at zero belongs to the line itself: an excessive discount on one line cannot eat
  // into the amount of the others.
  EXPECT_EQ(montantLigne(ligne("a", 1, 500, 600)), 0);
}

// The amount due is split into what is paid and what remains, so paye + reste equals du in every
// row. Money above the due comes back as change: 1500 given for 1200 pays 1200 and returns 300. A
// negative or NaN amount counts as nothing given, and 999.5 is rounded to 1000.
TEST(Ventes, Reglement) {
  struct Cas {
    int64_t du;
    double donne;
    int64_t paye, rendu, reste;
  } cas[] = {{1200, 1500, 1200, 300, 0}, {1200, 1000, 1000, 0, 200}, {1200, -50, 0, 0, 1200},
             {1200, 1200, 1200, 0, 0},   {1200, 999.5, 1000, 0, 200},  {1200, std::nan(""), 0, 0, 1200}};
  for (const auto& c : cas) {
    auto r = reglement(c.du, c.donne);
    EXPECT_EQ(r.paye, c.paye) << c.donne;
    EXPECT_EQ(r.rendu, c.rendu) << c.donne;
    EXPECT_EQ(r.reste, c.reste) << c.donne;
  }
}

TEST(Ventes, NumerotationParPrefixeEtAnneeLocale) {
  essai::Banc b;
  preparer(b);
  // Three traps for the counter of 2025: a valid 9, a number whose counter is not made of digits,
  // and a higher counter from another year. Only the first may count, hence the 10 expected below.
  b.stockage.enregistrerCollection(cle::ventes, {{{"id", "x1"}, {"numero", "REC-2025-000009"}, {"date", "2025-06-01T10:00:00.000Z"}},
                                                 {{"id", "x2"}, {"numero", "REC-2025-00000A"}},
                                                 {{"id", "x3"}, {"numero", "REC-2024-000700"}}});
  // Each call stores a real sale, so the order of the expectations matters: every number taken
  // here raises the counter seen by the next call.
  auto numero = [&](std::string date, std::string origine = "caisse") {
    SaisieVente v = vente({ligne("pose", 1, 500)});
    v.date = std::move(date);
    v.origine = std::move(origine);
    return enregistrerVente(b.env, v).numero;
  };
  EXPECT_EQ(numero("2025-07-01T10:00:00.000Z"), "REC-2025-000010");
  // A new year starts again at 1, although the counter of 2025 stands at 10.
  EXPECT_EQ(numero("2026-01-02T10:00:00.000Z"), "REC-2026-000001");
  // Invoices have their own series: this one takes number 1, and the next till receipt goes on
  // with 2 as if it had not been there.
  EXPECT_EQ(numero("2026-01-02T11:00:00.000Z", "facture"), "FAC-2026-000001");
  EXPECT_EQ(numero("2026-01-02T12:00:00.000Z"), "REC-2026-000002");
  // 00:30 on 1 January in Niamey: the new year, although the UTC text says 2026.
  EXPECT_EQ(numero("2026-12-31T23:30:00.000Z"), "REC-2027-000001");
  // Recorded after a sale of 2027 but dated 23:30 on 31 December in Niamey, so it continues the
  // series of 2026. The date of the sale picks the series, not the order of recording.
  EXPECT_EQ(numero("2026-12-31T22:30:00.000Z"), "REC-2026-000003");
  // Counters beyond six digits are read as numbers, not as texts.
  b.stockage.ajouterEnTete(cle::ventes, Json{{"id", "x4"}, {"numero", "FAC-2026-1000000"}});
  // The smaller counter is added last and is also the greater of the two as text, since "9" sorts
  // after "1". Taking the newest record or the greatest text would give 1000000, a number already
  // in use.
  b.stockage.ajouterEnTete(cle::ventes, Json{{"id", "x5"}, {"numero", "FAC-2026-999999"}});
  EXPECT_EQ(numero("2026-05-02T12:00:00.000Z", "facture"), "FAC-2026-1000001");
  // An incoming date is stored in the instant form.
  SaisieVente v = vente({ligne("pose", 1, 500)});
  // 10:00 at one hour ahead of UTC is 09:00 UTC, the form in which dates can be compared as text.
  v.date = "2026-03-31T10:00:00+01:00";
  EXPECT_EQ(enregistrerVente(b.env, v).date, "2026-03-31T09:00:00.000Z");

  enregistrerVente(b.env, vente({ligne("pose", 1, 1000)}, 0, "c1"));  // what the payments settle
  // The same instant as above, 00:30 on 1 January 2027 in Niamey, so payments follow the local
  // year too.
  const SaisieEncaissement e{"c1", 500, "Banque", "", "2026-12-31T23:30:00.000Z"};
  EXPECT_EQ(enregistrerEncaissement(b.env, e).numero, "ENC-2027-000001");
  // The same entry sent twice makes two payments with two numbers. The debt of 1000 covers both:
  // 500 each, down to exactly zero.
  EXPECT_EQ(enregistrerEncaissement(b.env, e).numero, "ENC-2027-000002");
}

// The counters are found through the store's index, whatever the number of sales.
TEST(Ventes, CompteurLuParUnIndex) {
  essai::Banc b;
  // The loop variable shares its name with the namespace. The list still reads the namespace,
  // because a name followed by :: is looked up among namespaces and types only.
  for (auto cle : {cle::ventes, cle::encaissements}) {
    // The plan is a text in which the name of the index must appear; it is printed on failure to
    // show what was used instead.
    const std::string plan = b.stockage.planPlusGrandCompteur(cle);
    EXPECT_NE(plan.find("_numeros"), std::string::npos) << plan;
  }
}

// One table drives three functions: whether a mode is known, whether it can settle a debt, and how
// it is shown. Credit is the one mode that is known but settles nothing, as no money comes in.
TEST(Ventes, UneSeuleListeDeModes) {
  struct Cas {
    std::string mode;
    bool connu, reglement;
    std::string anglais;
  } cas[] = {
      {"Espèces", true, true, "Cash"},     {"Mobile money", true, true, "Momo"}, {"Banque", true, true, "Bank"},
      {"Crédit", true, false, "Credit"},   {"Chèque", false, false, "Chèque"},  {"", false, false, ""},
      {"espèces", false, false, "espèces"},  // stored names match exactly
  };
  // The language is not tied to a bench: it stays set after this test until another call changes
  // it.
  definirLangue("en", {{"Espèces", "Cash"}, {"Mobile money", "Momo"}, {"Banque", "Bank"}, {"Crédit", "Credit"}});
  for (const auto& c : cas) {
    EXPECT_EQ(estModePaiement(c.mode), c.connu) << c.mode;
    EXPECT_EQ(estModeReglement(c.mode), c.reglement) << c.mode;
    EXPECT_EQ(libelleModePaiement(c.mode), c.anglais) << c.mode;  // through the translator; unknown as it is
  }
  // Put back before the ASSERT below, which leaves the test at once when it fails. The later tests
  // compare French messages and would fail in another language.
  definirLangue("fr", {});
  ASSERT_EQ(MODES_REGLEMENT.size(), 3u);
  // These are the modes offered for money received, so credit must not be among them.
  for (const auto& m : MODES_REGLEMENT) EXPECT_NE(m.nom, MODE_CREDIT);
}

// Each row breaks a valid sale of 2 × 12000 = 24000 paid in cash, and names the field and the
// exact message expected. The order of the checks counts too: a row that sets the quantity to 0
// keeps the total of 24000, so the lines must be checked before the total, or the message would be
// about the total. A quantity of 0.0004 is above zero and still refused as zero.
TEST(Ventes, EnregistrementRefuse) {
  struct Cas {
    std::function<void(SaisieVente&)> changer;
    std::string champ, message;
  } cas[] = {
      {[](SaisieVente& v) { v.lignes.clear(); }, "lignes", "La vente ne contient aucune ligne."},
      {[](SaisieVente& v) { v.lignes[0].quantite = 0; }, "quantite", "La quantité de chaque ligne doit être supérieure à zéro."},
      {[](SaisieVente& v) { v.lignes[0].quantite = 0.0004; }, "quantite", "La quantité de chaque ligne doit être supérieure à zéro."},
      {[](SaisieVente& v) { v.lignes[0].quantite = -1; }, "quantite", "La quantité de chaque ligne doit être supérieure à zéro."},
      {[](SaisieVente& v) { v.lignes[0].quantite = std::nan(""); }, "quantite", "La quantité de chaque ligne doit être supérieure à zéro."},
      {[](SaisieVente& v) { v.lignes[0].quantite = INFINITY; }, "quantite", "La quantité de chaque ligne doit être supérieure à zéro."},
      {[](SaisieVente& v) { v.lignes[0].prixUnitaire = -1; }, "prixUnitaire", "Le prix unitaire ne peut pas être négatif."},
      {[](SaisieVente& v) { v.lignes[0].prixUnitaire = NAN; }, "prixUnitaire", "Le prix unitaire ne peut pas être négatif."},
      {[](SaisieVente& v) { v.lignes[0].remise = -5; }, "remise", "La remise ne peut pas être négative."},
      {[](SaisieVente& v) { v.remise = -5; }, "remise", "La remise ne peut pas être négative."},
      {[](SaisieVente& v) { v.remise = 24000; v.total = 0; v.paye = 0; }, "total", "Le montant de la vente doit être supérieur à zéro."},
      {[](SaisieVente& v) { v.total = -3; }, "total", "Le montant de la vente doit être supérieur à zéro."},
      {[](SaisieVente& v) { v.total += 1; }, "total", "Le total ne correspond pas aux lignes de la vente."},
      {[](SaisieVente& v) { v.paye = v.total + 1; }, "paye", "Le montant payé doit être compris entre zéro et le total de la vente."},
      {[](SaisieVente& v) { v.paye = -1; }, "paye", "Le montant payé doit être compris entre zéro et le total de la vente."},
      {[](SaisieVente& v) { v.paye = 1000; v.echeance = "2026-04-07"; }, "clientId", "Une vente à crédit doit être rattachée à un client."},
      {[](SaisieVente& v) { v.clientId = "inconnu"; }, "clientId", "Client introuvable."},
      {[](SaisieVente& v) { v.mode = "Chèque"; }, "mode", "Mode de paiement inconnu."},
      {[](SaisieVente& v) { v.mode = "Crédit"; }, "mode", "Choisissez le mode de paiement de la somme reçue."},
      {[](SaisieVente& v) { v.clientId = "c1"; v.paye = 0; v.echeance = "2026-04-07"; }, "mode", "Une vente sans paiement est enregistrée en « Crédit »."},
      {[](SaisieVente& v) { v.echeance = "2026-04-07"; }, "echeance", "Une vente payée entièrement n'a pas d'échéance."},
      {[](SaisieVente& v) { v.clientId = "c1"; v.paye = 1000; }, "echeance", "Indiquez la date d'échéance du reste dû."},
      {[](SaisieVente& v) { v.clientId = "c1"; v.paye = 1000; v.echeance = "07/04/2026"; }, "echeance", "Date d'échéance invalide : écrivez-la AAAA-MM-JJ."},
      {[](SaisieVente& v) { v.date = "hier"; }, "date", "Date invalide."},
      {[](SaisieVente& v) { v.origine = "devis"; }, "origine", "Origine de la vente inconnue."},
      {[](SaisieVente& v) { v.magasinId = "nulle-part"; }, "magasinId", "Magasin introuvable."},
      {[](SaisieVente& v) { v.lignes[0].libelle = std::string(LONGUEUR_NOM + 1, 'x'); }, "libelle", "Libellé : 120 caractères au plus."},
  };
  essai::Banc b;
  preparer(b);
  // One snapshot serves all rows, because no refusal may change the store.
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    // Built anew for each row, so that the changes of one row do not reach the next.
    SaisieVente v = vente({ligne("riz", 2, 12000)});
    c.changer(v);
    try {
      enregistrerVente(b.env, v);
      // Reached only when no exception came, which means that the sale was accepted.
      ADD_FAILURE() << "accepté : " << c.message;
    } catch (const ErreurChamp& e) {
      // Both are compared: the field tells the form where to show the error, the message is what
      // the user reads. An exception of another type is not caught here and fails the test.
      EXPECT_EQ(e.champ(), c.champ) << c.message;
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A refusal leaves no trace at all: no sale, no movement and no journal entry.
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
  // The same credit sale with a customer is stored.
  SaisieVente v = vente({ligne("riz", 2, 12000)}, 1000, "c1");
  // 24000 less the 1000 paid.
  EXPECT_EQ(enregistrerVente(b.env, v).reste(), 23000);
}

TEST(Ventes, VenteStockeeAvecSesMouvementsEtSonEvenement) {
  essai::Banc b;
  preparer(b);
  // One line of each kind: a stocked article, a service and a free line without article. They make
  // 25000 + 3000 + 500 = 28500, of which 20000 is paid, so 8500 stays on credit.
  SaisieVente v = vente({ligne("riz", 2, 12500), ligne("pose", 1, 3000), ligne("", 1, 500, 0, "Sachet")}, 20000, "c1");
  v.autres = Json{{"venteDevis", "DEV-1"}};  // a field of another module stays
  Vente s = enregistrerVente(b.env, v);
  EXPECT_EQ(s.numero, "REC-2026-000001");
  EXPECT_FALSE(s.id.empty());
  EXPECT_FALSE(s.annulee);
  EXPECT_EQ(s.total, 28500);
  EXPECT_EQ(s.date, "2026-03-31T08:15:00.000Z");  // now, when not given
  // Collections are read newest first, so at(0) is the record just written, here as in the
  // journal.
  auto stockee = b.stockage.lireCollection(cle::ventes).at(0);
  EXPECT_EQ(stockee["venteDevis"], "DEV-1");
  EXPECT_EQ(stockee["clientId"], "c1");
  EXPECT_EQ(stockee["echeance"], "2026-04-07");
  // A free line is stored with a null article, not with an empty text.
  EXPECT_EQ(stockee["lignes"][2]["articleId"], nullptr);
  // The date of cancellation is absent, not null, until the sale is cancelled.
  EXPECT_FALSE(stockee.contains("annuleeLe"));
  // Of the three lines only the rice moves stock: 100 - 2.
  EXPECT_EQ(niveau(b, "riz"), 98);
  auto journal = b.stockage.lireCollection(cle::journal);
  EXPECT_EQ(journal.at(0)["action"], "vente");
  // The rest due is added in brackets only when there is one; compare the cash sale further down.
  EXPECT_EQ(journal.at(0)["detail"], "REC-2026-000001 28500 F (crédit 8500 F)");
  EXPECT_EQ(ventesDuClient(b.env, "c1").size(), 1u);
  EXPECT_TRUE(ventesDuClient(b.env, "c2").empty());
  EXPECT_EQ(chercherVente(b.env, s.id)->numero, s.numero);
  // An unknown id gives an empty result and no exception.
  EXPECT_FALSE(chercherVente(b.env, "rien"));

  Vente comptant = enregistrerVente(b.env, vente({ligne("huile", 1, 1000)}));
  EXPECT_EQ(b.stockage.lireCollection(cle::journal).at(0)["detail"], "REC-2026-000002 1000 F");
  EXPECT_EQ(comptant.clientId, "");
  // Without a rest to pay the due date is kept as null.
  EXPECT_EQ(b.stockage.lireCollection(cle::ventes).at(0)["echeance"], nullptr);
}

// The articles of a sale are found by id through an index kept between sales:
// it must follow every change of the catalogue, even one of the same size.
TEST(Ventes, MouvementsSuiventLeCatalogueDuMoment) {
  essai::Banc b;
  preparer(b);
  // This first sale makes the index exist before the catalogue changes; without it the second sale
  // would have nothing outdated to read.
  enregistrerVente(b.env, vente({ligne("riz", 2, 12500), ligne("huile", 1, 1000)}));
  EXPECT_EQ(niveau(b, "riz"), 98);
  EXPECT_EQ(niveau(b, "huile"), 99);
  // Same number of articles, another order: riz is now a service, huile is gone.
  b.stockage.enregistrerCollection(cle::articles, {{{"id", "sucre"}, {"nom", "Sucre"}, {"type", "article"}},
                                                   {{"id", "pose"}, {"nom", "Pose"}, {"type", "service"}},
                                                   {{"id", "riz"}, {"nom", "Riz 25 kg"}, {"type", "service"}}});
  // Only the sugar may move. Rice is now a service and huile has left the catalogue, yet their
  // lines are still accepted in the sale.
  enregistrerVente(b.env, vente({ligne("riz", 1, 12500), ligne("huile", 1, 1000), ligne("sucre", 3, 800)}));
  EXPECT_EQ(niveau(b, "riz"), 98);
  EXPECT_EQ(niveau(b, "huile"), 99);
  // Nothing was ever received of it: a sale is not refused for lack of stock, and the level goes
  // below zero.
  EXPECT_EQ(niveau(b, "sucre"), -3);
  EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
}

TEST(Ventes, AnnulationRendLesMouvementsStockes) {
  essai::Banc b;
  preparer(b);
  // Rice stands on two lines, which give two movements: 100 - 2.5 - 1 = 96.5.
  SaisieVente v = vente({ligne("riz", 2.5, 12000), ligne("huile", 3, 1000), ligne("riz", 1, 12000)});
  v.magasinId = "principal";
  Vente s = enregistrerVente(b.env, v);
  EXPECT_EQ(niveau(b, "riz"), 96.5);
  // The rice became a service since: its goods still come back.
  auto articles = b.stockage.lireCollection(cle::articles);
  // Riz is the first article stored by preparer, and the collection keeps that order.
  articles[0]["type"] = "service";
  b.stockage.enregistrerCollection(cle::articles, articles);
  // One minute in milliseconds, so that the time of cancellation differs from that of the sale.
  b.horloge.avancer(60000);

  const std::string avant = b.stockage.lireCollection(cle::ventes).at(0).dump();
  try {
    // A reason made of spaces counts as none; below, the spaces around a real reason are removed.
    annulerVente(b.env, {s.id, "   "});
    ADD_FAILURE();
  } catch (const ErreurChamp& e) {
    EXPECT_EQ(std::string(e.what()), "Indiquez le motif de l'annulation.");
  }
  EXPECT_THROW(annulerVente(b.env, {"inconnue", "x"}), ErreurMetier);
  Vente a = annulerVente(b.env, {s.id, "  erreur de saisie "});
  EXPECT_TRUE(a.annulee);
  EXPECT_EQ(a.motifAnnulation, "erreur de saisie");
  EXPECT_EQ(a.annuleeLe, "2026-03-31T08:16:00.000Z");
  // Had the current catalogue been used, rice as a service would have stayed at 96.5. The
  // cancellation reverses the movements stored with the sale.
  EXPECT_EQ(niveau(b, "riz"), 100);
  EXPECT_EQ(niveau(b, "huile"), 100);
  auto mouvements = lireMouvements(b.env);
  EXPECT_EQ(mouvements[0].type, "annulation-vente");
  EXPECT_EQ(mouvements[0].reference, s.numero);
  // Movements come newest first: 0 to 2 are the cancellation, 3 to 5 the sale. The goods come back
  // at the cost at which they went out, so the value of the stock is restored with its quantity.
  EXPECT_EQ(mouvements[0].coutUnitaire, mouvements[3].coutUnitaire);
  // Only the three cancellation fields were added to the stored object.
  Json apres = b.stockage.lireCollection(cle::ventes).at(0);
  // This field is already stored as false at the time of sale, so it is set back; the other two
  // did not exist and are erased.
  apres["annulee"] = false;
  apres.erase("annuleeLe");
  apres.erase("motifAnnulation");
  EXPECT_EQ(apres.dump(), avant);
  auto journal = b.stockage.lireCollection(cle::journal);
  EXPECT_EQ(journal.at(0)["action"], "vente_annulee");
  EXPECT_EQ(journal.at(0)["detail"], s.numero + " : erreur de saisie");

  // A second cancellation (a double click) changes nothing.
  const auto instantane = b.stockage.instantane();
  // The repeated call raises nothing and returns the sale as first cancelled, with its first
  // reason.
  Vente encore = annulerVente(b.env, {s.id, "autre motif"});
  EXPECT_EQ(encore.motifAnnulation, "erreur de saisie");
  EXPECT_EQ(b.stockage.instantane(), instantane);
}

TEST(Ventes, AnnulationDUneVenteACredit) {
  essai::Banc b;
  preparer(b);
  // 2000 with 500 paid at the till leaves 1500, which the payment below settles exactly.
  Vente s = enregistrerVente(b.env, vente({ligne("huile", 2, 1000)}, 500, "c1"));
  enregistrerEncaissement(b.env, {"c1", 1500, "Espèces", "", ""});
  annulerVente(b.env, {s.id, "Article rendu"});
  // Dates are compared as text, so "0000" and "9999" enclose every one of them.
  auto st = statistiquesVentes(b.env, "0000", "9999");
  EXPECT_EQ(st.nombre, 0);
  EXPECT_EQ(st.credits, 0);
  // The 500 received at the till disappears from the figures with the sale.
  EXPECT_EQ(st.encaisse, 1500);  // the payment stays: it belongs to the customer's account
  EXPECT_EQ(encaissementsDuClient(b.env, "c1").size(), 1u);
}

TEST(Ventes, EncaissementRefuse) {
  essai::Banc b;
  preparer(b);
  // c1 owes 1 500; c2 owed 700 and paid it.
  enregistrerVente(b.env, vente({ligne("huile", 2, 1000)}, 500, "c1"));
  enregistrerVente(b.env, vente({ligne("pose", 1, 700)}, 0, "c2"));
  enregistrerEncaissement(b.env, {"c2", 700, "Espèces", "", ""});
  // The entries give, in order, customer, amount, mode, note and date. An empty message means that
  // only the field is checked. The amount of 1501 is one more than the debt, so the limit is
  // tested to the unit, and a customer made of spaces and a control character counts as missing.
  struct Cas {
    SaisieEncaissement saisie;
    std::string champ, message;  // champ "": a refusal of no field
  } cas[] = {
      {{"", 100, "Espèces", "", ""}, "clientId", "Choisissez le client."},
      {{" \x07 ", 100, "Espèces", "", ""}, "clientId", "Choisissez le client."},
      {{"fantome", 100, "Espèces", "", ""}, "clientId", "Client introuvable."},
      {{"c1", 0, "Espèces", "", ""}, "montant", "Le montant doit être d'au moins 1."},
      {{"c1", -100, "Espèces", "", ""}, "montant", "Le montant doit être d'au moins 1."},
      {{"c1", 100, "Crédit", "", ""}, "mode", "Choisissez le mode de paiement."},
      {{"c1", 100, "Chèque", "", ""}, "mode", "Choisissez le mode de paiement."},
      {{"c1", 100, "", "", ""}, "mode", "Choisissez le mode de paiement."},
      {{"c1", 100, "Espèces", "", "31/03/2026"}, "date", "Date invalide."},
      {{"c1", 100, "Espèces", std::string(LONGUEUR_NOTE + 1, 'n'), ""}, "note", ""},
      {{"c1", 1501, "Espèces", "", ""}, "montant", "Le montant ne peut pas dépasser le reste dû (1\u202f500 FCFA)."},
      {{"c1", 2'000'000'000'000, "Espèces", "", ""}, "montant", ""},
      {{"c2", 100, "Banque", "", ""}, "", "Ce client ne doit plus rien."},
  };
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    try {
      enregistrerEncaissement(b.env, c.saisie);
      ADD_FAILURE() << c.message;
    } catch (const ErreurChamp& x) {
      EXPECT_EQ(x.champ(), c.champ) << c.message;
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(x.what()), c.message);
      }
    } catch (const ErreurMetier& x) {
      EXPECT_EQ(c.champ, "") << x.what();
      EXPECT_EQ(std::string(x.what()), c.message);
    }
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
  // Paying the exact rest is allowed. The note loses its outer spaces and the control character in
  // its middle.
  Encaissement s = enregistrerEncaissement(b.env, {"c1", 1500, "Mobile money", " payé\x1b au marché ", ""});
  // Number 1 went to the payment of c2: the refused entries in between used up no number.
  EXPECT_EQ(s.numero, "ENC-2026-000002");
  EXPECT_EQ(b.stockage.lireCollection(cle::journal).at(0)["detail"], "ENC-2026-000002 1500 F");
  // The whole stored object is compared as text, so an extra or missing field fails the test. The
  // expected text is parsed and written again to give both sides the same form.
  EXPECT_EQ(b.stockage.lireCollection(cle::encaissements).at(0).dump(),
            Json::parse(R"({"id":")" + s.id + R"(","numero":"ENC-2026-000002","date":"2026-03-31T08:15:00.000Z",)"
                        R"("clientId":"c1","montant":1500,"mode":"Mobile money","note":"payé au marché","annule":false})").dump());
}

TEST(Ventes, StatistiquesDUnePeriode) {
  essai::Banc b;
  preparer(b);
  auto jour = periodeCourante("jour", b.env.maintenantMs());
  enregistrerVente(b.env, vente({ligne("pose", 1, 1000)}));
  enregistrerVente(b.env, vente({ligne("pose", 2, 1000)}, 500, "c1"));
  Vente annulee = enregistrerVente(b.env, vente({ligne("pose", 1, 7000)}, 0, "c2"));
  annulerVente(b.env, {annulee.id, "erreur"});
  SaisieVente hier = vente({ligne("pose", 1, 4000)});
  // The local day of 31 March starts at 23:00 UTC on the 30th, so this sale misses it by one
  // second.
  hier.date = "2026-03-30T22:59:59.000Z";  // 23:59 the day before in Niamey
  enregistrerVente(b.env, hier);
  enregistrerEncaissement(b.env, {"c1", 300, "Espèces", "", ""});
  // "annule" is never set by this program, skipped by every reader.
  b.stockage.ajouterEnTete(cle::encaissements, Json{{"id", "z"}, {"date", "2026-03-31T09:00:00.000Z"}, {"montant", 999}, {"annule", true}});

  // Today holds 1000 paid in full and 2000 with 500 paid. Received: 1000 + 500 + 300 from the
  // customer = 1800. Credit: 2000 - 500 = 1500, which the later payment of 300 does not lower.
  // Average basket: 3000 / 2.
  auto s = statistiquesVentes(b.env, jour.debut, jour.fin);
  EXPECT_EQ(s.ventes, 3000);
  EXPECT_EQ(s.nombre, 2);
  EXPECT_EQ(s.encaisse, 1800);
  EXPECT_EQ(s.credits, 1500);
  EXPECT_EQ(s.panierMoyen, 1500);
  // The store's figures are those of the records.
  std::vector<Vente> ventes;
  for (auto& j : b.stockage.lireCollection(cle::ventes)) ventes.push_back(Vente::lire(j));
  std::vector<Encaissement> encaissements;
  for (auto& j : b.stockage.lireCollection(cle::encaissements)) encaissements.push_back(Encaissement::lire(j));
  // The same function exists over the store and over lists of records. Both must agree for every
  // period, cancelled records included among the input.
  for (auto p : {"jour", "semaine", "mois", "tout"}) {
    auto per = periodeCourante(p, b.env.maintenantMs());
    auto x = statistiquesVentes(b.env, per.debut, per.fin);
    auto y = statistiquesVentes(ventes, encaissements, per.debut, per.fin);
    EXPECT_EQ(x.ventes, y.ventes) << p;
    EXPECT_EQ(x.nombre, y.nombre) << p;
    EXPECT_EQ(x.encaisse, y.encaisse) << p;
    EXPECT_EQ(x.credits, y.credits) << p;
    EXPECT_EQ(x.panierMoyen, y.panierMoyen) << p;
  }
  // Two sales of today and the one of yesterday; the cancelled sale is left out.
  EXPECT_EQ(statistiquesVentes(b.env, "0000", "9999").nombre, 3);
  // A restored store gives the same figures (its columns come from the restore).
  essai::Banc r;
  r.stockage.remplacerTout(b.stockage.instantane());
  EXPECT_EQ(statistiquesVentes(r.env, jour.debut, jour.fin).encaisse, 1800);
  EXPECT_EQ(statistiquesVentes(r.env, jour.debut, jour.fin).nombre, 2);
  // A period without sales gives an average of zero instead of a division by zero.
  EXPECT_EQ(statistiquesVentes(b.env, "2027-01-01T00:00:00.000Z", "9999").panierMoyen, 0);
}

TEST(Ventes, MeilleursArticles) {
  // Builds sales in memory, with lines and the cancelled mark only, as the ranking needs no store.
  auto v = [](std::vector<LigneVente> l, bool annulee = false) {
    Vente x;
    x.lignes = std::move(l);
    x.annulee = annulee;
    return x;
  };
  std::vector<Vente> ventes = {
      v({ligne("", 1, 2000, 0, "Réparation"), ligne("a1", 2, 500, 0, "Savon")}),
      v({ligne("a2", 1, 1000, 0, "Savon"), ligne("", 1, 1500, 0, "Réparation")}),
      v({ligne("a3", 10, 10000, 0, "Annulé")}, true),
      v({ligne("a1", 0.5, 500, 0, "Savon bleu"), ligne("a4", 1, 1000, 0, "Sel")}),
  };
  // Lines are grouped by article id, or by label when they have none. Réparation makes 2000 + 1500
  // = 3500, a1 makes 1000 + 250 = 1250, and a2 and a4 make 1000 each. The cancelled sale would
  // have come first with 100000.
  auto m = meilleursArticles(ventes);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].libelle, "Réparation");
  EXPECT_EQ(m[0].montant, 3500);
  EXPECT_EQ(m[1].libelle, "Savon");  // a1, named by its first line
  EXPECT_EQ(m[1].montant, 1250);
  EXPECT_EQ(m[1].quantite, 2.5);
  EXPECT_EQ(m[2].libelle, "Savon");  // a2: same name, another article
  EXPECT_EQ(m[3].libelle, "Sel");    // equal amounts keep their first appearance
  EXPECT_EQ(meilleursArticles(ventes, 1).size(), 1u);
}

// A refused write at any point of a sale (the record, its three movements,
// the audit event) or of its cancellation leaves all of it or none of it.
TEST(Ventes, VenteEtAnnulationEnsembleOuPasDuTout) {
  // Both outcomes are counted, because a loop in which every write passed, or none did, would
  // prove nothing.
  int refus = 0, succes = 0;
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    for (bool annulation : {false, true}) {
      essai::Banc b;
      preparer(b);
      std::string id;
      // The sale to cancel is made while there is still room, so that only its cancellation can be
      // refused.
      if (annulation) id = enregistrerVente(b.env, vente({ligne("riz", 2, 12000), ligne("huile", 1, 1000), ligne("huile", 2, 1000)})).id;
      b.remplirStockage(10, remplissage);
      // Taken after the filling, so that the comparison covers the tested operation alone.
      const auto avant = b.stockage.instantane();
      bool ok = true;
      try {
        if (annulation) annulerVente(b.env, {id, "Erreur"});
        else enregistrerVente(b.env, vente({ligne("riz", 2, 12000), ligne("huile", 1, 1000), ligne("huile", 2, 1000)}));
      } catch (const ErreurStockage&) {
        ok = false;
      }
      // The limit is raised again before the checks, so that it bears on the tested operation
      // only.
      b.stockage.limiterPages(1000000);
      if (ok) {
        ++succes;
        // Two opening movements and three for the sale make 5; a cancellation adds three more.
        // Huile goes from 100 to 97 and back.
        EXPECT_EQ(b.stockage.lireCollection(cle::mouvements).size(), annulation ? 8u : 5u);
        EXPECT_EQ(niveau(b, "huile"), annulation ? 100 : 97);
      } else {
        ++refus;
        EXPECT_EQ(b.stockage.instantane(), avant) << remplissage;
        EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
        // A refused cancellation leaves the sale in force, at 97; a refused sale leaves the
        // opening 100.
        EXPECT_EQ(niveau(b, "huile"), annulation ? 97 : 100);
      }
    }
  }
  EXPECT_GT(refus, 4);
  EXPECT_GT(succes, 2);
}

}  // namespace kobel
