/*
 * Checks the number, amount and date formatters against fixed texts, in French and English and
 * under several countries and time zones. Language, country and the process time zone are global
 * state, so the fixture puts back the first two after each test and a helper puts back the third
 * around the code it runs.
 */
#include "ui/core/formats.hpp"
#include "ui/core/codes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ui/core/localisation.hpp"
#include "ui/core/pays.hpp"

namespace kobel {

namespace {
const char* const NNBSP = "\u202F";

// "1 235" written with plain spaces -> grouped with narrow no-break spaces.
std::string fr(std::string s) {
  // Only for the number: the space before a currency stays plain, so " FCFA" is added outside this
  // call.
  std::string r;
  for (char c : s) r += c == ' ' ? std::string(NNBSP) : std::string(1, c);
  return r;
}

struct Formats : ::testing::Test {
  void TearDown() override {
    definirLangue("fr", {});
    definirPays("NE");
  }
};

// Runs f with the process time zone set to tz.
template <class F>
void dansFuseau(const char* tz, F f) {
  // Copied into a string before setenv, which may invalidate the pointer getenv gave.
  const char* avant = std::getenv("TZ");
  std::string ancien = avant ? avant : "";
  setenv("TZ", tz, 1);
  tzset();
  f();
  if (avant) setenv("TZ", ancien.c_str(), 1);
  else unsetenv("TZ");
  // The C library rereads TZ here; without this call local times could stay in the zone just
  // tested.
  tzset();
}
}  // namespace

// Expected texts are those of a browser's Intl.NumberFormat for fr-FR and en-GB.
TEST_F(Formats, NombresEtMontantsDansLesDeuxLocales) {
  struct Cas {
    double x;
    std::string francais, anglais;
  };
  // In 999.9996 the fourth decimal, 6, rounds up 999 999 and the carry runs through every nine,
  // giving 1000 with no decimals left.
  const Cas nombres[] = {
      {1234.5678, fr("1 234,568"), "1,234.568"},
      {1.0005, "1,001", "1.001"},  // rounded on the shortest decimal form
      {2.0005, "2,001", "2.001"},
      {0.0004, "0", "0"},
      {-0.0001, "0", "0"},  // never "-0"
      {-1234567.891, fr("-1 234 567,891"), "-1,234,567.891"},
      {12.5, "12,5", "12.5"},
      {999.9996, fr("1 000"), "1,000"},
      {0.1 + 0.2, "0,3", "0.3"},
      {1e21, fr("1 000 000 000 000 000 000 000"), "1,000,000,000,000,000,000,000"},
      {123456789012.3456, fr("123 456 789 012,346"), "123,456,789,012.346"},
      {1.2345e-7, "0", "0"},
      {1000, fr("1 000"), "1,000"},
      {999, "999", "999"},
  };
  // Each goes through arrondiMontant first, since formatMontant is deleted for floating-point
  // arguments.
  const Cas montants[] = {
      {1234.5, fr("1 235") + " FCFA", "1,235 FCFA"},
      {1250000, fr("1 250 000") + " FCFA", "1,250,000 FCFA"},
      {-2.5, "-2 FCFA", "-2 FCFA"},  // halves upward
      {-0.4, "0 FCFA", "0 FCFA"},
      {0, "0 FCFA", "0 FCFA"},
  };
  for (bool anglais : {false, true}) {
    definirLangue(anglais ? "en" : "fr", {});
    for (const auto& c : nombres) EXPECT_EQ(formatNombre(c.x), anglais ? c.anglais : c.francais) << c.x;
    for (const auto& c : montants) EXPECT_EQ(formatMontant(arrondiMontant(c.x)), anglais ? c.anglais : c.francais) << c.x;
  }
  definirLangue("ha", {});  // Hausa uses the French formats
  EXPECT_EQ(formatMontant(arrondiMontant(1234.5)), fr("1 235") + " FCFA");
  EXPECT_EQ(formatMontant(Json("abc")), "0 FCFA");
  EXPECT_EQ(formatMontant(Json(7.5)), "8 FCFA");
}

// The symbol follows the country while the grouping follows the language, so cedis are still
// grouped the French way here.
TEST_F(Formats, MonnaieDuPays) {
  definirPays("GH");
  EXPECT_EQ(monnaieCourante(), "GH₵");
  EXPECT_EQ(formatMontant(arrondiMontant(1234.5)), fr("1 235") + " GH₵");
  definirPays("NG");
  definirLangue("en", {});
  EXPECT_EQ(formatMontant(1500000), "1,500,000 ₦");
}

TEST_F(Formats, DatesDansTousLesFuseaux) {
  // These zones reach from UTC+14 to UTC-11. A bare date read as midnight UTC would show 30/03 in
  // Los Angeles; local noon keeps the day everywhere.
  for (const char* tz : {"Africa/Niamey", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/Los_Angeles", "UTC"}) {
    dansFuseau(tz, [&] {
      for (const char* langue : {"fr", "en"}) {
        definirLangue(langue, {});
        EXPECT_EQ(formatDate("2026-03-31"), "31/03/2026") << tz;
        EXPECT_EQ(formatDate("2026-01-01"), "01/01/2026") << tz;
      }
    });
  }
  // Niamey is one hour ahead of UTC, so 23:30Z on 31 March is already 00:30 on 1 April. Text that
  // cannot be read as a date, such as month 13, comes back unchanged.
  dansFuseau("Africa/Niamey", [] {
    definirLangue("fr", {});
    EXPECT_EQ(formatDate("2026-03-31T23:30:00.000Z"), "01/04/2026");  // an instant, read in local time
    EXPECT_EQ(formatDateHeure("2026-03-31T08:15:00.000Z"), "31/03/2026 09:15");
    EXPECT_EQ(formatDateHeure("2026-12-31T23:05:00.000Z"), "01/01/2027 00:05");
    definirLangue("en", {});
    EXPECT_EQ(formatDateHeure("2026-03-31T08:15:00.000Z"), "31/03/2026, 09:15");
    EXPECT_EQ(formatDate("pas une date"), "pas une date");
    EXPECT_EQ(formatDate(""), "");
    EXPECT_EQ(formatDateHeure("2026-13-01T00:00:00Z"), "2026-13-01T00:00:00Z");
  });
}

}  // namespace kobel
