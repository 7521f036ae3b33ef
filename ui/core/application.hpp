#pragma once
// The whole interface behind one call: an event from the page (JSON text) goes
// in, the response (the new HTML of #root and the effects) comes out. The window
// and the development server both drive the page through this object.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ui/core/hote.hpp"

namespace kobel {

class Stockage;
class Horloge;
class SourceAleatoire;
class Session;

struct ConfigurationApplication {
  // Store file; ":memory:" for a private store.
  std::string cheminStockage;
  // nullptr: no host (plain browser behaviours).
  Hote* hote = nullptr;
  // Called once, when the page reports its first render.
  std::function<void()> surPremierRendu;
  // Called after a piece of background work has posted its result (the host
  // gives the memory that work freed back to the system).
  std::function<void()> apresTravailDeFond;
  // Injected for tests; null means the system clock and random source.
  std::shared_ptr<Horloge> horloge;
  std::shared_ptr<SourceAleatoire> aleatoire;
};

class Application {
 public:
  explicit Application(ConfigurationApplication config);
  ~Application();
  // Thread-safe: events are handled one at a time.
  std::string traiter(const std::string& evenementJson);
  Stockage& stockage();
  // The text of a store key, read between two events (test tools).
  std::optional<std::string> lireCle(const std::string& cle);

 private:
  std::mutex verrou_;
  ConfigurationApplication config_;
  struct Etat;
  std::unique_ptr<Etat> etat_;
  std::unique_ptr<Stockage> stockage_;
  std::unique_ptr<Session> session_;
  bool premierRenduSignale_ = false;
};

}  // namespace kobel
