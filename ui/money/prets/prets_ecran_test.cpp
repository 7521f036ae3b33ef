/*
 * Drives the "banque" screen through named actions and checks both the HTML that comes back and
 * what reaches the store. Both tests run on a bench with a fixed clock, so due dates and loan
 * numbers can be compared as literal text. Each kept response replaces the previous page in `r`,
 * while the loan is read or saved through the loan functions, because its id is needed to form the
 * payment actions. The steps of a test share one store, so their order matters: a loan must be
 * saved before it can be paid.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/formats.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/prets/prets.hpp"

namespace kobel {
namespace {

using essai::Banc;

bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

// Cuts the loan's row from its test id to the next "</tr>", so that text in another row cannot
// satisfy a check. An absent loan gives an empty string, in which a check that some text is
// missing also succeeds; pair such a check with one for text that must be there.
std::string ligne(const Json& r, const std::string& numero) {
  const std::string h = Banc::html(r);
  const size_t p = h.find("data-testid=\"pret-" + numero + "\"");
  if (p == std::string::npos) return "";
  return h.substr(p, h.find("</tr>", p) - p);
}

Json formulaire(Json champs) {
  champs["formulaire"] = "1";
  return champs;
}

}  // namespace

TEST(EcranBanque, NouveauPretApercuEnregistrementEtPaiement) {
  Banc b(1774944900000, true);  // 2026-03-31
  auto r = b.ouvrir("banque");
  EXPECT_TRUE(contient(r, "Aucun prêt enregistré."));
  EXPECT_TRUE(contient(r, "Capital restant dû"));

  // The dialog's defaults: 12 months, rate 0, first due a month on (the 30th), the bank account, money arrived.
  r = b.envoyer("banque.nouveau");
  const std::string h = Banc::html(r);
  EXPECT_NE(h.find("name=\"dureeMois\" value=\"12\""), std::string::npos);
  EXPECT_NE(h.find("value=\"2026-04-30\""), std::string::npos);
  EXPECT_NE(h.find("<option value=\"banque\" selected"), std::string::npos);
  EXPECT_NE(h.find("name=\"argentArrive\" value=\"oui\" checked"), std::string::npos);

  // The preview follows what is typed.
  const Json champs = formulaire({{"preteur", "Banque Atlantique"},
                                  {"montant", "1 200 000"},
                                  {"tauxAnnuel", "12"},
                                  {"dureeMois", "12"},
                                  {"premiereEcheance", "2026-04-30"},
                                  {"methode", "annuites"},
                                  {"frais", "15 000"},
                                  {"compteId", "banque"},
                                  {"argentArrive", true}});
  r = b.envoyer("banque.brouillon", champs);
  // In order: the monthly instalment, the interest over the 12 months, and that interest plus the
  // fees, 79 423 + 15 000 = 94 423.
  EXPECT_TRUE(contient(r, formatMontant(106619)));
  EXPECT_TRUE(contient(r, formatMontant(79423)));
  EXPECT_TRUE(contient(r, formatMontant(94423)));

  // A number the reader refuses stays at its field; nothing is written.
  Json faux = champs;
  faux["dureeMois"] = "douze";
  r = b.envoyer("banque.enregistrer", faux);
  EXPECT_TRUE(contient(r, "aria-invalid=\"true\""));
  EXPECT_TRUE(lirePrets(b.env).empty());
  // "400" does read as a number but lies beyond the 360 months allowed, so this covers the range
  // refusal, where "douze" covered the reading.
  faux["dureeMois"] = "400";
  r = b.envoyer("banque.enregistrer", faux);
  EXPECT_TRUE(contient(r, "Indiquez le montant et la durée."));
  EXPECT_TRUE(lirePrets(b.env).empty());

  r = b.envoyer("banque.enregistrer", champs);
  EXPECT_EQ(b.session.toast, "✓ Prêt PRT-2026-000001 enregistré");
  EXPECT_FALSE(contient(r, "dialogue-pret"));
  // The response is not kept: `r` still holds the page of the first save, which the row checks
  // below read.
  b.envoyer("banque.enregistrer", champs);  // a second click saves nothing more
  ASSERT_EQ(lirePrets(b.env).size(), 1u);
  const Pret p = lirePrets(b.env).front();
  std::string l = ligne(r, p.numero);
  EXPECT_NE(l.find("Banque Atlantique"), std::string::npos);
  EXPECT_NE(l.find(formatMontant(106619)), std::string::npos);
  EXPECT_NE(l.find("n° 1 sur 12"), std::string::npos);
  EXPECT_NE(l.find(formatMontant(94423)), std::string::npos);

  // "Payer l'échéance" names its instalment: a replayed click pays once.
  r = b.envoyer("banque.payer", Json::object(), p.id + "|1");
  EXPECT_EQ(b.session.toast, "✓ Échéance payée");
  r = b.envoyer("banque.payer", Json::object(), p.id + "|1");
  EXPECT_EQ(Banc::effets(r, "alerte"), (std::vector<std::string>{"Cette échéance est déjà payée."}));
  // The money received, the fees and one instalment; the refused replay added nothing.
  EXPECT_EQ(operationsDuPret(b.env, p.id).size(), 3u);
  l = ligne(r, p.numero);
  EXPECT_NE(l.find("n° 2 sur 12"), std::string::npos);
  // 1 200 000 less the 94 619 of principal in instalment 1; the 12 000 of interest paid with it
  // does not reduce the debt.
  EXPECT_NE(l.find(formatMontant(1105381)), std::string::npos);

  // The schedule: paid instalments badged, the CSV under its lower-case name.
  r = b.envoyer("banque.detail", Json::object(), p.id);
  EXPECT_TRUE(contient(r, "PRT-2026-000001 · Banque Atlantique"));
  const std::string e1 = Banc::html(r).substr(Banc::html(r).find("data-testid=\"echeance-1\""), 600);
  EXPECT_NE(e1.find("Payée"), std::string::npos);
  const std::string e2 = Banc::html(r).substr(Banc::html(r).find("data-testid=\"echeance-2\""), 600);
  // The cut at "</tr>" confines the search to row 2, whatever the rows after it contain.
  EXPECT_EQ(e2.substr(0, e2.find("</tr>")).find("Payée"), std::string::npos);
  b.envoyer("banque.exporter", Json::object(), p.id);
  ASSERT_FALSE(b.hote.appels.empty());
  EXPECT_EQ(b.hote.appels.back().commande, "save_report_csv");
  EXPECT_EQ(b.hote.appels.back().arguments["filename"], "echeancier-prt-2026-000001.csv");
  // Eleven months after 2026-04-30 is 2027-03-30, so this row shows that the file reaches the last
  // instalment.
  EXPECT_NE(b.hote.appels.back().arguments["content"].get<std::string>().find("\"12\";\"2027-03-30\""),
            std::string::npos);
}

TEST(EcranBanque, PretRembourseQuitteLesPretsEnCours) {
  Banc b(1774944900000, true);
  lireComptes(b.env);
  SaisiePret s;
  s.preteur = "Tontine du marché";
  s.montant = 1000;
  s.dureeMois = 3;
  s.premiereEcheance = "2026-04-15";
  s.compteId = "caisse";
  const Pret p = enregistrerPret(b.env, s);
  auto r = b.ouvrir("banque");
  EXPECT_TRUE(contient(r, "data-testid=\"prets-en-cours\""));
  // Instalments are accepted only in schedule order, hence the rising number; `r` ends up with the
  // page after the last payment.
  for (int n = 1; n <= 3; ++n) r = b.envoyer("banque.payer", Json::object(), p.id + "|" + std::to_string(n));
  const std::string l = ligne(r, p.numero);
  EXPECT_NE(l.find("Remboursé"), std::string::npos);
  EXPECT_EQ(l.find("Payer l'échéance"), std::string::npos);
  const std::string h = Banc::html(r);
  const size_t c = h.find("data-testid=\"prets-en-cours\"");
  // Were the test id missing, `c` would be npos and substr would throw, so the test would still
  // fail.
  EXPECT_NE(h.substr(c, 300).find(">0<"), std::string::npos) << h.substr(c, 300);
}

}  // namespace kobel
