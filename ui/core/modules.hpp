#pragma once
// The module registry and the spaces of the side bar.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/core/texte.hpp"

namespace kobel {

class EcranModule;

struct Espace {
  TexteFr nom;          // "PILOTAGE"
  std::string_view couleur;  // "bleu"
  std::string_view accent;   // text accent, --accent
  std::string_view vif;      // bright accent, --accent-vif
};

struct ModuleApp {
  std::string_view id;
  TexteFr label;
  TexteFr description;
  std::string_view route;
  std::string_view icon;
  std::string_view espace;  // French space name, one of ESPACES
  int etape;
};

extern const std::vector<Espace> ESPACES;
extern const std::vector<ModuleApp> MODULES;

struct CouleursEspace {
  std::string_view accent;
  std::string_view vif;
};
// An unknown space falls back to bleu.
CouleursEspace couleursEspace(std::string_view espace);
const Espace& espaceDe(std::string_view espace);
// The registry entry with this id, or the first entry when none matches.
const ModuleApp& moduleDe(std::string_view id);
bool moduleExiste(std::string_view id);

// Each domain folder registers the screen of its modules:
//   static const bool inscrit = inscrireEcran("catalogue", [] { return std::make_unique<EcranCatalogue>(); });
// A second registration of the same id is refused (false, the first one stays).
using FabriqueEcran = std::function<std::unique_ptr<EcranModule>()>;
bool inscrireEcran(std::string_view module, FabriqueEcran fabrique);

// Tests: a module the dispatcher knows (moduleExiste, moduleDe) without
// showing it in the side bar, for a test screen with its own id
// ("essai-..."). False when the id is already a module.
bool inscrireModuleEssai(std::string_view id);
const FabriqueEcran* fabriqueEcran(std::string_view module);

}  // namespace kobel
