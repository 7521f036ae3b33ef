#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/sales/clients/clients.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"
#include "ui/steering/tableau/tableau.hpp"

namespace kobel {
namespace {

using essai::Banc;

Vente vente(Banc& b, std::string date, std::string client, int64_t total, int64_t paye, std::string libelle,
            std::string echeance = "") {
  Vente v = essai::venteACredit("", std::move(client), std::move(date), total, paye, std::move(echeance));
  v.lignes[0].libelle = std::move(libelle);
  return enregistrerVente(b.env, saisieVente(v));
}

// Tuesday 31 March 2026, 09:15 in Niamey. Awa owes for an old sale (due on
// the 17th) and for part of today's; a sale was cancelled today; one sale was
// made at 00:30 local on the 1st (still the 28th of February in UTC).
struct Boutique {
  Banc b;
  Client awa;
  Boutique() {
    awa = enregistrerClient(b.env, {.nom = "Awa"});
    vente(b, "2026-02-28T23:30:00.000Z", "", 1000, 1000, "Sucre");
    vente(b, "2026-03-10T10:00:00.000Z", awa.id, 5000, 0, "Riz", "2026-03-17");
    vente(b, "2026-03-30T10:00:00.000Z", "", 3000, 3000, "Savon");
    vente(b, "2026-03-31T08:00:00.000Z", awa.id, 10000, 4000, "Riz", "2026-04-07");
    const Vente annulee = vente(b, "2026-03-31T08:05:00.000Z", "", 7000, 7000, "Huile");
    annulerVente(b.env, {annulee.id, "Erreur de saisie"});
    enregistrerEncaissement(b.env, {awa.id, 2000, "Espèces", "", "2026-03-31T08:10:00.000Z"});
    enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 1500, .libelle = "Loyer",
                                 .categorie = "Loyer"});
    enregistrerCompte(b.env, {"", "Ancien coffre", "caisse", 5000, false});  // inactive: left out
  }
};

}  // namespace

TEST(Tableau, PetiteBoutiqueCalculeeALaMain) {
  Boutique s;
  const ChiffresTableau c = chiffresTableau(s.b.env, true);
  EXPECT_EQ(c.jour.ventes, 10000);   // the cancelled sale counts nowhere
  EXPECT_EQ(c.jour.nombre, 1);
  EXPECT_EQ(c.jour.encaisse, 6000);  // 4 000 paid now + 2 000 for the older sale
  EXPECT_EQ(c.ventesSemaine, 13000); // from Monday
  EXPECT_EQ(c.aRecevoir, 9000);      // 5 000 + 6 000 − 2 000
  EXPECT_EQ(c.clientsEnRetard, 1);
  ASSERT_EQ(c.meilleurs.size(), 2u);
  EXPECT_EQ(c.meilleurs[0].libelle, "Riz");
  EXPECT_EQ(c.meilleurs[0].montant, 10000);
  EXPECT_EQ(c.meilleurs[1].libelle, "Savon");
  // Cash: 1 000 + 3 000 + 4 000 + 2 000 − 1 500; the others hold nothing; the
  // inactive account's 5 000 is left out.
  EXPECT_EQ(c.disponible, 8500);
  ASSERT_EQ(c.comptes.size(), 3u);
  EXPECT_EQ(c.comptes[0].solde, 8500);
  // March holds the sale made at 00:30 on the 1st: 1 000 + 5 000 + 3 000 + 10 000.
  EXPECT_EQ(c.ventesMois, 19000);
  EXPECT_EQ(c.depensesMois, 1500);
  EXPECT_EQ(c.benefice, 17500);
}

TEST(Tableau, LundiLaSemaineEstLeJour) {
  Boutique s;
  s.b.horloge.regler(1774908000000);  // Monday 30 March 2026, 23:00 in Niamey
  const ChiffresTableau c = chiffresTableau(s.b.env, false);
  EXPECT_EQ(c.jour.ventes, 3000);
  EXPECT_EQ(c.ventesSemaine, 3000);
  EXPECT_FALSE(c.avecArgent);
  EXPECT_TRUE(c.comptes.empty());
}

TEST(Tableau, LargeurDesBarres) {
  const struct {
    std::vector<int64_t> montants;
    std::vector<double> largeurs;
  } cas[] = {{{}, {}}, {{800}, {100}}, {{1000, 500, 30}, {100, 50, 4}}, {{1000, 40}, {100, 4}}};
  for (const auto& c : cas) {
    std::vector<MeilleurArticle> m;
    for (int64_t x : c.montants) m.push_back({"a", x, 1});
    EXPECT_EQ(largeursBarres(m), c.largeurs);
  }
}

TEST(Tableau, EcranDuProprietaireEtDuVendeur) {
  Boutique s;
  Banc& b = s.b;
  essai::poserVendeurEtProprietaire(b);
  b.magasinSession[std::string(CLE_SESSION)] = "p";
  std::string h = Banc::html(b.ouvrir("dashboard"));
  EXPECT_NE(h.find("Aujourd'hui · mardi 31 mars 2026"), std::string::npos);
  EXPECT_NE(h.find("1 vente(s)"), std::string::npos);
  EXPECT_NE(h.find("1 client(s) en retard"), std::string::npos);
  EXPECT_NE(h.find("chiffre bouton-chiffre alerte\" type=\"button\""), std::string::npos) << "late customers";
  EXPECT_NE(h.find("width=\"30.0\""), std::string::npos);  // Savon: 3 000 of 10 000
  EXPECT_NE(h.find("data-testid=\"tableau-argent\""), std::string::npos);
  EXPECT_NE(h.find("Caisse " + formatMontant(8500) + " · Mobile money " + formatMontant(0)), std::string::npos);
  // Computed once per visit: a sale recorded meanwhile shows after the next opening.
  vente(b, "2026-03-31T08:12:00.000Z", "", 500, 500, "Pain");
  h = Banc::html(b.envoyer("coquille.ouvrir", Json::object(), "dashboard"));
  EXPECT_NE(h.find("1 vente(s)"), std::string::npos);
  b.envoyer("coquille.ouvrir", Json::object(), "alertes");
  h = Banc::html(b.envoyer("coquille.ouvrir", Json::object(), "dashboard"));
  EXPECT_NE(h.find("2 vente(s)"), std::string::npos);

  b.magasinSession[std::string(CLE_SESSION)] = "v";
  h = Banc::html(b.ouvrir("dashboard"));
  EXPECT_NE(h.find("data-testid=\"tableau-jour\""), std::string::npos);
  EXPECT_EQ(h.find("data-testid=\"tableau-argent\""), std::string::npos);
}

TEST(Tableau, MagasinVide) {
  Banc b;
  const std::string h = Banc::html(b.ouvrir("dashboard"));
  EXPECT_NE(h.find("0 vente(s)"), std::string::npos);
  EXPECT_NE(h.find("aucun retard"), std::string::npos);
  EXPECT_EQ(h.find("meilleurs-articles"), std::string::npos);
  EXPECT_EQ(b.stockage.lireTexte(cle::comptes), std::nullopt);  // the dashboard writes nothing
}

}  // namespace kobel
