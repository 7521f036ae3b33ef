// Puts the dictionaries back in their one-entry-a-line form after a merge:
// keys sorted, duplicate lines dropped (the last translation of a key wins),
// the empty entry last. Usage: ranger_dictionnaires ui/i18n/en.json ui/i18n/ha.json
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  int code = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string texte((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json d = nlohmann::json::parse(texte, nullptr, false);
    if (d.is_discarded() || !d.is_object()) {
      std::cerr << argv[i] << " : ce n'est pas un objet JSON lisible\n";
      code = 1;
      continue;
    }
    std::map<std::string, std::string> entrees;  // byte order
    for (auto it = d.begin(); it != d.end(); ++it)
      if (!it.key().empty() && it->is_string()) entrees[it.key()] = it->get<std::string>();
    std::string sortie = "{\n";
    for (const auto& [cle, valeur] : entrees)
      sortie += nlohmann::json(cle).dump() + ": " + nlohmann::json(valeur).dump() + ",\n";
    sortie += "\"\": \"\"\n}\n";
    std::ofstream out(argv[i], std::ios::binary | std::ios::trunc);
    out << sortie;
    if (!out) code = 1;
  }
  return code;
}
