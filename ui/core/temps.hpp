#pragma once
// Time and randomness are injected so that tests can fix "now" and the ids.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kobel {

class Horloge {
 public:
  virtual ~Horloge() = default;
  // Milliseconds since 1970-01-01T00:00:00Z.
  virtual int64_t maintenantMs() const = 0;
};

class HorlogeSysteme : public Horloge {
 public:
  int64_t maintenantMs() const override;
};

// The system's clock set back or forward so that it read `depuisMs` when it
// was made; it then advances with real time (timers and delays keep working).
// The development server's --horloge, for the browser tests.
class HorlogeDecalee : public Horloge {
 public:
  explicit HorlogeDecalee(int64_t depuisMs);
  int64_t maintenantMs() const override;

 private:
  int64_t depuisMs_;
  int64_t origine_;  // steady clock's reading when made, in ms
};

// Fixed clock for tests; avancer() moves it.
class HorlogeFixe : public Horloge {
 public:
  explicit HorlogeFixe(int64_t ms) : ms_(ms) {}
  int64_t maintenantMs() const override { return ms_; }
  void regler(int64_t ms) { ms_ = ms; }
  void avancer(int64_t ms) { ms_ += ms; }

 private:
  int64_t ms_;
};

class SourceAleatoire {
 public:
  virtual ~SourceAleatoire() = default;
  virtual std::vector<unsigned char> octets(size_t n) = 0;
};

// The system's cryptographic source (OpenSSL RAND_bytes).
class SourceCryptographique : public SourceAleatoire {
 public:
  std::vector<unsigned char> octets(size_t n) override;
};

// An instant as written in records: 2026-03-31T08:15:00.000Z.
std::string instantIso(int64_t ms);
// Reads an ISO instant (with or without milliseconds, "Z" or an offset); false if unreadable.
bool lireInstant(const std::string& texte, int64_t& ms);
// ---- the local calendar ---------------------------------------------------------
// Every date computation of the program is here. "Local" is the process's time
// zone; a day, a month or a year starts at its first local instant (its local
// midnight), whatever the zone's offset or summer time.

// The local date and time parts of an instant (std::localtime).
std::tm partiesLocales(int64_t ms);
// A YYYY-MM-DD text (digits in place; the calendar is not checked).
bool estDateSeule(std::string_view texte);
// The local calendar date (YYYY-MM-DD) of an instant.
std::string dateLocale(int64_t ms);
// The instant of local noon of a YYYY-MM-DD date; false if the text is no valid date.
bool midiLocal(const std::string& date, int64_t& ms);
// Whole days from date a to date b (local noon to local noon, rounded).
int64_t joursEntre(const std::string& a, const std::string& b);
// The local calendar day a record's date falls on: the local date of an ISO
// instant, a YYYY-MM-DD text as it is, otherwise its first ten characters
// (a stored date text that no reader understands keeps its own day).
std::string jourLocal(std::string_view texte);

// The first local instant of the local day of `ms`, moved by `jours` days.
int64_t minuitLocal(int64_t ms, int jours = 0);
// The first local instant of the local month of `ms`, moved by `mois` months.
int64_t debutMoisLocal(int64_t ms, int mois = 0);
// The first local instant of the local year of `ms`, moved by `annees` years.
int64_t debutAnneeLocale(int64_t ms, int annees = 0);

// The local calendar date n days after an instant or a date, YYYY-MM-DD (a
// date stands for its own local day, an instant for the local day it falls
// in); "" when the text is neither.
std::string ajouterJours(std::string_view dateIso, int jours);
// YYYY-MM-DD plus n months (n may be negative), the day kept within the
// target month. A text that is no such date is given back unchanged.
std::string ajouterMois(std::string_view date, int mois);

// The current period of a screen, as ISO instants of local midnights
// [debut, fin): "jour" today, "semaine" from this week's Monday, "mois" from
// the 1st, each up to tomorrow's midnight; anything else ("tout") is
// ["0000", "9999").
struct Periode {
  std::string debut, fin;
};
Periode periodeCourante(std::string_view periode, int64_t maintenantMs);
// The same bounds under the money journal's names.
using BornesPeriode = Periode;
inline BornesPeriode bornesPeriode(std::string_view cle, int64_t maintenantMs) {
  return periodeCourante(cle, maintenantMs);
}

// Random version-4 UUID ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
std::string uuidV4(SourceAleatoire& source);
std::string hexadecimal(const std::vector<unsigned char>& octets);

}  // namespace kobel
