/*
 * Plays a user's events on the sales register and checks the HTML drawn, the effects sent out and
 * what the store holds afterwards. Three tests start from remplir, which records five sales
 * through enregistrerVente; their dates and order fix the receipt numbers, counts and positions
 * expected later. The last test writes its sales straight into the collection to reach a size the
 * export refuses. The screen keeps its period, search and dialog between events, so within a test
 * the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/formats.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace {

// Sales at fixed instants around "now" (Tuesday 2026-03-31 09:15 in Niamey).
void remplir(essai::Banc& b) {
  b.stockage.enregistrerCollection(cle::clients, {{{"id", "c1"}, {"nom", "Moussa Traoré"}}});
  b.stockage.enregistrerCollection(cle::articles, {{{"id", "riz"}, {"nom", "Riz 25 kg"}, {"type", "article"}}});
  // A negative paye means paid in full; zero would make a sale on credit.
  auto vendre = [&](std::string date, std::string libelle, double quantite, double prix, int64_t paye = -1,
                    std::string client = "") {
    SaisieVente v;
    LigneVente l;
    // Only the rice is tied to a stored article; other labels are recorded as free lines.
    l.articleId = libelle == "Riz 25 kg" ? "riz" : "";
    l.libelle = libelle;
    l.quantite = quantite;
    l.prixUnitaire = prix;
    v.lignes = {l};
    // enregistrerVente requires the total to equal this arithmetic, so it is computed rather than
    // written by hand.
    v.total = totalVente(v.lignes);
    v.paye = paye < 0 ? v.total : paye;
    v.mode = v.paye ? "Espèces" : "Crédit";
    v.clientId = client;
    // A due date goes with an unpaid remainder only: the rice sold on 30 March with 5 000 of 15
    // 000 paid falls due 7 days later, on 6 April.
    if (v.paye < v.total) v.echeance = ajouterJours(date, DELAI_CREDIT);
    v.date = date;
    return enregistrerVente(b.env, v);
  };
  vendre("2025-11-02T10:00:00.000Z", "Savon", 3, 250);               // last year: "tout" only
  vendre("2026-03-02T10:00:00.000Z", "Sucre 1 kg", 2, 800);           // this month
  vendre("2026-03-30T09:00:00.000Z", "Riz 25 kg", 1, 15000, 5000, "c1");  // Monday: this week
  vendre("2026-03-31T07:30:00.000Z", "Riz 25 kg", 0.5, 15000);        // today
  vendre("2026-03-31T08:00:00.000Z", "Huile 1 l", 2, 1100);           // today
}

std::string f(int64_t x) { return formatMontant(x); }

// Counts rows by the start of their test id. The hyphen after "vente" matters: it keeps
// "ventes-chiffres", the block of figures, out of the count.
size_t lignesVente(const std::string& h) { return essai::compter(h, "data-testid=\"vente-"); }

}  // namespace

TEST(EcranVentes, PeriodesRechercheEtChiffres) {
  essai::Banc b;
  remplir(b);
  auto r = b.ouvrir("ventes-achats");
  std::string h = essai::Banc::html(r);
  EXPECT_NE(h.find("role=\"tablist\""), std::string::npos);
  EXPECT_NE(h.find("aria-selected=\"true\" aria-controls=\"panneau-ventes-achats\""), std::string::npos);
  EXPECT_EQ(lignesVente(h), 2u);  // "Aujourd'hui" by default
  EXPECT_NE(h.find("REC-2026-000004"), std::string::npos);
  EXPECT_NE(h.find("0,5 × Riz 25 kg"), std::string::npos);
  EXPECT_NE(h.find("31/03 09:00"), std::string::npos);  // local time
  EXPECT_NE(h.find(f(9700)), std::string::npos);  // 7 500 + 2 200
  EXPECT_NE(h.find("2 vente(s)"), std::string::npos);
  // Each wider period adds one sale to the two of today: Monday's rice for the week, the sugar of
  // 2 March for the month, the soap of November for "tout". Ending on "jour" checks that the list
  // also shrinks again.
  struct Cas {
    std::string periode;
    size_t lignes;
  } cas[] = {{"semaine", 3}, {"mois", 4}, {"tout", 5}, {"jour", 2}};
  for (const auto& c : cas)
    EXPECT_EQ(lignesVente(essai::Banc::html(b.envoyer("ventes-achats.periode", {}, c.periode))), c.lignes) << c.periode;

  // With all periods open, the five sales are candidates, so the counts below depend on the search
  // alone.
  b.envoyer("ventes-achats.periode", {}, "tout");
  // Number, customer name and line labels, any case; the figures stay those of the period.
  struct Recherche {
    // "riz" finds both rice sales, "  TRAORÉ " needs trimming and an accented letter lower-cased,
    // and "rec-2025" finds the soap alone because numbers carry the year of the sale. The empty
    // text brings all five back.
    std::string texte;
    size_t lignes;
  } recherches[] = {{"riz", 2}, {"  TRAORÉ ", 1}, {"rec-2025", 1}, {"sucre 1", 1}, {"introuvable", 0}, {"", 5}};
  for (const auto& c : recherches) {
    h = essai::Banc::html(b.envoyer("ventes-achats.chercher", {}, "", c.texte));
    EXPECT_EQ(lignesVente(h), c.lignes) << c.texte;
    EXPECT_NE(h.find("5 vente(s)"), std::string::npos) << c.texte;
  }
  h = essai::Banc::html(b.envoyer("ventes-achats.chercher", {}, "", "introuvable"));
  EXPECT_NE(h.find("Aucune vente sur cette période."), std::string::npos);

  // The other tab: quotes and purchase orders.
  h = essai::Banc::html(b.envoyer("ventes-achats.onglet", {}, "devis"));
  EXPECT_NE(h.find("devis-documents"), std::string::npos);
  EXPECT_NE(h.find("Devis et bons de commande"), std::string::npos);
}

TEST(EcranVentes, AnnulationParLeDialogue) {
  essai::Banc b;
  remplir(b);
  b.ouvrir("ventes-achats");
  // The collection is stored newest first: the oil is at 0 and the half bag of rice at 1.
  auto vente = b.stockage.lireCollection(cle::ventes).at(1);  // REC-2026-000003, riz 0.5
  const std::string id = vente["id"];
  std::string h = essai::Banc::html(b.envoyer("ventes-achats.annuler", {}, id));
  EXPECT_NE(h.find("ANNULATION"), std::string::npos);
  EXPECT_NE(h.find("0,5 × Riz 25 kg (" + f(7500) + ")"), std::string::npos);
  EXPECT_NE(h.find("Ex. erreur de saisie, article rendu"), std::string::npos);
  // A reason made of spaces is refused on the field and the sale stays as it was. The dialog
  // survives, so the next confirmation needs no new opening.
  auto r = b.envoyer("ventes-achats.confirmer-annulation", {{"motif", "  "}});
  h = essai::Banc::html(r);
  EXPECT_NE(h.find("id=\"erreur-motif\">Indiquez le motif de l"), std::string::npos);
  EXPECT_FALSE(b.stockage.lireCollection(cle::ventes).at(1)["annulee"]);
  r = b.envoyer("ventes-achats.confirmer-annulation", {{"motif", "Article rendu"}});
  h = essai::Banc::html(r);
  EXPECT_EQ(h.find("dialogue-annulation"), std::string::npos);
  EXPECT_EQ(b.session.toast, "✓ Vente annulée : elle reste visible, barrée");
  EXPECT_NE(h.find("ligne-annulee"), std::string::npos);
  EXPECT_NE(h.find("Annulée : <span data-sans-traduction>Article rendu"), std::string::npos);
  // 9 700 less the cancelled 7 500 leaves 2 200.
  EXPECT_NE(h.find(f(2200)), std::string::npos);  // the day's sales without the cancelled one
  EXPECT_TRUE(b.stockage.lireCollection(cle::ventes).at(1)["annulee"]);
  // A cancelled sale has no "Annuler" any more, and a second request changes nothing.
  EXPECT_EQ(essai::compter(h, "ventes-achats.annuler"), 1u);
  // The snapshot covers the whole store, not just the sale. Asking again opens no dialog for a
  // cancelled sale, so the confirmation that follows finds no draft and writes nothing.
  const auto avant = b.stockage.instantane();
  b.envoyer("ventes-achats.annuler", {}, id);
  b.envoyer("ventes-achats.confirmer-annulation", {{"motif", "encore"}});
  EXPECT_EQ(b.stockage.instantane(), avant);
}

TEST(EcranVentes, ExportCsvDesVentesAffichees) {
  essai::Banc b;
  remplir(b);
  b.ouvrir("ventes-achats");
  b.envoyer("ventes-achats.periode", {}, "semaine");
  // The week holds three sales; the search leaves out the oil, so the file must follow both
  // filters.
  b.envoyer("ventes-achats.chercher", {}, "", "riz");
  auto r = b.envoyer("ventes-achats.exporter");
  auto noms = essai::Banc::effets(r, "telecharger", "nom");
  ASSERT_EQ(noms.size(), 1u);
  EXPECT_EQ(noms[0], "ventes-semaine.csv");
  const std::string texte = essai::Banc::effets(r, "telecharger", "texte")[0];
  // The exact text fixes the format: a byte order mark first, semicolons, quotes around each cell,
  // and a line end between rows but not after the last. 07:30 UTC is written as 08:30 local time,
  // and the cash sale has an empty customer.
  EXPECT_EQ(texte,
            "\uFEFF\"Numéro\";\"Date\";\"Client\";\"Articles\";\"Total\";\"Payé\";\"Reste dû\";\"Mode\";\"État\"\r\n"
            "\"REC-2026-000003\";\"31/03/2026 08:30\";\"\";\"0.5 × Riz 25 kg\";\"7500\";\"7500\";\"0\";\"Espèces\";\"Valide\"\r\n"
            "\"REC-2026-000002\";\"30/03/2026 10:00\";\"Moussa Traoré\";\"1 × Riz 25 kg\";\"15000\";\"5000\";\"10000\";\"Espèces\";\"Valide\"");
}

TEST(EcranVentes, ExportTropGrandRefuseEnMots) {
  essai::Banc b(1774944900000, true);
  b.stockage.enregistrerCollection(cle::articles, {});
  // 9 MB of sales in one day: long labels.
  std::vector<Json> ventes;
  // 90 sales of 100 lines with 1,000-letter labels make 9,000,000 bytes of labels alone, above the
  // 8,000,000 allowed. They bypass enregistrerVente, so id, number and total are set by hand: 100
  // lines at 1 give 100.
  for (int i = 0; i < 90; ++i) {
    Vente v;
    v.id = "v" + std::to_string(i);
    v.numero = "REC-2026-" + std::to_string(100000 + i);
    v.date = "2026-03-31T08:00:00.000Z";
    for (int k = 0; k < 100; ++k) {
      LigneVente l;
      l.libelle = std::string(1000, 'a');
      l.quantite = 1;
      l.prixUnitaire = 1;
      v.lignes.push_back(l);
    }
    v.total = 100;
    v.paye = 100;
    v.mode = "Espèces";
    ventes.push_back(v.versJson());
  }
  b.stockage.enregistrerCollection(cle::ventes, ventes);
  b.ouvrir("ventes-achats");
  auto r = b.envoyer("ventes-achats.exporter");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Le fichier dépasserait 8 Mo : choisissez une période plus courte."});
  // The refusal must come before the host is asked to save anything.
  for (const auto& a : b.hote.appels) EXPECT_NE(a.commande, "save_report_csv");
  // A host refusal is shown as it is.
  b.envoyer("ventes-achats.chercher", {}, "", "REC-2026-100001");
  // The search leaves one sale, about 100,000 bytes, which passes the size check; the export
  // therefore reaches the host, and its own message is what the user reads.
  b.hote.reponses["save_report_csv"] = ResultatHote::echec("Disque plein");
  r = b.envoyer("ventes-achats.exporter");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"), std::vector<std::string>{"Disque plein"});
}

}  // namespace kobel
