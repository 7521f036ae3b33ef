/*
 * Tests for recording purchases, suppliers and supplier payments, first by calling the operations
 * directly and then by sending events to the screen. A purchase goes from an entry struct to a
 * stored record plus one stock movement per line. The debts are then worked out from the purchases
 * and payments, oldest purchase first. Tests build their own bench, whose clock starts at
 * 2026-03-31T08:15Z and moves only when the test moves it, so numbers, dates and due dates can be
 * compared exactly. Refusals are mostly checked by comparing a snapshot of the store taken before
 * the call with one taken after. The last test makes writes fail at varying points to show that a
 * purchase and its movements stand or fall together.
 */
#include "ui/sales/fournisseurs/fournisseurs.hpp"

#include <gtest/gtest.h>

#include <random>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/modules.hpp"
#include "ui/sales/imprimables/document_a4.hpp"
#include "ui/sales/imprimables/imprimables.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {
// The raw storage keys let the tests compare the stored text or count the stored records without
// going through the reading functions under test.
const std::string CLE_ACHATS = "kobel-durim-achats-v1";
const std::string CLE_PAIEMENTS = "kobel-durim-paiements-fournisseurs-v1";
const std::string CLE_MOUVEMENTS = "kobel-durim-mouvements-v1";

// The sale price is set 500 above the purchase price, so a cost or a prefilled price taken from
// the wrong field shows up as a wrong number.
Json article(std::string id, std::string code, std::string nom, int64_t prixAchat, std::string type = "article",
             bool actif = true) {
  return Json{{"id", id},         {"code", code},           {"nom", nom},      {"type", type},
              {"categorie", ""},  {"unite", "sac"},         {"prixVente", prixAchat + 500},
              {"prixAchat", prixAchat}, {"codeBarres", ""}, {"stockMin", 0},   {"stockMax", 0},
              {"actif", actif},   {"creeLe", "2026-03-01T08:00:00.000Z"}};
}

// Two stocked articles, a service, a second store and a supplier.
struct Boutique {
  // The bench holds the store, the clock and the environment. It is declared first because the
  // constructor needs it to register the supplier whose id is kept beside it.
  essai::Banc b;
  std::string fournisseur;
  Boutique() {
    // The articles are written straight into their collection with readable ids, so that tests can
    // name "riz" or "huile". "livraison" is a service: purchase lines must refuse it.
    b.stockage.enregistrerCollection("kobel-durim-articles-v1",
                                     {article("riz", "ART-0001", "Riz 25 kg", 100), article("huile", "ART-0002", "Huile 5 L", 200),
                                      article("livraison", "ART-0003", "Livraison", 0, "service")});
    // The stores are read before one is added. The tests count on this order in the list:
    // "principal" at index 0, the added store at index 1.
    lireMagasins(b.env);
    creerMagasin(b.env, {"Dépôt"});
    SaisieFournisseur f;
    f.nom = "Sahel Distribution";
    fournisseur = enregistrerFournisseur(b.env, f).id;
  }
};

// The label is left empty, so any label found in a record was filled in by the operation. The pure
// calculations also use this helper, with article ids that exist in no store.
LigneAchat ligne(std::string article, double q, double p) { return LigneAchat{article, "", q, p, nullptr}; }

// The defaults form a valid credit purchase with nothing paid. A due date is set whatever the
// mode, so a record without one shows that the operation dropped it.
SaisieAchat achat(const std::string& fournisseur, std::vector<LigneAchat> lignes, double frais = 0, double paye = 0,
                  std::string mode = "Crédit") {
  SaisieAchat n;
  n.fournisseurId = fournisseur;
  n.lignes = std::move(lignes);
  n.frais = frais;
  n.paye = paye;
  n.mode = std::move(mode);
  n.echeance = "2026-04-30";
  return n;
}
}  // namespace

TEST(Achats, FraisDApprocheRepartisSurLaValeurDesLignes) {
  // couts holds the expected landed cost of one unit for each line, in line order; total is the
  // whole amount to pay, rounded.
  struct Cas {
    std::vector<LigneAchat> lignes;
    double frais;
    std::vector<double> couts;
    int64_t total;
  };
  // Landing costs are shared by line value, then brought back to one unit. In the first case the
  // values are 1000 and 1000 and the costs 300, so each price grows by 300 / 2000 = 15 %: 100
  // gives 115 and 200 gives 230. In the last case the line with quantity 0 has no value, so its
  // unit cost is 0 and the other line carries all 10: 50 + 10 / 2 = 55.
  const std::vector<Cas> cas = {
      {{ligne("a", 10, 100), ligne("b", 5, 200)}, 300, {115, 230}, 2300},
      {{ligne("a", 10, 100), ligne("b", 5, 200)}, 0, {100, 200}, 2000},
      // Lines priced 0: nothing to spread over, the costs stay the prices.
      {{ligne("a", 10, 0), ligne("b", 5, 0)}, 300, {0, 0}, 300},
      // One line priced 0 takes no share of the landing costs.
      {{ligne("a", 10, 100), ligne("b", 5, 0)}, 300, {130, 0}, 1300},
      // Negative landing costs count as 0 in the total (the operation refuses them).
      {{ligne("a", 3, 100)}, -50, {100 - 50.0 / 3, }, 300},
      // The decimal product, rounded once: 0.142 × 1 250 = 177.5 -> 178.
      {{ligne("a", 0.142, 1250)}, 0, {1250}, 178},
      {{ligne("a", 0, 100), ligne("b", 2, 50)}, 10, {0, 55}, 110},
  };
  for (size_t i = 0; i < cas.size(); ++i) {
    const Cas& c = cas[i];
    EXPECT_EQ(totalAchat(c.lignes, c.frais), c.total) << i;
    auto couts = coutsRevient(c.lignes, c.frais);
    // The sizes must match before the loop below indexes both vectors, hence an assertion that
    // stops the test.
    ASSERT_EQ(couts.size(), c.couts.size()) << i;
    for (size_t k = 0; k < couts.size(); ++k) EXPECT_DOUBLE_EQ(couts[k], c.couts[k]) << i << " ligne " << k;
  }
}

TEST(Achats, EnregistrementEtMouvementsAuCoutDeRevient) {
  Boutique s;
  auto magasins = lireMagasins(s.b.env);
  // 10 × 100 + 5 × 200 + 300 gives 2300. The 5000 paid is deliberately above it, so that the cap
  // on the amount paid is exercised.
  SaisieAchat n = achat(s.fournisseur, {ligne("riz", 10, 100), ligne("huile", 5, 200)}, 300, 5000, "Espèces");
  n.magasinId = magasins[1].id;
  n.note = "  livré le matin ";
  Achat a = enregistrerAchat(s.b.env, n);
  EXPECT_EQ(a.numero, "ACH-2026-000001");
  EXPECT_EQ(a.total, 2300);
  EXPECT_EQ(a.paye, 2300);      // 5000 given on a total of 2300
  EXPECT_EQ(a.echeance, "");    // nothing left to pay: no due date
  EXPECT_EQ(a.lignes[0].libelle, "Riz 25 kg");  // an empty label takes the article's name
  // The whole text is compared, which fixes the order of the keys as well as the values. The lines
  // keep the price as entered, not the landed cost; an empty due date is written as null; the note
  // is stored trimmed.
  EXPECT_EQ(*s.b.stockage.lireTexte(CLE_ACHATS),
            "[{\"id\":\"" + a.id + "\",\"numero\":\"ACH-2026-000001\",\"date\":\"2026-03-31T08:15:00.000Z\","
            "\"fournisseurId\":\"" + s.fournisseur + "\",\"magasinId\":\"" + magasins[1].id + "\","
            "\"lignes\":[{\"articleId\":\"riz\",\"libelle\":\"Riz 25 kg\",\"quantite\":10,\"prixUnitaire\":100},"
            "{\"articleId\":\"huile\",\"libelle\":\"Huile 5 L\",\"quantite\":5,\"prixUnitaire\":200}],"
            "\"frais\":300,\"total\":2300,\"paye\":2300,\"mode\":\"Espèces\",\"echeance\":null,"
            "\"note\":\"livré le matin\",\"annule\":false}]");
  auto m = lireMouvements(s.b.env);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].articleId, "riz");  // in line order, at the head of the log
  EXPECT_EQ(m[0].type, "achat");
  // The movement carries the landed cost: 100 + 300 × 100 / 2000 = 115. This is what feeds the
  // average cost read below.
  EXPECT_DOUBLE_EQ(m[0].coutUnitaire, 115);
  EXPECT_DOUBLE_EQ(m[1].coutUnitaire, 230);
  EXPECT_EQ(m[0].reference, "ACH-2026-000001");
  EXPECT_EQ(m[0].date, a.date);
  EXPECT_EQ(m[0].magasinId, magasins[1].id);
  auto stock = syntheseStock(s.b.env);
  EXPECT_DOUBLE_EQ(stock->niveau("riz"), 10);
  EXPECT_DOUBLE_EQ(stock->coutMoyen("huile"), 230);

  // Paid −10: 0 stored, the due date kept; an empty store is the first store.
  s.b.horloge.avancer(1000);
  Achat b = enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 10, 130)}, 0, -10));
  EXPECT_EQ(b.numero, "ACH-2026-000002");
  EXPECT_EQ(b.paye, 0);
  EXPECT_EQ(b.echeance, "2026-04-30");
  EXPECT_EQ(b.magasinId, "principal");
  // The average is weighted over both stores: 10 units at 115 in the second and 10 at 130 in the
  // first give (1150 + 1300) / 20 = 122.5.
  EXPECT_DOUBLE_EQ(syntheseStock(s.b.env)->coutMoyen("riz"), 122.5);
  // Landing costs are stored whole: 10.4 is 10, and the costs use the same 10.
  Achat c = enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("huile", 2, 50)}, 10.4, 0));
  EXPECT_EQ(c.frais, 10);
  EXPECT_EQ(c.total, 110);
  // The newest movement is at the head of the log, so index 0 belongs to the purchase just made:
  // 50 + 10 / 2 = 55. Using the unrounded 10.4 would give 55.2.
  EXPECT_DOUBLE_EQ(lireMouvements(s.b.env)[0].coutUnitaire, 55);
}

TEST(Achats, EntreesRefuseesSansRienEcrire) {
  Boutique s;
  const std::string f = s.fournisseur;
  // champ is the name of the field the error must point at, and message the exact words shown to
  // the user.
  struct Cas {
    SaisieAchat achat;
    std::string champ, message;
  };
  // Starts from a purchase that would be accepted and lets the case spoil one thing, so the
  // expected error can come from that change alone.
  auto avec = [&](auto modifier) {
    SaisieAchat n = achat(f, {ligne("riz", 10, 100)});
    modifier(n);
    return n;
  };
  // A quantity of 0.0004 is refused just like 0, although it is positive. An amount paid of −2 000
  // 000 000 000 is refused for its size, whereas −10 is accepted and stored as 0: the limit
  // applies to the amount as entered, before negative values are brought to 0.
  const std::vector<Cas> cas = {
      {avec([](SaisieAchat& n) { n.fournisseurId = ""; }), "fournisseur", "Choisissez le fournisseur."},
      {avec([](SaisieAchat& n) { n.fournisseurId = "inconnu"; }), "fournisseur", "Choisissez le fournisseur."},
      {avec([](SaisieAchat& n) { n.lignes.clear(); }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes[0].quantite = 0; }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes[0].quantite = 0.0004; }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes[0].quantite = -2; }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes[0].prixUnitaire = -1; }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes[0].articleId = "livraison"; }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes[0].articleId = "disparu"; }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.lignes.push_back(ligne("", 1, 100)); }), "lignes", "Vérifiez les lignes de l'achat."},
      {avec([](SaisieAchat& n) { n.frais = -1; }), "frais", "Les frais d'approche ne peuvent pas être négatifs."},
      {avec([](SaisieAchat& n) { n.frais = 2'000'000'000'000; }), "frais", "Montant trop grand : au plus 1 000 000 000 000."},
      {avec([](SaisieAchat& n) { n.paye = -2'000'000'000'000; }), "paye", "Montant trop grand : au plus 1 000 000 000 000."},
      {avec([](SaisieAchat& n) { n.mode = "Chèque"; }), "mode", "Choisissez le mode de paiement."},
      {avec([](SaisieAchat& n) { n.magasinId = "ailleurs"; }), "magasin", "Choisissez le magasin."},
      {avec([](SaisieAchat& n) { n.echeance = "30/04/2026"; }), "echeance", "Date d'échéance illisible."},
      {avec([](SaisieAchat& n) { n.note = std::string(LONGUEUR_NOTE + 1, 'n'); }), "note",
       "Note : 500 caractères au plus."},
  };
  for (size_t i = 0; i < cas.size(); ++i) {
    // The snapshot is retaken for each case, so a stray write is reported against the case that
    // made it.
    auto avant = s.b.stockage.instantane();
    try {
      enregistrerAchat(s.b.env, cas[i].achat);
      // Reached only when the operation did not throw. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "accepté : " << i;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), cas[i].champ) << i;
      EXPECT_EQ(std::string(e.what()), cas[i].message) << i;
    }
    EXPECT_EQ(s.b.stockage.instantane(), avant) << i;
  }
}

TEST(Achats, DettesDesAchatsLesPlusAnciensDAbord) {
  // The purchases have no lines: the debt has to come from the stored total and amount paid, not
  // from a new calculation over the lines.
  auto achatDu = [](std::string id, std::string fournisseur, std::string date, int64_t total, int64_t paye,
                    std::string echeance, bool annule = false) {
    Achat a;
    a.id = std::move(id);
    a.fournisseurId = std::move(fournisseur);
    a.date = std::move(date);
    a.total = total;
    a.paye = paye;
    a.echeance = std::move(echeance);
    a.annule = annule;
    return a;
  };
  auto paiement = [](std::string fournisseur, int64_t montant) {
    PaiementFournisseur p;
    p.fournisseurId = std::move(fournisseur);
    p.montant = montant;
    return p;
  };
  // Each case concerns a single supplier, so exactly one result is expected; du is what remains
  // owed and echeance the due date of the oldest purchase still open that has one.
  struct Cas {
    std::vector<Achat> achats;  // stored order: newest first
    std::vector<PaiementFournisseur> paiements;
    int64_t du;
    std::string echeance;
  };
  // Payments are not tied to a purchase: they are pooled and used up from the oldest one on. In
  // the first two cases 1200 settles the 1000 of "a" and 200 of "b", leaving 600, so the due date
  // can only be that of "b". In the third, the 300 paid at purchase counts directly: 700 + 800 =
  // 1500, and "a" is still open.
  const std::vector<Cas> cas = {
      // The older purchase is paid first; what is left has no due date.
      {{achatDu("b", "f", "2026-05-20T10:00:00.000Z", 800, 0, ""),
        achatDu("a", "f", "2026-05-10T10:00:00.000Z", 1000, 0, "2026-06-10")},
       {paiement("f", 1200)}, 600, ""},
      {{achatDu("b", "f", "2026-05-20T10:00:00.000Z", 800, 0, "2026-06-20"),
        achatDu("a", "f", "2026-05-10T10:00:00.000Z", 1000, 0, "2026-06-10")},
       {paiement("f", 1200)}, 600, "2026-06-20"},
      // Nothing paid: the oldest due date.
      {{achatDu("b", "f", "2026-05-20T10:00:00.000Z", 800, 0, "2026-06-20"),
        achatDu("a", "f", "2026-05-10T10:00:00.000Z", 1000, 300, "2026-06-10")},
       {}, 1500, "2026-06-10"},
      // A purchase without due date leaves the search open for the next one.
      {{achatDu("b", "f", "2026-05-20T10:00:00.000Z", 800, 0, "2026-06-20"),
        achatDu("a", "f", "2026-05-10T10:00:00.000Z", 1000, 0, "")},
       {}, 1800, "2026-06-20"},
      // Payments above the purchases: nothing owed, never a credit.
      {{achatDu("a", "f", "2026-05-10T10:00:00.000Z", 1000, 0, "2026-06-10")},
       {paiement("f", 700), paiement("f", 900)}, 0, ""},
      // Cancelled and fully paid purchases count for nothing.
      {{achatDu("c", "f", "2026-05-30T10:00:00.000Z", 5000, 0, "2026-06-30", true),
        achatDu("b", "f", "2026-05-20T10:00:00.000Z", 800, 800, ""),
        achatDu("a", "f", "2026-05-10T10:00:00.000Z", 1000, 0, "2026-06-10")},
       {paiement("f", 400)}, 600, "2026-06-10"},
  };
  for (size_t i = 0; i < cas.size(); ++i) {
    auto p = dettesFournisseurs(cas[i].achats, cas[i].paiements);
    ASSERT_EQ(p.size(), 1u) << i;
    EXPECT_EQ(p[0].du, cas[i].du) << i;
    EXPECT_EQ(p[0].echeance, cas[i].echeance) << i;
  }
  // Suppliers of purchases first, in the order of their first purchase in stored order, then the others.
  auto p = dettesFournisseurs({achatDu("1", "x", "2026-01-02", 10, 0, ""), achatDu("2", "y", "2026-01-01", 10, 0, ""),
                               achatDu("3", "x", "2026-01-01", 10, 0, "")},
                              {paiement("z", 5), paiement("y", 4)});
  // "x" owes 10 + 10 = 20 and comes first because its purchase is stored first, although the
  // purchase of "y" has an earlier date. "y" owes 10 − 4 = 6. "z" has only a payment: it is
  // listed, with a debt of 0.
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].fournisseurId, "x");
  EXPECT_EQ(p[0].du, 20);
  EXPECT_EQ(p[1].fournisseurId, "y");
  EXPECT_EQ(p[1].du, 6);
  EXPECT_EQ(p[2].fournisseurId, "z");
  EXPECT_EQ(p[2].du, 0);
}

// The debts read through the declared columns are those of the whole records,
// on a random history of purchases, cancellations and payments.
TEST(Achats, DettesParColonnesCommeSurLesEnregistrements) {
  // Two ways of computing the same debts are run side by side: dettesFournisseurs over the full
  // records serves as the reference for dettesParFournisseur, which the operations must keep right
  // after each kind of write.
  Boutique s;
  std::vector<std::string> fournisseurs = {s.fournisseur};
  for (const char* nom : {"Bako", "Niger Import", "Dan Kano"}) {
    SaisieFournisseur f;
    f.nom = nom;
    fournisseurs.push_back(enregistrerFournisseur(s.b.env, f).id);
  }
  // The seed is fixed, so the engine yields the same sequence of numbers on every run and a
  // failure can be replayed.
  std::mt19937 alea(7);
  std::vector<std::string> achats;
  for (int k = 0; k < 120; ++k) {
    // Each step moves the clock by 1 to 30 hours. No two operations share a date, so "oldest
    // first" has only one reading.
    s.b.horloge.avancer(3600000 * static_cast<int64_t>(1 + alea() % 30));
    const std::string& f = fournisseurs[alea() % fournisseurs.size()];
    // Out of ten draws, 0 to 4 record a purchase and 5 or 6 cancel one; the rest record a payment,
    // as does a 5 or 6 drawn before any purchase exists.
    int genre = static_cast<int>(alea() % 10);
    if (genre < 5) {
      // Prices run from 0 to 950 in steps of 50 and landing costs are 0, 100 or 200, so free lines
      // occur too. The amount paid may exceed the total, which brings the cap into play.
      auto n = achat(f, {ligne(alea() % 2 ? "riz" : "huile", 1 + alea() % 9, 50 * (alea() % 20))}, alea() % 3 * 100,
                     static_cast<double>(alea() % 3 == 0 ? 0 : alea() % 1500), alea() % 2 ? "Crédit" : "Espèces");
      if (alea() % 3 == 0) n.echeance = "";
      achats.push_back(enregistrerAchat(s.b.env, n).id);
    } else if (genre < 7 && !achats.empty()) {
      // The draw may fall on a purchase that is already cancelled; the call then changes nothing,
      // and the history simply goes on.
      annulerAchat(s.b.env, {achats[alea() % achats.size()], "erreur"});
    } else {
      enregistrerPaiementFournisseur(s.b.env, {f, static_cast<int64_t>(1 + alea() % 2000), "Espèces", "", ""});
    }
    // Comparing every tenth step, twelve times in all, catches a drift close to where it starts
    // without recomputing everything at each step.
    if (k % 10 == 9) {
      auto attendu = dettesFournisseurs(lireAchats(s.b.env), lirePaiementsFournisseurs(s.b.env));
      auto lu = dettesParFournisseur(s.b.env);
      size_t vus = 0;
      for (const auto& p : attendu) {
        auto it = lu->find(p.fournisseurId);
        // A supplier who owes nothing may be missing from the map read through the columns, but
        // one with a debt must be there.
        if (p.du == 0 && it == lu->end()) continue;  // a supplier with only paid purchases
        ASSERT_NE(it, lu->end()) << k;
        EXPECT_EQ(it->second.du, p.du) << k;
        EXPECT_EQ(it->second.echeance, p.echeance) << k;
        ++vus;
      }
      // The loop only looks for expected suppliers; this bound keeps the map from holding more
      // entries than the reference. The next check makes sure that at least one comparison really
      // took place.
      EXPECT_LE(lu->size(), attendu.size());
      EXPECT_GT(vus, 0u);
    }
  }
  // A restored store computes its columns from the texts: the same debts.
  essai::Banc r(s.b.horloge.maintenantMs());
  r.stockage.remplacerTout(s.b.stockage.instantane());
  auto avant = dettesParFournisseur(s.b.env);
  auto apres = dettesParFournisseur(r.env);
  // With equal sizes, finding each id of the first map in the second is enough to show that both
  // hold the same suppliers.
  ASSERT_EQ(apres->size(), avant->size());
  for (const auto& [id, p] : *avant) {
    EXPECT_EQ(apres->at(id).du, p.du);
    EXPECT_EQ(apres->at(id).echeance, p.echeance);
  }
  // The second bench was started at the current time of the first, so both mean the same month.
  EXPECT_EQ(achatsDuMois(r.env), achatsDuMois(s.b.env));
}

TEST(Achats, AnnulationApresVenteDesMarchandises) {
  Boutique s;
  // The landed cost is 100 + 100 / 10 = 110. It differs from the price on purpose, so the
  // cancellation below shows which of the two it uses.
  Achat a = enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 10, 100)}, 100, 0));
  EXPECT_DOUBLE_EQ(syntheseStock(s.b.env)->coutMoyen("riz"), 110);
  s.b.horloge.avancer(60000);
  // Leaves 2 units in stock, fewer than the 10 the cancellation will take out.
  mouvementManuel(s.b.env, {"riz", "principal", -8, "perte", 0, ""});  // 8 of the 10 are gone
  s.b.horloge.avancer(60000);

  auto motifVide = s.b.stockage.instantane();
  try {
    // A reason made only of spaces is empty once trimmed. It raises a field error, unlike an
    // unknown purchase, which is reported through the return value.
    annulerAchat(s.b.env, {a.id, "   "});
    ADD_FAILURE();
  } catch (const ErreurChamp& e) {
    EXPECT_EQ(e.champ(), "motif");
    EXPECT_EQ(std::string(e.what()), "Indiquez le motif de l'annulation.");
  }
  EXPECT_EQ(s.b.stockage.instantane(), motifVide);

  // The result tests false when nothing was cancelled, so it must be checked before it is read.
  auto annule = annulerAchat(s.b.env, {a.id, " livraison refusée "});
  ASSERT_TRUE(annule);
  EXPECT_TRUE(annule->annule);
  EXPECT_EQ(annule->motifAnnulation, "livraison refusée");
  auto m = lireMouvements(s.b.env);
  EXPECT_EQ(m[0].type, "annulation-achat");
  // The cancellation takes out the full quantity bought, not just the 2 units left: 2 − 10 = −8.
  // The original movement stays in the log.
  EXPECT_DOUBLE_EQ(m[0].quantite, -10);
  EXPECT_DOUBLE_EQ(m[0].coutUnitaire, 100);  // the purchase price, not the landed cost
  EXPECT_EQ(m[0].reference, a.numero);
  EXPECT_EQ(m[0].note, "livraison refusée");
  // The level goes below zero; the average cost is left as it was, and the
  // next purchase restarts it at its own cost.
  EXPECT_DOUBLE_EQ(syntheseStock(s.b.env)->niveau("riz"), -8);
  EXPECT_DOUBLE_EQ(syntheseStock(s.b.env)->coutMoyen("riz"), 110);
  s.b.horloge.avancer(60000);
  enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 20, 150)}, 0, 0));
  EXPECT_DOUBLE_EQ(syntheseStock(s.b.env)->niveau("riz"), 12);
  // Weighting over the negative level would give (−8 × 110 + 20 × 150) / 12, about 176.67, a cost
  // at which nothing was bought. Restarting gives 150.
  EXPECT_DOUBLE_EQ(syntheseStock(s.b.env)->coutMoyen("riz"), 150);
  // Run here because the level has just gone below zero and come back, the path where running
  // aggregates and the movement log could part.
  EXPECT_TRUE(verifierAgregatsStock(s.b.stockage).empty());

  // A second cancellation, or an unknown purchase, does nothing.
  auto avant = s.b.stockage.instantane();
  EXPECT_FALSE(annulerAchat(s.b.env, {a.id, "encore"}));
  EXPECT_FALSE(annulerAchat(s.b.env, {"inconnu", "encore"}));
  EXPECT_EQ(s.b.stockage.instantane(), avant);
  // Cancelled: out of the debts and of the month's purchases.
  EXPECT_EQ(dettesParFournisseur(s.b.env)->at(s.fournisseur).du, 3000);
  // 3000 is 20 × 150. The cancelled purchase, 1100 with its landing costs, appears in neither
  // figure.
  EXPECT_EQ(achatsDuMois(s.b.env), 3000);
}

TEST(Fournisseurs, CreationModificationEtNomsRefuses) {
  essai::Banc b;
  SaisieFournisseur f;
  f.nom = "  Sahel Distribution ";
  f.telephone = " +227 90 00 00 00 ";
  Fournisseur cree = enregistrerFournisseur(b.env, f);
  EXPECT_EQ(cree.code, "FOU-0001");
  EXPECT_EQ(cree.nom, "Sahel Distribution");
  EXPECT_EQ(cree.telephone, "+227 90 00 00 00");
  EXPECT_EQ(cree.creeLe, "2026-03-31T08:15:00.000Z");
  SaisieFournisseur autre;
  autre.nom = "Bako";
  EXPECT_EQ(enregistrerFournisseur(b.env, autre).code, "FOU-0002");
  EXPECT_EQ(lireFournisseurs(b.env)->front().nom, "Bako");  // newest first

  // Control characters do not count as part of a name: one made only of them is empty, and one
  // slipped into an existing name does not make it different. The comparison also ignores case.
  // "\xc2\x85" is a control character that takes two bytes in UTF-8, so a filter working on single
  // ASCII bytes would let it through.
  for (auto [nom, message] : std::vector<std::pair<std::string, std::string>>{
           {"  ", "Le nom du fournisseur est obligatoire."},
           {"\x07\x1b\xc2\x85", "Le nom du fournisseur est obligatoire."},
           {"sahel DISTRIBUTION", "Un fournisseur porte déjà ce nom."},
           {"sahel\x1b DISTRIBUTION", "Un fournisseur porte déjà ce nom."}}) {
    auto avant = b.stockage.instantane();
    SaisieFournisseur x;
    x.nom = nom;
    try {
      enregistrerFournisseur(b.env, x);
      ADD_FAILURE() << nom;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), "nom");
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(b.stockage.instantane(), avant);
  }

  // An update changes the name, phone, address and note only; a field of
  // another version stays, and the supplier may keep its own name in another case.
  b.stockage.enregistrerCollection("kobel-durim-fournisseurs-v1",
                                   {lireFournisseurs(b.env)->at(0).versJson(),
                                    [&] {
                                      // The extra field goes into the raw record, since the entry
                                      // struct has no place for it. This supplier is written
                                      // second, which is why the final checks read index 1.
                                      Json j = cree.versJson();
                                      j["remise"] = 5;
                                      return j;
                                    }()});
  SaisieFournisseur maj;
  // A filled id turns the call into an update. Without it, this name would be refused as a
  // duplicate.
  maj.id = cree.id;
  maj.nom = "SAHEL distribution";
  maj.adresse = "Marché de Katako";
  maj.note = "livre le lundi";
  Fournisseur r = enregistrerFournisseur(b.env, maj);
  EXPECT_EQ(r.code, "FOU-0001");
  EXPECT_EQ(r.creeLe, "2026-03-31T08:15:00.000Z");
  // The update left the phone empty, and the stored one is gone: the editable fields are replaced
  // as a whole, not merged. A form must therefore send back the values it wants to keep.
  EXPECT_EQ(r.telephone, "");
  auto stocke = b.stockage.lireCollection("kobel-durim-fournisseurs-v1");
  EXPECT_EQ(stocke[1]["nom"], "SAHEL distribution");
  EXPECT_EQ(stocke[1]["adresse"], "Marché de Katako");
  EXPECT_EQ(stocke[1]["remise"], 5);
}

TEST(PaiementsFournisseurs, MontantEtEnregistrement) {
  Boutique s;
  // 0 and −3 are refused; the payment of 1 below is the smallest amount accepted.
  for (int64_t m : {int64_t{0}, int64_t{-3}}) {
    auto avant = s.b.stockage.instantane();
    try {
      enregistrerPaiementFournisseur(s.b.env, {s.fournisseur, m, "Espèces", "", ""});
      ADD_FAILURE() << m;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(std::string(e.what()), "Le montant doit être supérieur à zéro.");
    }
    EXPECT_EQ(s.b.stockage.instantane(), avant);
  }
  // The fields are, in order, supplier, amount, mode, date and note. An empty date takes the time
  // of the clock.
  PaiementFournisseur p = enregistrerPaiementFournisseur(s.b.env, {s.fournisseur, 1, "Mobile money", "", ""});
  EXPECT_EQ(p.montant, 1);
  EXPECT_EQ(p.numero, "PAF-2026-000001");
  EXPECT_EQ(*s.b.stockage.lireTexte(CLE_PAIEMENTS),
            "[{\"id\":\"" + p.id + "\",\"numero\":\"PAF-2026-000001\",\"fournisseurId\":\"" + s.fournisseur +
                "\",\"montant\":1,\"mode\":\"Mobile money\",\"date\":\"2026-03-31T08:15:00.000Z\",\"note\":\"\"}]");
  // Numbered by the year of its date; the mode is one of three.
  EXPECT_EQ(enregistrerPaiementFournisseur(s.b.env, {s.fournisseur, 10, "Banque", "2025-12-30T10:00:00.000Z", ""}).numero,
            "PAF-2025-000001");
  // The payment dated 2025 had its own sequence, so the numbering of 2026 continues from 1 to 2
  // and leaves no gap.
  EXPECT_EQ(enregistrerPaiementFournisseur(s.b.env, {s.fournisseur, 10, "Espèces", "", ""}).numero, "PAF-2026-000002");
  // "Crédit" is a valid mode for a purchase but not for a payment, which cannot itself be owed.
  EXPECT_THROW(enregistrerPaiementFournisseur(s.b.env, {s.fournisseur, 10, "Crédit", "", ""}), ErreurChamp);
  EXPECT_THROW(enregistrerPaiementFournisseur(s.b.env, {"inconnu", 10, "Espèces", "", ""}), ErreurChamp);
}

TEST(Achats, AchatsDuMoisLocal) {
  // 2026-03-31T23:30Z is already April 1st in Niamey (UTC+1).
  Boutique s;
  s.b.horloge.regler(1774999800000 - 3600000);  // 2026-03-31T22:30Z: March 31st, 23:30 local
  enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 1, 700)}));
  s.b.horloge.regler(1774999800000);  // 2026-03-31T23:30Z: April 1st, 00:30 local
  enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 1, 400)}));
  EXPECT_EQ(achatsDuMois(s.b.env), 400);
  // Back to 22:30 local time on March 31st. The purchase of 400 is still stored, now with a date
  // in the following month, and must not be counted: the month is bounded at both ends.
  s.b.horloge.regler(1774999800000 - 7200000);
  EXPECT_EQ(achatsDuMois(s.b.env), 700);
}

// ---- screen -----------------------------------------------------------------------------

namespace {
// Builds the fields as the page sends them: all values are text, and each line is spread over
// article-N, quantite-N and prix-N, with N counting from 0. No due date is included, so the screen
// has to supply one.
Json champsAchat(const std::string& fournisseur, std::vector<std::array<std::string, 3>> lignes, std::string frais,
                 std::string mode, std::string paye) {
  Json v{{"fournisseur", fournisseur}, {"frais", frais}, {"mode", mode}, {"paye", paye}};
  for (size_t i = 0; i < lignes.size(); ++i) {
    v["article-" + std::to_string(i)] = lignes[i][0];
    v["quantite-" + std::to_string(i)] = lignes[i][1];
    v["prix-" + std::to_string(i)] = lignes[i][2];
  }
  return v;
}
}  // namespace

// The screen keeps a draft between events, so the order of the calls matters: each step relies on
// the lines, mode and amounts left by the one before.
TEST(EcranFournisseurs, AchatAvecFraisResumeEtDoubleClic) {
  Boutique s;
  essai::Banc& b = s.b;
  auto r = b.ouvrir("fournisseurs");
  std::string h = essai::Banc::html(r);
  EXPECT_NE(h.find("Je dois aux fournisseurs"), std::string::npos);
  EXPECT_NE(h.find("Aucun achat pour l'instant."), std::string::npos);

  b.envoyer("fournisseurs.nouveau-achat");
  b.envoyer("fournisseurs.ajouter-ligne");
  // The mode "Crédit" sets the amount paid to 0; an article chosen brings its
  // purchase price; the summary follows.
  r = b.envoyer("fournisseurs.changement", Json{{"mode", "Crédit"}}, "mode");
  EXPECT_EQ(essai::Banc::effets(r, "valeur", "valeur"), (std::vector<std::string>{"0"}));
  // The last argument names the field that changed. The price sent is still "0"; the effect asks
  // the page to replace it with the article's 100.
  r = b.envoyer("fournisseurs.changement", champsAchat(s.fournisseur, {{"riz", "10", "0"}}, "300", "Crédit", "0"),
                "article-0");
  EXPECT_EQ(essai::Banc::effets(r, "valeur", "valeur"), (std::vector<std::string>{"100"}));
  r = b.envoyer("fournisseurs.changement",
                champsAchat(s.fournisseur, {{"riz", "10", "100"}, {"huile", "5", "0"}}, "300", "Crédit", "0"), "article-1");
  EXPECT_EQ(essai::Banc::effets(r, "valeur", "valeur"), (std::vector<std::string>{"200"}));
  // Each field's own event brings that field alone.
  for (auto [champ, valeur] : {std::pair{"quantite-0", "10"}, {"quantite-1", "5"}, {"frais", "300"}})
    r = b.envoyer("fournisseurs.changement",
                  champsAchat(s.fournisseur, {{"riz", "10", "100"}, {"huile", "5", "200"}}, "300", "Crédit", "0"), champ);
  h = essai::Banc::html(r);
  // Thousands are separated by the narrow no-break space U+202F, so a search with an ordinary
  // space would not find the amount.
  EXPECT_NE(h.find("Total : 2\u202F300 FCFA · Dette fournisseur : 2\u202F300 FCFA"), std::string::npos) << h;

  // A keystroke in a number sets the amounts in the page without drawing it;
  // leaving the field draws it whole, and a change with nothing new draws nothing.
  r = b.envoyer("fournisseurs.brouillon", Json{{"quantite-0", "12"}}, "quantite-0");
  EXPECT_FALSE(r.contains("html") && !essai::Banc::html(r).empty());
  std::vector<std::string> valeurs;
  for (const auto& x : r["effets"])
    if (x.value("type", "") == "valeur") valeurs.push_back(x.value("selecteur", "") + "=" + x.value("valeur", ""));
  // 12 × 100 + 5 × 200 + 300 = 2500. The untouched line is sent again as well, and the order of
  // the effects is part of the check.
  EXPECT_EQ(valeurs, (std::vector<std::string>{"#montant-ligne-0=1\u202F200 FCFA", "#montant-ligne-1=1\u202F000 FCFA",
                                               "#resume-achat=Total : 2\u202F500 FCFA · Dette fournisseur : 2\u202F500 FCFA"}));
  r = b.envoyer("fournisseurs.changement", Json{{"quantite-0", "12"}}, "quantite-0");
  EXPECT_NE(essai::Banc::html(r).find("Total : 2\u202F500 FCFA"), std::string::npos);
  r = b.envoyer("fournisseurs.changement", Json{{"quantite-0", "12"}}, "quantite-0");
  EXPECT_TRUE(essai::Banc::html(r).empty());
  // Puts the draft back to the quantity sent by the forms below.
  b.envoyer("fournisseurs.brouillon", Json{{"quantite-0", "10"}}, "quantite-0");

  // An unreadable amount paid is an error at its field, not "pay everything".
  r = b.envoyer("fournisseurs.enregistrer-achat",
                champsAchat(s.fournisseur, {{"riz", "10", "100"}, {"huile", "5", "200"}}, "300", "Crédit", "12a"));
  EXPECT_NE(essai::Banc::html(r).find("id=\"erreur-paye\""), std::string::npos);
  EXPECT_EQ(nombreAchats(b.env), 0u);
  // Corrected: the message goes with the keystroke that makes it readable.
  r = b.envoyer("fournisseurs.brouillon", Json{{"paye", "12b"}}, "paye");
  // "12b" is still unreadable, so the error stays and nothing is redrawn; the page is drawn again
  // only when the field becomes readable.
  EXPECT_TRUE(essai::Banc::html(r).empty());
  r = b.envoyer("fournisseurs.brouillon", Json{{"paye", "12"}}, "paye");
  h = essai::Banc::html(r);
  EXPECT_NE(h.find("name=\"paye\""), std::string::npos);
  EXPECT_EQ(h.find("id=\"erreur-paye\""), std::string::npos);
  // Empty: the total. Two saves of the same form record once.
  b.envoyer("fournisseurs.changement", Json{{"mode", "Mobile money"}}, "mode");
  Json v = champsAchat(s.fournisseur, {{"riz", "10", "100"}, {"huile", "5", "200"}}, "300", "Mobile money", "");
  // The form carries its number, here the first one opened. Sending the same number again must not
  // record a second purchase.
  v["formulaire"] = "1";
  r = b.envoyer("fournisseurs.enregistrer-achat", v);
  EXPECT_NE(essai::Banc::html(r).find("Achat ACH-2026-000001 enregistré : le stock est mis à jour"), std::string::npos);
  b.envoyer("fournisseurs.enregistrer-achat", v);
  EXPECT_EQ(nombreAchats(b.env), 1u);
  Achat a = pageAchats(b.env, 0, 1)[0];
  EXPECT_EQ(a.paye, 2300);
  EXPECT_EQ(a.mode, "Mobile money");
  EXPECT_EQ(a.echeance, "");

  // On credit with 1000 paid: a debt of 1300 due in 30 days, and the "Payer" button.
  b.envoyer("fournisseurs.nouveau-achat");
  b.envoyer("fournisseurs.ajouter-ligne");
  r = b.envoyer("fournisseurs.enregistrer-achat",
                champsAchat(s.fournisseur, {{"riz", "10", "100"}, {"huile", "5", "200"}}, "300", "Crédit", "1000"));
  a = pageAchats(b.env, 0, 1)[0];
  EXPECT_EQ(a.paye, 1000);
  // The form sent no due date: the screen put it 30 days after March 31st.
  EXPECT_EQ(a.echeance, "2026-04-30");
  h = essai::Banc::html(r);
  EXPECT_NE(h.find("data-action=\"fournisseurs.payer\""), std::string::npos);
  EXPECT_NE(h.find("1\u202F300 FCFA"), std::string::npos);

  // The payment dialog is prefilled with the debt; a double click pays once.
  r = b.envoyer("fournisseurs.payer", Json::object(), s.fournisseur);
  // The input field holds plain digits, without the separator used in displayed amounts: 2300 −
  // 1000 = 1300. The first purchase was paid in full and adds nothing.
  EXPECT_NE(essai::Banc::html(r).find("value=\"1300\""), std::string::npos);
  // A refused amount: its message goes once the amount is right again.
  r = b.envoyer("fournisseurs.enregistrer-paiement", Json{{"montant", "0,4"}, {"mode", "Banque"}, {"formulaire", "3"}});
  EXPECT_NE(essai::Banc::html(r).find("Le montant doit être supérieur à zéro."), std::string::npos);
  r = b.envoyer("fournisseurs.brouillon", Json{{"montant", "0"}, {"formulaire", "3"}}, "montant");
  EXPECT_TRUE(essai::Banc::html(r).empty());
  r = b.envoyer("fournisseurs.brouillon", Json{{"montant", "50"}, {"formulaire", "3"}}, "montant");
  EXPECT_EQ(essai::Banc::html(r).find("Le montant doit être supérieur à zéro."), std::string::npos);
  EXPECT_NE(essai::Banc::html(r).find("dialogue-paiement"), std::string::npos);
  Json p{{"montant", "500"}, {"mode", "Banque"}, {"formulaire", "3"}};
  b.envoyer("fournisseurs.enregistrer-paiement", p);
  b.envoyer("fournisseurs.enregistrer-paiement", p);
  EXPECT_EQ(lirePaiementsFournisseurs(b.env).size(), 1u);
  // 1300 − 500 = 800; a second payment of 500 would have left 300.
  EXPECT_EQ(dettesParFournisseur(b.env)->at(s.fournisseur).du, 800);
}

TEST(EcranFournisseurs, AnnulerDemandeLeDroitEtUnMotif) {
  Boutique s;
  Achat a = enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 2, 100)}));
  // The screen is also built on its own here, to ask which right each action needs. The action
  // names are given without the "fournisseurs." prefix that events carry.
  auto fabrique = fabriqueEcran("fournisseurs");
  ASSERT_NE(fabrique, nullptr);
  auto ecran = (*fabrique)();
  EXPECT_EQ(ecran->droitRequis("annuler"), DROIT_ANNULER);
  EXPECT_EQ(ecran->droitRequis("confirmer-annulation"), DROIT_ANNULER);
  EXPECT_EQ(ecran->droitRequis("bon"), OUVRIR_LE_MODULE);

  s.b.ouvrir("fournisseurs");
  // This first action changes nothing: it only makes the page ask for a reason. The cancellation
  // is done by the confirmation, which gets the answer as its last argument.
  auto r = s.b.envoyer("fournisseurs.annuler", Json::object(), a.id);
  auto demandes = essai::Banc::effets(r, "demander");
  ASSERT_EQ(demandes.size(), 1u);
  EXPECT_EQ(demandes[0], "Motif de l'annulation");
  s.b.envoyer("fournisseurs.confirmer-annulation", Json::object(), a.id, "  ");  // a blank answer: nothing
  EXPECT_FALSE(chercherAchat(s.b.env, a.id)->annule);
  r = s.b.envoyer("fournisseurs.confirmer-annulation", Json::object(), a.id, "erreur de fournisseur");
  EXPECT_TRUE(chercherAchat(s.b.env, a.id)->annule);
  EXPECT_NE(essai::Banc::html(r).find("ligne-annulee"), std::string::npos);
}

TEST(BonDAchat, FraisAnnulationEtEchappement) {
  Boutique s;
  SaisieFournisseur f;
  // The name contains the characters that HTML would read as markup or as the end of an attribute,
  // so the page shows whether data is escaped. The apostrophes in the fixed wording are checked as
  // well.
  f.nom = "Dan & \"Fils\"";
  std::string id = enregistrerFournisseur(s.b.env, f).id;
  Achat a = enregistrerAchat(s.b.env, achat(id, {ligne("riz", 10, 100), ligne("huile", 5, 200)}, 300, 0));
  s.b.ouvrir("fournisseurs");
  auto r = s.b.envoyer("fournisseurs.bon", Json::object(), a.id);
  auto onglets = essai::Banc::effets(r, "ouvrirOnglet", "html");
  ASSERT_EQ(onglets.size(), 1u);
  const std::string& page = onglets[0];
  EXPECT_NE(page.find("<title>BON D&#39;ACHAT ACH-2026-000001</title>"), std::string::npos);
  EXPECT_NE(page.find("Dan &amp; &quot;Fils&quot;"), std::string::npos);
  EXPECT_NE(page.find("Dont frais d&#39;approche : 300 FCFA"), std::string::npos);
  EXPECT_NE(page.find("2\u202F300 FCFA"), std::string::npos);
  EXPECT_NE(page.find("@page{size:A4"), std::string::npos);
  EXPECT_NE(page.find("box-sizing:border-box"), std::string::npos);
  // The blocks of the invoice: its header band, its table with the totals
  // below the lines, its footer, and no sheet rules of its own.
  EXPECT_NE(page.find("<header class=\"entete\">"), std::string::npos);
  EXPECT_NE(page.find("<tfoot><tr class=\"total\"><td colspan=\"3\">TOTAL</td>"), std::string::npos);
  EXPECT_NE(page.find(piedA4()), std::string::npos);
  // The search starts at <body>, so style rules placed in the head do not count.
  EXPECT_EQ(page.find("<style>", page.find("<body>")), std::string::npos);
  EXPECT_EQ(page.find("ANNULÉ"), std::string::npos);
  annulerAchat(s.b.env, {a.id, "erreur"});
  // The document is rebuilt from the stored record on each request, so a purchase cancelled in the
  // meantime is printed with its mark.
  r = s.b.envoyer("fournisseurs.bon", Json::object(), a.id);
  EXPECT_NE(essai::Banc::effets(r, "ouvrirOnglet", "html").at(0).find("ANNULÉ"), std::string::npos);

  // Under the host: the command with its reference and kind; a page above the
  // host's limit is refused in words before the call.
  essai::Banc h(1774944900000, true);
  // This second bench starts at the same instant as the default one, with the host present. The
  // context is built directly, so its effects can be read without going through a screen.
  Contexte ctx(h.env, h.session);
  DemandeDocument d;
  d.titre = "BON D'ACHAT";
  d.numero = "ACH-2026-000009";
  d.date = "2026-03-31";
  d.kind = "Bon d'achat";
  imprimerDocument(ctx, d, Structure{});
  ASSERT_EQ(h.hote.appels.size(), 1u);
  EXPECT_EQ(h.hote.appels[0].commande, "open_commercial_document");
  EXPECT_EQ(h.hote.appels[0].arguments["reference"], "ACH-2026-000009");
  EXPECT_EQ(h.hote.appels[0].arguments["kind"], "Bon d'achat");
  // 20 000 labels of 100 characters make 2 000 000 characters before any markup.
  for (int i = 0; i < 20000; ++i) d.lignes.push_back(LigneVente{"", std::string(100, 'x'), 1, 1, 0, nullptr});
  imprimerDocument(ctx, d, Structure{});
  EXPECT_EQ(h.hote.appels.size(), 1u);
  // The same context served both prints, so a single effect also shows that the successful one
  // added none.
  ASSERT_EQ(ctx.effets().size(), 1u);
  // rfind with position 0 tests that the message starts with this text; the size that follows the
  // parenthesis is left free.
  EXPECT_EQ(ctx.effets()[0]["message"].get<std::string>().rfind("Ce document est trop volumineux pour être ouvert (", 0), 0u);
}

namespace {
// A store a few pages from its size limit, then filled with n records: the
// writes that follow are refused at one point or another of their course.
void remplir(Stockage& s, int n) {
  // The limit is set relative to the current size, because the store already holds the shop's
  // data. The inner block ends the query before the limit is applied.
  int64_t pages = 0;
  {
    Stockage::Requete q(s, "PRAGMA page_count");
    if (q.ligne()) pages = q.entier(0);
  }
  s.limiterPages(pages + 8);
  // Reaching the limit while filling is expected for the larger values of n: the filling stops
  // there and the operation under test starts with little or no room left.
  try {
    for (int i = 0; i < n; ++i)
      s.ajouterEnFin("kobel-durim-essai-v1", Json{{"id", std::to_string(i)}, {"x", std::string(500, 'x')}});
  } catch (const ErreurStockage&) {
  }
  s.refuserApres(n);  // and the n-th writing statement from now, wherever it writes
}
}  // namespace

// A refused write at any point leaves neither the purchase nor any of its
// movements (nor, for a cancellation, half of it).
TEST(EcranFournisseurs, AchatEtMouvementsEnsembleOuPasDuTout) {
  // Counting both outcomes shows that the range of fillings really covers refused and accepted
  // writes; otherwise one branch could go untested unnoticed.
  int refus = 0, succes = 0;
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    Boutique s;
    essai::Banc& b = s.b;
    b.ouvrir("fournisseurs");
    b.envoyer("fournisseurs.nouveau-achat");
    b.envoyer("fournisseurs.ajouter-ligne");
    // The form needs three lines. "riz" is on two of them, at different prices, and each must give
    // its own movement.
    b.envoyer("fournisseurs.ajouter-ligne");
    remplir(b.stockage, remplissage);
    auto r = b.envoyer("fournisseurs.enregistrer-achat",
                       champsAchat(s.fournisseur, {{"riz", "10", "100"}, {"huile", "5", "200"}, {"riz", "1", "90"}},
                                   "300", "Crédit", ""));
    // The limit is lifted before the store is read back, so the checks do not themselves run into
    // a full store.
    b.stockage.limiterPages(1000000);
    size_t achats = b.stockage.lireCollection(CLE_ACHATS).size(), mouvements = b.stockage.lireCollection(CLE_MOUVEMENTS).size();
    // Through the screen, a refused write does not come out as an exception but as an alert, so
    // its absence marks a success.
    if (essai::Banc::effets(r, "alerte").empty()) {
      EXPECT_EQ(achats, 1u) << remplissage;
      EXPECT_EQ(mouvements, 3u) << remplissage;
      ++succes;
    } else {
      EXPECT_EQ(achats + mouvements, 0u) << remplissage;
      // After a refusal the dialog is still drawn, so the user does not lose the entry and can try
      // again.
      EXPECT_NE(essai::Banc::html(r).find("dialogue-achat"), std::string::npos);
      ++refus;
    }
    EXPECT_TRUE(verifierAgregatsStock(b.stockage).empty());
  }
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);

  refus = succes = 0;
  for (int remplissage = 0; remplissage < 60; ++remplissage) {
    Boutique s;
    // The purchase is recorded before the store is filled, so only the cancellation meets the
    // refusals.
    Achat a = enregistrerAchat(s.b.env, achat(s.fournisseur, {ligne("riz", 10, 100), ligne("huile", 5, 200)}));
    remplir(s.b.stockage, remplissage);
    // The operation is called directly here, so the storage error reaches the caller as an
    // exception.
    bool refuse = false;
    try {
      annulerAchat(s.b.env, {a.id, "retour"});
    } catch (const ErreurStockage&) {
      refuse = true;
    }
    s.b.stockage.limiterPages(1000000);
    const bool annule = chercherAchat(s.b.env, a.id)->annule;
    const size_t mouvements = s.b.stockage.lireCollection(CLE_MOUVEMENTS).size();
    EXPECT_EQ(annule, !refuse) << remplissage;
    // The purchase left 2 movements, one per line, and a completed cancellation adds 2 more. A
    // count of 3 would mean half a cancellation.
    EXPECT_EQ(mouvements, refuse ? 2u : 4u) << remplissage;
    (refuse ? refus : succes)++;
  }
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

}  // namespace kobel
