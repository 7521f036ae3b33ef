// One interface event answered by the Application itself (what the window adds
// is WebKit's message channel) against the same event over HTTP through the
// development server, with a browser's Accept-Encoding, and the same event
// while 64 connections hold half their headers.
// kobel_bench has one main(), in another benchmark file.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/serveur_dev.hpp"
#include "ui/core/application.hpp"

namespace {

using namespace kobel;

const std::string JETON = "00112233445566778899aabbccddeeff";

// The parity of i picks the screen, so successive events alternate: 1 opens "catalogue", 2 opens
// "tableau-de-bord". The number also goes out as seq.
std::string evenement(int64_t i) {
  return std::string(R"({"action":"coquille.ouvrir","cible":")") + (i % 2 ? "catalogue" : "tableau-de-bord") +
         R"(","seq":)" + std::to_string(i) + "}";
}

// Startup uses seq 0, which is why both benchmarks count their events from 1.
std::unique_ptr<Application> application() {
  ConfigurationApplication config;
  config.cheminStockage = ":memory:";
  auto app = std::make_unique<Application>(std::move(config));
  app->traiter(R"({"action":"demarrer","seq":0})");
  return app;
}

// Members are initialised in declaration order, and each needs the one before: serveur refers to
// *app, and the port is obtained before fil starts listening. Reordering them would break this.
struct Serveur {
  std::unique_ptr<Application> app = application();
  hote::ServeurDev serveur{*app, JETON};
  int port = serveur.lier(0);
  std::thread fil{[this] { serveur.ecouter(); }};
  // A std::thread destroyed while joinable terminates the program, so the join must happen here,
  // after the stop request and while serveur and app still exist.
  ~Serveur() {
    serveur.arreter();
    fil.join();
  }
};

void BM_EvenementDirect(benchmark::State& etat) {
  auto app = application();
  int64_t i = 1;
  size_t taille = 0;
  for (auto _ : etat) taille = app->traiter(evenement(i++)).size();
  etat.counters["octets"] = static_cast<double>(taille);
}
BENCHMARK(BM_EvenementDirect)->Unit(benchmark::kMillisecond);

void evenementsHttp(benchmark::State& etat, int lentes) {
  Serveur s;
  std::vector<int> sockets;
  // Each connection stops inside a header name, with no blank line to end the headers, so its
  // request stays incomplete during the whole timed loop.
  for (int n = 0; n < lentes; ++n) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(s.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      std::string debut = "POST /evenement HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\nX-Kob";
      (void)!::write(fd, debut.data(), debut.size());
    }
    sockets.push_back(fd);
  }
  httplib::Client client("127.0.0.1", s.port);
  // Keep-alive lets successive events share one connection rather than pay for a new one each
  // time.
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as browsers do: no 40 ms wait between headers and body
  httplib::Headers entetes = {{"Host", "127.0.0.1:" + std::to_string(s.port)},
                              {"X-Kobel-Jeton", JETON},
                              {"Accept-Encoding", "gzip, deflate, br"}};
  int64_t i = 1;
  size_t taille = 0;
  for (auto _ : etat) {
    auto r = client.Post("/evenement", entetes, evenement(i++), "application/json");
    // The result is empty when no response came back, so it is tested before the status is read.
    if (!r || r->status != 200) {
      etat.SkipWithError("événement refusé");
      break;
    }
    taille = r->body.size();
  }
  etat.counters["octets"] = static_cast<double>(taille);
  // This is reached after an error too, and runs before s is destroyed and its server stopped.
  for (int fd : sockets) ::close(fd);
}

void BM_EvenementServeurDev(benchmark::State& etat) { evenementsHttp(etat, 0); }
BENCHMARK(BM_EvenementServeurDev)->Unit(benchmark::kMillisecond);

void BM_EvenementPendant64ConnexionsLentes(benchmark::State& etat) { evenementsHttp(etat, 64); }
BENCHMARK(BM_EvenementPendant64ConnexionsLentes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
