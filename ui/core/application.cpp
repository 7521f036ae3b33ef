// Temporary stand-in while the session and shell are written.
#include "ui/core/application.hpp"

#include "ui/core/stockage.hpp"

namespace kobel {
class Session {};
Application::Application(ConfigurationApplication config) : config_(std::move(config)) {
  stockage_ = std::make_unique<Stockage>(config_.cheminStockage);
}
Application::~Application() = default;
Stockage& Application::stockage() { return *stockage_; }
std::string Application::traiter(const std::string& evenementJson) {
  std::lock_guard<std::mutex> g(verrou_);
  auto e = lireJson(evenementJson);
  if (e && texteDe(*e, "action") == "coquille.premier-rendu" && config_.surPremierRendu) config_.surPremierRendu();
  Json r = {{"seq", e ? nombreDe(*e, "seq") : 0}, {"html", "<main><h1>ZAMBU KOLI</h1></main>"}, {"effets", Json::array()}};
  return versJson(r);
}
}  // namespace kobel
