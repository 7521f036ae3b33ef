/*
 * Checks the printed receipt and invoice of a sale, from the HTML text to the hand-over to the
 * host. The fixture pins time zone, language, country, shop and customer, then supplies one sale
 * whose amounts are worked out by hand. Page tests reduce the body to plain text and look for
 * fragments that start with a line break, which also proves where a line begins. Hand-over tests
 * read the calls recorded by the fake host and the effects gathered in a context: a page that goes
 * out leaves a call, and a refused one leaves an alert. The last test sends the same requests as
 * module events on a stored sale.
 */
#include "ui/sales/imprimables/documents.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {

using essai::compter;

// U+202F, the French digit-group separator.
#define G "\u202F"

// Shared fixture. The bench `b` is rebuilt for each test, but the time zone belongs to the whole
// process, so it has to be put back afterwards.
class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv returns a pointer into the environment, which the setenv below may overwrite, so the
    // value is copied into a string first.
    const char* tz = std::getenv("TZ");
    tzAvant_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    // The expected times are local ones: with Niamey at UTC+1, the sale's 08:15Z prints as 09:15.
    // Without a fixed zone the result would depend on the machine.
    setenv("TZ", "Africa/Niamey", 1);
    tzset();
    definirLangue("fr", {});
    definirPays("NE");
    Structure s;
    s.nom = "Boutique Awa";
    s.type = "SARL";
    s.commune = "Niamey V";
    s.region = "Niamey";
    s.responsable = "Awa Issa";
    enregistrerStructure(b.stockage, s);
    // The sale refers to this customer by the id "c1". The receipt shows the name alone, while the
    // invoice adds the phone and address.
    b.stockage.enregistrerCollection(
        cle::clients, {Json{{"id", "c1"}, {"code", "CLI-0001"}, {"nom", "Moussa Ali"}, {"telephone", "+227 90 00 00 00"},
                            {"adresse", "Quartier Plateau"}, {"plafond", 0}}});
  }
  void TearDown() override {
    // An unset TZ differs from an empty one, so the variable is removed when it did not exist
    // before the test.
    if (tzAvant_) setenv("TZ", tzAvant_->c_str(), 1);
    else unsetenv("TZ");
    // The C library keeps the zone it last read, so tzset must follow the change of the variable.
    tzset();
  }

  // 0.142 kg at 1 250 (= 178), 2 at 2 500 with a line discount of 300
  // (= 4 700), 1 × 333.335 (= 333); global discount 211: total 5 000.
  static Vente vente() {
    Vente v;
    v.id = "v1";
    v.numero = "REC-2026-000007";
    v.date = "2026-03-31T08:15:00.000Z";
    v.clientId = "c1";
    // Lines are rounded one by one before being added: 177.5 gives 178 and 333.335 gives 333, so
    // 178 + 4 700 + 333 = 5 211, less 211 is 5 000. Changing a line here means working out the
    // total, and the amounts expected by the tests, again.
    v.lignes = {{"", "Riz parfumé", 0.142, 1250, 0, Json()},
                {"a2", "Huile 1 L", 2, 2500, 300, Json()},
                {"", "Réparation", 1, 333.335, 0, Json()}};
    v.remise = 211;
    v.total = 5000;
    // Paid 3 000 out of 5 000, so 2 000 is left. This is what brings out the remainder and the due
    // date on both pages.
    v.paye = 3000;
    v.mode = "Espèces";
    v.echeance = "2026-04-07";
    v.vendeur = "Ibrahim Sani";
    return v;
  }
  // The same sale without customer, discount, due date or seller, and without its third line: 178
  // + 4 700 = 4 878, paid in full. It serves to prove that the optional parts disappear.
  static Vente payeeComptant() {
    Vente v = vente();
    v.clientId.clear();
    v.remise = 0;
    v.lignes.pop_back();
    v.total = 4878;
    v.paye = 4878;
    v.echeance.clear();
    v.vendeur.clear();
    return v;
  }

  // The text of the page's body as a reader sees it, roughly: tags dropped,
  // a line per paragraph, heading, row or <br>, "|" before each cell.
  static std::string texte(const std::string& page) {
    // Reading starts at the body, so the title, styles and script of the head never reach the
    // text. If there is no body, find returns npos and the result is empty.
    std::string r;
    for (size_t i = page.find("<body>"); i < page.size();) {
      if (page[i] == '<') {
        size_t fin = page.find('>', i);
        size_t n = i + 1;
        while (n < fin && page[n] != ' ' && page[n] != '/') ++n;
        // The name stops at a space or a slash, so a closing tag such as </p> has an empty name
        // and adds nothing. Only opening tags give a line break or a bar.
        std::string nom = page.substr(i + 1, n - i - 1);
        if (nom == "br" || nom == "tr" || nom == "p" || nom == "h1" || nom == "h2") r += '\n';
        if (nom == "td" || nom == "th") r += '|';
        i = fin + 1;
      } else if (page[i] == '&') {
        size_t fin = page.find(';', i);
        std::string ent = page.substr(i, fin - i + 1);
        // An entity other than the first four is read as an apostrophe, which the pages write as
        // &#39;.
        r += ent == "&amp;" ? "&" : ent == "&lt;" ? "<" : ent == "&gt;" ? ">" : ent == "&quot;" ? "\"" : "'";
        i = fin + 1;
      } else {
        r += page[i++];
      }
    }
    return r;
  }

  static bool contient(const std::string& dans, const std::string& quoi) { return dans.find(quoi) != std::string::npos; }

  // The fake host records other commands too, so only document openings are kept. The list is a
  // copy, built afresh at each call, and covers the whole test, not just the latest context.
  std::vector<essai::HoteFactice::Appel> pagesOuvertes() {
    std::vector<essai::HoteFactice::Appel> r;
    for (const auto& a : b.hote.appels)
      if (a.commande == "open_commercial_document") r.push_back(a);
    return r;
  }

  essai::Banc b{1774944900000, true};
  // Empty when TZ was not set before the test.
  std::optional<std::string> tzAvant_;
};

// The receipt of a partly paid sale, with each optional row present: discount, remainder, due date
// and seller.
TEST_F(Documents, RecuAvecResteARegler) {
  std::string page = pageRecu(b.env, vente());
  // rfind with position 0 can only match at the very start, so this is a "starts with" check that
  // stops there instead of searching the page.
  EXPECT_EQ(page.rfind("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Reçu REC-2026-000007</title>", 0), 0u);
  EXPECT_TRUE(contient(page, "width:76mm"));
  EXPECT_TRUE(contient(page, "<img class=\"logo\" alt=\"\" src=\"data:image/png;base64,"));
  std::string t = texte(page);
  const char* attendus[] = {
      "\nBoutique Awa\nNiamey V · Niamey\n",
      "\nReçu n° REC-2026-000007\n31/03/2026 09:15\nClient : Moussa Ali\n",
      "\n|Riz parfumé\n0,142 × 1" G "250|178",
      "\n|Huile 1 L\n2 × 2" G "500 − 300|4" G "700",
      "\n|Réparation\n1 × 333|333",
      "\n|Remise|− 211",
      "\n|TOTAL|5" G "000 FCFA",
      "\n|Payé (Espèces)|3" G "000 FCFA",
      "\n|Reste à payer|2" G "000 FCFA",
      "\n|Échéance|07/04/2026",
      "\nMerci et à bientôt · Ibrahim Sani\nZAMBU KOLI\n",
  };
  for (const char* a : attendus) EXPECT_TRUE(contient(t, a)) << a << "\n---\n" << t;
  EXPECT_TRUE(contient(page, "<strong>REC-2026-000007</strong>"));
  EXPECT_TRUE(contient(page, "<td><strong>Reste à payer</strong></td><td class=\"montant\"><strong>2" G "000 FCFA</strong></td>"));
  EXPECT_FALSE(contient(t, "ANNULÉ"));
  // Lines, then totals, then the closing line.
  EXPECT_LT(t.find("Riz parfumé"), t.find("Réparation"));
  // A missing text would give npos, the largest value. The presence checks above are what make
  // these comparisons meaningful.
  EXPECT_LT(t.find("Réparation"), t.find("TOTAL"));
  EXPECT_LT(t.find("Échéance"), t.find("Merci"));
}

// The opposite case: paid in full, cancelled, no customer and no stored shop. Optional rows must
// vanish rather than print empty or with a zero.
TEST_F(Documents, RecuPayeComptantAnnuleEtSansEntreprise) {
  Vente v = payeeComptant();
  v.annulee = true;
  v.mode = "Mobile money";
  b.stockage.supprimer(cle::structure);
  std::string t = texte(pageRecu(b.env, v));
  EXPECT_TRUE(contient(t, "\nZAMBU KOLI\nReçu n°")) << t;  // product name as heading, no place line
  EXPECT_TRUE(contient(t, "\n*** ANNULÉ ***")) << t;
  EXPECT_TRUE(contient(t, "|Payé (Mobile money)|4" G "878 FCFA"));
  // "Merci et à bientôt ·" with its dot must be absent, since the dot only introduces a seller's
  // name and this sale has none.
  for (const char* absent : {"Client", "Remise", "Reste à payer", "Échéance", "Merci et à bientôt ·"})
    EXPECT_FALSE(contient(t, absent)) << absent << "\n" << t;
  EXPECT_TRUE(contient(t, "\nMerci et à bientôt\n"));
}

// The invoice of the same partly paid sale. Unlike the receipt it has a column for the line
// discount, left empty when there is none, hence the two bars in a row after 1 250 FCFA.
TEST_F(Documents, Facture) {
  std::string page = pageFacture(b.env, vente());
  EXPECT_EQ(page.rfind("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Facture REC-2026-000007</title>", 0), 0u);
  EXPECT_TRUE(contient(page, "max-width:190mm"));
  std::string t = texte(page);
  const char* attendus[] = {
      "\nBoutique Awa\nSARL · Niamey V, Niamey\nAwa Issa",
      "\nFACTURE\nN° REC-2026-000007\nDate : 31/03/2026",
      "\nClient : Moussa Ali · +227 90 00 00 00\nQuartier Plateau",
      "|Désignation|Quantité|Prix unitaire|Remise|Montant",
      "\n|Riz parfumé|0,142|1" G "250 FCFA||178 FCFA",
      "\n|Huile 1 L|2|2" G "500 FCFA|300 FCFA|4" G "700 FCFA",
      "\n|Réparation|1|333 FCFA||333 FCFA",
      "\n|Remise sur le total|− 211 FCFA\n|TOTAL|5" G "000 FCFA\n|Déjà payé|3" G "000 FCFA\n|Reste à payer|2" G "000 FCFA",
      "\nÀ payer avant le 07/04/2026.",
      "\nDocument établi avec ZAMBU KOLI. Les montants s'entendent sans taxe, sauf mention contraire.",
  };
  for (const char* a : attendus) EXPECT_TRUE(contient(t, a)) << a << "\n---\n" << t;
  EXPECT_TRUE(contient(page, "<th class=\"montant\">Quantité</th>"));
  EXPECT_TRUE(contient(page, "<th>Désignation</th>"));
  // Five columns, so the label of a total spans four and its amount falls under the last one.
  EXPECT_TRUE(contient(page, "<tr class=\"total\"><td colspan=\"4\">TOTAL</td><td class=\"montant\">5" G "000 FCFA</td></tr>"));
  EXPECT_LT(t.find("Déjà payé"), t.find("À payer avant"));
  EXPECT_LT(t.find("À payer avant"), t.find("Document établi"));
  EXPECT_FALSE(contient(t, "ANNULÉE"));
}

// Covers an invoice without customer, then one whose customer id matches nothing in storage. Both
// must read the same.
TEST_F(Documents, FactureClientComptantPayeeOuAnnulee) {
  Vente v = payeeComptant();
  v.numero = "FAC-2026-000002";
  std::string t = texte(pageFacture(b.env, v));
  EXPECT_TRUE(contient(t, "\nClient : Client comptant\n")) << t;
  EXPECT_TRUE(contient(t, "|Reste à payer|0 FCFA")) << "shown even when nothing is left";
  EXPECT_FALSE(contient(t, "Remise sur le total"));
  EXPECT_FALSE(contient(t, "À payer avant"));
  EXPECT_FALSE(contient(t, "ANNULÉE"));

  // A customer no longer stored reads as a cash customer; a due date with
  // nothing left to pay is not printed.
  v.clientId = "parti";
  v.annulee = true;
  // The due date is set again while the sale stays fully paid, so its absence from the page can
  // only come from the zero remainder.
  v.echeance = "2026-04-07";
  std::string page = pageFacture(b.env, v);
  EXPECT_TRUE(contient(texte(page), "\nClient : Client comptant\n"));
  EXPECT_FALSE(contient(page, "À payer avant"));
  EXPECT_TRUE(contient(page, "<p class=\"annulee\">ANNULÉE</p>"));
  EXPECT_TRUE(contient(page, ".annulee{color:#b00;font-weight:bold}"));
}

// Shop, customer, number, line label and seller are typed by users, so each must reach the page as
// text and never as markup.
TEST_F(Documents, NomsHostilesEchappes) {
  const std::string hostile = "Awa & \"Fils\" <script>alert('x')</script>";
  const std::string echappe = "Awa &amp; &quot;Fils&quot; &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;";
  Structure s = lireStructure(b.stockage);
  s.nom = hostile;
  s.commune = hostile;
  s.responsable = hostile;
  enregistrerStructure(b.stockage, s);
  b.stockage.enregistrerCollection(
      cle::clients, {Json{{"id", "c1"}, {"nom", hostile}, {"telephone", hostile}, {"adresse", hostile}}});
  Vente v = vente();
  v.numero = "REC-<b>";
  v.lignes[0].libelle = hostile;
  v.vendeur = hostile;
  for (const std::string& page : {pageRecu(b.env, v), pageFacture(b.env, v)}) {
    EXPECT_FALSE(contient(page, "<script>alert")) << page;
    // The templates use <strong>, not <b>, so a bare <b> could only come from the sale's number.
    EXPECT_FALSE(contient(page, "<b>"));
    EXPECT_TRUE(contient(page, "REC-&lt;b&gt;"));
    // Four is a floor, not an exact count: the two pages do not print the same fields.
    EXPECT_GE(compter(page, echappe), 4u);
  }
}

TEST_F(Documents, RemisAuPosteAvecReferenceEtType) {
  Contexte ctx(b.env, b.session);
  imprimerRecu(ctx, vente());
  imprimerFacture(ctx, vente());
  auto pages = pagesOuvertes();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].arguments["reference"], "REC-2026-000007");
  EXPECT_EQ(pages[0].arguments["kind"], "Reçu");
  // The page is built a second time and must match byte for byte, so building it has to depend on
  // the sale and stored data alone.
  EXPECT_EQ(pages[0].arguments["html"], pageRecu(b.env, vente()));
  EXPECT_EQ(pages[1].arguments["kind"], "Facture");
  EXPECT_EQ(pages[1].arguments["html"], pageFacture(b.env, vente()));
  EXPECT_TRUE(ctx.effets().empty());
}

TEST_F(Documents, PageTropGrandeOuRefuseeParLePoste) {
  // A sale of thousands of long lines gives a page above what the host opens:
  // it is not sent, and the message says why.
  Vente enorme = vente();
  // 9 000 labels of 200 characters already weigh 1.8 million bytes, and the row markup takes the
  // page over the limit. The assertion below guards this assumption if the markup gets lighter.
  enorme.lignes.assign(9000, {"", std::string(200, 'x'), 1, 1, 0, Json()});
  ASSERT_GT(pageFacture(b.env, enorme).size(), TAILLE_MAX_IMPRIMABLE);
  {
    Contexte ctx(b.env, b.session);
    EXPECT_NO_THROW(imprimerFacture(ctx, enorme));
    EXPECT_TRUE(pagesOuvertes().empty());
    ASSERT_EQ(ctx.effets().size(), 1u);
    EXPECT_EQ(ctx.effets()[0]["type"], "alerte");
    std::string m = ctx.effets()[0]["message"];
    EXPECT_TRUE(m.starts_with("Ce document est trop volumineux pour être ouvert (")) << m;
    EXPECT_TRUE(m.ends_with(" Mo, au plus 2 Mo).")) << m;
  }
  // Right at the limit it goes.
  {
    Contexte ctx(b.env, b.session);
    // "<!doctype html>" is 15 characters long, so the padding brings the page to exactly the
    // limit. One more space must be refused.
    std::string page = "<!doctype html>" + std::string(TAILLE_MAX_IMPRIMABLE - 15, ' ');
    EXPECT_TRUE(ouvrirImprimable(ctx, page, "REC-1", "Reçu", "Conseil."));
    EXPECT_FALSE(ouvrirImprimable(ctx, page + " ", "REC-1", "Reçu", "Choisissez une période plus courte."));
    EXPECT_EQ(pagesOuvertes().size(), 1u);
    EXPECT_EQ(essai::Banc::effets(Json{{"effets", ctx.effets()}}, "alerte"),
              std::vector<std::string>{
                  "Ce document est trop volumineux pour être ouvert (2,1 Mo, au plus 2 Mo). Choisissez une période plus courte."});
  }
  // Every refusal of the host is shown, and the caller goes on (no throw).
  for (const char* refus : {"Document HTML invalide ou trop volumineux", "Navigateur indisponible : introuvable",
                            "Ouverture du document echouee : exit code: 3"}) {
    // The canned answer replaces the previous one at each turn, and a new context keeps the alerts
    // of each refusal apart.
    b.hote.reponses["open_commercial_document"] = ResultatHote::echec(refus);
    Contexte ctx(b.env, b.session);
    EXPECT_NO_THROW(imprimerRecu(ctx, vente()));
    EXPECT_EQ(essai::Banc::effets(Json{{"effets", ctx.effets()}}, "alerte"),
              std::vector<std::string>{std::string("Le document n'a pas pu être ouvert : ") + refus});
  }
}

// 60 requests of 200 labels make 12 000 labels, whose 120-character names alone take 1.44 million
// bytes before markup. The advice at the end of the message is the one given for labels.
TEST_F(Documents, PlancheDEtiquettesTropGrande) {
  std::vector<DemandeEtiquette> demandes;
  for (int i = 0; i < 60; ++i) demandes.push_back({std::string(120, 'n'), 1500, "KB" + std::to_string(i), "", 200});
  ASSERT_GT(pageEtiquettes(demandes).size(), TAILLE_MAX_IMPRIMABLE);
  Contexte ctx(b.env, b.session);
  imprimerEtiquettes(ctx, demandes);
  EXPECT_TRUE(pagesOuvertes().empty());
  auto messages = essai::Banc::effets(Json{{"effets", ctx.effets()}}, "alerte");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].ends_with("au plus 2 Mo). Imprimez moins d'étiquettes à la fois.")) << messages[0];
}

// With a bench that has no host, the page leaves as an effect that opens a browser tab, and
// carries a fallback file name made of the type and the reference.
TEST_F(Documents, DansUnNavigateurSansPoste) {
  essai::Banc nu;
  Contexte ctx(nu.env, nu.session);
  imprimerFacture(ctx, vente());
  imprimerRecu(ctx, vente());
  Json r{{"effets", ctx.effets()}};
  auto pages = essai::Banc::effets(r, "ouvrirOnglet", "html");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0].starts_with("<!doctype html>"));
  EXPECT_EQ(essai::Banc::effets(r, "ouvrirOnglet", "nomSecours"),
            (std::vector<std::string>{"Facture-REC-2026-000007.html", "Reçu-REC-2026-000007.html"}));
}

TEST_F(Documents, ImprimerUneVenteStockee) {
  b.stockage.ecrireTexte(cle::sauvegardeAutoActive, "non");
  b.stockage.enregistrerCollection(cle::ventes, {vente().versJson()});
  b.ouvrir("ventes-achats");
  auto r = b.envoyer("documents.recu", Json::object(), "v1");
  EXPECT_TRUE(essai::Banc::effets(r, "alerte").empty());
  EXPECT_FALSE(r.contains("html"));
  r = b.envoyer("documents.facture", Json::object(), "v1");
  auto pages = pagesOuvertes();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].arguments["kind"], "Reçu");
  EXPECT_EQ(pages[1].arguments["kind"], "Facture");
  // The sale has gone through JSON and storage, yet gives the same page as the one in memory:
  // every printed field must survive versJson and the reading back.
  EXPECT_EQ(pages[1].arguments["html"], pageFacture(b.env, vente()));

  r = b.envoyer("documents.recu", Json::object(), "inconnue");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"), std::vector<std::string>{"Vente introuvable."});
  // An unknown action of the "documents" family is refused as not permitted, before any question
  // of whether the sale exists.
  r = b.envoyer("documents.supprimer", Json::object(), "v1");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
  // Only from the sales module.
  b.envoyer("coquille.ouvrir", Json::object(), "catalogue");
  r = b.envoyer("documents.recu", Json::object(), "v1");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne donne pas accès à ce module."});
  // Still the two pages opened at the start: none of the three refused events reached the host.
  EXPECT_EQ(pagesOuvertes().size(), 2u);
}

}  // namespace
}  // namespace kobel
