#pragma once
// The countries of activity. The chosen one sets the currency shown with every
// amount, the season words and the region lists; tax, payroll and messaging
// rules read its code. Chosen once when the page loads.
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/texte.hpp"

namespace kobel {

class Stockage;

struct Capitale {
  std::string_view name;
  double latitude;   // decimal degrees
  double longitude;  // decimal degrees
  std::string_view timezone;  // IANA zone name
};

struct Pays {
  std::string_view code;         // "NE"
  TexteFr nom;                   // French name, translated when shown
  std::string_view drapeau;      // flag emoji
  std::string_view monnaie;      // symbol written after amounts: "FCFA", "₦", "GH₵"
  std::string_view codeMonnaie;  // ISO 4217: "XOF"
  std::string_view zone;         // "sahel" or "tropical" (season words)
  TexteFr niveau;                // first-level division, for display: "Régions"
  Capitale capitale;
  std::vector<std::string_view> regions;  // first-level divisions, in display order
  bool aVerifier = false;        // division list still to be confirmed
};

// The twelve countries, in display order; Niger first.
extern const std::vector<Pays> PAYS;

// The entry with this code, or nullptr.
const Pays* trouverPays(std::string_view code);
// The chosen country: the stored code, "NE" when absent, Niger for a code
// not in the table or an unreadable store.
const Pays& paysCourant();
// Reads the stored country (called with the language at every page load).
void chargerPays(const Stockage& stockage);
// Tests: sets the country directly (an unknown code gives Niger).
void definirPays(std::string_view code);

}  // namespace kobel
