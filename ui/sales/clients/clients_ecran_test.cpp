// The customers screen through its events, as the page sends them.
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/sales/clients/pertes.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"
#include "ui/sales/clients/clients.hpp"

namespace kobel {
namespace {

// Looks through the HTML of an answer alone. Questions and alerts travel as effects and are read
// with Banc::effets.
bool contient(const Json& r, const std::string& texte) {
  return essai::Banc::html(r).find(texte) != std::string::npos;
}
// A message as the page carries it: the apostrophe may be written &#39;.
bool contientMessage(const Json& r, std::string texte) {
  if (contient(r, texte)) return true;
  // "&#39;" is five characters long, so the search resumes just after each replacement:
  // "l'instant" becomes "l&#39;instant". The raw form was tried first, so either spelling passes.
  for (size_t p = texte.find('\''); p != std::string::npos; p = texte.find('\'', p + 5)) texte.replace(p, 1, "&#39;");
  return contient(r, texte);
}

// A sale on credit as stored (see essai::venteACredit).
template <class... A>
Json venteCredit(A&&... a) {
  // In the calls below the arguments are the id, the customer, the date, the total, the amount
  // paid, the due date and whether the sale is cancelled; the last three may be left out.
  return essai::venteACredit(std::forward<A>(a)...).versJson();
}

// Three customers: Awa late (due 20 March, today 31 March), Ali owing but not
// late, Issa owing nothing.
void boutique(essai::Banc& b) {
  // Each record goes in front, so the stored order ends up Issa, Ali, Awa, the reverse of what the
  // screen must show. A test of the order therefore cannot pass by luck.
  b.stockage.ajouterEnTete(cle::clients, Json{{"id", "awa"}, {"code", "CLI-0001"}, {"nom", "Awa Maïga"},
                                              {"telephone", "90 11 22 33"}, {"plafond", 0}});
  b.stockage.ajouterEnTete(cle::clients, Json{{"id", "ali"}, {"code", "CLI-0002"}, {"nom", "Ali Garba"},
                                              {"telephone", "96 00 00 00"}, {"plafond", 10000}});
  b.stockage.ajouterEnTete(cle::clients, Json{{"id", "issa"}, {"code", "CLI-0003"}, {"nom", "Issa Touré"}});
  // Awa owes 1,000 + 500 = 1,500 and Ali 8,000 - 2,000 = 6,000. Issa's single sale is cancelled
  // and leaves him no debt. v2 and v3 have no due date and fall back on seven days after the sale.
  b.stockage.ajouterEnTete(cle::ventes, venteCredit("v1", "awa", "2026-03-13T09:00:00.000Z", 1000, 0, "2026-03-20"));
  b.stockage.ajouterEnTete(cle::ventes, venteCredit("v2", "awa", "2026-03-25T09:00:00.000Z", 500));
  b.stockage.ajouterEnTete(cle::ventes, venteCredit("v3", "ali", "2026-03-30T09:00:00.000Z", 8000, 2000));
  b.stockage.ajouterEnTete(cle::ventes, venteCredit("v4", "issa", "2026-03-01T09:00:00.000Z", 700, 0, "", true));
}

TEST(EcranClients, ChiffresOrdreFiltreEtRecherche) {
  essai::Banc b;
  // The screen is opened on an empty store and filled afterwards, so the next answer must come
  // from a fresh reading, not from the lists of the first drawing.
  auto vide = b.ouvrir("clients");
  EXPECT_TRUE(contientMessage(vide, "Aucun client pour l'instant."));
  boutique(b);
  // The third argument of envoyer is the target of the event and the fourth its value, here the
  // filter chosen.
  auto r = b.envoyer("clients.filtre", Json::object(), "", "tous");
  const std::string html = essai::Banc::html(r);
  // Late first, then by amount owed; a customer owing nothing last.
  size_t awa = html.find("client-CLI-0001"), ali = html.find("client-CLI-0002"), issa = html.find("client-CLI-0003");
  // Checking the last position is enough: npos is the largest size_t, so a missing Awa or Ali
  // would fail one of the two comparisons that follow.
  ASSERT_NE(issa, std::string::npos);
  EXPECT_LT(awa, ali);
  EXPECT_LT(ali, issa);
  // From 20 March to 31 March, counted on her oldest open sale; the sale of 25 March is not yet
  // due.
  EXPECT_TRUE(contient(r, "En retard de 11 jours"));
  EXPECT_TRUE(contient(r, "06/04/2026"));  // Ali's due date: 30 March + 7
  EXPECT_TRUE(contient(r, "7\u202f500 FCFA"));  // total to receive: 1 500 + 6 000
  EXPECT_TRUE(contient(r, "1 client(s)"));
  // One button for each customer with a debt, Awa and Ali; Issa's row has neither this one nor the
  // next.
  EXPECT_EQ(essai::compter(html, ">Encaisser<"), 2u);
  EXPECT_EQ(essai::compter(html, ">Perte<"), 2u);  // the owner holds "annuler"
  EXPECT_TRUE(contient(r, "ligne-retard"));

  r = b.envoyer("clients.filtre", Json::object(), "", "retard");
  EXPECT_TRUE(contient(r, "client-CLI-0001"));
  EXPECT_FALSE(contient(r, "client-CLI-0002"));
  r = b.envoyer("clients.filtre", Json::object(), "", "credit");
  EXPECT_TRUE(contient(r, "client-CLI-0002"));
  EXPECT_FALSE(contient(r, "client-CLI-0003"));
  r = b.envoyer("clients.filtre", Json::object(), "", "tous");
  // Spaces around and lower case must still find the code. The filter is put back to "tous" first,
  // since Issa owes nothing and the credit filter would hide him.
  r = b.envoyer("clients.chercher", Json::object(), "", "  cli-0003 ");
  EXPECT_TRUE(contient(r, "client-CLI-0003"));
  EXPECT_FALSE(contient(r, "client-CLI-0001"));
  // Found through the telephone, with its space as stored.
  r = b.envoyer("clients.chercher", Json::object(), "", "96 00");
  EXPECT_TRUE(contient(r, "client-CLI-0002"));
  EXPECT_FALSE(contient(r, "client-CLI-0003"));
}

TEST(EcranClients, DialogueClientMessagesEtEnregistrement) {
  essai::Banc b;
  b.ouvrir("clients");
  auto r = b.envoyer("clients.nouveau");
  EXPECT_TRUE(contient(r, "Nouveau client"));
  // The dialog is opened once; the later submissions work because a refusal leaves the draft open.
  r = b.envoyer("clients.enregistrer", Json{{"nom", "  "}, {"plafond", "0"}});
  EXPECT_TRUE(contient(r, "Le nom du client est obligatoire."));
  r = b.envoyer("clients.enregistrer", Json{{"nom", "Awa"}, {"plafond", "douze"}});
  // The test looks for the error element of the field, as the wording belongs to the number
  // reader.
  EXPECT_TRUE(contient(r, "id=\"erreur-plafond\""));
  // Neither of the two refused attempts may have stored anything.
  EXPECT_TRUE(b.stockage.lireCollection(cle::clients).empty());
  // A negative ceiling is accepted and stored as 0. The code CLI-0001 shows that the refusals used
  // up no number.
  r = b.envoyer("clients.enregistrer", Json{{"nom", "Awa"}, {"telephone", "90"}, {"plafond", "-300"}, {"note", ""}});
  EXPECT_TRUE(contient(r, "Client enregistré"));
  auto c = b.stockage.lireCollection(cle::clients).at(0);
  EXPECT_EQ(c["plafond"], 0);
  EXPECT_EQ(c["code"], "CLI-0001");
  // Edited: the dialog is filled, the record keeps its code.
  r = b.envoyer("clients.modifier", Json::object(), c["id"].get<std::string>());
  EXPECT_TRUE(contient(r, "Modifier le client"));
  EXPECT_TRUE(contient(r, "value=\"Awa\""));
  // The space groups thousands and the comma starts the decimals: 12,500.4 is rounded to 12,500.
  r = b.envoyer("clients.enregistrer", Json{{"nom", "Awa Maïga"}, {"telephone", "90"}, {"plafond", "12 500,4"}, {"note", ""}});
  c = b.stockage.lireCollection(cle::clients).at(0);
  EXPECT_EQ(c["nom"], "Awa Maïga");
  EXPECT_EQ(c["plafond"], 12500);
  EXPECT_EQ(c["code"], "CLI-0001");
  b.envoyer("clients.nouveau");
  // The same name in other letter case is a duplicate, for a new customer just as for a renamed
  // one.
  r = b.envoyer("clients.enregistrer", Json{{"nom", "awa maïga"}, {"plafond", "0"}});
  EXPECT_TRUE(contient(r, "Un client porte déjà ce nom."));
}

TEST(EcranClients, PaiementBornesCalculeesDansLEvenement) {
  essai::Banc b;
  boutique(b);
  b.ouvrir("clients");
  auto r = b.envoyer("clients.encaisser", Json::object(), "awa");
  EXPECT_TRUE(contient(r, "dialogue-paiement"));
  // The whole debt, 1,000 + 500, is proposed in the field.
  EXPECT_TRUE(contient(r, "value=\"1500\""));
  EXPECT_TRUE(contientMessage(r, "Le paiement solde d'abord la dette la plus ancienne."));
  // Each case breaks one rule: empty, zero, rounded down to zero, one above the debt, unreadable,
  // and a mode that is not a way of paying. All go to the same dialog, which must stay open
  // between them.
  struct Cas {
    std::string montant, mode, message;
  } refus[] = {
      {"", "Espèces", "Indiquez le montant reçu."},
      {"0", "Espèces", "Le montant doit être d'au moins 1."},
      {"0,4", "Espèces", "Le montant doit être d'au moins 1."},
      {"1501", "Espèces", "Le montant ne peut pas dépasser le reste dû (1\u202f500 FCFA)."},
      {"1e3", "Espèces", "id=\"erreur-montant\""},
      {"100", "Crédit", "Choisissez le mode de paiement."},
  };
  for (const auto& c : refus) {
    // Comparing the whole store before and after also catches a stray audit event, not just a
    // stray payment.
    auto avant = b.stockage.instantane();
    r = b.envoyer("clients.enregistrer-paiement", Json{{"montant", c.montant}, {"mode", c.mode}});
    EXPECT_TRUE(contientMessage(r, c.message)) << c.montant << " " << c.mode;
    EXPECT_EQ(b.stockage.instantane(), avant) << c.montant;
  }
  // A payment recorded elsewhere meanwhile: the bound is what he owes now.
  Encaissement ailleurs;
  ailleurs.id = "ailleurs";
  ailleurs.numero = "ENC-2026-000001";
  ailleurs.date = "2026-03-31T08:00:00.000Z";
  ailleurs.clientId = "awa";
  ailleurs.montant = 1000;
  ailleurs.mode = "Espèces";
  // Written straight into the store while the dialog stays open. Awa now owes 1,500 - 1,000 = 500,
  // so the 1,500 proposed at the opening must be refused and 500 accepted.
  b.stockage.ajouterEnTete(cle::encaissements, ailleurs.versJson());
  r = b.envoyer("clients.enregistrer-paiement", Json{{"montant", "1500"}, {"mode", "Espèces"}});
  EXPECT_TRUE(contient(r, "Le montant ne peut pas dépasser le reste dû (500 FCFA)."));
  r = b.envoyer("clients.enregistrer-paiement", Json{{"montant", "500"}, {"mode", "Mobile money"}});
  // The number follows ENC-2026-000001, which the test itself put in the store.
  EXPECT_TRUE(contient(r, "Paiement ENC-2026-000002 enregistré : 500 FCFA"));
  EXPECT_FALSE(contient(r, "dialogue-paiement"));
  auto p = b.stockage.lireCollection(cle::encaissements).at(0);
  EXPECT_EQ(p["montant"], 500);
  EXPECT_EQ(p["mode"], "Mobile money");
  EXPECT_EQ(p["clientId"], "awa");
  EXPECT_EQ(p["note"], "");
  // 1,500 - 1,000 - 500 = 0, read through the kept positions, which must have noticed both
  // payments.
  EXPECT_EQ(positionsClients(b.env)->du("awa"), 0);
}

// The ceiling test of a sale reads what the customer owes at that moment.
TEST(EcranClients, PlafondSelonLaDetteDuMoment) {
  essai::Banc b;
  boutique(b);  // Ali: ceiling 10 000, 6 000 owed
  // Reaching the ceiling exactly is allowed: 6,000 + 4,000 = 10,000. One unit more goes beyond it.
  EXPECT_FALSE(depassePlafond(b.env, "ali", 4000));
  EXPECT_TRUE(depassePlafond(b.env, "ali", 4001));
  EXPECT_FALSE(depassePlafond(b.env, "awa", 1000000));     // no ceiling
  EXPECT_FALSE(depassePlafond(b.env, "inconnu", 1000000));  // no such customer
  // Called for its side effect: the positions are computed and kept before the payment, so a
  // ceiling test relying on outdated ones would fail below.
  positionsClients(b.env);  // drawn before the payment
  Encaissement e;
  e.id = "e";
  e.numero = "ENC-2026-000001";
  e.date = "2026-03-31T08:00:00.000Z";
  e.clientId = "ali";
  e.montant = 1;
  e.mode = "Espèces";
  b.stockage.ajouterEnTete(cle::encaissements, e.versJson());
  // The same 4,001 now passes: 6,000 - 1 + 4,001 = 10,000.
  EXPECT_FALSE(depassePlafond(b.env, "ali", 4001));
}

TEST(EcranClients, PerteDuProprietaireEtRefusDuVendeur) {
  essai::Banc b;
  boutique(b);
  b.ouvrir("clients");
  auto r = b.envoyer("clients.perte", Json::object(), "awa");
  // The question is an effect of the answer, not part of the HTML. Its amount is the full debt.
  auto questions = essai::Banc::effets(r, "demander");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            "Awa Maïga ne paiera jamais 1\u202f500 FCFA ? Indiquez le motif (la somme devient une perte) :");
  auto avant = b.stockage.instantane();
  // The answer typed in the prompt travels as the event's value, the customer as its target.
  b.envoyer("clients.confirmer-perte", Json::object(), "awa", "   ");  // a blank answer does nothing
  EXPECT_EQ(b.stockage.instantane(), avant);
  r = b.envoyer("clients.confirmer-perte", Json::object(), "awa", "Parti sans laisser d'adresse");
  EXPECT_TRUE(contient(r, "Créance perdue enregistrée"));
  auto pertes = b.stockage.lireCollection(cle::creancesPerdues);
  ASSERT_EQ(pertes.size(), 1u);
  EXPECT_EQ(pertes[0]["montant"], 1500);
  EXPECT_EQ(pertes[0]["numero"], "CPE-2026-000001");
  EXPECT_EQ(positionsClients(b.env)->du("awa"), 0);
  // A write-off is a record of its own; the debt falls to 0 without any sale being changed or
  // removed.
  EXPECT_EQ(b.stockage.lireCollection(cle::ventes).size(), 4u);  // the sales stay unpaid in the records
  // Nothing owed any more: a second answer is refused with the operation's message.
  r = b.envoyer("clients.confirmer-perte", Json::object(), "awa", "Encore");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"), std::vector<std::string>{"Ce client ne doit plus rien."});

  // A seller: no "Perte" button, and a forged event is refused in C++.
  essai::poserVendeurEtProprietaire(b);
  // Changing the session key switches the same open screen to the seller, so the rights must be
  // looked up at each event and not kept from the owner.
  b.magasinSession[std::string(CLE_SESSION)] = "v";
  r = b.envoyer("clients.filtre", Json::object(), "", "tous");
  EXPECT_TRUE(contient(r, "client-CLI-0002"));
  EXPECT_FALSE(contient(r, ">Perte<"));
  avant = b.stockage.instantane();
  // Sent without any button, as the seller's page has none. Ali still owes 6,000, so without the
  // check of the right the first event would ask its question and the second would write.
  for (const char* action : {"clients.perte", "clients.confirmer-perte"}) {
    r = b.envoyer(action, Json::object(), "ali", "Forgé");
    EXPECT_EQ(essai::Banc::effets(r, "alerte"),
              std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
    EXPECT_TRUE(essai::Banc::effets(r, "demander").empty());
  }
  EXPECT_EQ(b.stockage.instantane(), avant);
}

TEST(EcranClients, DetailEtReleve) {
  essai::Banc b(1774944900000, true);
  boutique(b);
  Encaissement e;
  e.id = "e1";
  e.numero = "ENC-2026-000001";
  e.date = "2026-03-26T10:00:00.000Z";
  e.clientId = "awa";
  e.montant = 1200;
  e.mode = "Espèces";
  b.stockage.ajouterEnTete(cle::encaissements, e.versJson());
  // Its date is one hour after sale v2 on the same day, so the order checked below depends on the
  // time and not just on the day.
  Encaissement annule = e;  // a cancelled payment: listed, marked, counted nowhere
  annule.id = "e0";
  annule.numero = "ENC-2026-000002";
  annule.date = "2026-03-25T10:00:00.000Z";
  annule.montant = 400;
  annule.annule = true;
  b.stockage.ajouterEnTete(cle::encaissements, annule.versJson());
  // A cancelled sale, unpaid: counted by mistake it would raise the debt by 900.
  b.stockage.ajouterEnTete(cle::ventes, venteCredit("v5", "awa", "2026-03-27T09:00:00.000Z", 900, 0, "", true));
  b.ouvrir("clients");
  auto r = b.envoyer("clients.detail", Json::object(), "awa");
  const std::string html = essai::Banc::html(r);
  size_t annulee = html.find("Vente REC-2026-v5 (annulée)"), paiement = html.find("Paiement ENC-2026-000001"),
         v2 = html.find("Vente REC-2026-v2"), v1 = html.find("Vente REC-2026-v1");
  // v1 is the oldest line and comes last; once it is found, the chain of comparisons proves that
  // the other three were found too.
  ASSERT_NE(v1, std::string::npos);
  EXPECT_LT(annulee, paiement);  // newest first
  EXPECT_LT(paiement, v2);
  EXPECT_LT(v2, v1);
  const size_t paiementAnnule = html.find("Paiement ENC-2026-000002 (annulé)");
  EXPECT_LT(paiement, paiementAnnule);
  EXPECT_LT(paiementAnnule, v2);
  EXPECT_TRUE(contient(r, "Imprimer le relevé de compte"));
  // Forgets earlier calls to the host, so the single call expected next is the statement.
  b.hote.appels.clear();
  r = b.envoyer("clients.releve", Json::object(), "awa");
  ASSERT_EQ(b.hote.appels.size(), 1u);
  const auto& appel = b.hote.appels[0];
  EXPECT_EQ(appel.commande, "open_commercial_document");
  EXPECT_EQ(appel.arguments["reference"], "REL-CLI-0001");
  EXPECT_EQ(appel.arguments["kind"], "Facture");
  const std::string page = appel.arguments["html"];
  EXPECT_NE(page.find("RELEVÉ DE COMPTE"), std::string::npos);
  // 1,500 owed less the valid payment of 1,200. The cancelled payment of 400 and the cancelled
  // sale must change nothing.
  EXPECT_NE(page.find("Reste à payer</td><td class=\"montant\">300 FCFA"), std::string::npos);
  // The statement leaves out cancelled operations, although the dialog on screen lists them with a
  // mark.
  EXPECT_EQ(page.find("REC-2026-v5"), std::string::npos);
  EXPECT_EQ(page.find("ENC-2026-000002"), std::string::npos);
}

// A refused write leaves neither the customer nor its audit event; a refused
// payment leaves no payment.
TEST(EcranClients, EcrituresRefuseesToutOuRien) {
  int refus = 0, succes = 0;
  // The filling changes by one at each round, so that the storage runs out at different points of
  // the same write. Each round has its own bench and starts from the same shop.
  for (int remplissage = 0; remplissage < 40; ++remplissage) {
    essai::Banc b;
    boutique(b);
    b.ouvrir("clients");
    b.envoyer("clients.nouveau");
    b.remplirStockage(3, remplissage, 700);
    // Long texts make the record larger, so the write needs more room than a short one would.
    auto r = b.envoyer("clients.enregistrer", Json{{"nom", std::string(100, 'n')}, {"adresse", std::string(400, 'a')}});
    // The limit is lifted before reading back, so the counts are not disturbed by the lack of
    // room.
    b.stockage.limiterPages(1000000);
    // The three customers of the shop and no audit event give 3; a complete save adds one of each
    // and gives 5. A total of 4 would mean that half of the write had stayed.
    size_t n = b.stockage.lireCollection(cle::clients).size() + b.stockage.lireCollection(cle::journal).size();
    if (contient(r, "Client enregistré")) {
      EXPECT_EQ(n, 5u);
      ++succes;
    } else {
      EXPECT_TRUE(contientMessage(r, "L'enregistrement a échoué")) << remplissage;
      EXPECT_EQ(n, 3u) << remplissage;
      ++refus;
    }
  }
  // Both outcomes must occur at least once; otherwise the fillings would have missed the limit and
  // the loop would prove nothing.
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

}  // namespace
}  // namespace kobel
