/*
 * Keeps the settings sections in one shared list, where registering an id again replaces its
 * entry, and hands out sorted copies.
 */
#include "ui/core/parametres.hpp"

#include <algorithm>

namespace kobel {

namespace {
// Built on first use, so static initialisers in other files can register sections in whatever
// order they run.
std::vector<SectionParametres>& registre() {
  static std::vector<SectionParametres> r;
  return r;
}
}  // namespace

bool inscrireSectionParametres(std::string id, int ordre, std::function<Noeud(Contexte&)> rendre) {
  auto& r = registre();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const SectionParametres& s) { return s.id == id; }), r.end());
  r.push_back({std::move(id), ordre, std::move(rendre)});
  return true;
}

std::vector<SectionParametres> sectionsParametres() {
  auto r = registre();
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.ordre < b.ordre; });
  return r;
}

}  // namespace kobel
