/*
 * Converts between instants, calendar days and their texts, and makes random identifiers. An
 * instant is a count of milliseconds since 1970 in UTC, and a day is a "YYYY-MM-DD" text. UTC
 * conversions use the calendar arithmetic written here, whereas local ones go through localtime_r
 * and mktime and so depend on the time zone of the process. Shifts and period bounds split an
 * instant into local parts, move the day, month or year, and rebuild an instant from the result.
 */
#include "ui/core/temps.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "ui/core/outils_texte.hpp"

namespace kobel {

int64_t HorlogeSysteme::maintenantMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
int64_t msRegulieres() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Starts at the given instant and advances with the steady clock, so changing the system's time
// does not make this clock jump.
HorlogeDecalee::HorlogeDecalee(int64_t depuisMs) : depuisMs_(depuisMs), origine_(msRegulieres()) {}

int64_t HorlogeDecalee::maintenantMs() const { return depuisMs_ + (msRegulieres() - origine_); }

std::vector<unsigned char> SourceCryptographique::octets(size_t n) {
  std::vector<unsigned char> r(n);
  // RAND_bytes returns 1 on success. Any other result throws, so a caller never receives the
  // zero-filled buffer as if it were random.
  if (n && RAND_bytes(r.data(), static_cast<int>(n)) != 1)
    throw std::runtime_error("Source aléatoire du système indisponible");
  return r;
}

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t joursDepuisEpoque(int64_t a, unsigned m, unsigned j) {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before. For 1970-01-01, a becomes 1969, ere 4, ae 369 and aj 306, which gives ee
  // 135080, and 4 * 146097 + 135080 - 719468 = 0.
  a -= m <= 2;
  const int64_t ere = (a >= 0 ? a : a - 399) / 400;
  const unsigned ae = static_cast<unsigned>(a - ere * 400);
  const unsigned aj = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
  const unsigned ee = ae * 365 + ae / 4 - ae / 100 + aj;
  return ere * 146097 + static_cast<int64_t>(ee) - 719468;
}
// The inverse of joursDepuisEpoque, with the same March-based year. Day 0 gives ee 135080, ae 369,
// aj 306 and mp 10, hence day 1 of month 1; the last line adds the year back for January and
// February, giving 1970.
void dateDepuisJours(int64_t z, int64_t& a, unsigned& m, unsigned& j) {
  z += 719468;
  const int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned ee = static_cast<unsigned>(z - ere * 146097);
  const unsigned ae = (ee - ee / 1460 + ee / 36524 - ee / 146096) / 365;
  const unsigned aj = ee - (365 * ae + ae / 4 - ae / 100);
  const unsigned mp = (5 * aj + 2) / 153;
  j = aj - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  a = static_cast<int64_t>(ae) + ere * 400 + (m <= 2);
}
// The instant of a local date and time; mktime normalises a day 0, a day 32
// or a month 13 into the neighbouring month or year.
int64_t instantLocal(int annee, int mois, int jour, int heure = 0, int minute = 0, int seconde = 0) {
  std::tm tm{};
  tm.tm_year = annee - 1900;
  tm.tm_mon = mois - 1;
  tm.tm_mday = jour;
  tm.tm_hour = heure;
  tm.tm_min = minute;
  tm.tm_sec = seconde;
  // A negative value lets mktime work out whether summer time applies on that date.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}
bool dateValide(int a, int m, int j) {
  if (m < 1 || m > 12 || j < 1) return false;
  static const int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = jours[m - 1] + (m == 2 && ((a % 4 == 0 && a % 100 != 0) || a % 400 == 0));
  return j <= max;
}
}  // namespace

std::string instantIso(int64_t ms) {
  // Rounds down before 1970 too, so that the rest of the day is never negative: -1 ms gives day -1
  // and rest 86399999, that is 1969-12-31T23:59:59.999Z.
  int64_t jours = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t reste = ms - jours * 86400000;
  int64_t a;
  unsigned m, j;
  dateDepuisJours(jours, a, m, j);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(a), m, j,
                static_cast<long long>(reste / 3600000), static_cast<long long>(reste / 60000 % 60),
                static_cast<long long>(reste / 1000 % 60), static_cast<long long>(reste % 1000));
  return buf;
}

// Reads a date, optionally followed by a time, a fraction and a zone. A date alone means midnight
// UTC, but a time without a zone is local. On failure ms keeps its previous value.
bool lireInstant(const std::string& t, int64_t& ms) {
  int a, mo, j, h = 0, mi = 0, s = 0;
  if (t.size() < 10 || std::sscanf(t.c_str(), "%4d-%2d-%2d", &a, &mo, &j) != 3 || !dateValide(a, mo, j)) return false;
  size_t i = 10;
  int64_t millis = 0, decalage = 0;
  if (i < t.size() && (t[i] == 'T' || t[i] == ' ')) {
    if (std::sscanf(t.c_str() + i + 1, "%2d:%2d", &h, &mi) != 2) return false;
    i += 6;
    if (i < t.size() && t[i] == ':') {
      if (std::sscanf(t.c_str() + i + 1, "%2d", &s) != 1) return false;
      i += 3;
    }
    if (i < t.size() && t[i] == '.') {
      ++i;
      int chiffres = 0;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Only three digits count, the others are skipped: ".1239" gives 123. A shorter fraction
        // is padded below, so ".5" gives 500.
        if (chiffres < 3) millis = millis * 10 + (t[i] - '0');
        ++chiffres;
        ++i;
      }
      for (; chiffres < 3; ++chiffres) millis *= 10;
    }
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      int dh = 0, dm = 0;
      if (std::sscanf(t.c_str() + i + 1, "%2d:%2d", &dh, &dm) < 1) return false;
      // The offset is how far local time is ahead of UTC, so it is subtracted at the end:
      // 10:00+01:00 is 09:00 UTC.
      decalage = (t[i] == '-' ? -1 : 1) * (dh * 60 + dm) * 60000LL;
    } else if (i < t.size() && t[i] != 'Z') {
      return false;
    } else if (i >= t.size()) {
      // No zone: local time, as a browser reads it.
      ms = instantLocal(a, mo, j, h, mi, s) + millis;
      return true;
    }
  } else if (i != t.size()) {
    return false;
  }
  ms = joursDepuisEpoque(a, static_cast<unsigned>(mo), static_cast<unsigned>(j)) * 86400000LL + h * 3600000LL +
       mi * 60000LL + s * 1000LL + millis - decalage;
  return true;
}

std::tm partiesLocales(int64_t ms) {
  // Rounding down keeps an instant before 1970 in its own second: -1 ms belongs to second -1, not
  // 0.
  std::time_t s = static_cast<std::time_t>(std::floor(static_cast<double>(ms) / 1000.0));
  std::tm tm{};
  localtime_r(&s, &tm);
  return tm;
}

// Checks the shape only: "2024-99-99" passes, and callers that need a real date must test the
// ranges themselves.
bool estDateSeule(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

std::string dateLocale(int64_t ms) {
  const std::tm tm = partiesLocales(ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

bool midiLocal(const std::string& date, int64_t& ms) {
  int a, m, j;
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || std::sscanf(date.c_str(), "%4d-%2d-%2d", &a, &m, &j) != 3 ||
      !dateValide(a, m, j))
    return false;
  // Noon stays within the same local day when the clock moves by an hour.
  ms = instantLocal(a, m, j, 12);
  return true;
}

int64_t joursEntre(const std::string& a, const std::string& b) {
  int64_t ma, mb;
  if (!midiLocal(a, ma) || !midiLocal(b, mb)) return 0;
  // Rounds to the nearest day because a summer-time change makes the gap 23 or 25 hours: 23 / 24 +
  // 0.5 is about 1.46, so 1. The result is negative when b comes before a, and 0 also stands for
  // an unreadable date.
  return static_cast<int64_t>(std::floor(static_cast<double>(mb - ma) / 86400000.0 + 0.5));
}

std::string jourLocal(std::string_view texte) {
  if (texte.size() == 10 && texte[4] == '-' && texte[7] == '-') return std::string(texte);
  // Records come in runs of nearby instants: a UTC instant's local day depends
  // only on its minute (zone offsets are whole minutes), so the last minute read
  // is kept (with the zone it was read under).
  const bool utc = texte.size() >= 17 && texte.back() == 'Z' && texte[10] == 'T';
  thread_local std::string minute, jour, zone;
  const char* tz = std::getenv("TZ");
  if (utc && texte.substr(0, 16) == minute && zone == (tz ? tz : "")) return jour;
  int64_t ms = 0;
  if (texte.size() > 10 && lireInstant(std::string(texte), ms)) {
    std::string r = dateLocale(ms);
    if (utc) {
      minute.assign(texte.substr(0, 16));
      jour = r;
      zone = tz ? tz : "";
    }
    return r;
  }
  // A text that cannot be read as an instant still yields its first ten characters, or fewer if it
  // is shorter.
  return std::string(texte.substr(0, 10));
}

int64_t minuitLocal(int64_t ms, int jours) {
  const std::tm t = partiesLocales(ms);
  // Moves the day number instead of adding 24 hours, which would miss midnight across a
  // summer-time change. January 31 plus 1 becomes day 32, which mktime turns into February 1.
  return instantLocal(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + jours);
}

int64_t debutMoisLocal(int64_t ms, int mois) {
  const std::tm t = partiesLocales(ms);
  return instantLocal(t.tm_year + 1900, t.tm_mon + 1 + mois, 1);
}

int64_t debutAnneeLocale(int64_t ms, int annees) {
  const std::tm t = partiesLocales(ms);
  return instantLocal(t.tm_year + 1900 + annees, 1, 1);
}

std::string ajouterJours(std::string_view dateIso, int jours) {
  int64_t ms = 0;
  const std::string t(rognerVue(dateIso));
  // A bare date is placed at local noon; read by lireInstant it would be midnight UTC, which is
  // the day before in zones west of Greenwich.
  if (estDateSeule(t) ? !midiLocal(t, ms) : !lireInstant(t, ms)) return "";
  const std::tm d = partiesLocales(ms);
  // Noon of the target day: never on a summer-time change.
  return dateLocale(instantLocal(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday + jours, 12));
}

std::string ajouterMois(std::string_view date, int n) {
  int a = 0, m = 0, j = 0;
  // A text that is not a date comes back unchanged, unlike in ajouterJours, which returns "".
  if (!estDateSeule(date) || std::sscanf(std::string(date).c_str(), "%4d-%2d-%2d", &a, &m, &j) != 3 || m < 1 ||
      m > 12 || j < 1 || j > 31)
    return std::string(date);
  // Counts months from 0 and rounds the year down for negative totals. January 2024 with n = -1
  // gives indice -1, so an is 2023 and mo is 12.
  const int64_t indice = static_cast<int64_t>(m) - 1 + n;
  const int64_t an = a + (indice >= 0 ? indice / 12 : -((-indice + 11) / 12));
  const int mo = static_cast<int>(((indice % 12) + 12) % 12) + 1;
  static const int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissextile = (an % 4 == 0 && an % 100 != 0) || an % 400 == 0;
  const int dernier = mo == 2 && bissextile ? 29 : jours[mo - 1];
  char b[32];
  // The day is cut to the length of the target month: January 31 plus one month gives February 29
  // in 2024 and February 28 in 2023.
  std::snprintf(b, sizeof b, "%04lld-%02d-%02d", static_cast<long long>(an), mo, std::min(j, dernier));
  return b;
}

Periode periodeCourante(std::string_view periode, int64_t maintenantMs) {
  // Any other period means no limit: as text, these bounds sort before and after the ISO instants
  // of years 0000 to 9998.
  if (periode != "jour" && periode != "semaine" && periode != "mois") return {"0000", "9999"};
  const std::string fin = instantIso(minuitLocal(maintenantMs, 1));
  if (periode == "jour") return {instantIso(minuitLocal(maintenantMs)), fin};
  if (periode == "semaine") {
    // tm_wday counts from Sunday as 0, so this gives 0 on Monday and 6 on Sunday. The week
    // therefore starts on Monday, while its end is the next local midnight, as for the other
    // periods.
    const int depuisLundi = (partiesLocales(maintenantMs).tm_wday + 6) % 7;
    return {instantIso(minuitLocal(maintenantMs, -depuisLundi)), fin};
  }
  return {instantIso(debutMoisLocal(maintenantMs)), fin};
}

std::string hexadecimal(const std::vector<unsigned char>& o) {
  static const char* h = "0123456789abcdef";
  std::string r;
  r.reserve(o.size() * 2);
  for (unsigned char c : o) {
    // Each byte gives two digits, high half first, so 10 becomes "0a" and the fixed positions cut
    // in uuidV4 stay right.
    r += h[c >> 4];
    r += h[c & 15];
  }
  return r;
}

std::string uuidV4(SourceAleatoire& source) {
  auto o = source.octets(16);
  // Sets the version digit to 4, and the next line sets the top two bits of byte 8 to the standard
  // variant 10. A byte 0xff becomes 0x4f here and 0xbf there; the other 122 bits stay random.
  o[6] = static_cast<unsigned char>((o[6] & 0x0f) | 0x40);
  o[8] = static_cast<unsigned char>((o[8] & 0x3f) | 0x80);
  std::string h = hexadecimal(o);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace kobel
