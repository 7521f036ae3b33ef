/*
 * Checks the alert rules at their limits, together with records that must raise nothing. The first
 * tests pass hand-built records and, where a rule needs it, a date as text, so they don't depend
 * on the current day. The later ones fill a Banc, whose day is 2026-03-31, and go through
 * listeAlertes or the screen, so their due dates count from that day. Results are mostly compared
 * through ids, which checks order and level together, while the wording is checked apart.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/impots/impots.hpp"
#include "ui/money/prets/prets.hpp"
#include "ui/sales/ventes/banc_ventes.hpp"
#include "ui/steering/alertes/alertes.hpp"

namespace kobel {
namespace {

using essai::Banc;

// Flattens each alert to "id:niveau", such as "retard-a:attention", so that one comparison catches
// a missing, extra or misplaced alert as well as a wrong level.
std::vector<std::string> ids(const Alertes& a) {
  std::vector<std::string> r;
  for (const auto& x : a) r.push_back(x.id + ":" + x.niveau);
  return r;
}

// The map holds positions in the vector, so the vector is moved into its shared constant place
// before the positions are taken. If an id is repeated, emplace keeps the first one.
VueIndexee<Client> indexClients(std::vector<Client> clients) {
  auto liste = std::make_shared<const std::vector<Client>>(std::move(clients));
  auto parId = std::make_shared<std::unordered_map<std::string, size_t>>();
  for (size_t i = 0; i < liste->size(); ++i) parId->emplace((*liste)[i].id, i);
  return {liste, parId};
}

// A ceiling of 0 stands for none: Awa, left at the default, owes 2000 in the first test and is
// reported as late only.
Client client(std::string id, std::string nom, int64_t plafond = 0) {
  Client c;
  c.id = std::move(id);
  c.nom = std::move(nom);
  c.plafond = plafond;
  return c;
}

PositionCredit position(std::string client, int64_t du, int64_t jours) {
  PositionCredit p;
  p.clientId = std::move(client);
  p.du = du;
  p.joursRetard = jours;
  return p;
}

}  // namespace

// The positions are given out of order on purpose, so the expected list also proves the sort by
// days late.
TEST(Alertes, ClientsEnRetardEtPlafondsDansLOrdreDuRetard) {
  auto clients = indexClients({client("a", "Awa"), client("b", "Bala", 1000), client("c", "Cissé", 1000),
                               client("d", "Dado", 500), client("e", "Ema")});
  const std::vector<PositionCredit> positions = {
      position("a", 2000, 30),      // 30 days: still "attention"
      position("b", 1500, 0),       // over the ceiling, not late: the ceiling alone
      position("c", 1000, 0),       // exactly the ceiling: nothing
      position("d", 800, 31),       // 31 days and over the ceiling: late first
      position("inconnu", 900, 90), // customer gone: nothing
      position("e", 0, 40),         // owes nothing: nothing
  };
  Alertes a;
  reglesClients(a, positions, clients);
  // Sorted by days late the positions run 90, 40, 31, 30, 0, 0. The first two are dropped, so Dado
  // opens the list. The alerts of one customer stay together: the ceiling of Dado comes before the
  // late alert of Awa, although it has a higher level than hers.
  EXPECT_EQ(ids(a), (std::vector<std::string>{"retard-d:urgent", "plafond-d:urgent", "retard-a:attention",
                                              "plafond-b:urgent"}));
  EXPECT_EQ(a[0].module, "clients");
  EXPECT_EQ(a[0].texte, "Dado doit " + formatMontant(800) + ", en retard de 31 jours");
  EXPECT_EQ(a[1].texte, "Dado dépasse son plafond de crédit (" + formatMontant(500) + ")");
}

// The level is the sum of the movements over the stores: "partage" has 3 in each of two stores, so
// 6 against a minimum of 5 raises nothing, though neither store reaches the minimum alone.
TEST(Alertes, StockJugeSurTousLesMagasins) {
  auto article = [](std::string id, double min, double max, bool actif = true, std::string type = "article") {
    Article x;
    x.id = id;
    x.nom = "Art " + id;
    x.stockMin = min;
    x.stockMax = max;
    x.actif = actif;
    x.type = type;
    return x;
  };
  // The sign of the quantity carries the direction, so "vide" gets back to 0 with +3 then -3 under
  // the same movement type.
  auto entree = [](std::string art, std::string magasin, double q) {
    Mouvement m;
    m.articleId = art;
    m.magasinId = magasin;
    m.quantite = q;
    m.type = "initial";
    return m;
  };
  // The silent cases differ from the alerting ones by one trait each: "sans" has no minimum,
  // "archive" is inactive and "service" isn't a stocked type.
  const std::vector<Article> articles = {article("min5", 5, 0),  article("max20", 5, 20), article("vide", 5, 0),
                                         article("sans", 0, 0),  article("archive", 5, 0, false),
                                         article("service", 5, 0, true, "service"), article("partage", 5, 0),
                                         article("demi", 5, 0)};
  const auto stock = SyntheseStock::calculer(JournalMouvements(
      {entree("min5", "m1", 2), entree("max20", "m1", 2), entree("vide", "m1", 3), entree("vide", "m1", -3),
       entree("archive", "m1", 1), entree("partage", "m1", 3), entree("partage", "m2", 3), entree("demi", "m1", 2.5)}));
  Alertes a;
  reglesStock(a, articles, stock);
  EXPECT_EQ(ids(a), (std::vector<std::string>{"racheter-min5:attention", "racheter-max20:attention",
                                              "rupture-vide:urgent", "racheter-demi:attention"}));
  // The quantity to order fills up to the maximum when there is one: 20 - 2 = 18. Without one, the
  // figures fit twice the minimum less the level: 10 - 2 = 8, and 10 - 2.5 = 7.5 rounded up to 8.
  EXPECT_EQ(a[0].texte, "Art min5 : plus que 2 en stock, commander 8");
  EXPECT_EQ(a[1].texte, "Art max20 : plus que 2 en stock, commander 18");
  EXPECT_EQ(a[2].texte, "Art vide : rupture de stock");
  EXPECT_EQ(a[3].texte, "Art demi : plus que 2.5 en stock, commander 8");
}

// Three rules append to the same list, which also shows that each one leaves the alerts already
// there in place.
TEST(Alertes, EcheancesDesDettesPretsEtDocumentsAuxBornes) {
  const std::string jour = "2026-06-10";
  Alertes a;
  Fournisseur f;
  f.id = "f1";
  f.nom = "Grossiste";
  // Only a date strictly before today counts, so f2, due today, is silent, as are a debt of 0 and
  // an empty due date. The supplier "parti" isn't in the list given, yet its debt is still
  // reported, with an empty name.
  reglesFournisseurs(a,
                     {{"f1", 5000, "2026-06-09"}, {"f2", 5000, "2026-06-10"}, {"f3", 0, "2026-01-01"},
                      {"f4", 100, ""}, {"parti", 700, "2026-05-01"}},
                     {f}, jour);
  // Today is 10 June: p0 is due in 0 days and p3 in 3, both inside the window, while p4 at 4 days
  // is outside. The late one, pr, is urgent but keeps its place after them, since the given order
  // isn't changed.
  reglesPrets(a,
              {{"p0", "BOA", "2026-06-10", 1000}, {"p4", "BOA", "2026-06-14", 1000}, {"p3", "BOA", "2026-06-13", 1000},
               {"pr", "Tontine", "2026-06-09", 2500}},
              jour);
  // June has 30 days, so 10 July is exactly 30 days away and counts, while 11 July is 31 and
  // doesn't. An empty date and a text that isn't a date raise nothing.
  reglesDocuments(a,
                  {{"d1", "Patente", "2026-06-09"}, {"d2", "RCCM", "2026-07-10"}, {"d3", "Bail", "2026-07-11"},
                   {"d4", "Statuts", ""}, {"d5", "Carte", "bientôt"}},
                  jour);
  EXPECT_EQ(ids(a), (std::vector<std::string>{"fournisseur-f1:attention", "fournisseur-parti:attention",
                                              "pret-p0:attention", "pret-p3:attention", "pret-pr:urgent",
                                              "doc-d1:urgent", "doc-d2:attention"}));
  EXPECT_EQ(a[0].texte, "Échéance dépassée : je dois " + formatMontant(5000) + " à Grossiste");
  EXPECT_EQ(a[1].texte, "Échéance dépassée : je dois " + formatMontant(700) + " à ");
  EXPECT_EQ(a[2].texte, "Échéance de prêt dans 0 jour(s) : " + formatMontant(1000) + " à BOA");
  EXPECT_EQ(a[4].texte, "Échéance de prêt en retard : " + formatMontant(2500) + " à Tontine depuis le " +
                            formatDate("2026-06-09"));
  EXPECT_EQ(a[5].texte, "Patente : expiré depuis le " + formatDate("2026-06-09"));
  EXPECT_EQ(a[6].texte, "RCCM : expire le " + formatDate("2026-07-10") + ", pensez à le renouveler");
}

// Each period must pass several tests before it raises an alert: over, recent enough, not before
// the obligation started, unpaid, and with a deadline past or at most seven days away.
TEST(Alertes, ImpotsParPeriodeEtRegardEnArriere) {
  ObligationImpot tva{"tva", "TVA", "mensuelle", "", {}};
  tva.periodes = {{"2025-11", "2025-12-01", "2025-12-15"},  // fin at the look-back start: too old
                  {"2026-04", "2026-05-01", "2026-05-15"},  // paid
                  {"2026-05", "2026-06-01", "2026-06-15"},  // deadline in 5 days
                  {"2026-06", "2026-07-01", "2026-07-15"}}; // not over
  ObligationImpot patente{"pat", "Patente", "annuelle", "2025-06-01", {}};
  patente.periodes = {{"2024", "2025-01-01", "2025-03-31"},   // before it started
                      {"2025", "2026-01-01", "2026-03-31"}};  // late
  ObligationImpot is{"is", "IS", "trimestrielle", "", {{"2026-T1", "2026-04-01", "2026-06-18"}}};  // 8 days: nothing
  Alertes a;
  // The paid pair needs both the obligation and the period: without it, April's deadline of 15 May
  // would be past and raise an alert.
  reglesImpots(a, {tva, patente, is}, {{"tva", "2026-04"}}, "2026-06-10");
  EXPECT_EQ(ids(a), (std::vector<std::string>{"impot-tva-2026-05:attention", "impot-pat-2025:urgent"}));
  EXPECT_EQ(a[0].texte, "TVA (2026-05) à payer avant le " + formatDate("2026-06-15"));
  EXPECT_EQ(a[1].texte, "Patente (2025) : date limite dépassée depuis le " + formatDate("2026-03-31"));
}

// A balance of exactly 0 is not negative, and an inactive account is skipped even when it is below
// 0.
TEST(Alertes, SoldesNegatifsDesComptesActifs) {
  std::vector<Compte> comptes(3);
  comptes[0].id = "caisse", comptes[0].nom = "Caisse";
  comptes[1].id = "vieux", comptes[1].nom = "Vieux", comptes[1].actif = false;
  comptes[2].id = "banque", comptes[2].nom = "Banque";
  Alertes a;
  reglesSoldes(a, comptes, {{"caisse", -1500}, {"vieux", -10}, {"banque", 0}});
  EXPECT_EQ(ids(a), (std::vector<std::string>{"negatif-caisse:attention"}));
  EXPECT_EQ(a[0].texte, "Caisse : solde négatif (" + formatMontant(-1500) + "). Vérifiez votre caisse.");
}

// Who is owed May's salary: Bintou started on its last day and counts, Cheick started in June and
// doesn't, Dia is inactive. Fati has a payslip, but Gado's is cancelled, so Gado is still unpaid.
TEST(Alertes, SalairesDuMoisPrecedentApresLeCinq) {
  auto employe = [](std::string id, std::string nom, std::string entree, bool actif = true) {
    Employe e;
    e.id = id;
    e.nom = nom;
    e.dateEntree = entree;
    e.actif = actif;
    return e;
  };
  const std::vector<Employe> employes = {employe("e1", "Ali", "2025-01-10"), employe("e2", "Bintou", "2026-05-31"),
                                         employe("e3", "Cheick", "2026-06-02"), employe("e4", "Dia", "2024-01-01", false),
                                         employe("e5", "Fati", "2024-01-01"), employe("e6", "Gado", "2024-01-01")};
  Bulletin paye, annule;
  paye.employeId = "e5", paye.periode = "2026-05";
  annule.employeId = "e6", annule.periode = "2026-05", annule.statut = "annule";
  // The 5th is the last silent day and the 6th the first with an alert. The January case checks
  // that last month crosses the year, to 2025-12, where the May payslips cover nobody.
  const struct {
    std::string jour;
    std::vector<std::string> attendu;
  } cas[] = {{"2026-06-05", {}}, {"2026-06-06", {"paie-2026-05:attention"}}, {"2026-01-20", {"paie-2025-12:attention"}}};
  for (const auto& c : cas) {
    Alertes a;
    reglesSalaires(a, employes, {paye, annule}, c.jour);
    EXPECT_EQ(ids(a), c.attendu) << c.jour;
  }
  Alertes a;
  reglesSalaires(a, employes, {paye, annule}, "2026-06-06");
  EXPECT_EQ(a[0].texte, "Salaires de " + moisLong("2026-05") + " non payés : Ali, Bintou, Gado");
}

// With nothing to report, the panel must show its reassuring sentence and the menu must have no
// badge at all, not a badge with 0.
TEST(Alertes, MagasinVideRienASignalerEtPasDeBadge) {
  Banc b;
  b.stockage.ecrireTexte(cle::coffre, "{pas une liste");  // an unreadable vault raises nothing
  EXPECT_TRUE(listeAlertes(b.env).empty());
  const std::string h = Banc::html(b.ouvrir("alertes"));
  EXPECT_NE(h.find("Rien à signaler"), std::string::npos);
  EXPECT_EQ(h.find("badge-alertes"), std::string::npos);
}

TEST(Alertes, LeVendeurNeVoitNiSoldeNiVoirInterdit) {
  Banc b;  // 2026-03-31
  essai::poserVendeurEtProprietaire(b);
  const Client c = enregistrerClient(b.env, {.nom = "Awa"});
  // From 20 February to 31 March is 8 + 31 = 39 days, beyond the 30 that make a late customer
  // urgent.
  enregistrerVente(b.env, saisieVente(essai::venteACredit("", c.id, "", 5000, 0, "2026-02-20")));  // 39 days late
  // Nothing has been put in the till, as the sale was on credit with 0 paid, so this expense takes
  // its balance below 0.
  enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 700});
  const Alertes proprietaire = listeAlertes(b.env);
  ASSERT_EQ(ids(proprietaire), (std::vector<std::string>{"retard-" + c.id + ":urgent", "negatif-caisse:attention"}));
  EXPECT_EQ(ids(listeAlertes(b.env, false)), (std::vector<std::string>{"retard-" + c.id + ":urgent"}));

  // Opens the session as the seller. The calls above chose avecSoldes by hand; from here the
  // screen derives it from the role.
  b.magasinSession[std::string(CLE_SESSION)] = "v";
  const std::string h = Banc::html(b.ouvrir("alertes"));
  EXPECT_NE(h.find("data-alerte=\"retard-" + c.id + "\""), std::string::npos);
  EXPECT_EQ(h.find("negatif-caisse"), std::string::npos);
  // The badge counts the filtered list: 1 for the seller, where the owner's list has 2.
  EXPECT_NE(h.find("aria-label=\"1 alerte(s) à suivre\""), std::string::npos);
}

}  // namespace kobel

namespace kobel {

// The loans and taxes recorded feed their rules: a loan's next instalment due
// in a few days, a ticked tax's late period; paid, they fall silent.
TEST(Alertes, PretsEtImpotsEnregistresDansLaListe) {
  // The first instalment, on 2 April, is two days away and so inside the three-day window.
  essai::Banc b;  // 2026-03-31
  lireComptes(b.env);
  SaisiePret s;
  s.preteur = "Banque Atlantique";
  s.montant = 1000;
  s.dureeMois = 2;
  s.premiereEcheance = "2026-04-02";
  s.compteId = "banque";
  const Pret p = enregistrerPret(b.env, s);
  // The indexes rely on the order of the default obligations: the ids expected below show that 2
  // is "patente" and 0 is "tva". The changed list must be saved before listeAlertes can see it,
  // and is used again for the payment.
  auto liste = lireObligations(b.env);
  liste[2].actif = true;  // the yearly licence tax of 2025, due 31 March 2026: today
  liste[2].depuis = "2026-02-01";  // ticked in March: last year's tax stays
  liste[0].actif = true;  // VAT, February due 15 March: late
  liste[0].depuis = "2026-02-01";
  enregistrerObligations(b.env, liste);
  // Computes the list afresh on each call, so the same lambda sees the effect of the payments
  // below. An empty string means no such alert.
  auto trouve = [&](const std::string& id) {
    for (const auto& a : listeAlertes(b.env))
      if (a.id == id) return a.niveau;
    return std::string();
  };
  EXPECT_EQ(trouve("pret-" + p.id), "attention");
  EXPECT_EQ(trouve("impot-tva-2026-02"), "urgent");
  // The deadline is today, so it isn't late yet: "attention", not "urgent".
  EXPECT_EQ(trouve("impot-patente-2025"), "attention");
  payerEcheance(b.env, p.id, "banque");
  payerImpot(b.env, liste, {"tva", "2026-02", 5000, "caisse"});
  EXPECT_EQ(trouve("impot-tva-2026-02"), "");
  EXPECT_EQ(trouve("pret-" + p.id), "");  // the next one falls due on 2 May
}

}  // namespace kobel
