/*
 * Drives the finances screen end to end through a test bench: a screen is opened, named actions
 * are sent to it, and both the returned HTML or effects and the stored operations are checked.
 * Each test builds its own bench, so no stored data carries over between them. An action that
 * submits a form takes its fields from the reply that drew the dialog, merged with the values
 * typed. Checks on the store read it again after the action, so a reply that claims success
 * without writing, or writes while refusing, is caught.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/localisation.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace kobel {

namespace {

using essai::Banc;

// Plain substring search on the drawn HTML, so the expected text must match byte for byte,
// including escaped quotes, the U+2212 minus sign and the U+202F narrow space between thousands.
bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

// The reply passed in is the one whose dialog is being filled in. Reusing an older reply after a
// save therefore plays a second click on the same dialog, which several tests depend on.
Json saisie(const Json& r, Json champs) { return Banc::avecFormulaire(r, std::move(champs)); }

}  // namespace

TEST(EcranFinances, VideAuDepart) {
  Banc b;
  auto r = b.ouvrir("finances");
  EXPECT_TRUE(contient(r, "Aucun mouvement d'argent sur cette période."));
  EXPECT_TRUE(contient(r, "data-testid=\"compte-CPT-0001\""));
  EXPECT_TRUE(contient(r, "data-testid=\"compte-CPT-0003\""));
  // The pattern would also match the tail of an amount such as "10 FCFA", so the count of seven
  // holds just because every amount is zero at this point.
  EXPECT_EQ(essai::compter(Banc::html(r), "0 FCFA"), 3u + 4u);  // three balances, available, in, out, profit
  EXPECT_TRUE(contient(r, "aria-pressed=\"true\">Ce mois<"));
}

TEST(EcranFinances, DepenseEnregistreeUneFois) {
  Banc b;
  b.ouvrir("finances");
  auto r = b.envoyer("finances.nouveau-operation", {}, "depense");
  ASSERT_TRUE(contient(r, "Nouvelle dépense"));
  EXPECT_TRUE(contient(r, "value=\"2026-03-31\""));  // today
  EXPECT_TRUE(contient(r, "Payé avec"));
  // Errors at the field, nothing written.
  auto e = b.envoyer("finances.enregistrer-operation", saisie(r, {{"montant", ""}, {"date", "2026-03-31"}, {"categorie", "loyer"}, {"compteId", "caisse"}}));
  EXPECT_TRUE(contient(e, "id=\"erreur-montant\">Indiquez un montant."));
  // Twenty digits go past the largest signed 64-bit integer, about 9.2e18, so the amount must be
  // refused as too large rather than wrapped or cut short.
  e = b.envoyer("finances.enregistrer-operation",
                saisie(r, {{"montant", "99999999999999999999"}, {"date", "2026-03-31"}, {"compteId", "caisse"}}));
  EXPECT_TRUE(contient(e, "id=\"erreur-montant\">Montant trop grand"));
  // Checked after both refusals, so neither the empty amount nor the oversized one left an
  // operation behind.
  EXPECT_TRUE(lireOperations(b.env).empty());
  // Saved once, whatever a double click sends.
  Json champs = saisie(r, {{"montant", "1 500"}, {"date", "2026-03-20"}, {"categorie", "loyer"}, {"compteId", "caisse"},
                           {"libelle", "  "}});
  e = b.envoyer("finances.enregistrer-operation", champs);
  EXPECT_TRUE(contient(e, "✓ Dépense enregistré(e)"));
  // Sends the very same form again, built from the reply that came before the first save.
  // Rebuilding it from a fresh dialog would be a new expense and not a repeated click.
  b.envoyer("finances.enregistrer-operation", champs);
  auto ops = lireOperations(b.env);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].type, "depense");
  EXPECT_EQ(ops[0].montant, 1500);
  EXPECT_EQ(ops[0].categorie, "loyer");
  // The label sent was two spaces, which counts as blank, so the category's name takes its place.
  EXPECT_EQ(ops[0].libelle, "Loyer");                       // the category's name
  // The form gives a day without a time. Noon on 2026-03-20 in a zone one hour ahead of UTC is
  // stored as 11:00Z, which leaves the day unchanged in both.
  EXPECT_EQ(ops[0].date, "2026-03-20T11:00:00.000Z");       // noon local time
  EXPECT_FALSE(contient(e, "dialogue-operation"));
  EXPECT_TRUE(contient(e, "−1\u202F500 FCFA"));
}

TEST(EcranFinances, TransfertEtAnnulation) {
  Banc b;
  b.ouvrir("finances");
  auto r = b.envoyer("finances.nouveau-operation", {}, "transfert");
  EXPECT_TRUE(contient(r, "Transfert entre comptes"));
  b.envoyer("finances.enregistrer-operation", saisie(r, {{"montant", "50000"}, {"date", "2026-03-31"},
                                                         {"compteId", "caisse"}, {"versCompteId", "banque"}}));
  auto ops = lireOperations(b.env);
  ASSERT_EQ(ops.size(), 1u);
  const std::string id = ops[0].id;
  // A transfer is stored as one operation but drawn as two rows, keyed by the operation's id plus
  // ":de" for the sending account and ":vers" for the receiving one.
  r = b.envoyer("finances.periode", {}, "tout");
  // Two rows; only the sending one offers "Annuler".
  EXPECT_TRUE(contient(r, "data-testid=\"ligne-op:" + id + ":de\""));
  EXPECT_TRUE(contient(r, "data-testid=\"ligne-op:" + id + ":vers\""));
  EXPECT_EQ(essai::compter(Banc::html(r), "data-action=\"finances.annuler\""), 1u);
  // The receiving side forged: refused in C++.
  r = b.envoyer("finances.confirmer-annulation", {}, "op:" + id + ":vers", "motif");
  EXPECT_EQ(Banc::effets(r, "alerte"), (std::vector<std::string>{"Cette ligne ne peut pas être annulée ici."}));
  EXPECT_FALSE(lireOperations(b.env)[0].annulee);
  // An empty reason does nothing; a reason cancels both rows.
  b.envoyer("finances.confirmer-annulation", {}, "op:" + id + ":de", "  ");
  // Two spaces are treated as no reason, so the operation stays in force.
  EXPECT_FALSE(lireOperations(b.env)[0].annulee);
  // Cancelling takes two steps: this action just asks for the reason through a "demander" effect,
  // and "finances.confirmer-annulation" does the write with the reason given.
  r = b.envoyer("finances.annuler", {}, "op:" + id + ":de");
  EXPECT_EQ(Banc::effets(r, "demander"), (std::vector<std::string>{"Motif de l'annulation"}));
  r = b.envoyer("finances.confirmer-annulation", {}, "op:" + id + ":de", "erreur de compte");
  EXPECT_TRUE(lireOperations(b.env)[0].annulee);
  // The period is still "tout", so the empty list shows that a cancelled transfer drops out of it
  // on both sides, although the operation itself stays in the store.
  EXPECT_TRUE(contient(r, "Aucun mouvement d'argent sur cette période."));
  // Sent again (another tab, a late click): the operation's own message.
  r = b.envoyer("finances.confirmer-annulation", {}, "op:" + id + ":de", "encore");
  EXPECT_EQ(Banc::effets(r, "alerte"), (std::vector<std::string>{"Opération introuvable ou déjà annulée."}));
  // The late request must not overwrite the reason recorded by the first cancellation.
  EXPECT_EQ(lireOperations(b.env)[0].motifAnnulation, "erreur de compte");
}

TEST(EcranFinances, LignesGereesAilleursJamaisAnnulables) {
  Banc b;
  lireComptes(b.env);
  std::vector<std::string> ids;
  // The "avance" case has no linked id, so its type alone must be enough to refuse it. The last
  // case is the reverse: its type is that of an ordinary expense and just its pretId ties it to
  // something else.
  for (SaisieOperation d : {SaisieOperation{.type = "salaire", .employeId = "e"},
                            SaisieOperation{.type = "impot", .obligationId = "is"}, SaisieOperation{.type = "avance"},
                            SaisieOperation{.type = "echeance-pret", .pretId = "p"},
                            SaisieOperation{.type = "depense", .pretId = "p"}}) {
    d.compteId = "caisse";
    d.montant = 100;
    d.libelle = "x";
    ids.push_back(enregistrerOperation(b.env, d).id);
  }
  b.ouvrir("finances");
  auto r = b.envoyer("finances.periode", {}, "tout");
  EXPECT_EQ(essai::compter(Banc::html(r), "data-action=\"finances.annuler\""), 0u);
  for (const auto& id : ids) {
    // Sent directly because the page draws no button for these rows; hiding the button is not
    // enough, the action must refuse too. These rows touch one account, so their key has no ":de"
    // or ":vers" suffix.
    r = b.envoyer("finances.confirmer-annulation", {}, "op:" + id, "forcé");
    EXPECT_EQ(Banc::effets(r, "alerte").size(), 1u);
  }
  for (const auto& o : lireOperations(b.env)) EXPECT_FALSE(o.annulee);
}

TEST(EcranFinances, ComptableSansAnnulation) {
  Banc b;
  const std::string sel = "00112233445566778899aabbccddeeff";
  b.stockage.enregistrerCollection(
      cle::utilisateurs,
      {Json{{"id", "awa"}, {"nom", "Sow"}, {"prenom", "Awa"}, {"identifiant", "awa"}, {"role", "Propriétaire"},
            {"statut", "Actif"}, {"pinSel", sel}, {"pinEmpreinte", "x"}},
       Json{{"id", "elodie"}, {"nom", "Sow"}, {"prenom", "Élodie"}, {"identifiant", "elodie"}, {"role", "Comptable"},
            {"statut", "Actif"}}});
  lireComptes(b.env);
  // Dated the day before the bench's today of 2026-03-31, so the row falls within the default
  // month and shows without changing the period.
  Operation o = enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 100, .libelle = "x",
                                             .date = "2026-03-30T10:00:00.000Z"});
  // Set before the screen is opened, so that both the drawing and the later action run under the
  // Comptable role.
  b.magasinSession[std::string(cle::session)] = "elodie";
  auto r = b.ouvrir("finances");
  EXPECT_TRUE(contient(r, "data-testid=\"ligne-op:" + o.id + "\""));
  EXPECT_FALSE(contient(r, "finances.annuler"));
  r = b.envoyer("finances.confirmer-annulation", {}, "op:" + o.id, "forcé");
  EXPECT_EQ(Banc::effets(r, "alerte"),
            (std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."}));
  EXPECT_FALSE(lireOperations(b.env)[0].annulee);
}

TEST(EcranFinances, ComptageDeCaisse) {
  Banc b;
  lireComptes(b.env);
  // With an opening balance of 10000 and no operations, the expected cash in the dialog is exactly
  // 10000, the base for the gaps checked below.
  enregistrerCompte(b.env, {"caisse", "Caisse", "caisse", 10000, true});
  b.ouvrir("finances");
  auto r = b.envoyer("finances.nouveau-comptage", {}, "caisse");
  ASSERT_TRUE(contient(r, "COMPTER LA CAISSE"));
  EXPECT_TRUE(contient(r, "data-testid=\"solde-attendu\">10\u202F000 FCFA"));
  // The draft action redraws the dialog with the gap, counted minus expected: 8000 - 10000 gives
  // 2000 missing, and 10500 - 10000 gives 500 too much. It records no operation, as the empty list
  // checked further down confirms.
  auto l = b.envoyer("finances.brouillon", saisie(r, {{"compte", "8 000"}}));
  EXPECT_TRUE(contient(l, "Il manque 2\u202F000 FCFA."));
  l = b.envoyer("finances.brouillon", saisie(r, {{"compte", "10000"}}));
  EXPECT_TRUE(contient(l, "La caisse est juste."));
  l = b.envoyer("finances.brouillon", saisie(r, {{"compte", "10500"}}));
  EXPECT_TRUE(contient(l, "Il y a 500 FCFA de trop."));
  // Empty: the amount is asked for at its field, nothing is written.
  auto vide = b.envoyer("finances.enregistrer-comptage", saisie(r, {{"compte", "  "}}));
  EXPECT_TRUE(lireOperations(b.env).empty());
  EXPECT_TRUE(contient(vide, "id=\"erreur-compte\">Indiquez un montant."));
  // Counting 9000 against 10000 records one operation of 1000 with sens -1, which brings the
  // balance shown down to 9000.
  auto v = b.envoyer("finances.enregistrer-comptage", saisie(r, {{"compte", "9 000"}}));
  b.envoyer("finances.enregistrer-comptage", saisie(r, {{"compte", "9 000"}}));  // a second click
  auto ops = lireOperations(b.env);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].libelle, "Manquant de caisse");
  EXPECT_EQ(ops[0].sens, -1);
  EXPECT_FALSE(contient(v, "dialogue-comptage"));
  EXPECT_TRUE(contient(v, "✓ Écart de −1\u202F000 FCFA enregistré"));
  EXPECT_TRUE(contient(v, "data-testid=\"solde\">9\u202F000 FCFA"));
}

TEST(EcranFinances, CompteNouveauEtInactif) {
  Banc b;
  b.ouvrir("finances");
  auto r = b.envoyer("finances.nouveau-compte", {}, "");
  ASSERT_TRUE(contient(r, "Nouveau compte"));
  auto e = b.envoyer("finances.enregistrer-compte",
                     saisie(r, {{"nom", "caisse"}, {"type", "caisse"}, {"soldeOuverture", "0"}, {"actif", true}}));
  EXPECT_TRUE(contient(e, "id=\"erreur-nom\">Un compte porte déjà ce nom."));
  e = b.envoyer("finances.enregistrer-compte",
                saisie(r, {{"nom", "Tontine du marché"}, {"type", "tontine"}, {"soldeOuverture", "25 000"}, {"actif", false}}));
  EXPECT_FALSE(contient(e, "dialogue-compte"));
  auto comptes = lireComptes(b.env);
  // Three accounts exist from the start, so the new one is the fourth and sits at index 3.
  ASSERT_EQ(comptes.size(), 4u);
  EXPECT_EQ(comptes[3].soldeOuverture, 25000);
  EXPECT_FALSE(comptes[3].actif);
  // Shown, dimmed, not counted in the money available, not offered in the dialogs.
  EXPECT_TRUE(contient(e, "carte-compte inactif"));
  EXPECT_TRUE(contient(e, "data-testid=\"argent-disponible\""));
  r = b.envoyer("finances.nouveau-operation", {}, "apport");
  const std::string h = Banc::html(r);
  // Cuts the page from the dialog onwards, since the list's filter also holds an option for the
  // inactive account and a search of the whole page would find it. If the dialog is absent, substr
  // throws and the test fails.
  const std::string dialogue = h.substr(h.find("dialogue-operation"));
  EXPECT_EQ(dialogue.find("<option value=\"" + comptes[3].id + "\""), std::string::npos);
  EXPECT_NE(dialogue.find("<option value=\"caisse\""), std::string::npos);
  EXPECT_NE(h.find("<option value=\"" + comptes[3].id + "\""), std::string::npos);  // the list's filter keeps it
}

TEST(EcranFinances, RefusDuStockageToutOuRien) {
  int refus = 0, succes = 0;
  // The disk refuses the event's writes from its first statement on, then
  // from its second, and so on until it has room for all of them.
  for (int permises = 0; permises < 40; ++permises) {
    Banc b;
    b.ouvrir("finances");
    auto r = b.envoyer("finances.nouveau-operation", {}, "transfert");
    // Taken once the dialog is open, so the comparison after a refusal covers just what the save
    // itself changed.
    const auto avant = b.stockage.instantane();
    b.stockage.refuserApres(permises);
    auto e = b.envoyer("finances.enregistrer-operation",
                       saisie(r, {{"montant", "1000"}, {"date", "2026-03-31"}, {"compteId", "caisse"},
                                  {"versCompteId", "banque"}, {"libelle", std::string(450, 'y')}}));
    // Lifts the limit before reading back, so the checks that follow do not run against a store
    // that still refuses writes.
    b.stockage.refuserApres(-1);
    auto soldes = Tresorerie::lire(b.env).soldes(lireComptes(b.env));
    // The reply decides which outcome is checked: without an alert the whole transfer must be
    // there, with one nothing may have changed. A partial write fails in either branch.
    if (Banc::effets(e, "alerte").empty()) {
      ++succes;
      EXPECT_EQ(lireOperations(b.env).size(), 1u);
      EXPECT_EQ(soldes["banque"], 1000);
    } else {
      ++refus;
      EXPECT_EQ(Banc::effets(e, "alerte")[0], "L'enregistrement a échoué : espace de stockage indisponible.");
      EXPECT_TRUE(lireOperations(b.env).empty()) << permises;
      EXPECT_EQ(soldes["banque"], 0) << permises;  // the kept journal is not ahead of the store
      EXPECT_TRUE(contient(e, "dialogue-operation"));   // still open with what was typed
      EXPECT_EQ(b.stockage.instantane(), avant);
    }
  }
  // Both outcomes must have occurred, or the loop proved nothing. If a save ever needs more than
  // 39 writes, no pass succeeds and the loop's bound has to be raised.
  EXPECT_GT(refus, 0);
  EXPECT_GT(succes, 0);
}

TEST(EcranFinances, ExportRefuseQuandLaPeriodeEstTropLongue) {
  Banc b;
  lireComptes(b.env);
  std::string texte = "[";
  // Makes 100001 operations, one above the limit of 100000, all on "caisse" and dated within the
  // default month. The JSON text is assembled by hand and stored in a single write.
  for (int i = 0; i < 100001; ++i) {
    if (i) texte += ',';
    texte += R"({"id":"o)" + std::to_string(i) + R"(","numero":"OPE-2026-)" + std::to_string(i) +
             R"(","date":"2026-03-30T10:00:00.000Z","type":"apport","compteId":"caisse","montant":1,"libelle":"a","annulee":false})";
  }
  texte += "]";
  b.stockage.ecrireTexte(cle::operations, texte);
  b.ouvrir("finances");
  auto r = b.envoyer("finances.exporter");
  EXPECT_EQ(Banc::effets(r, "alerte"),
            (std::vector<std::string>{"La période est trop longue pour un seul fichier : 100\u202F001 mouvements, "
                                      "100\u202F000 au plus. Choisissez une période plus courte ou un seul compte."}));
  EXPECT_TRUE(Banc::effets(r, "telecharger", "nom").empty());
  // One account with fewer lines goes through.
  b.envoyer("finances.filtre", {}, "", "banque");
  // No operation touches "banque", so this also shows that an export with no lines still produces
  // a file. Its name follows the period, not the account.
  r = b.envoyer("finances.exporter");
  EXPECT_TRUE(Banc::effets(r, "alerte").empty());
  EXPECT_EQ(Banc::effets(r, "telecharger", "nom"), (std::vector<std::string>{"tresorerie-mois.csv"}));
  // The reply draws the notice saying where the file went.
  EXPECT_TRUE(contient(r, "✓ CSV enregistré : Téléchargements du navigateur / tresorerie-mois.csv"));
}

// Labels this program wrote (an expense's category name, the cash count's
// labels) follow the interface language; a label the user typed does not.
TEST(EcranFinances, LibellesEcritsParLeLogicielTraduits) {
  Banc b;
  lireComptes(b.env);
  enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 1500, .libelle = "Loyer",
                               .date = "2026-03-30T11:00:00.000Z", .categorie = "loyer"});
  enregistrerOperation(b.env, {.type = "depense", .compteId = "caisse", .montant = 700, .libelle = "Facture du puits",
                               .date = "2026-03-30T11:00:00.000Z", .categorie = "eau"});
  // The opening balance is zero and the two expenses bring the expected cash to -2200, so counting
  // 0 leaves a surplus of 2200 and yields the surplus label.
  compterCaisse(b.env, {"caisse", 0});
  b.stockage.ecrireTexte(cle::langue, "en");
  chargerLangue(b.stockage);
  auto r = b.ouvrir("finances");
  // French is restored as soon as the page is drawn, because the other tests expect French text.
  // The reply already holds the English page, so the checks below are unaffected.
  b.stockage.ecrireTexte(cle::langue, "fr");
  chargerLangue(b.stockage);
  EXPECT_TRUE(contient(r, ">Rent<"));
  EXPECT_TRUE(contient(r, ">Cash surplus<"));
  EXPECT_TRUE(contient(r, ">Facture du puits<"));  // typed by the user
  // The angle brackets tie the match to an element's whole text, so this fails if the stored
  // French label is drawn as it stands.
  EXPECT_FALSE(contient(r, ">Loyer<"));
}

}  // namespace kobel
