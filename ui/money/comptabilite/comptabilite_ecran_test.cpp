/*
 * Drives the accounting screen through the Banc harness. Each test opens "comptabilite", sends
 * actions by name, then checks the HTML that comes back, the alert and download effects, or what
 * the store now holds. Operations and sales are put straight into the bench's store, without going
 * through the screen. The chosen tab, the period and the imported statement carry over from one
 * action to the next, so the steps inside a test depend on their order.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/session.hpp"
#include "ui/money/comptabilite/comptabilite.hpp"
#include "ui/money/comptes/comptes.hpp"

namespace kobel {

namespace {

using essai::Banc;

// A plain text search in the rendered HTML, so tags, attributes and special spaces in the expected
// text must match exactly.
bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

// An operation on the till on 10 March unless told otherwise.
Operation operation(Banc& b, SaisieOperation d) {
  // Only empty fields are filled in, so a test that names the bank or another date keeps its own
  // value.
  if (d.compteId.empty()) d.compteId = "caisse";
  if (d.date.empty()) d.date = "2026-03-10T10:00:00.000Z";
  return enregistrerOperation(b.env, d);
}
// Fields left out stay empty; operation() then fills the account and the date, but not the
// category or the label. The account comes before the category, hence the "" placeholders in the
// calls.
SaisieOperation saisie(std::string type, int64_t montant, std::string compteId = "", std::string categorie = "",
                       std::string libelle = "", std::string date = "") {
  SaisieOperation s;
  s.type = std::move(type);
  s.montant = montant;
  s.compteId = std::move(compteId);
  s.categorie = std::move(categorie);
  s.libelle = std::move(libelle);
  s.date = std::move(date);
  return s;
}

// Sends the text as a chosen file would arrive: name, size in bytes and content. The statement is
// read for the account selected on the reconciliation tab.
Json importer(Banc& b, const std::string& texte) {
  return b.envoyer("comptabilite.importer", Json{{"nom", "releve.csv"}, {"taille", texte.size()}, {"contenu", texte}});
}

}  // namespace

TEST(EcranComptabilite, JournalBalanceEtExports) {
  Banc b;
  auto r = b.ouvrir("comptabilite");
  // Looping over the alerts prints the text of each one in the failure, which a bare emptiness
  // check would not.
  for (auto& a : Banc::effets(r, "alerte")) ADD_FAILURE() << a;
  EXPECT_TRUE(contient(r, "Aucune écriture sur cette période."));
  EXPECT_TRUE(contient(r, "Équilibré : débit = crédit"));
  operation(b, saisie("depense", 4000, "", "loyer", "Loyer de mars"));
  operation(b, saisie("apport", 50000, "banque", "", "Apport", "2025-12-20T10:00:00.000Z"));
  r = b.envoyer("comptabilite.onglet", {}, "journal");
  EXPECT_TRUE(contient(r, "<strong data-sans-traduction>622</strong>"));
  EXPECT_TRUE(contient(r, "Locations et charges locatives"));
  EXPECT_TRUE(contient(r, "Loyer de mars"));
  // The thousands separator is U+202F, a narrow no-break space. With an ordinary space here the
  // text would never be found and the check would prove nothing.
  EXPECT_FALSE(contient(r, "50\u202F000"));  // last year's contribution is not in this year
  EXPECT_TRUE(contient(r, "<option value=\"2025\""));  // a year that has an entry
  EXPECT_FALSE(contient(r, "<option value=\"2024\""));
  // Written after the check that 2024 is not offered, so the option that appears next can only
  // come from this sale.
  b.stockage.ajouterEnTete(cle::ventes, Json{{"id", "v1"}, {"numero", "REC-2024-000001"}, {"date", "2024-05-02T10:00:00.000Z"},
                                            {"total", 900}, {"paye", 900}, {"mode", "Espèces"}, {"annulee", false}});
  r = b.envoyer("comptabilite.onglet", {}, "journal");
  EXPECT_TRUE(contient(r, "<option value=\"2024\""));  // a sale's year, found through the register
  // Months are numbered from 1: "2" is February, which has no entry, and "3" is March, which holds
  // the rent.
  r = b.envoyer("comptabilite.periode", {}, "mois", "2");
  EXPECT_TRUE(contient(r, "Aucune écriture sur cette période."));
  r = b.envoyer("comptabilite.periode", {}, "mois", "3");
  EXPECT_TRUE(contient(r, "class=\"total\""));
  r = b.envoyer("comptabilite.exporter");
  EXPECT_EQ(Banc::effets(r, "telecharger", "nom"), (std::vector<std::string>{"journal-2026-03.csv"}));
  const std::string csv = Banc::effets(r, "telecharger", "texte")[0];
  // Columns are date, journal, piece, account, title, label, debit and credit. The unused side is
  // an empty field here, whereas the balance below writes "0".
  EXPECT_NE(csv.find("\"2026-03-10\";\"TR\";\"OPE-2026-000001\";\"622\";\"Locations et charges locatives\";\"Loyer de mars\";\"4000\";\"\""),
            std::string::npos);
  EXPECT_TRUE(contient(r, "CSV enregistré"));

  r = b.envoyer("comptabilite.onglet", {}, "balance");
  EXPECT_TRUE(contient(r, "data-testid=\"table-balance\""));
  r = b.envoyer("comptabilite.exporter");
  // The file name carries the year alone, although March was chosen on the journal tab.
  EXPECT_EQ(Banc::effets(r, "telecharger", "nom"), (std::vector<std::string>{"balance-2026.csv"}));
  const std::string bal = Banc::effets(r, "telecharger", "texte")[0];
  // The balance is debit minus credit: the rent took 4000 out of the till, so 0 - 4000 = -4000.
  EXPECT_NE(bal.find("\"571\";\"Caisse\";\"0\";\"4000\";\"-4000\""), std::string::npos);
}

TEST(EcranComptabilite, SalairesSansNomsPourQuiNeLesVoitPas) {
  Banc b;
  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("g", "Gérant", "Actif", "1234")});
  operation(b, saisie("salaire", 81000, "", "", "Salaire de Awa Diallo"));
  // The session key decides who is looking. The manager "g" gets the wages under the label
  // "Salaires" on the page and in the export; the owner "p" gets the full label once the screen is
  // opened again.
  b.magasinSession[std::string(CLE_SESSION)] = "g";
  auto r = b.ouvrir("comptabilite");
  EXPECT_FALSE(contient(r, "Awa Diallo"));
  EXPECT_TRUE(contient(r, "Salaires"));
  r = b.envoyer("comptabilite.exporter");
  // Stops the test if there is no file, since the next line reads element 0.
  ASSERT_EQ(Banc::effets(r, "telecharger", "texte").size(), 1u);
  EXPECT_EQ(Banc::effets(r, "telecharger", "texte")[0].find("Awa"), std::string::npos);
  b.magasinSession[std::string(CLE_SESSION)] = "p";
  r = b.ouvrir("comptabilite");
  EXPECT_TRUE(contient(r, "Salaire de Awa Diallo"));
}

TEST(EcranComptabilite, RapprochementComplet) {
  Banc b;
  b.ouvrir("comptabilite");
  // Kept because the link made later names this operation as "op:" followed by its id.
  const Operation frais = operation(b, saisie("depense", 2500, "banque", "frais-bancaires", "Frais bancaires"));
  // Dated 5 March while the statement shows it on the 8th, which gives the gap of 3 days checked
  // below.
  operation(b, saisie("apport", 20000, "banque", "", "Apport", "2026-03-05T10:00:00.000Z"));
  auto r = b.envoyer("comptabilite.onglet", {}, "rapprochement");
  EXPECT_TRUE(contient(r, "2 opération(s) pas encore rapprochée(s)"));
  EXPECT_TRUE(contient(r, "<option value=\"banque\" selected"));

  r = importer(b, "Nom;Prénom\nx;y\n");
  EXPECT_TRUE(contient(r, "data-testid=\"erreur-releve\""));

  // Actions point to these lines by index from 0: fees, contribution, AGIOS. A negative amount is
  // money out.
  const std::string releve =
      "Date;Libellé;Montant\n10/03/2026;FRAIS TENUE;-2500\n08/03/2026;APPORT;20000\n12/03/2026;AGIOS;-1500\n";
  r = importer(b, releve);
  EXPECT_TRUE(contient(r, "Valider les 2 lien(s) cochés"));
  EXPECT_TRUE(contient(r, "3 jour(s) d'écart"));
  EXPECT_TRUE(contient(r, "Rien de pareil dans le logiciel"));
  EXPECT_TRUE(contient(r, "Enregistrer comme frais bancaires"));

  // The unmatched line recorded as bank fees: an expense on the bank, then proposed with no gap.
  r = b.envoyer("comptabilite.enregistrer-ligne", {}, "2");
  EXPECT_TRUE(contient(r, "Valider les 3 lien(s) cochés"));
  auto ops = lireOperations(b.env);
  // The new operation is read at index 0. Its amount is a positive 1500 because the type "depense"
  // carries the direction, not the sign.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].montant, 1500);
  EXPECT_EQ(ops[0].compteId, "banque");
  EXPECT_EQ(ops[0].categorie, "frais-bancaires");
  EXPECT_EQ(ops[0].libelle, "AGIOS");
  // A second click finds the line matched and records nothing more.
  b.envoyer("comptabilite.enregistrer-ligne", {}, "2");
  EXPECT_EQ(lireOperations(b.env).size(), 3u);

  b.envoyer("comptabilite.cocher", {}, "1");
  r = b.envoyer("comptabilite.valider");
  EXPECT_TRUE(contient(r, "✓ 2 ligne(s) rapprochée(s)"));
  EXPECT_EQ(lireRapprochements(b.env).size(), 2u);
  EXPECT_TRUE(contient(r, "Liens déjà validés (2)"));
  EXPECT_TRUE(contient(r, "1 opération(s) pas encore rapprochée(s)"));
  // Validating again writes nothing: the lines are reconciled.
  b.envoyer("comptabilite.valider");
  EXPECT_EQ(lireRapprochements(b.env).size(), 2u);

  // Re-imported: the validated lines are "Déjà rapproché", never linked twice.
  r = importer(b, releve);
  EXPECT_EQ(essai::compter(Banc::html(r), "Déjà rapproché"), 2u);
  EXPECT_TRUE(contient(r, "Valider les 1 lien(s) cochés"));

  // One undone: its line is proposed again.
  const auto liens = lireRapprochements(b.env);
  // The search runs on a copy of the list taken before the undo, so lienFrais still gives its id
  // for the second, refused undo.
  const auto lienFrais = std::find_if(liens.begin(), liens.end(), [&](const Rapprochement& l) { return l.fluxId == "op:" + frais.id; });
  ASSERT_NE(lienFrais, liens.end());
  r = b.envoyer("comptabilite.defaire", {}, lienFrais->id);
  EXPECT_EQ(lireRapprochements(b.env).size(), 1u);
  EXPECT_EQ(essai::compter(Banc::html(r), "Déjà rapproché"), 1u);
  r = b.envoyer("comptabilite.defaire", {}, lienFrais->id);
  EXPECT_EQ(Banc::effets(r, "alerte"), (std::vector<std::string>{"Ce lien n'existe plus."}));

  // Changing the account clears the statement.
  r = b.envoyer("comptabilite.filtre", {}, "", "mobile");
  EXPECT_FALSE(contient(r, "data-testid=\"table-releve\""));
}

TEST(EcranComptabilite, UneDateImpossibleNEnregistreRien) {
  Banc b;
  b.ouvrir("comptabilite");
  b.envoyer("comptabilite.onglet", {}, "rapprochement");
  // The import lets the line in despite 31 February; the date is refused when the line is
  // recorded.
  auto r = importer(b, "Date;Libellé;Montant\n31/02/2026;FRAIS;-700\n");
  r = b.envoyer("comptabilite.enregistrer-ligne", {}, "0");
  EXPECT_EQ(Banc::effets(r, "alerte"), (std::vector<std::string>{"La date de cette ligne n'est pas valide."}));
  EXPECT_TRUE(lireOperations(b.env).empty());
  // The recording function checks the date itself, so a caller that bypasses the screen is refused
  // too.
  EXPECT_THROW(enregistrerOperation(b.env, saisie("depense", 5, "caisse", "", "", "2025-02-31")), ErreurChamp);
}

}  // namespace kobel

namespace kobel {

// A year too large for one file is refused before the text is built; a month goes through.
TEST(EcranComptabilite, ExportTropGrosRefuse) {
  Banc b;
  lireComptes(b.env);
  // The array is built as one JSON text and written in one go, so these operations do not pass
  // through enregistrerOperation.
  std::string texte = "[";
  for (int i = 0; i < 60000; ++i) {
    if (i) texte += ',';
    // The first 59,000 operations fall in February and the last 1,000 in March. The year is
    // therefore refused while March alone can be exported.
    texte += R"({"id":"o)" + std::to_string(i) + R"(","numero":"OPE-2026-)" + std::to_string(i) + R"(","date":"2026-0)" +
             (i < 59000 ? "2" : "3") +
             R"(-10T10:00:00.000Z","type":"depense","categorie":"loyer","compteId":"caisse","montant":1,"libelle":"Loyer du magasin principal","annulee":false})";
  }
  texte += "]";
  b.stockage.ecrireTexte(cle::operations, texte);
  b.ouvrir("comptabilite");
  auto r = b.envoyer("comptabilite.exporter");
  ASSERT_EQ(Banc::effets(r, "alerte").size(), 1u);
  EXPECT_NE(Banc::effets(r, "alerte")[0].find("choisissez une période plus courte"), std::string::npos);
  // A refusal must leave no partial file behind the alert.
  EXPECT_TRUE(Banc::effets(r, "telecharger", "nom").empty());
  b.envoyer("comptabilite.periode", {}, "mois", "3");
  r = b.envoyer("comptabilite.exporter");
  EXPECT_EQ(Banc::effets(r, "telecharger", "nom"), (std::vector<std::string>{"journal-2026-03.csv"}));
}

}  // namespace kobel
