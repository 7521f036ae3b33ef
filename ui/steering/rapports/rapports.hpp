#pragma once
// The ready-made CSV reports: each one built from the current records through
// construireCsv, in one reading of its collections, headers in the interface
// language, dates and times local.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

struct Rapport {
  std::string_view id;
  TexteFr titre, description;
};
// The seven reports in the order of the screen.
extern const std::vector<Rapport> RAPPORTS;

// A file larger than this is refused before the host is called.
inline constexpr size_t TAILLE_MAX_RAPPORT = 8'000'000;

struct FichierRapport {
  std::string nom;    // "ventes.csv", "benefice-2026.csv"...
  std::string texte;  // empty when the file would pass TAILLE_MAX_RAPPORT
  bool tropGrand = false;
};
// The report of that id; `voitSalaires` false leaves the salary and advance
// lines out of the money movements. nullopt for an unknown id.
std::optional<FichierRapport> construireRapport(Environnement& env, std::string_view id, bool voitSalaires);

// "31/03/2026 09:15:00" (en-GB: "31/03/2026, 09:15:00"), local.
std::string dateHeureSecondes(const std::string& instant);

}  // namespace kobel
