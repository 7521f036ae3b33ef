// The local calendar, in Niamey time (UTC+1, no summer time), as the tests run.
#include "ui/core/temps.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace kobel {

// An instant is first turned into the local day it falls in and the days are then added to that
// date, so two instants of the same local day give the same answer whatever their hour.
TEST(Temps, AjouterJours) {
  EXPECT_EQ(ajouterJours("2026-03-30T00:10:00.000Z", 7), "2026-04-06");
  // 22:59Z is 23:59 local, the last minute of 30 March, so the result is the same as for 00:10Z
  // above.
  EXPECT_EQ(ajouterJours("2026-03-30T22:59:00.000Z", 7), "2026-04-06");
  EXPECT_EQ(ajouterJours("2026-03-30T23:30:00.000Z", 7), "2026-04-07");  // already 31 March in Niamey
  EXPECT_EQ(ajouterJours("2026-03-30", 7), "2026-04-06");
  // Spaces around the date are accepted and the count may be negative: 29 days back from 30 March
  // is 1 March, and the thirtieth lands on 28 February.
  EXPECT_EQ(ajouterJours(" 2026-03-30 ", -30), "2026-02-28");
  EXPECT_EQ(ajouterJours("2026-12-28T10:00:00.000Z", 7), "2027-01-04");
  EXPECT_EQ(ajouterJours("2028-02-28", 1), "2028-02-29");
  EXPECT_EQ(ajouterJours("pas une date", 7), "");
  // This text has the shape of a date but no such day exists. The answer is "" and not a date
  // rolled over into March.
  EXPECT_EQ(ajouterJours("2026-02-30", 1), "");
}

// Expected values are written in UTC, so a local midnight shows as 23:00Z of the day before: 31
// March starts at 2026-03-30T23:00Z.
TEST(Temps, DebutsLocauxDuJourDuMoisEtDeLAnnee) {
  struct Cas {
    int64_t ms;
    std::string jour, lendemain, mois, moisSuivant, annee, anneeSuivante;
  };
  for (const auto& c : std::vector<Cas>{
           // 2026-03-31T08:15Z.
           {1774944900000, "2026-03-30T23:00:00.000Z", "2026-03-31T23:00:00.000Z", "2026-02-28T23:00:00.000Z",
            "2026-03-31T23:00:00.000Z", "2025-12-31T23:00:00.000Z", "2026-12-31T23:00:00.000Z"},
           // 31 December 23:59 local, then 1 January 00:01 local: two years.
           {1798757940000, "2026-12-30T23:00:00.000Z", "2026-12-31T23:00:00.000Z", "2026-11-30T23:00:00.000Z",
            "2026-12-31T23:00:00.000Z", "2025-12-31T23:00:00.000Z", "2026-12-31T23:00:00.000Z"},
           {1798758060000, "2026-12-31T23:00:00.000Z", "2027-01-01T23:00:00.000Z", "2026-12-31T23:00:00.000Z",
            "2027-01-31T23:00:00.000Z", "2026-12-31T23:00:00.000Z", "2027-12-31T23:00:00.000Z"},
       }) {
    // The rows share the same six checks, so a failure message needs the instant to tell which row
    // it comes from.
    SCOPED_TRACE(instantIso(c.ms));
    EXPECT_EQ(instantIso(minuitLocal(c.ms)), c.jour);
    EXPECT_EQ(instantIso(minuitLocal(c.ms, 1)), c.lendemain);
    EXPECT_EQ(instantIso(debutMoisLocal(c.ms)), c.mois);
    EXPECT_EQ(instantIso(debutMoisLocal(c.ms, 1)), c.moisSuivant);
    EXPECT_EQ(instantIso(debutAnneeLocale(c.ms)), c.annee);
    EXPECT_EQ(instantIso(debutAnneeLocale(c.ms, 1)), c.anneeSuivante);
  }
  // Back across the year, and a day 0 of the month.
  EXPECT_EQ(instantIso(debutMoisLocal(1798758060000, -13)), "2025-11-30T23:00:00.000Z");
  // 2026 has 365 days: 365 days back from 1 January 2027 is 1 January 2026, and one more gives 31
  // December 2025, whose midnight is 23:00Z on the 30th.
  EXPECT_EQ(instantIso(minuitLocal(1798758060000, -366)), "2025-12-30T23:00:00.000Z");  // 31 December 2025
}

// The end is tomorrow's midnight even for a week or a month. On Tuesday 31 March "semaine" runs
// from Monday 30 March to 1 April, not to the following Monday.
TEST(Temps, PeriodesEnMinuitsLocaux) {
  // TZ=Africa/Niamey (UTC+1, no summer time). 2026-03-31 is a Tuesday.
  struct Cas {
    int64_t maintenant;
    std::string cle, debut, fin;
  };
  const int64_t mardi = 1774944900000;         // 2026-03-31T08:15Z
  const int64_t mercrediLocal = 1774999800000;  // 2026-03-31T23:30Z: already 1 April locally
  for (const auto& [m, cle, debut, fin] : std::vector<Cas>{
           {mardi, "jour", "2026-03-30T23:00:00.000Z", "2026-03-31T23:00:00.000Z"},
           {mardi, "semaine", "2026-03-29T23:00:00.000Z", "2026-03-31T23:00:00.000Z"},
           {mardi, "mois", "2026-02-28T23:00:00.000Z", "2026-03-31T23:00:00.000Z"},
           {mardi, "tout", "0000", "9999"},
           {mardi, "n'importe", "0000", "9999"},
           {mercrediLocal, "jour", "2026-03-31T23:00:00.000Z", "2026-04-01T23:00:00.000Z"},
           {mercrediLocal, "mois", "2026-03-31T23:00:00.000Z", "2026-04-01T23:00:00.000Z"},
           {1774742400000, "semaine", "2026-03-22T23:00:00.000Z", "2026-03-29T23:00:00.000Z"},  // Sunday 29 March 00:00Z
           // Sunday evening (2026-04-04T22:00Z): the week started six days before.
           {1775340000000, "semaine", "2026-03-29T23:00:00.000Z", "2026-04-04T23:00:00.000Z"},
           // The year's last day: tomorrow is in the next year.
           {1798757940000, "mois", "2026-11-30T23:00:00.000Z", "2026-12-31T23:00:00.000Z"},  // 31 Dec 23:59 local
           {1798758060000, "jour", "2026-12-31T23:00:00.000Z", "2027-01-01T23:00:00.000Z"},  // 1 Jan 00:01 local
       }) {
    Periode p = periodeCourante(cle, m);
    EXPECT_EQ(bornesPeriode(cle, m).debut, p.debut);
    EXPECT_EQ(p.debut, debut) << cle << " " << m;
    EXPECT_EQ(p.fin, fin) << cle << " " << m;
  }
}

// When the target month is too short the day is cut to its last one, as 31 January 2024 plus one
// month gives 29 February. Going back 13 months from 31 January 2025 keeps the 31, since December
// has it. Month 13 and a one-digit month are no dates, so those texts come back as they were.
TEST(Temps, AjouterMois) {
  struct Cas {
    std::string date;
    int n;
    std::string attendu;
  };
  for (const auto& [date, n, attendu] : std::vector<Cas>{
           {"2024-01-31", 1, "2024-02-29"},
           {"2025-01-15", -1, "2024-12-15"},
           {"2025-11-30", 3, "2026-02-28"},
           {"2025-03-31", -1, "2025-02-28"},
           {"2025-01-31", -13, "2023-12-31"},
           {"2025-01-01", -12, "2024-01-01"},
           {"2025-06-15", 0, "2025-06-15"},
           {"2025-06-15", 120, "2035-06-15"},
           {"", 1, ""},
           {"pas une date", 2, "pas une date"},
           {"2025-13-01", 1, "2025-13-01"},
           {"2025-1-01", 1, "2025-1-01"},
       })
    EXPECT_EQ(ajouterMois(date, n), attendu) << date << " " << n;
}

TEST(Temps, HorlogeDecaleePartDeLInstantDonneEtAvance) {
  const int64_t depart = 1781517600000;  // 2026-06-15T10:00:00Z
  HorlogeDecalee h(depart);
  const int64_t a = h.maintenantMs();
  EXPECT_GE(a, depart);
  // The second of slack covers the time between making the clock and reading it.
  EXPECT_LT(a, depart + 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // sleep_for blocks for at least the time asked, so only a lower bound is checked; a busy machine
  // may sleep longer.
  EXPECT_GE(h.maintenantMs(), a + 20);
}

// The day a record's date falls on; the minute kept between calls follows a change of zone.
TEST(Temps, JourLocal) {
  // 23:30Z is 00:30 local the next day, and February 2026 has 28 days, hence 1 March.
  EXPECT_EQ(jourLocal("2026-02-28T23:30:00.000Z"), "2026-03-01");
  EXPECT_EQ(jourLocal("2026-02-28T23:30:59.999Z"), "2026-03-01");
  EXPECT_EQ(jourLocal("2026-02-28T22:59:00.000Z"), "2026-02-28");
  EXPECT_EQ(jourLocal("2026-02-28T23:30:00+00:00"), "2026-03-01");
  EXPECT_EQ(jourLocal("2026-02-31"), "2026-02-31");  // a bare date stays as written
  EXPECT_EQ(jourLocal("pas une date"), "pas une da");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string avant = std::getenv("TZ") ? std::getenv("TZ") : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // The same text as in the first check now gives another day, so a result remembered under the
  // former zone would fail here.
  EXPECT_EQ(jourLocal("2026-02-28T23:30:00.000Z"), "2026-02-28");
  if (avant.empty()) unsetenv("TZ");
  else setenv("TZ", avant.c_str(), 1);
  // The zone belongs to the whole process: it is put back and read again by the C library before
  // the last check, which must find the local day of the start.
  tzset();
  EXPECT_EQ(jourLocal("2026-02-28T23:30:00.000Z"), "2026-03-01");
}

}  // namespace kobel
