#pragma once
// Command line of the development server.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kobel::hote {

struct OptionsDev {
  int port = 1420;                 // 0: any free port
  std::string donnees;             // folder of the store file; empty: the usual data folder
  bool hote = false;               // answer host commands for real
  bool aide = false;
  bool lectureCles = false;        // test tool: POST /cle reads a store key while the server runs
  int delaiLectureS = 1;           // test tool: how long a connection may take to send its request
  // Test tool: the program's clock starts at this instant (ms since the epoch),
  // then advances with real time; none: the system's clock.
  std::optional<int64_t> horlogeMs;
  // Store keys to write before anything else (then the program ends):
  // pairs (key, value) and (key, file holding the value).
  std::vector<std::pair<std::string, std::string>> cles;
  std::vector<std::pair<std::string, std::string>> clesDepuisFichier;
  std::optional<std::string> cleALire;  // prints that key's value, then ends
  bool outil() const { return !cles.empty() || !clesDepuisFichier.empty() || cleALire.has_value(); }
};

struct LectureOptions {
  OptionsDev options;
  std::string erreur;  // French; empty when the line was understood
};

LectureOptions lireOptionsDev(const std::vector<std::string>& arguments);

// The usage text shown with a bad command line (and by --aide).
std::string usageDev();

}  // namespace kobel::hote
