// Every numbered record at the year's change, through its own operation and
// the program's clock: 23:59 local on 31 December still numbers in the old
// year, 00:01 local on 1 January starts the new year's counter at 000001
// (TZ=Africa/Niamey, UTC+1: 22:59Z and 23:01Z on 31 December).
#include <gtest/gtest.h>

#include <functional>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/clients/pertes.hpp"
#include "ui/sales/devis/devis.hpp"
#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/inventaire/inventaire.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace {

constexpr int64_t MATIN_31_DECEMBRE = 1798711200000;  // 2026-12-31T10:00:00Z
constexpr int64_t MINUIT_MOINS_UNE = 1798757940000;   // 2026-12-31T22:59:00Z, 23:59 in Niamey
constexpr int64_t MINUIT_PLUS_UNE = 1798758060000;    // 2026-12-31T23:01:00Z, 00:01 on 1 January

// A customer who owes 15 000 (receipt REC-2026-000001), a stocked article, a
// service, a supplier and three stores.
struct Boutique {
  essai::Banc b{MATIN_31_DECEMBRE};
  std::string fournisseur;
  std::vector<std::string> magasins;
  Boutique() {
    b.stockage.enregistrerCollection(cle::clients, {{{"id", "c1"}, {"nom", "Moussa Traoré"}}});
    b.stockage.enregistrerCollection(cle::articles, {{{"id", "riz"}, {"nom", "Riz 25 kg"}, {"type", "article"}},
                                                     {{"id", "pose"}, {"nom", "Pose"}, {"type", "service"}}});
    magasins = {lireMagasins(b.env)[0].id, creerMagasin(b.env, {"Dépôt"}).id, creerMagasin(b.env, {"Annexe"}).id};
    SaisieFournisseur f;
    f.nom = "Sahel Distribution";
    fournisseur = enregistrerFournisseur(b.env, f).id;
  }
};

LigneVente pose() {
  LigneVente l;
  l.articleId = "pose";
  l.libelle = "Pose";
  l.quantite = 1;
  l.prixUnitaire = 5000;
  return l;
}

std::string vente(Boutique& s, std::string_view origine) {
  SaisieVente v;
  v.lignes = {pose()};
  v.total = totalVente(v.lignes);
  v.paye = v.total;
  v.mode = std::string(MODE_ESPECES);
  v.origine = std::string(origine);
  return enregistrerVente(s.b.env, v).numero;
}

std::string document(Boutique& s, std::string type) {
  SaisieDocument n;
  n.type = std::move(type);
  n.lignes = {pose()};
  return enregistrerDocument(s.b.env, n).numero;
}

}  // namespace

TEST(ChangementAnnee, ChaqueNumeroPrendLAnneeLocaleEtRepartA1) {
  struct Cas {
    const char* prefixe;
    std::function<std::string(Boutique&, int)> faire;  // the n-th record (0, 1, 2) of its kind
  };
  const std::vector<Cas> cas = {
      {"REC", [](Boutique& s, int) { return vente(s, ORIGINE_CAISSE); }},
      {"FAC", [](Boutique& s, int) { return vente(s, ORIGINE_FACTURE); }},
      {"ENC",
       [](Boutique& s, int) {
         return enregistrerEncaissement(s.b.env, {"c1", 1000, std::string(MODE_ESPECES), "", ""}).numero;
       }},
      {"OPE",
       [](Boutique& s, int) {
         return enregistrerOperation(s.b.env, {.type = "depense", .compteId = "caisse", .montant = 500,
                                               .libelle = "Taxi", .categorie = "transport"})
             .numero;
       }},
      {"CPE",
       [](Boutique& s, int) {
         // Each write-off takes all he owes: a new debt for each.
         enregistrerVente(s.b.env, saisieVente(essai::venteACredit("", "c1", "", 500, 0, "2027-01-31")));
         return enregistrerCreancePerdue(s.b.env, {"c1", "Parti sans payer"}).numero;
       }},
      {"DEV", [](Boutique& s, int) { return document(s, "devis"); }},
      {"BC", [](Boutique& s, int) { return document(s, "commande"); }},
      {"ACH",
       [](Boutique& s, int) {
         SaisieAchat n;
         n.fournisseurId = s.fournisseur;
         n.lignes = {LigneAchat{"riz", "", 2, 100, nullptr}};
         n.paye = 200;
         return enregistrerAchat(s.b.env, n).numero;
       }},
      {"PAF",
       [](Boutique& s, int) {
         SaisiePaiementFournisseur p;
         p.fournisseurId = s.fournisseur;
         p.montant = 100;
         return enregistrerPaiementFournisseur(s.b.env, p).numero;
       }},
      // One inventory open at a time in a store: each in its own.
      {"INV", [](Boutique& s, int n) { return commencerInventaire(s.b.env, {s.magasins[n]}).numero; }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.prefixe);
    Boutique s;
    // What the customer owes, made before the table's records.
    enregistrerVente(s.b.env, saisieVente(essai::venteACredit("", "c1", "", 15000, 0, "2027-01-31")));
    const std::string p = c.prefixe;
    // The morning's record takes the old year's counter past 1 (past 2 for
    // receipts: the credit sale is the first).
    const std::string matin = c.faire(s, 0);
    s.b.horloge.regler(MINUIT_MOINS_UNE);
    EXPECT_EQ(c.faire(s, 1), p + (p == "REC" ? "-2026-000003" : "-2026-000002")) << "le matin : " << matin;
    s.b.horloge.regler(MINUIT_PLUS_UNE);
    EXPECT_EQ(c.faire(s, 2), p + "-2027-000001");
  }
}

}  // namespace kobel
