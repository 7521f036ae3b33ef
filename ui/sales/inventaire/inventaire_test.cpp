/*
 * Exercises the inventory operations directly, then the screen through the events a page would
 * send. The shared helpers fill a bench with a small shop whose levels and costs are known, so the
 * expected numbers can be worked out by hand. Results are read from the returned values and again
 * from the stored records, and refused operations are checked by comparing a snapshot of the
 * storage before and after. Expected dates rest on the bench clock, which a test advances when it
 * needs a later moment.
 */
#include "ui/sales/inventaire/inventaire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ui/core/banc_essai.hpp"
#include "ui/sales/stock/banc_stock.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {
// These literals are used to read and write records behind the operations; if a key changes in the
// application, it must change here too, or the records will not be found.
const std::string CLE_INVENTAIRES = "kobel-durim-inventaires-v1";
const std::string CLE_MOUVEMENTS = "kobel-durim-mouvements-v1";
const std::string CLE_ARTICLES = "kobel-durim-articles-v1";

// The purchase price is 0, so an average cost of 100 or 40.5 in the tests can only come from the
// purchase movements.
Json article(std::string id, std::string code, std::string nom, std::string codeBarres = "", bool actif = true,
             std::string type = "article") {
  return Json{{"id", id},          {"code", code},   {"nom", nom},         {"type", type}, {"unite", "sac"},
              {"prixVente", 1000}, {"prixAchat", 0}, {"codeBarres", codeBarres}, {"actif", actif}};
}


// Riz (barcode 6001, 10 at 100), Mil (7.25 at 40.5), Sel (nothing), an
// archived Sucre and a service.
void boutique(essai::Banc& b) {
  // Sucre has stock yet is archived, which shows that being archived is enough to keep it out of a
  // count. Sel has no movement and still gets a line, at 0. A new count therefore has three lines:
  // Riz, Mil, Sel.
  b.stockage.enregistrerCollection(
      CLE_ARTICLES, {article("riz", "ART-0001", "Riz", "6001abc"), article("mil", "ART-0002", "Mil"),
                     article("sel", "ART-0003", "Sel"), article("sucre", "ART-0004", "Sucre", "", false),
                     article("livraison", "ART-0005", "Livraison", "", true, "service")});
  ajouterMouvements(b.env, {essai::mouvement("riz", 10, "achat", 100), essai::mouvement("mil", 7.25, "achat", 40.5), essai::mouvement("sucre", 3, "achat", 50)});
}

using essai::messageDe;

// An empty answer means either a line not counted or no line at all; a test that must tell them
// apart needs another check.
std::optional<double> compteDe(const Inventaire& inv, const std::string& article) {
  for (const auto& l : inv.lignes)
    if (l.articleId == article) return l.compte;
  return std::nullopt;
}

// Signs in a seller (the owner has a PIN, so sign-in is on).
void connecterVendeur(essai::Banc& b) {
  // The owner is created along with the seller because sign-in depends on the owner's PIN; the
  // session then holds the seller's id, so later events run as the seller.
  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "2222"), essai::personne("v", "Vendeur", "Actif", "1111")});
  b.magasinSession[std::string(CLE_SESSION)] = "v";
}

bool contient(const std::string& h, const std::string& s) { return h.find(s) != std::string::npos; }
}  // namespace

TEST(Inventaire, OuvertureLignesAttendusEtNumeros) {
  essai::Banc b;
  boutique(b);
  Magasin depot = creerMagasin(b.env, {"Dépôt"});
  // Separates the stores: the 4 units go to the depot while the sale of 0.5 leaves the default one
  // at 10 - 0.5 = 9.5. Mixing the two would give 13.5.
  ajouterMouvements(b.env, {essai::mouvement("riz", 4, "achat", 100, "", depot.id), essai::mouvement("riz", -0.5, "vente", 100)});
  Inventaire inv = commencerInventaire(b.env, {"principal"});
  EXPECT_EQ(inv.numero, "INV-2026-000001");
  EXPECT_EQ(inv.date, "2026-03-31T08:15:00.000Z");
  EXPECT_EQ(inv.statut, "en cours");
  EXPECT_EQ(inv.magasinId, "principal");
  // The active stocked articles in catalogue order, each at its level in that store.
  struct Attendu {
    std::string article;
    double niveau;
  };
  std::vector<Attendu> attendus = {{"riz", 9.5}, {"mil", 7.25}, {"sel", 0}};
  // Stops the test here if the sizes differ, since the loop indexes both lists.
  ASSERT_EQ(inv.lignes.size(), attendus.size());
  for (size_t i = 0; i < attendus.size(); ++i) {
    EXPECT_EQ(inv.lignes[i].articleId, attendus[i].article);
    EXPECT_EQ(inv.lignes[i].attendu, attendus[i].niveau) << attendus[i].article;
    EXPECT_FALSE(inv.lignes[i].compte.has_value());
  }
  // As stored, exactly.
  EXPECT_EQ(*b.stockage.lireTexte(CLE_INVENTAIRES),
            "[{\"id\":\"" + inv.id +
                "\",\"numero\":\"INV-2026-000001\",\"date\":\"2026-03-31T08:15:00.000Z\",\"magasinId\":\"principal\","
                "\"statut\":\"en cours\",\"lignes\":[{\"articleId\":\"riz\",\"attendu\":9.5,\"compte\":null},"
                "{\"articleId\":\"mil\",\"attendu\":7.25,\"compte\":null},{\"articleId\":\"sel\",\"attendu\":0,"
                "\"compte\":null}]}]");

  // Two refusals follow, a second count for the same store and an unknown store; the snapshot
  // shows that neither leaves anything behind in storage.
  auto avant = b.stockage.instantane();
  EXPECT_EQ(messageDe([&] { commencerInventaire(b.env, {"principal"}); }),
            "Un inventaire est déjà en cours pour ce magasin.");
  EXPECT_EQ(messageDe([&] { commencerInventaire(b.env, {"ailleurs"}); }), "Magasin introuvable.");
  EXPECT_EQ(b.stockage.instantane(), avant);

  // Another store may be counted at the same time; numbers go on, newest first.
  Inventaire autre = commencerInventaire(b.env, {depot.id});
  // The numbers form one series across the stores, not one per store.
  EXPECT_EQ(autre.numero, "INV-2026-000002");
  EXPECT_EQ(autre.lignes[0].attendu, 4);
  // The first record of the first page is the one added last.
  EXPECT_EQ(b.stockage.page(CLE_INVENTAIRES, 0, 1)[0].id, autre.id);
  // Once validated, the store can be counted again.
  validerInventaire(b.env, {inv.id});
  // Validating the first count frees the store but not its number: the series goes on at 3.
  EXPECT_EQ(commencerInventaire(b.env, {"principal"}).numero, "INV-2026-000003");
}

TEST(Inventaire, EcartsArrondisAuMilliemeEtValidation) {
  struct Cas {
    std::string nom;
    std::optional<double> compte;  // Riz, expected 10 at an average cost of 100
    // Empty when the validation must write no movement for the article.
    std::optional<double> ajustement;
  };
  // Quantities are compared to the thousandth. 10.0004 and 9.9996 both round to 10 and adjust
  // nothing, while 10.001 is kept as a surplus of 0.001. A counted 0 removes all 10 units; a line
  // not counted removes none.
  const std::vector<Cas> cas = {
      {"manque", 8, -2},
      {"surplus décimal", 12.5, 2.5},
      {"presque égal", 10.0004, std::nullopt},
      {"presque égal par en dessous", 9.9996, std::nullopt},
      {"un millième", 10.001, 0.001},
      {"égal", 10, std::nullopt},
      {"zéro compté", 0, -10},
      {"non compté", std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    boutique(b);
    Inventaire inv = commencerInventaire(b.env, {"principal"});
    enregistrerComptage(b.env, {inv.id, "riz", c.compte});
    auto ecarts = ecartsInventaire(*lireInventaire(b.env, inv.id));
    // An assertion and not an expectation, because the next line reads the first element.
    ASSERT_EQ(ecarts.size(), c.ajustement ? 1u : 0u) << c.nom;
    if (c.ajustement) EXPECT_EQ(ecarts[0].ecart, *c.ajustement) << c.nom;
    const size_t avant = b.stockage.compter(CLE_MOUVEMENTS);
    // One minute later, so that the validation date, 08:16, cannot be confused with the opening at
    // 08:15.
    b.horloge.avancer(60000);
    Inventaire v = validerInventaire(b.env, {inv.id});
    EXPECT_EQ(v.statut, "validé");
    EXPECT_EQ(v.valideLe, "2026-03-31T08:16:00.000Z");
    ASSERT_EQ(b.stockage.compter(CLE_MOUVEMENTS), avant + (c.ajustement ? 1 : 0)) << c.nom;
    if (c.ajustement) {
      // The newest movement comes first, so index 0 is the adjustment just written.
      Mouvement m = lireMouvements(b.env)[0];
      EXPECT_EQ(m.type, "ajustement");
      EXPECT_EQ(m.quantite, *c.ajustement);
      // The adjustment carries the average cost of the article, not its purchase price, which is 0
      // here.
      EXPECT_EQ(m.coutUnitaire, 100);
      // The number of the count is the reference that links the movement back to it.
      EXPECT_EQ(m.reference, "INV-2026-000001");
      EXPECT_EQ(m.note, "");
      EXPECT_EQ(m.magasinId, "principal");
      EXPECT_EQ(m.date, v.valideLe);
      // After the adjustment the level equals the count: 10 - 2 = 8 in the first case, 10 + 2.5 =
      // 12.5 in the second.
      EXPECT_EQ(syntheseStock(b.env)->niveau("riz", std::string_view("principal")), arrondiQuantite(*c.compte));
    }
    // The stored record says the same.
    auto relu = Inventaire::lire(*lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte));
    EXPECT_EQ(relu.statut, "validé");
    EXPECT_EQ(relu.valideLe, v.valideLe);
  }
}

TEST(Inventaire, ValidationAvecLesNiveauxDuMomentEtArticlesNonComptes) {
  struct Cas {
    std::string nom;
    // A negative number stands for a purchase.
    double vendu;  // sold during the count
    double compte;
    std::optional<double> ajustement;
  };
  // Riz opens at 10. Selling 3 leaves 7: a count of 7 matches and a count of 6 lacks 1. Buying 2
  // makes 12, which a count of 12 matches. Against the opening level, these would be adjusted by
  // -3, -4 and +2 and the movements made meanwhile would be counted twice.
  for (const auto& c : std::vector<Cas>{{"vente pendant le comptage", 3, 7, std::nullopt},
                                        {"vente et manque", 3, 6, -1},
                                        {"achat pendant le comptage", -2, 12, std::nullopt}}) {
    essai::Banc b;
    boutique(b);
    Inventaire inv = commencerInventaire(b.env, {"principal"});
    enregistrerComptage(b.env, {inv.id, "riz", c.compte});
    // The sign is turned around: 3 sold becomes a movement of -3, and -2 becomes a purchase of +2.
    ajouterMouvements(b.env, {essai::mouvement("riz", -c.vendu, c.vendu > 0 ? "vente" : "achat", 100)});
    // While counting, the difference is against the level at opening.
    EXPECT_EQ(ecartsInventaire(*lireInventaire(b.env, inv.id))[0].ecart, c.compte - 10) << c.nom;
    const size_t avant = b.stockage.compter(CLE_MOUVEMENTS);
    Inventaire v = validerInventaire(b.env, {inv.id});
    // The validation rewrites the expected level of a counted line with that of the moment: 7 in
    // the first two cases, 12 in the last.
    EXPECT_EQ(v.lignes[0].attendu, 10 - c.vendu) << c.nom;
    EXPECT_EQ(v.lignes[1].attendu, 7.25);  // uncounted lines keep theirs
    EXPECT_EQ(b.stockage.compter(CLE_MOUVEMENTS), avant + (c.ajustement ? 1 : 0)) << c.nom;
    if (c.ajustement) EXPECT_EQ(lireMouvements(b.env)[0].quantite, *c.ajustement);
    // Uncounted articles are not touched.
    EXPECT_EQ(syntheseStock(b.env)->niveau("mil"), 7.25);
  }
  // Nothing counted: validated without any movement.
  essai::Banc b;
  // A new bench, so that movements from the cases above do not enter the comparison.
  boutique(b);
  Inventaire inv = commencerInventaire(b.env, {"principal"});
  const size_t avant = b.stockage.compter(CLE_MOUVEMENTS);
  EXPECT_EQ(validerInventaire(b.env, {inv.id}).statut, "validé");
  EXPECT_EQ(b.stockage.compter(CLE_MOUVEMENTS), avant);
}

TEST(Inventaire, ScansDeChaqueSorteDeCode) {
  struct Cas {
    std::string nom;
    std::string texte;
    std::string article;  // "" = refused
    std::string message;
  };
  // Case and outer spaces do not matter, and the message repeats the code in its cleaned form: "
  // zz-9 " is reported as ZZ-9. KBART0003 is the label form of ART-0003. A service and an article
  // archived before the opening have no line, so their codes are refused like an unknown one.
  const std::vector<Cas> cas = {
      {"code-barres", "6001abc", "riz", ""},
      {"code-barres en capitales entouré d'espaces", "  6001ABC ", "riz", ""},
      {"référence", "art-0002", "mil", ""},
      {"code interne de l'étiquette", "KBART0003", "sel", ""},
      {"code interne en minuscules", "kbart0001", "riz", ""},
      {"service", "ART-0005", "", "Code inconnu ou article non stocké : ART-0005"},
      {"archivé avant l'ouverture", "ART-0004", "", "Code inconnu ou article non stocké : ART-0004"},
      {"inconnu", " zz-9 ", "", "Code inconnu ou article non stocké : ZZ-9"},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    boutique(b);
    Inventaire inv = commencerInventaire(b.env, {"principal"});
    if (c.article.empty()) {
      auto avant = b.stockage.instantane();
      EXPECT_EQ(messageDe([&] { compterScan(b.env, {inv.id, c.texte}); }), c.message) << c.nom;
      EXPECT_EQ(b.stockage.instantane(), avant) << c.nom;
      // The checks below need a counted line, which a refused code does not have.
      continue;
    }
    auto l = compterScan(b.env, {inv.id, c.texte});
    ASSERT_TRUE(l) << c.nom;
    EXPECT_EQ(l->articleId, c.article) << c.nom;
    EXPECT_EQ(*l->compte, 1);
    // The second scan adds to the stored count instead of setting it: 1, then 2.
    compterScan(b.env, {inv.id, c.texte});
    EXPECT_EQ(compteDe(*lireInventaire(b.env, inv.id), c.article), 2.0) << c.nom;
    // Stored at once.
    auto relu = Inventaire::lire(*lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte));
    // Read from the stored text as well, so a count changed only in memory would fail here.
    EXPECT_EQ(compteDe(relu, c.article), 2.0) << c.nom;
  }
}

TEST(Inventaire, ScanVideEtArticleArchivePendantLeComptage) {
  essai::Banc b;
  boutique(b);
  Inventaire inv = commencerInventaire(b.env, {"principal"});
  auto avant = b.stockage.instantane();
  // A blank scan is no error: it returns nothing, whereas an unknown code throws.
  for (auto vide : {"", "   "}) EXPECT_FALSE(compterScan(b.env, {inv.id, vide}).has_value());
  EXPECT_EQ(b.stockage.instantane(), avant);
  // Archived after the opening: it has a line, the scan counts it.
  SaisieArticle archive = saisieArticle(lireArticles(b.env)->at(0));
  // Relies on Riz being the first article of the catalogue, as boutique stores it.
  archive.actif = false;
  enregistrerArticle(b.env, archive);
  // What matters is the line made at the opening, not the present state of the article; Sucre,
  // archived earlier, has none and is refused.
  EXPECT_EQ(*compterScan(b.env, {inv.id, "6001abc"})->compte, 1);
  // A typed count goes on from there.
  enregistrerComptage(b.env, {inv.id, "riz", 4.5});
  // The scan adds 1 to the typed number, fractions included: 4.5 becomes 5.5. It also shows that
  // the reference and the barcode lead to the same line.
  EXPECT_EQ(*compterScan(b.env, {inv.id, "ART-0001"})->compte, 5.5);
}

TEST(Inventaire, ChangementsLigneParLigneSurLeComptageStocke) {
  essai::Banc b;
  boutique(b);
  Inventaire inv = commencerInventaire(b.env, {"principal"});
  // Four changes in a row on one record: reading it back at the end shows that each left the lines
  // of the other articles as they were.
  enregistrerComptage(b.env, {inv.id, "riz", 8});
  enregistrerComptage(b.env, {inv.id, "mil", 7});
  compterScan(b.env, {inv.id, "ART-0003"});
  enregistrerComptage(b.env, {inv.id, "mil", std::nullopt});  // emptied: back to not counted
  auto relu = Inventaire::lire(*lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte));
  EXPECT_EQ(compteDe(relu, "riz"), 8.0);
  EXPECT_FALSE(compteDe(relu, "mil").has_value());
  EXPECT_EQ(compteDe(relu, "sel"), 1.0);
  // Riz and Sel; the emptied line of Mil no longer counts as done.
  EXPECT_EQ(relu.comptees(), 2u);

  // Refused counts write nothing.
  auto avant = b.stockage.instantane();
  // -0.0001 would round to 0 at the thousandth, so it is refused only if the sign is tested before
  // rounding. NaN compares false with both bounds, so range tests of that kind would let it pass;
  // it needs its own check.
  for (auto [compte, texte] : std::vector<std::pair<double, std::string>>{
           {-1, "Le nombre compté ne peut pas être négatif."},
           {-0.0001, "Le nombre compté ne peut pas être négatif."},
           {2e9, "Quantité trop grande : au plus 1 000 000 000."},
           {std::nan(""), "Indiquez un nombre."}}) {
    try {
      enregistrerComptage(b.env, {inv.id, "riz", compte});
      // Reached only if the count was accepted, which would otherwise go unnoticed.
      ADD_FAILURE() << compte;
    } catch (const ErreurChamp& e) {
      // The screen shows a message beside the field only for this type of exception; another
      // business error goes to an alert.
      EXPECT_EQ(e.champ(), "compte");
      EXPECT_EQ(std::string(e.what()), texte);
    }
  }
  // Livraison exists in the catalogue, but as a service it got no line at the opening.
  EXPECT_EQ(messageDe([&] { enregistrerComptage(b.env, {inv.id, "livraison", 1}); }),
            "Cet article ne fait pas partie de l'inventaire.");
  EXPECT_EQ(b.stockage.instantane(), avant);

  // A count validated behind the screen's back (another window, a restore):
  // the next change reads the stored record again and is refused.
  Json stocke = *lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte);
  // Changes the stored text directly, without going through validerInventaire, so no movement is
  // written and only the status differs.
  stocke["statut"] = "validé";
  b.stockage.remplacer(CLE_INVENTAIRES, stocke);
  // Taken again because the replacement above has itself changed the storage.
  avant = b.stockage.instantane();
  // The last call uses an id that does not exist: an unknown count and a validated one get the
  // same answer.
  for (auto f : std::vector<std::function<void()>>{
           [&] { enregistrerComptage(b.env, {inv.id, "riz", 9}); }, [&] { compterScan(b.env, {inv.id, "ART-0001"}); },
           [&] { validerInventaire(b.env, {inv.id}); }, [&] { enregistrerComptage(b.env, {"inconnu", "riz", 1}); }})
    EXPECT_EQ(messageDe(f), "Inventaire introuvable ou déjà validé.");
  EXPECT_EQ(b.stockage.instantane(), avant);
}

TEST(Inventaire, UneValidationSeulement) {
  essai::Banc b;
  boutique(b);
  Inventaire inv = commencerInventaire(b.env, {"principal"});
  enregistrerComptage(b.env, {inv.id, "riz", 8});
  validerInventaire(b.env, {inv.id});
  // Taken after the validation, so the three late attempts are compared with the finished state.
  auto avant = b.stockage.instantane();
  EXPECT_EQ(messageDe([&] { validerInventaire(b.env, {inv.id}); }), "Inventaire introuvable ou déjà validé.");
  EXPECT_EQ(messageDe([&] { enregistrerComptage(b.env, {inv.id, "riz", 3}); }), "Inventaire introuvable ou déjà validé.");
  EXPECT_EQ(messageDe([&] { compterScan(b.env, {inv.id, "6001abc"}); }), "Inventaire introuvable ou déjà validé.");
  EXPECT_EQ(b.stockage.instantane(), avant);
  // 10 less the adjustment of 2, applied once.
  EXPECT_EQ(syntheseStock(b.env)->niveau("riz"), 8);
  auto resumes = inventairesValides(b.env, 10);
  ASSERT_EQ(resumes.size(), 1u);
  EXPECT_EQ(resumes[0].numero, "INV-2026-000001");
  EXPECT_EQ(resumes[0].ecarts, 1u);
  // Newest first; the summaries follow a count validated later.
  Inventaire second = commencerInventaire(b.env, {"principal"});
  // Counted exactly at the expected level: the line is counted, yet the summary must report 0
  // differences.
  enregistrerComptage(b.env, {second.id, "mil", 7.25});
  // One hour, which moves the validation date from 08:15 to 09:15 and makes the order of the two
  // counts certain.
  b.horloge.avancer(3600000);
  validerInventaire(b.env, {second.id});
  // Read a second time on purpose: a summary list kept from the first call would lack the new
  // count.
  resumes = inventairesValides(b.env, 10);
  ASSERT_EQ(resumes.size(), 2u);
  EXPECT_EQ(resumes[0].numero, "INV-2026-000002");
  EXPECT_EQ(resumes[0].ecarts, 0u);
  EXPECT_EQ(resumes[0].valideLe, "2026-03-31T09:15:00.000Z");
  EXPECT_EQ(nombreInventairesValides(b.env), 2u);
}

TEST(Inventaire, ChampsInconnusGardes) {
  essai::Banc b;
  boutique(b);
  Inventaire inv = commencerInventaire(b.env, {"principal"});
  Json stocke = *lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte);
  // One unknown field on the record and one on the line that is about to be rewritten: a writer
  // that stored only the fields it knows would lose both.
  stocke["auteur"] = "awa";
  stocke["lignes"][0]["emplacement"] = "rayon 2";
  b.stockage.remplacer(CLE_INVENTAIRES, stocke);
  enregistrerComptage(b.env, {inv.id, "riz", 3});
  Json relu = *lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv.id)->texte);
  EXPECT_EQ(relu["auteur"], "awa");
  EXPECT_EQ(relu["lignes"][0]["emplacement"], "rayon 2");
  // The write did take place, so the fields above survived a real change.
  EXPECT_EQ(relu["lignes"][0]["compte"], 3);
}

// Asks SQLite for the number of pages in the database. A limit set to this number plus a margin
// leaves the next write just that many pages to grow.
int64_t pagesDe(essai::Banc& b) {
  Stockage::Requete q(b.stockage, "PRAGMA page_count");
  return q.ligne() ? q.entier(0) : 0;
}

// The record written straight is the text the general writer gives, whatever it holds.
TEST(Inventaire, TexteEcritCommeLEcritureGenerale) {
  // The records cover what a direct writer could get wrong: no lines, quotes and accents, an
  // exponent, a control character, nested unknown fields, another field order, and no lines field
  // at all.
  const std::vector<std::string> enregistrements = {
      R"({"id":"a","numero":"INV-2026-000001","date":"2026-03-31T08:15:00.000Z","magasinId":"principal","statut":"en cours","lignes":[]})",
      R"({"id":"a","lignes":[{"articleId":"x","attendu":0.1,"compte":null},{"articleId":"é \"y\"","attendu":-3.125,"compte":1e-7},{"articleId":"z","attendu":123456789.5,"compte":7,"rayon":[1,{"b":"\u0001"}]}],"statut":"validé","valideLe":"2026-04-01T00:00:00.000Z"})",
      R"({"auteur":{"nom":"Awa","lignes":null},"id":"b","magasinId":"m","lignes":[{"compte":2.5,"articleId":"riz","attendu":2}],"note":"a\nb"})",
      R"({"id":"c","statut":"en cours"})",
  };
  for (const auto& t : enregistrements) {
    Inventaire inv = Inventaire::lire(*lireJson(t));
    EXPECT_EQ(inv.texte(), kobel::versJson(inv.versJson())) << t;
    // The comparison is repeated after a change, so the two writers must also agree on a line and
    // a validation date that were not in the text read.
    inv.lignes.push_back({"nouveau", 4.5, 4.25, {}});
    inv.valideLe = "2026-04-02T00:00:00.000Z";
    EXPECT_EQ(inv.texte(), kobel::versJson(inv.versJson())) << t;
  }
}

// Under a size limit, the validation stores its movements and the new status
// together or nothing at all; a scan its line or nothing.
TEST(Inventaire, ToutOuRienSousLimiteDePages) {
  int refus = 0, succes = 0;
  // The room grows by two pages from none until the validation fits. Each round builds a new
  // bench, since a limit reached earlier would alter the next measure.
  for (int marge = 0; marge < 40 && succes == 0; marge += 2) {
    essai::Banc b;
    std::vector<Json> articles;
    for (int i = 0; i < 60; ++i)
      articles.push_back(article("a" + std::to_string(i), "ART-" + std::to_string(1000 + i), "Article " + std::to_string(i)));
    b.stockage.enregistrerCollection(CLE_ARTICLES, articles);
    b.ouvrir("inventaire");
    b.envoyer("inventaire.commencer");
    auto inv = inventaireEnCours(b.env, "principal");
    ASSERT_TRUE(inv);
    // No stock was ever moved, so each expected level is 0 and the count is the difference. i % 7
    // is 0 for 0, 7, up to 56, nine lines that need no adjustment.
    for (int i = 0; i < 60; ++i) enregistrerComptage(b.env, {inv->id, "a" + std::to_string(i), i % 7});
    // Set after the counting, so that only the validation can run out of room.
    b.stockage.limiterPages(pagesDe(b) + marge);
    auto avant = b.stockage.instantane();
    // Sent as an event, so what is tested is the undoing of the whole event and not only of one
    // call.
    auto r = b.envoyer("inventaire.confirmer-validation", Json::object(), inv->id);
    // Lifted before the checks, because the retry below needs room to write.
    b.stockage.limiterPages(1000000);
    auto statut = Inventaire::lire(*lireJson(b.stockage.chercher(CLE_INVENTAIRES, inv->id)->texte)).statut;
    size_t ajustements = 0;
    for (const auto& m : lireMouvements(b.env)) ajustements += m.type == "ajustement";
    if (essai::Banc::effets(r, "alerte").empty()) {
      EXPECT_EQ(statut, "validé");
      EXPECT_EQ(ajustements, 51u);  // 60 lines, 9 of them counted 0
      EXPECT_EQ(syntheseStock(b.env)->niveau("a3"), 3);
      ++succes;
    } else {
      EXPECT_EQ(essai::Banc::effets(r, "alerte")[0], "L'enregistrement a échoué : espace de stockage indisponible.");
      EXPECT_EQ(statut, "en cours");
      EXPECT_EQ(ajustements, 0u);
      // The movements may have been written before the room ran out; an equal snapshot shows that
      // they were undone with the rest.
      EXPECT_EQ(b.stockage.instantane(), avant);
      // The count is still there, validated once there is room.
      b.envoyer("inventaire.confirmer-validation", Json::object(), inv->id);
      EXPECT_EQ(syntheseStock(b.env)->niveau("a3"), 3);
      // The retry has validated the count, so a further call finds it closed.
      EXPECT_EQ(messageDe([&] { validerInventaire(b.env, {inv->id}); }), "Inventaire introuvable ou déjà validé.");
      ++refus;
    }
  }
  // Without at least one refusal the loop would have proved nothing about undoing; without a
  // success, nothing about completing.
  EXPECT_GT(refus, 0);
  EXPECT_EQ(succes, 1);

  // A scan on a count of a few pages: refused with nothing changed, or counted.
  refus = succes = 0;
  // One page at a time, as a single scan needs far less room than a validation.
  for (int marge = 0; marge < 10 && succes == 0; ++marge) {
    essai::Banc b;
    std::vector<Json> articles;
    for (int i = 0; i < 300; ++i)
      articles.push_back(article("a" + std::to_string(i), "ART-" + std::to_string(1000 + i), "Article " + std::to_string(i)));
    b.stockage.enregistrerCollection(CLE_ARTICLES, articles);
    Inventaire inv = commencerInventaire(b.env, {"principal"});
    b.stockage.limiterPages(pagesDe(b) + marge);
    auto avant = b.stockage.instantane();
    // Called directly and not through an event, so the test opens the transaction that undoes a
    // failed write. An empty message means that nothing was thrown.
    std::string refuse = messageDe([&] { b.stockage.transaction([&] { compterScan(b.env, {inv.id, "ART-1000"}); }); });
    b.stockage.limiterPages(1000000);
    if (refuse.empty()) {
      ++succes;
      // The scan in the transaction was kept, so this one makes 2; after a refusal, the same call
      // gives 1.
      EXPECT_EQ(*compterScan(b.env, {inv.id, "ART-1000"})->compte, 2);
    } else {
      ++refus;
      EXPECT_EQ(refuse, "L'enregistrement a échoué : espace de stockage indisponible.");
      EXPECT_EQ(b.stockage.instantane(), avant);
      EXPECT_EQ(*compterScan(b.env, {inv.id, "ART-1000"})->compte, 1);  // counts from the stored state
    }
  }
  EXPECT_GT(refus, 0);
  EXPECT_EQ(succes, 1);
}

// ---- the screen ---------------------------------------------------------------

TEST(EcranInventaire, CommencerCompterEtValider) {
  essai::Banc b;
  boutique(b);
  std::string h = essai::Banc::html(b.ouvrir("inventaire"));
  EXPECT_TRUE(contient(h, "Aucun inventaire en cours pour ce magasin."));
  EXPECT_TRUE(contient(h, "Commencer un inventaire"));
  EXPECT_FALSE(contient(h, "Inventaires validés"));
  EXPECT_FALSE(contient(h, "aria-label=\"Magasin\""));  // one store: no selector
  h = essai::Banc::html(b.envoyer("inventaire.commencer"));
  EXPECT_TRUE(contient(h, "INV-2026-000001</span> · 0 compté(s) sur 3"));
  EXPECT_TRUE(contient(h, "aria-valuenow=\"0\""));
  EXPECT_TRUE(contient(h, "Compter à la douchette : chaque scan ajoute 1"));
  EXPECT_FALSE(contient(h, "Commencer un inventaire"));
  // A second click (a double click) opens nothing more and shows no error box.
  auto deux = b.envoyer("inventaire.commencer");
  EXPECT_TRUE(essai::Banc::effets(deux, "alerte").empty());
  EXPECT_TRUE(contient(essai::Banc::html(deux), "INV-2026-000001</span> · 0 compté(s) sur 3"));
  // The second click is answered with the open count, so storage still holds one record.
  EXPECT_EQ(b.stockage.compter(CLE_INVENTAIRES), 1u);

  // A scan, then typed counts.
  h = essai::Banc::html(b.envoyer("inventaire.scanner", Json::object(), "", "6001ABC"));
  // The barcode is stored as 6001abc; the capitals sent here show that case is ignored through the
  // screen too.
  EXPECT_TRUE(contient(h, "Riz : 1 compté(s)"));
  EXPECT_TRUE(contient(h, "1 compté(s) sur 3"));
  // A typed number replaces the 1 left by the scan instead of adding to it. The comma here and the
  // point on the next line are both read as decimal marks.
  h = essai::Banc::html(b.envoyer("inventaire.compter", Json::object(), "riz", "8,5"));
  h = essai::Banc::html(b.envoyer("inventaire.compter", Json::object(), "mil", "7.25"));
  EXPECT_TRUE(contient(h, "2 compté(s) sur 3"));
  // 2 of 3 lines is 66.67 percent, announced as 67.
  EXPECT_TRUE(contient(h, "aria-valuenow=\"67\""));
  // Riz: expected 10, counted 8.5: −1.5, valued −150 at an average of 100.
  EXPECT_TRUE(contient(h, "<td class=\"nombre negatif\" data-testid=\"ecart\">-1,5</td>"));
  EXPECT_TRUE(contient(h, "<td class=\"nombre\" data-testid=\"valeur-ecart\">-150 FCFA</td>"));
  // Mil counted as expected: 0, not red, no value.
  EXPECT_TRUE(contient(h, "<td class=\"nombre\" data-testid=\"ecart\">0</td><td class=\"nombre\" data-testid=\"valeur-ecart\"></td>"));
  EXPECT_TRUE(contient(h, "Écart total en valeur : -150 FCFA</strong>. Les articles non comptés ne sont pas modifiés."));
  EXPECT_TRUE(contient(h, "Valider l'inventaire"));

  // Unreadable and negative counts: the message at the field, nothing written.
  auto avant = b.stockage.instantane();
  // The two texts are refused at different stages, the first when read as a number and the second
  // by the operation, but must look the same on screen: text kept, message under the field.
  for (auto [texte, erreur] : std::vector<std::pair<std::string, std::string>>{
           {"deux", "Nombre illisible"}, {"-3", "Le nombre compté ne peut pas être négatif."}}) {
    h = essai::Banc::html(b.envoyer("inventaire.compter", Json::object(), "sel", texte));
    EXPECT_TRUE(contient(h, "value=\"" + texte + "\"")) << texte;
    EXPECT_TRUE(contient(h, "id=\"erreur-compte-ART-0003\">" + erreur)) << h.substr(h.find("erreur-compte"), 200);
  }
  EXPECT_EQ(b.stockage.instantane(), avant);
  // Unknown code: said under the field, not in a message box.
  auto r = b.envoyer("inventaire.scanner", Json::object(), "", "xx1");
  EXPECT_TRUE(essai::Banc::effets(r, "alerte").empty());
  EXPECT_TRUE(contient(essai::Banc::html(r), "role=\"alert\" data-testid=\"retour-scan\" data-sans-traduction>Code inconnu ou article non stocké : XX1"));
  // Enter on an empty field: nothing.
  r = b.envoyer("inventaire.scanner", Json::object(), "", "  ");
  // No page is sent back at all, so the message of the previous scan stays on screen.
  EXPECT_FALSE(r.contains("html"));
  EXPECT_EQ(b.stockage.instantane(), avant);

  // Validation: confirmation first, then the adjustments and the toast.
  r = b.envoyer("inventaire.valider");
  auto confirmations = essai::Banc::effets(r, "confirmer");
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0], "Valider l'inventaire ? Les écarts deviendront des ajustements de stock.");
  // Asking for confirmation writes nothing; only the confirming event does.
  EXPECT_EQ(b.stockage.instantane(), avant);
  // The id is taken from the confirmation effect, as the page does when the user agrees.
  const std::string id = r["effets"][0].value("cible", "");
  h = essai::Banc::html(b.envoyer("inventaire.confirmer-validation", Json::object(), id));
  EXPECT_TRUE(contient(h, "Inventaire INV-2026-000001 validé"));
  EXPECT_TRUE(contient(h, "Aucun inventaire en cours pour ce magasin."));
  EXPECT_TRUE(contient(h, "Inventaires validés"));
  EXPECT_TRUE(contient(h, "31/03/2026"));
  EXPECT_TRUE(contient(h, "1 écart(s)"));
  // The stock follows the typed 8.5, not the scan that came before it.
  EXPECT_EQ(syntheseStock(b.env)->niveau("riz"), 8.5);
}

TEST(EcranInventaire, LeVendeurCompteSansVoirLesCoutsNiValider) {
  essai::Banc b;
  boutique(b);
  connecterVendeur(b);
  b.ouvrir("inventaire");
  std::string h = essai::Banc::html(b.envoyer("inventaire.commencer"));
  ASSERT_TRUE(contient(h, "0 compté(s) sur 3"));
  h = essai::Banc::html(b.envoyer("inventaire.compter", Json::object(), "riz", "8"));
  // The seller does see the difference in quantity; only its value is held back.
  EXPECT_TRUE(contient(h, "data-testid=\"ecart\">-2</td>"));
  EXPECT_TRUE(contient(h, "Le comptage est enregistré. Un responsable le validera."));
  EXPECT_FALSE(contient(h, "Écart en valeur"));
  EXPECT_FALSE(contient(h, "Écart total en valeur"));
  // The currency is looked for in the whole page, so a cost shown in an unexpected place would
  // fail here too.
  EXPECT_FALSE(contient(h, "FCFA"));
  EXPECT_FALSE(contient(h, "Valider l'inventaire"));
  // The events themselves are refused in C++.
  auto inv = inventaireEnCours(b.env, "principal");
  auto avant = b.stockage.instantane();
  for (auto action : {"inventaire.valider", "inventaire.confirmer-validation"}) {
    // Sent with the id of a count that is really open, so the refusal can only come from the role
    // and not from a missing target.
    auto r = b.envoyer(action, Json::object(), inv->id);
    EXPECT_EQ(essai::Banc::effets(r, "alerte"), std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
  }
  EXPECT_EQ(b.stockage.instantane(), avant);
  // The refused confirmation left the count open for someone with the right.
  EXPECT_TRUE(inventaireEnCours(b.env, "principal"));
}

TEST(EcranInventaire, DifferenceAffichéeContreLeNiveauDOuvertureEtMagasins) {
  essai::Banc b;
  boutique(b);
  // The second store is also what makes the selector appear.
  Magasin depot = creerMagasin(b.env, {"Dépôt"});
  b.ouvrir("inventaire");
  std::string h = essai::Banc::html(b.envoyer("inventaire.commencer"));
  EXPECT_TRUE(contient(h, "aria-label=\"Magasin\""));
  // Sold after the opening, so the line still expects 10 while the stock is at 7.
  ajouterMouvements(b.env, {essai::mouvement("riz", -3, "vente", 100)});
  h = essai::Banc::html(b.envoyer("inventaire.compter", Json::object(), "riz", "7"));
  EXPECT_TRUE(contient(h, "data-testid=\"ecart\">-3</td>"));  // against the 10 of the opening
  // The other store has no count.
  h = essai::Banc::html(b.envoyer("inventaire.magasin", Json::object(), "", depot.id));
  EXPECT_TRUE(contient(h, "Aucun inventaire en cours pour ce magasin."));
  h = essai::Banc::html(b.envoyer("inventaire.magasin", Json::object(), "", "principal"));
  // The count belongs to its store: leaving for the other one and coming back finds it as it was.
  EXPECT_TRUE(contient(h, "1 compté(s) sur 3"));
  // Validation finds the level of now (7): no adjustment.
  const size_t avant = b.stockage.compter(CLE_MOUVEMENTS);
  auto inv = inventaireEnCours(b.env, "principal");
  b.envoyer("inventaire.confirmer-validation", Json::object(), inv->id);
  EXPECT_EQ(b.stockage.compter(CLE_MOUVEMENTS), avant);
  // Choosing the same store again changes nothing here; it serves to get the page drawn.
  h = essai::Banc::html(b.envoyer("inventaire.magasin", Json::object(), "", "principal"));
  // The summary uses the expected level rewritten at validation, 7 against 7, and not the -3 shown
  // while counting.
  EXPECT_TRUE(contient(h, "0 écart(s)"));
}

}  // namespace kobel
