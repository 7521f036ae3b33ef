#pragma once
// Time and randomness are injected so that tests can fix "now" and the ids.
#include <cstdint>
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
// The local calendar date (YYYY-MM-DD) of an instant, in the process's time zone.
std::string dateLocale(int64_t ms);
// The instant of local noon of a YYYY-MM-DD date; false if the text is no valid date.
bool midiLocal(const std::string& date, int64_t& ms);
// Whole days from date a to date b (local noon to local noon, rounded).
int64_t joursEntre(const std::string& a, const std::string& b);
// The local calendar day a record's date falls on: the local date of an ISO
// instant, a YYYY-MM-DD text as it is, otherwise its first ten characters
// (a stored date text that no reader understands keeps its own day).
std::string jourLocal(std::string_view texte);

// Random version-4 UUID ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
std::string uuidV4(SourceAleatoire& source);
std::string hexadecimal(const std::vector<unsigned char>& octets);

}  // namespace kobel
