/*
 * Checks the command line reader by calling it directly, without starting a server. One test
 * covers the defaults and the accepted forms, the other the refused lines and the highest port.
 * Each call builds new options, so nothing carries over from one case to the next.
 */
#include "host/options_dev.hpp"

#include <gtest/gtest.h>

using kobel::hote::lireOptionsDev;

TEST(OptionsDev, ValeursParDefautEtOptions) {
  auto r = lireOptionsDev({});
  ASSERT_EQ(r.erreur, "");
  EXPECT_EQ(r.options.port, 1420);
  EXPECT_EQ(r.options.donnees, "");
  EXPECT_FALSE(r.options.hote);
  EXPECT_FALSE(r.options.outil());
  EXPECT_FALSE(r.options.lectureCles);

  EXPECT_EQ(r.options.delaiLectureS, 1);
  EXPECT_FALSE(r.options.horlogeMs) << "the system's clock";

  r = lireOptionsDev({"--port", "0", "--donnees", "/tmp/d", "--hote", "--lecture-cles", "--delai-lecture", "10"});
  ASSERT_EQ(r.erreur, "");
  EXPECT_EQ(r.options.port, 0);
  EXPECT_EQ(r.options.donnees, "/tmp/d");
  EXPECT_TRUE(r.options.hote);
  EXPECT_TRUE(r.options.lectureCles);
  EXPECT_EQ(r.options.delaiLectureS, 10);
  EXPECT_FALSE(r.options.outil()) << "the server still runs";

  r = lireOptionsDev({"--horloge", "2026-06-15T10:00:00Z"});
  ASSERT_EQ(r.erreur, "");
  // 20619 days and 10 hours after the epoch, in milliseconds: 1781481600000 + 36000000. The next
  // line gives the same instant from a zone one hour ahead.
  EXPECT_EQ(r.options.horlogeMs, 1781517600000LL);
  EXPECT_EQ(lireOptionsDev({"--horloge", "2026-06-15T11:00:00+01:00"}).options.horlogeMs, 1781517600000LL);

  // Reading the line does not open "/f"; the path is only stored.
  r = lireOptionsDev({"--ecrire-cle", "kobel-durim-a-v1", "[]", "--ecrire-cle-fichier", "kobel-durim-b-v1", "/f"});
  ASSERT_EQ(r.erreur, "");
  ASSERT_EQ(r.options.cles.size(), 1u);
  EXPECT_EQ(r.options.cles[0].second, "[]");
  ASSERT_EQ(r.options.clesDepuisFichier.size(), 1u);
  EXPECT_TRUE(r.options.outil());
}

TEST(OptionsDev, MauvaisArguments) {
  // The numbers sit just past the limits: 65536, 0 and 601. "123456" is refused by its length, and
  // "--bizarre" shows that a good option before it does not hide a bad one.
  const std::vector<std::vector<std::string>> cas = {
      {"--port"}, {"--port", "abc"}, {"--port", "-1"}, {"--port", "65536"}, {"--port", "123456"},
      {"--donnees"}, {"--donnees", ""}, {"--ecrire-cle", "cle"}, {"--hote", "--bizarre"}, {"1420"},
      {"--delai-lecture"}, {"--delai-lecture", "0"}, {"--delai-lecture", "601"}, {"--delai-lecture", "1.5"},
      // An instant needs its time and its zone: a bare date or a local time would depend on the machine.
      {"--horloge"}, {"--horloge", "demain"}, {"--horloge", "2026-06-15"}, {"--horloge", "2026-06-15T10:00:00"},
      {"--horloge", "2026-02-30T10:00:00Z"}, {"--horloge", "2026-06-15T10:00Z"},
  };
  for (const auto& args : cas) EXPECT_NE(lireOptionsDev(args).erreur, "") << args[0];
  EXPECT_EQ(lireOptionsDev({"--port", "65535"}).options.port, 65535);
}
