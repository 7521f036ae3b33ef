#pragma once
// The settings screen (module "parametres") is made of numbered sections; parts
// that own a section register it here from their own file:
//   static const bool s = inscrireSectionParametres("protection", 3, rendreProtection);
// Their events use a handler scope registered with module "parametres", so that
// only a role that may open the settings reaches them.
#include <functional>
#include <string>
#include <vector>

#include "ui/core/ecran.hpp"

namespace kobel {

struct SectionParametres {
  std::string id;
  int ordre;  // 1 organisation, 2 preferences, 3 protection, 4 application...
  std::function<Noeud(Contexte&)> rendre;
};

bool inscrireSectionParametres(std::string id, int ordre, std::function<Noeud(Contexte&)> rendre);
// Registered sections, in order.
std::vector<SectionParametres> sectionsParametres();

}  // namespace kobel
