#pragma once
// The interface files carried inside the executable (page, runtime, style,
// logos, dictionaries), looked up by their URL path.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kobel {

struct Ressource {
  const char* chemin;  // "/index.html", "/assets/runtime.js", "/i18n/en.json"
  const char* octets;
  std::size_t taille;
  std::string_view contenu() const { return {octets, taille}; }
};

std::span<const Ressource> ressourcesEmbarquees();

// Exact lookup of one embedded file.
const Ressource* trouverRessource(std::string_view chemin);

// Resolution used by the window and the development server: the path as given,
// then with ".html", then as a folder holding index.html, finally the root
// index.html. Any path with a ".." segment, a backslash or a NUL byte resolves to
// the root index.html: nothing outside the embedded files can be named.
const Ressource& resoudreRessource(std::string_view chemin);

// MIME type from the file extension ("text/html; charset=utf-8", ...).
std::string typeMime(std::string_view chemin);

}  // namespace kobel
