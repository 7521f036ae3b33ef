/*
 * Checks the exact text built for a table, then what saving it does in a browser, under the host
 * and in English. The layout tests call the builder directly and need no session. The saving tests
 * start a bench, send it the start event, and run the save in a Contexte over the bench's
 * environment and session. They then read the effects queued in that Contexte, the calls recorded
 * by the host and the notice kept in the session.
 */
#include "ui/core/csv.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/core/banc_essai.hpp"
#include "ui/core/localisation.hpp"

namespace kobel {

TEST(Csv, MiseEnPage) {
  std::string csv = construireCsv({"Numéro", "Montant"}, {
                                                           {"=SOMME(A1:A9)", -5},
                                                           {"Il a dit \"oui\"", 12.5},
                                                           {nullptr, 1500},
                                                           {" \t+33 90 00 00 00", "@moi"},
                                                           {"\u00A0-abc", "5-2"},
                                                           {"-5", 0.1 + 0.2},
                                                           {"", 1e21},
                                                           {"ligne 1\nligne 2", std::nan("")},
                                                       });
  // The text "5-2" is unchanged because its sign is not first. The no-break space counts as white
  // space, so the dash behind it is found. NaN gives an empty cell, and the line feed inside a
  // cell stays a lone line feed between its quotes.
  std::string attendu =
      "\uFEFF\"Numéro\";\"Montant\"\r\n"
      "\"'=SOMME(A1:A9)\";\"-5\"\r\n"       // a formula sign gets an apostrophe, a number none
      "\"Il a dit \"\"oui\"\"\";\"12.5\"\r\n"  // quotes doubled
      "\"\";\"1500\"\r\n"                     // nothing is an empty cell
      "\"' \t+33 90 00 00 00\";\"'@moi\"\r\n"  // also after white space
      "\"'\u00A0-abc\";\"5-2\"\r\n"
      "\"'-5\";\"0.30000000000000004\"\r\n"   // numbers as JavaScript writes them
      "\"\";\"1e+21\"\r\n"
      "\"ligne 1\nligne 2\";\"\"";            // no line break after the last row
  EXPECT_EQ(csv, attendu);
}

TEST(Csv, EnTeteSeul) {
  EXPECT_EQ(construireCsv({"Date", "Compte"}, {}), "\uFEFF\"Date\";\"Compte\"");
  // A boolean is neither text nor number, so it falls through to the empty cell.
  EXPECT_EQ(CelluleCsv::depuisJson(Json(true)).texte(), "");
  EXPECT_EQ(CelluleCsv::depuisJson(Json(-300)).texte(), "-300");
  EXPECT_EQ(CelluleCsv::depuisJson(Json("+1")).texte(), "'+1");
  EXPECT_EQ(CelluleCsv(static_cast<size_t>(42)).texte(), "42");
}

TEST(Csv, EnregistrementDansLeNavigateur) {
  essai::Banc b;
  b.envoyer("demarrer");
  Contexte ctx(b.env, b.session);
  auto lieu = enregistrerCsv(ctx, "ventes-jour.csv", "\uFEFF\"A\"");
  // Stops the test here when nothing was returned, since the next line dereferences the result.
  ASSERT_TRUE(lieu);
  EXPECT_EQ(*lieu, "Téléchargements du navigateur / ventes-jour.csv");
  ASSERT_EQ(ctx.effets().size(), 2u);  // the download, then the notice's timer
  const Json& t = ctx.effets()[0];
  EXPECT_EQ(t["type"], "telecharger");
  EXPECT_EQ(t["nom"], "ventes-jour.csv");
  EXPECT_EQ(t["mime"], "text/csv;charset=utf-8");
  EXPECT_EQ(t["texte"], "\uFEFF\"A\"");
  EXPECT_EQ(b.session.toast, "✓ CSV enregistré : Téléchargements du navigateur / ventes-jour.csv");
}

TEST(Csv, EnregistrementSousLHote) {
  essai::Banc b(1774944900000, true);
  b.envoyer("demarrer");
  // The reply is filed under the command's name and must be set before the save that asks for it.
  b.hote.reponses["save_report_csv"] = ResultatHote::succes("/home/awa/Téléchargements/ventes-jour.csv");
  {
    Contexte ctx(b.env, b.session);
    auto lieu = enregistrerCsv(ctx, "ventes-jour.csv", "contenu");
    EXPECT_EQ(lieu, "/home/awa/Téléchargements/ventes-jour.csv");
    ASSERT_EQ(b.hote.appels.size(), 1u);
    EXPECT_EQ(b.hote.appels[0].commande, "save_report_csv");
    EXPECT_EQ(b.hote.appels[0].arguments, (Json{{"filename", "ventes-jour.csv"}, {"content", "contenu"}}));
    EXPECT_EQ(b.session.toast, "✓ CSV enregistré : /home/awa/Téléchargements/ventes-jour.csv");
  }
  // A failure is shown in a message box, and nothing is announced.
  b.session.toast.clear();
  b.hote.reponses["save_report_csv"] = ResultatHote::echec("Commande inconnue : save_report_csv");
  // A new Contexte starts with no effects, so the single one counted below is the message box. The
  // notice lives in the session, which outlasts the Contexte, hence the clearing above: the first
  // save's text would otherwise still be there.
  Contexte ctx(b.env, b.session);
  EXPECT_FALSE(enregistrerCsv(ctx, "ventes-jour.csv", "contenu"));
  ASSERT_EQ(ctx.effets().size(), 1u);
  EXPECT_EQ(ctx.effets()[0]["type"], "alerte");
  EXPECT_EQ(ctx.effets()[0]["message"], "Commande inconnue : save_report_csv");
  EXPECT_TRUE(b.session.toast.empty());
}

TEST(Csv, MessagesDansLaLangueDeLInterface) {
  essai::Banc b;
  // The language is stored before the start event, so the session begins with it already chosen.
  b.stockage.ecrireTexte("kobel-durim-langue", "en");
  b.envoyer("demarrer");
  Contexte ctx(b.env, b.session);
  enregistrerCsv(ctx, "marges.csv", "x");
  EXPECT_EQ(b.session.toast, "✓ CSV saved: Browser downloads / marges.csv");
  // The language is set without reference to the bench, so it would outlive this test; French is
  // put back for those that follow.
  definirLangue("fr", {});
}

}  // namespace kobel
