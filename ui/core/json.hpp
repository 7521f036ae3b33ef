#pragma once
// Records as JSON: ordered objects (unknown fields and their order are kept),
// written exactly as a browser's JSON.stringify writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kobel {

using Json = nlohmann::ordered_json;

// JSON.stringify: compact, minimal escaping, numbers in their shortest form
// (1500 and not 1500.0; 0.30000000000000004; 1e+21).
std::string versJson(const Json& valeur);
void ajouterJson(std::string& sortie, const Json& valeur);
// The inside of a JSON string (no quotes), escaped as versJson escapes it;
// byte by byte, so a text may be escaped in pieces cut anywhere.
void ajouterEchappe(std::string& sortie, std::string_view texte);
// A number as JavaScript's String(x) writes it.
std::string nombreJs(double x);

// Deepest nesting of arrays and objects any reader accepts. Records nest a few
// levels; a value nested thousands of levels deep would overflow the stack of
// every recursive walk (copy, writing, comparison), so it never gets in.
inline constexpr int PROFONDEUR_MAX_JSON = 64;

enum class ErreurJson { aucune, illisible, tropProfond };

// True when the text nests arrays and objects deeper than `maximum` (brackets
// inside strings do not count). Linear, without parsing.
bool depasseProfondeur(std::string_view texte, int maximum = PROFONDEUR_MAX_JSON);

// Parses without throwing; nullopt when the text is not JSON or nests deeper
// than PROFONDEUR_MAX_JSON (`erreur`, when given, says which).
std::optional<Json> lireJson(std::string_view texte, ErreurJson* erreur = nullptr);

// Lenient field reading: a missing field or one of another type gives the default.
std::string texteDe(const Json& objet, std::string_view champ, std::string_view defaut = "");
double nombreDe(const Json& objet, std::string_view champ, double defaut = 0);
bool boolDe(const Json& objet, std::string_view champ, bool defaut = false);
bool estTexte(const Json& objet, std::string_view champ);

}  // namespace kobel
