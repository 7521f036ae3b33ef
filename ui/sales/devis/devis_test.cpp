// Quotes and purchase orders: numbers, checks, states, invoicing, and the tab
// through its events.
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/sales/stock/banc_stock.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/devis/devis.hpp"
#include "ui/sales/devis/devis_onglet.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {
namespace {

LigneVente ligne(std::string article, std::string libelle, double quantite, double prix) {
  LigneVente l;
  l.articleId = std::move(article);
  l.libelle = std::move(libelle);
  l.quantite = quantite;
  l.prixUnitaire = prix;
  return l;
}

// Two customers (Awa with a phone and an address, Ali with a ceiling of
// 1 000), rice (stocked, 50 in the main store) and a delivery service.
void boutique(essai::Banc& b) {
  b.stockage.enregistrerCollection(cle::clients,
                                   {{{"id", "awa"}, {"code", "CLI-0001"}, {"nom", "Awa & \"Fils\""},
                                     {"telephone", "90 11 22 33"}, {"adresse", "Quartier Plateau"}},
                                    {{"id", "ali"}, {"code", "CLI-0002"}, {"nom", "Ali Garba"}, {"plafond", 1000}}});
  b.stockage.enregistrerCollection(cle::articles,
                                   {{{"id", "riz"}, {"code", "ART-0001"}, {"nom", "Riz 25 kg"}, {"type", "article"},
                                     {"prixVente", 12500}, {"actif", true}},
                                    {{"id", "livraison"}, {"code", "ART-0002"}, {"nom", "Livraison"},
                                     {"type", "service"}, {"prixVente", 1000}, {"actif", true}}});
  ajouterMouvements(b.env, {essai::mouvement("riz", 50, "initial", 10000)});
}

SaisieDocument devis(std::string client, std::vector<LigneVente> lignes, int64_t remise = 0,
                      std::optional<double> jours = std::nullopt, std::string type = "devis") {
  SaisieDocument n;
  n.type = std::move(type);
  n.clientId = std::move(client);
  n.lignes = std::move(lignes);
  n.remise = remise;
  n.validiteJours = jours;
  return n;
}

double niveau(essai::Banc& b, const std::string& article) { return syntheseStock(b.env)->niveau(article); }

TEST(Devis, NumerosParTypeEtParAnnee) {
  essai::Banc b;
  boutique(b);
  // Numbers of last year and of the other kind never move a counter.
  b.stockage.ajouterEnTete(cle::documents, Json{{"id", "ancien"}, {"type", "devis"}, {"numero", "DEV-2025-000041"},
                                                {"statut", "ouvert"}});
  const auto l = std::vector<LigneVente>{ligne("riz", "Riz 25 kg", 1, 12500)};
  struct Cas {
    const char* type;
    const char* numero;
  } cas[] = {{"devis", "DEV-2026-000001"},    {"commande", "BC-2026-000001"}, {"devis", "DEV-2026-000002"},
             {"devis", "DEV-2026-000003"},    {"commande", "BC-2026-000002"}};
  for (const auto& c : cas) {
    auto d = enregistrerDocument(b.env, devis("awa", l, 0, std::nullopt, c.type));
    EXPECT_EQ(d.numero, c.numero);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.statut, "ouvert");
    EXPECT_EQ(d.date, "2026-03-31T08:15:00.000Z");
  }
  // Newest first; an order has no validity (null), a quote 30 days by default.
  auto docs = b.stockage.lireCollection(cle::documents);
  ASSERT_EQ(docs.size(), 6u);
  EXPECT_EQ(docs[0]["numero"], "BC-2026-000002");
  EXPECT_TRUE(docs[0]["validite"].is_null());
  EXPECT_EQ(docs[1]["validite"], "2026-04-30");
  EXPECT_FALSE(docs[0].contains("venteNumero"));

  // A new year restarts each counter.
  essai::Banc nouvelAn(1798761600000);  // 2027-01-01T00:00Z, 01:00 in Niamey
  boutique(nouvelAn);
  nouvelAn.stockage.ajouterEnTete(cle::documents, Json{{"id", "x"}, {"type", "devis"}, {"numero", "DEV-2026-000099"}});
  EXPECT_EQ(enregistrerDocument(nouvelAn.env, devis("", l)).numero, "DEV-2027-000001");
}

TEST(Devis, LignesRetenuesValiditeEtTotal) {
  // 25 December plus 10 days: 4 January of the next year.
  essai::Banc b(1798185600000);  // 2026-12-25T08:00Z
  boutique(b);
  auto d = enregistrerDocument(
      b.env, devis("awa",
                   {ligne("riz", "  Riz 25 kg ", 2, 12499.6), ligne("", "   ", 3, 100), ligne("livraison", "Livraison", 0, 1000),
                    ligne("", "Pose", 1.5, 333.335)},
                   1000, 10));
  EXPECT_EQ(d.validite, "2027-01-04");
  ASSERT_EQ(d.lignes.size(), 2u);  // the blank label and the quantity 0 are left out
  EXPECT_EQ(d.lignes[0].libelle, "Riz 25 kg");
  EXPECT_EQ(d.lignes[0].prixUnitaire, 12500);  // rounded to a whole unit
  EXPECT_EQ(d.lignes[0].remise, 0);
  EXPECT_EQ(d.lignes[1].articleId, "");
  EXPECT_EQ(d.lignes[1].prixUnitaire, 333);
  EXPECT_EQ(d.remise, 1000);
  EXPECT_EQ(d.total, 25000 + 500 - 1000);  // 1.5 × 333 = 499.5 -> 500
  auto j = b.stockage.lireCollection(cle::documents).at(0);
  EXPECT_TRUE(j["lignes"][1]["articleId"].is_null());
  EXPECT_EQ(j["total"], 24500);
}

TEST(Devis, EntreesRefuseesSansRienEcrire) {
  essai::Banc b;
  boutique(b);
  const auto riz = std::vector<LigneVente>{ligne("riz", "Riz 25 kg", 1, 12500)};
  struct Cas {
    SaisieDocument n;
    const char* champ;
    const char* message;
  } cas[] = {
      {devis("awa", riz, 0, std::nullopt, "facture"), "type", "Type de document inconnu."},
      {devis("awa", riz, 0, std::nullopt, ""), "type", "Type de document inconnu."},
      {devis("personne", riz), "clientId", "Client introuvable."},
      {devis("awa", {}), "lignes", "Ajoutez au moins une ligne."},
      {devis("awa", {ligne("", " ", 1, 500)}), "lignes", "Ajoutez au moins une ligne."},
      {devis("awa", {ligne("riz", "Riz", 1, 0)}), "lignes", "Ajoutez au moins une ligne."},
      {devis("awa", riz, 12500), "lignes", "Ajoutez au moins une ligne."},  // the discount takes it all
      {devis("awa", riz, -1), "remise", "La remise doit être un nombre entier, 0 ou plus."},
      {devis("awa", riz, 1'000'000'000'001), "remise", "La remise doit être un nombre entier, 0 ou plus."},
      {devis("awa", riz, 0, 0), "validite", "La validité est un nombre entier de jours, au moins 1."},
      {devis("awa", riz, 0, -5), "validite", "La validité est un nombre entier de jours, au moins 1."},
      {devis("awa", riz, 0, 1.5), "validite", "La validité est un nombre entier de jours, au moins 1."},
      {devis("awa", {ligne("riz", "Riz", 1, -100)}), "prix-0", "Le prix unitaire ne peut pas être négatif."},
      {devis("awa", {ligne("", " ", 1, -5), ligne("riz", "Riz", 1, -100)}), "prix-1",
       "Le prix unitaire ne peut pas être négatif."},  // a blank line keeps its place
      {devis("awa", {ligne("riz", "Riz", 1, 1e13)}), "prix-0", "Montant trop grand : au plus 1 000 000 000 000."},
      {devis("awa", {ligne("riz", "Riz", 2e9, 100)}), "quantite-0", "Quantité trop grande : au plus 1 000 000 000."},
      {devis("awa", {ligne("inconnu", "Riz", 1, 100)}), "article-0", "Article introuvable."},
      {devis("awa", {ligne("", std::string(121, 'x'), 1, 100)}), "libelle-0", "Libellé : 120 caractères au plus."},
  };
  const auto avant = b.stockage.instantane();
  for (const auto& c : cas) {
    try {
      enregistrerDocument(b.env, c.n);
      ADD_FAILURE() << c.message;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), c.champ) << c.message;
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << c.message;
  }
  // An order ignores the validity; 1 day is the shortest quote.
  EXPECT_EQ(enregistrerDocument(b.env, devis("awa", riz, 0, 0, "commande")).validite, "");
  EXPECT_EQ(enregistrerDocument(b.env, devis("awa", riz, 0, 1)).validite, "2026-04-01");
}

TEST(Devis, EtatsEtChangementsPermis) {
  essai::Banc b;
  boutique(b);
  const auto riz = std::vector<LigneVente>{ligne("riz", "Riz 25 kg", 1, 12500)};
  auto nouveau = [&] { return enregistrerDocument(b.env, devis("awa", riz)).id; };
  struct Cas {
    const char* premier;  // status reached first (nullptr: still pending)
    const char* demande;
    const char* refus;    // nullptr: accepted
    const char* numero;   // the invoice number afterwards
  } cas[] = {
      {nullptr, "converti", nullptr, "FAC-2026-000008"},
      {nullptr, "annulé", nullptr, "FAC-2026-000008"},
      {"annulé", "annulé", nullptr, ""},  // a second click: unchanged
      {"converti", "annulé", "Ce document est déjà facturé (FAC-2026-000007) : il ne peut plus changer.", ""},
      {"converti", "converti", "Ce document est déjà facturé (FAC-2026-000007) : il ne peut plus changer.", ""},
      {"annulé", "converti", "Ce document est annulé : il ne peut plus changer.", ""},
      {nullptr, "ouvert", "État de document inconnu.", ""},
      {nullptr, "facturé", "État de document inconnu.", ""},
  };
  for (const auto& c : cas) {
    const std::string id = nouveau();
    if (c.premier)
      changerStatutDocument(b.env, {id, c.premier,
                                    std::string(c.premier) == "converti" ? std::optional<std::string>("FAC-2026-000007")
                                                                         : std::nullopt});
    const auto avant = b.stockage.instantane();
    try {
      auto d = changerStatutDocument(b.env, {id, c.demande, "FAC-2026-000008"});
      EXPECT_EQ(c.refus, nullptr) << c.demande;
      EXPECT_EQ(d.statut, c.demande);
      EXPECT_EQ(d.venteNumero, c.numero);
    } catch (const ErreurMetier& e) {
      ASSERT_NE(c.refus, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()), c.refus);
      EXPECT_EQ(b.stockage.instantane(), avant);
    }
  }
  // Without a number, the previous one stays; an unknown id is refused.
  const std::string id = nouveau();
  EXPECT_THROW(changerStatutDocument(b.env, {id, "converti"}), ErreurMetier);  // converted needs its invoice
  EXPECT_EQ(changerStatutDocument(b.env, {id, "annulé"}).venteNumero, "");
  EXPECT_THROW(changerStatutDocument(b.env, {"absent", "annulé"}), ErreurMetier);
  // Cancelling leaves an audit event, once; a reason beyond its length is refused first.
  const std::string autre = nouveau();
  const auto avantRefus = b.stockage.instantane();
  EXPECT_EQ(essai::refusDe([&] { annulerDocument(b.env, {autre, std::string(LONGUEUR_LIBELLE + 1, 'm')}); }).first,
            "motif");
  EXPECT_EQ(b.stockage.instantane(), avantRefus);
  annulerDocument(b.env, {autre, "Client parti\x1b"});
  annulerDocument(b.env, {autre, ""});
  std::vector<std::string> details;
  for (const auto& e : b.stockage.lireCollection(cle::journal))
    if (e.value("action", "") == "document_annule") details.push_back(e.value("detail", ""));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0], chercherDocument(b.env, autre)->numero + " : Client parti");  // the control character dropped
}

TEST(Devis, FacturationSelonLeMontantPaye) {
  struct Cas {
    const char* client;
    std::optional<int64_t> paye;
    int64_t attenduPaye;
    const char* mode;
    const char* echeance;  // "" when fully paid
  } cas[] = {
      {"awa", std::nullopt, 25000, "Espèces", ""},  // empty: everything paid
      {"awa", 25000, 25000, "Espèces", ""},
      {"awa", 40000, 25000, "Espèces", ""},  // more than the total: the total
      {"awa", 2000, 2000, "Espèces", "2026-04-07"},
      {"awa", 0, 0, "Crédit", "2026-04-07"},
      {"", std::nullopt, 25000, "Espèces", ""},  // a cash customer paying everything
      {"ali", 0, 0, "Crédit", "2026-04-07"},  // above Ali's ceiling of 1 000: invoicing does not apply it
  };
  for (const auto& c : cas) {
    essai::Banc b;
    boutique(b);
    auto d = enregistrerDocument(
        b.env, devis(c.client, {ligne("riz", "Riz 25 kg", 2, 12500), ligne("livraison", "Livraison", 1, 1000)}, 1000));
    ASSERT_EQ(d.total, 25000);
    auto f = facturerDocument(b.env, {d.id, c.paye});
    EXPECT_EQ(f.vente.numero, "FAC-2026-000001");
    EXPECT_EQ(f.vente.origine, "facture");
    EXPECT_EQ(f.vente.paye, c.attenduPaye);
    EXPECT_EQ(f.vente.mode, c.mode);
    EXPECT_EQ(f.vente.echeance, c.echeance);
    EXPECT_EQ(f.vente.total, 25000);
    EXPECT_EQ(f.vente.remise, 1000);
    EXPECT_EQ(f.vente.clientId, c.client);
    EXPECT_EQ(f.vente.vendeur, "");
    EXPECT_EQ(f.vente.note, "D'après DEV-2026-000001");
    EXPECT_EQ(f.vente.magasinId, "");
    EXPECT_EQ(f.document.statut, "converti");
    EXPECT_EQ(f.document.venteNumero, "FAC-2026-000001");
    EXPECT_EQ(chercherDocument(b.env, d.id)->statut, "converti");
    EXPECT_EQ(b.stockage.lireCollection(cle::ventes).size(), 1u);
    EXPECT_EQ(niveau(b, "riz"), 48);  // the goods leave the main store at invoicing
    if (*c.client) EXPECT_EQ(positionClient(b.env, c.client).du, 25000 - c.attenduPaye);
  }
}

TEST(Devis, FacturationRefuseeLaisseLeDocumentEnAttente) {
  essai::Banc b;
  boutique(b);
  const auto riz = std::vector<LigneVente>{ligne("riz", "Riz 25 kg", 1, 5000)};
  // A cash customer cannot owe the remainder.
  auto comptant = enregistrerDocument(b.env, devis("", riz));
  auto avant = b.stockage.instantane();
  for (std::optional<int64_t> paye : {std::optional<int64_t>(2000), std::optional<int64_t>(0)}) {
    try {
      facturerDocument(b.env, {comptant.id, paye});
      ADD_FAILURE();
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(std::string(e.what()), "Une vente à crédit doit être rattachée à un client.");
    }
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
  EXPECT_THROW(facturerDocument(b.env, {comptant.id, -1}), ErreurChamp);
  EXPECT_EQ(b.stockage.instantane(), avant);

  // A second invoicing (double click, stale page, second tab) makes no second invoice.
  auto d = enregistrerDocument(b.env, devis("awa", riz));
  facturerDocument(b.env, {d.id, 1000});
  avant = b.stockage.instantane();
  try {
    facturerDocument(b.env, {d.id, std::nullopt});
    ADD_FAILURE();
  } catch (const ErreurMetier& e) {
    EXPECT_EQ(std::string(e.what()), "Ce document est déjà facturé (FAC-2026-000001).");
  }
  EXPECT_THROW(annulerDocument(b.env, {d.id, ""}), ErreurMetier);  // an invoiced document stays invoiced
  EXPECT_EQ(b.stockage.instantane(), avant);

  // A cancelled one cannot be invoiced; an expired quote can.
  auto annule = enregistrerDocument(b.env, devis("awa", riz));
  annulerDocument(b.env, {annule.id, ""});
  avant = b.stockage.instantane();
  EXPECT_THROW(facturerDocument(b.env, {annule.id, std::nullopt}), ErreurMetier);
  EXPECT_THROW(facturerDocument(b.env, {"absent", std::nullopt}), ErreurMetier);
  EXPECT_EQ(b.stockage.instantane(), avant);
  auto expire = enregistrerDocument(b.env, devis("awa", riz, 0, 1));
  b.horloge.avancer(40LL * 86400000);
  EXPECT_EQ(facturerDocument(b.env, {expire.id, std::nullopt}).vente.numero, "FAC-2026-000002");
}

// A refused write anywhere in the invoicing (the sale, its movement, its
// audit event, the document's new state) leaves all of it or none of it.
TEST(Devis, FacturationEnsembleOuPasDuTout) {
  int refus = 0, succes = 0;
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    essai::Banc b;
    boutique(b);
    auto d = enregistrerDocument(b.env, devis("awa", {ligne("riz", "Riz 25 kg", 2, 12500)}));
    b.remplirStockage(10, remplissage);
    const auto avant = b.stockage.instantane();
    bool ok = true;
    try {
      facturerDocument(b.env, {d.id, 5000});
    } catch (const ErreurStockage&) {
      ok = false;
    }
    b.stockage.limiterPages(1000000);
    if (ok) {
      ++succes;
      EXPECT_EQ(chercherDocument(b.env, d.id)->statut, "converti");
      EXPECT_EQ(b.stockage.lireCollection(cle::ventes).size(), 1u);
      EXPECT_EQ(niveau(b, "riz"), 48);
    } else {
      ++refus;
      EXPECT_EQ(b.stockage.instantane(), avant) << remplissage;
      EXPECT_EQ(chercherDocument(b.env, d.id)->statut, "ouvert");
      EXPECT_EQ(niveau(b, "riz"), 50);
    }
  }
  EXPECT_GT(refus, 4);
  EXPECT_GT(succes, 2);
}

// ---- the tab ------------------------------------------------------------------------

std::string onglet(essai::Banc& b) {
  Contexte ctx(b.env, b.session);
  Noeud page = Noeud::fragment();
  dessinerOngletDevis(ctx, page);
  return page.html();
}

bool contient(const std::string& html, const std::string& texte) { return html.find(texte) != std::string::npos; }

TEST(OngletDevis, NouveauDevisEnregistreAvecSesMessages) {
  essai::Banc b;
  boutique(b);
  b.ouvrir("ventes-achats");
  EXPECT_TRUE(contient(onglet(b), "Aucun devis ni bon de commande."));
  b.envoyer("devis.nouveau", Json::object(), "devis");
  std::string h = onglet(b);
  EXPECT_TRUE(contient(h, ">DEVIS<"));
  EXPECT_TRUE(contient(h, "Nouveau devis"));
  EXPECT_TRUE(contient(h, "Valable (jours)"));
  EXPECT_TRUE(contient(h, "value=\"30\""));
  EXPECT_TRUE(contient(h, "<option value=\"awa\" selected"));  // the first customer of the list
  EXPECT_TRUE(contient(h, "Livraison"));                       // services are offered at their selling price

  // An article chosen brings its selling price (the other fields of its event
  // may be stale: only the chosen field is read); a quantity typed sets the
  // amounts and the total in the page without drawing the dialog again.
  b.envoyer("devis.brouillon", Json{{"client", "awa"}, {"validite", "30"}, {"remise", "0"}, {"article-0", "riz"},
                                    {"quantite-0", "1"}, {"prix-0", "0"}},
            "article-0");
  h = onglet(b);
  EXPECT_TRUE(contient(h, "value=\"12500\""));
  EXPECT_TRUE(contient(h, "Total : 12\u202f500 FCFA"));
  auto saisie = b.envoyer("devis.brouillon", Json{{"article-0", "riz"}, {"quantite-0", "2"}, {"prix-0", "0"}}, "quantite-0");
  EXPECT_FALSE(saisie.contains("html"));
  bool total = false;
  for (const auto& ef : saisie["effets"])
    total = total || (ef.value("selecteur", "") == "#total-document" && ef.value("valeur", "") == "Total : 25\u202f000 FCFA");
  EXPECT_TRUE(total) << saisie.dump();
  EXPECT_TRUE(contient(onglet(b), "value=\"12500\""));  // the stale price of that event was not read

  // Bounds at their fields, nothing written.
  const auto avant = b.stockage.instantane();
  struct Cas {
    const char* validite;
    const char* remise;
    const char* message;
  } cas[] = {{"0", "0", "La validité est un nombre entier de jours, au moins 1."},
             {"2,5", "0", "La validité est un nombre entier de jours, au moins 1."},
             {"30", "-5", "La remise doit être un nombre entier, 0 ou plus."},
             {"30", "100,5", "La remise doit être un nombre entier, 0 ou plus."},
             {"30", "25000", "Ajoutez au moins une ligne."}};
  for (const auto& c : cas) {
    b.envoyer("devis.enregistrer", Json{{"client", "awa"}, {"validite", c.validite}, {"remise", c.remise},
                                        {"article-0", "riz"}, {"quantite-0", "2"}, {"prix-0", "12500"}});
    EXPECT_TRUE(contient(onglet(b), c.message)) << c.message;
    EXPECT_EQ(b.stockage.instantane(), avant);
  }
  auto r = b.envoyer("devis.enregistrer", Json{{"client", "awa"}, {"validite", ""}, {"remise", "500"},
                                               {"article-0", "riz"}, {"quantite-0", "2"}, {"prix-0", "12500"}});
  EXPECT_TRUE(contient(essai::Banc::html(r), "DEV-2026-000001 enregistré"));
  auto docs = b.stockage.lireCollection(cle::documents);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["total"], 24500);
  EXPECT_EQ(docs[0]["validite"], "2026-04-30");  // empty: 30 days
  h = onglet(b);
  EXPECT_FALSE(contient(h, "dialogue-document"));
  EXPECT_TRUE(contient(h, "document-DEV-2026-000001"));
  EXPECT_TRUE(contient(h, "En attente"));
  EXPECT_TRUE(contient(h, "Awa &amp; \"Fils\""));

  // An order: no validity field, "Client comptant" chosen.
  b.envoyer("devis.nouveau", Json::object(), "commande");
  h = onglet(b);
  EXPECT_TRUE(contient(h, "BON DE COMMANDE"));
  EXPECT_FALSE(contient(h, "Valable (jours)"));
  r = b.envoyer("devis.enregistrer",
                Json{{"client", ""}, {"remise", "0"}, {"article-0", "livraison"}, {"quantite-0", "1"}, {"prix-0", "1000"}});
  EXPECT_TRUE(contient(essai::Banc::html(r), "BC-2026-000001 enregistré"));
  h = onglet(b);
  EXPECT_TRUE(contient(h, "Client comptant"));
  // Escape closes an open dialog.
  b.envoyer("devis.nouveau", Json::object(), "devis");
  b.envoyer("touche.echap");
  EXPECT_FALSE(contient(onglet(b), "dialogue-document"));
}

TEST(OngletDevis, FacturerUneSeuleFoisEtImprimer) {
  essai::Banc b(1774944900000, true);
  boutique(b);
  auto d = enregistrerDocument(b.env, devis("awa", {ligne("riz", "Riz 25 kg", 2, 2500)}, 0, 10));
  b.ouvrir("ventes-achats");
  b.envoyer("devis.facturer", Json::object(), d.id);
  std::string h = onglet(b);
  EXPECT_TRUE(contient(h, "FACTURATION"));
  EXPECT_TRUE(contient(h, "2 × Riz 25 kg (5\u202f000 FCFA)"));
  EXPECT_TRUE(contient(h, "placeholder=\"5000\""));
  EXPECT_TRUE(contient(h, "Le stock sort au moment de la facture."));
  auto r = b.envoyer("devis.enregistrer-facture", Json{{"paye", "-1"}});
  EXPECT_TRUE(contient(onglet(b), "Le montant payé ne peut pas être négatif."));
  r = b.envoyer("devis.enregistrer-facture", Json{{"paye", "2000"}});
  EXPECT_TRUE(contient(essai::Banc::html(r), "Facture FAC-2026-000001 créée à partir de DEV-2026-000001"));
  // The second click of a double click: no second invoice.
  b.envoyer("devis.enregistrer-facture", Json{{"paye", "2000"}});
  // A stale page's "Facturer": refused with the state.
  r = b.envoyer("devis.facturer", Json::object(), d.id);
  EXPECT_EQ(essai::Banc::effets(r, "alerte"), std::vector<std::string>{"Ce document est déjà facturé (FAC-2026-000001)."});
  EXPECT_EQ(b.stockage.lireCollection(cle::ventes).size(), 1u);
  h = onglet(b);
  EXPECT_TRUE(contient(h, "Facturé <span class=\"numero-facture\">(FAC-2026-000001)</span>"));
  EXPECT_FALSE(contient(h, ">Facturer<"));
  EXPECT_EQ(positionClient(b.env, "awa").du, 3000);

  // The printed quote: title, party with phone and address, validity, kind.
  b.hote.appels.clear();
  b.envoyer("devis.imprimer", Json::object(), d.id);
  ASSERT_EQ(b.hote.appels.size(), 1u);
  const auto& a = b.hote.appels[0];
  EXPECT_EQ(a.commande, "open_commercial_document");
  EXPECT_EQ(a.arguments["kind"], "Devis");
  EXPECT_EQ(a.arguments["reference"], "DEV-2026-000001");
  const std::string page = a.arguments["html"];
  EXPECT_TRUE(contient(page, "<h1>DEVIS</h1>"));
  EXPECT_TRUE(contient(page, "Awa &amp; &quot;Fils&quot;"));
  EXPECT_TRUE(contient(page, "90 11 22 33 · Quartier Plateau"));
  EXPECT_TRUE(contient(page, "Devis valable jusqu&#39;au 10/04/2026."));
  // An order: its own title and kind, no validity.
  auto bc = enregistrerDocument(b.env, devis("", {ligne("livraison", "Livraison", 1, 1000)}, 0, std::nullopt, "commande"));
  b.hote.appels.clear();
  b.envoyer("devis.imprimer", Json::object(), bc.id);
  ASSERT_EQ(b.hote.appels.size(), 1u);
  EXPECT_EQ(b.hote.appels[0].arguments["kind"], "Bon de commande");
  const std::string pageBc = b.hote.appels[0].arguments["html"];
  EXPECT_TRUE(contient(pageBc, "BON DE COMMANDE"));
  EXPECT_TRUE(contient(pageBc, "Client comptant"));
  EXPECT_FALSE(contient(pageBc, "valable"));
}

// The window's interface state is shared by every browser tab: a dialog
// opened in one tab replaces the other tab's. What the stale dialog sends is
// ignored, never recorded into the dialog that replaced it.
TEST(OngletDevis, DialogueRemplaceParUnAutreOngletSansEffet) {
  essai::Banc b;
  boutique(b);
  auto a = enregistrerDocument(b.env, devis("awa", {ligne("riz", "Riz 25 kg", 1, 4000)}));
  auto c = enregistrerDocument(b.env, devis("awa", {ligne("livraison", "Livraison", 1, 9000)}));
  b.ouvrir("ventes-achats");
  auto numero = [&] { return essai::numeroFormulaire(onglet(b)); };
  b.envoyer("devis.facturer", Json::object(), a.id);
  const std::string premier = numero();
  b.envoyer("devis.facturer", Json::object(), c.id);  // the second tab
  const std::string second = numero();
  ASSERT_NE(premier, second);
  const auto avant = b.stockage.instantane();
  b.envoyer("devis.brouillon", Json{{"formulaire", premier}, {"paye", "4000"}}, "paye");
  b.envoyer("devis.enregistrer-facture", Json{{"formulaire", premier}, {"paye", "4000"}});
  EXPECT_EQ(b.stockage.instantane(), avant);  // nothing invoiced from the stale dialog
  EXPECT_TRUE(contient(onglet(b), "placeholder=\"9000\""));
  EXPECT_FALSE(contient(onglet(b), "value=\"4000\""));  // nor typed into the other one
  auto r = b.envoyer("devis.enregistrer-facture", Json{{"formulaire", second}, {"paye", ""}});
  EXPECT_TRUE(contient(essai::Banc::html(r), "Facture FAC-2026-000001 créée à partir de DEV-2026-000002"));
  EXPECT_EQ(chercherDocument(b.env, a.id)->statut, "ouvert");
  EXPECT_EQ(b.stockage.lireCollection(cle::ventes).size(), 1u);

  // The same for the edit dialog: a quote's form replaced by an order's.
  b.envoyer("devis.nouveau", Json::object(), "devis");
  const std::string quote = numero();
  b.envoyer("devis.nouveau", Json::object(), "commande");
  const auto avantEdition = b.stockage.instantane();
  const Json champs{{"formulaire", quote}, {"client", "awa"}, {"validite", "30"}, {"remise", "0"},
                    {"article-0", "riz"}, {"quantite-0", "2"}, {"prix-0", "12500"}};
  b.envoyer("devis.ajouter-ligne", champs);
  b.envoyer("devis.enregistrer", champs);
  EXPECT_EQ(b.stockage.instantane(), avantEdition);
  EXPECT_TRUE(contient(onglet(b), "Nouveau bon de commande"));
  EXPECT_EQ(onglet(b).find("article-1"), std::string::npos);
}

// A line set back to "— choisir —" keeps its label and price: a free line.
TEST(OngletDevis, LigneLibreGardee) {
  essai::Banc b;
  boutique(b);
  b.ouvrir("ventes-achats");
  b.envoyer("devis.nouveau", Json::object(), "devis");
  b.envoyer("devis.brouillon", Json{{"article-0", "riz"}}, "article-0");
  b.envoyer("devis.brouillon", Json{{"article-0", ""}}, "article-0");
  EXPECT_TRUE(contient(onglet(b), "Total : 12\u202f500 FCFA"));
  auto r = b.envoyer("devis.enregistrer", Json{{"client", "awa"}, {"validite", "30"}, {"remise", "0"}, {"article-0", ""},
                                               {"quantite-0", "2"}, {"prix-0", "12500"}});
  EXPECT_TRUE(contient(essai::Banc::html(r), "DEV-2026-000001 enregistré"));
  auto docs = b.stockage.lireCollection(cle::documents);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_TRUE(docs[0]["lignes"][0]["articleId"].is_null());
  EXPECT_EQ(docs[0]["lignes"][0]["libelle"], "Riz 25 kg");
  EXPECT_EQ(docs[0]["total"], 25000);
  // Invoiced, a free line takes nothing out of the stock.
  facturerDocument(b.env, {docs[0]["id"].get<std::string>(), std::nullopt});
  EXPECT_EQ(niveau(b, "riz"), 50);
}

TEST(OngletDevis, AnnulerDemandeLeDroitAnnuler) {
  essai::Banc b;
  boutique(b);
  auto d = enregistrerDocument(b.env, devis("awa", {ligne("riz", "Riz 25 kg", 1, 5000)}));
  b.ouvrir("ventes-achats");
  EXPECT_TRUE(contient(onglet(b), ">Annuler<"));

  // A seller sees no "Annuler", and a forged event is refused in C++.
  essai::poserVendeurEtProprietaire(b);
  b.magasinSession[std::string(CLE_SESSION)] = "v";
  std::string h = onglet(b);
  EXPECT_TRUE(contient(h, ">Facturer<"));
  EXPECT_FALSE(contient(h, ">Annuler<"));
  const auto avant = b.stockage.instantane();
  auto r = b.envoyer("devis.annuler", Json::object(), d.id);
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
  EXPECT_EQ(b.stockage.instantane(), avant);

  // The owner cancels at once; the row is struck through, without buttons but "Imprimer".
  b.magasinSession[std::string(CLE_SESSION)] = "p";
  b.envoyer("devis.annuler", Json::object(), d.id);
  EXPECT_EQ(chercherDocument(b.env, d.id)->statut, "annulé");
  h = onglet(b);
  EXPECT_TRUE(contient(h, "ligne-annulee"));
  EXPECT_TRUE(contient(h, "Annulé"));
  EXPECT_FALSE(contient(h, ">Facturer<"));
  r = b.envoyer("devis.facturer", Json::object(), d.id);
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Ce document est annulé : il ne peut pas être facturé."});

  // The tab's events are accepted only while the module is open.
  b.envoyer("coquille.ouvrir", Json::object(), "catalogue");
  r = b.envoyer("devis.nouveau", Json::object(), "devis");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne donne pas accès à ce module."});
}

}  // namespace
}  // namespace kobel
