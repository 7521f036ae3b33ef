#pragma once
// What a domain operation works with: the store, the clock, the random source,
// the host (absent in a plain browser) and the per-run session store.
#include <any>
#include <functional>
#include <map>
#include <string>

#include "ui/core/hote.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

struct Environnement {
  Stockage& stockage;
  const Horloge& horloge;
  SourceAleatoire& aleatoire;
  Hote* hote;                                      // nullptr outside the host
  std::map<std::string, std::string>& session;     // emptied when the program stops
  // State kept for the whole run of the program, never stored (per-user failed
  // sign-in counts...). Survives page reloads.
  std::map<std::string, std::any>& memoire;
  // Runs a task later, from any thread, one at a time with the page's events and
  // inside a store transaction (background work posts its results through it).
  std::function<void(std::function<void(Environnement&)>)> surInterface;

  std::string nouvelId() { return uuidV4(aleatoire); }
  int64_t maintenantMs() const { return horloge.maintenantMs(); }
  std::string maintenantIso() const { return instantIso(horloge.maintenantMs()); }
  std::string aujourdhui() const { return dateLocale(horloge.maintenantMs()); }
  bool estSousHote() const { return hote != nullptr; }
};

}  // namespace kobel
