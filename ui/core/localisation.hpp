#pragma once
// Language of the interface. Chosen once when the page loads.
#include <string>
#include <string_view>
#include <unordered_map>

namespace kobel {

class Stockage;

// "fr", "en" or "ha".
const std::string& langueCourante();
// "fr-FR" or "en-GB" (Hausa uses the French formats).
const std::string& localeCourante();

// Reads the stored language and picks its dictionary; called at every page load.
void chargerLangue(const Stockage& stockage);
// Tests: sets the language and dictionary directly.
void definirLangue(const std::string& code, std::unordered_map<std::string, std::string> dictionnaire);

// The dictionary entry for an exact French text, or nullptr.
const std::string* chercherTraduction(std::string_view fr);

}  // namespace kobel
