#include "host/serveur_dev.hpp"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "ui/core/application.hpp"
#include "ui/core/ressources.hpp"

namespace kobel::hote {

std::string nouveauJeton() {
  unsigned char octets[16];
  if (RAND_bytes(octets, sizeof octets) != 1) throw std::runtime_error("source aléatoire indisponible");
  static const char chiffres[] = "0123456789abcdef";
  std::string jeton;
  for (unsigned char o : octets) {
    jeton += chiffres[o >> 4];
    jeton += chiffres[o & 0xF];
  }
  return jeton;
}

std::string insererJeton(std::string html, const std::string& jeton) {
  std::string meta = "<meta name=\"kobel-jeton\" content=\"" + jeton + "\">";
  auto fin = html.find("</head>");
  if (fin == std::string::npos) return meta + html;
  html.insert(fin, meta);
  return html;
}

namespace {

bool egauxEnTempsConstant(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void refuser(httplib::Response& res, int statut, const char* texte) {
  res.status = statut;
  res.set_content(texte, "text/plain; charset=utf-8");
}

}  // namespace

struct ServeurDev::Interne {
  Application& application;
  std::string jeton;
  httplib::Server serveur;
  int port = -1;
  std::string hoteAttendu, origineAttendue;

  Interne(Application& a, std::string j) : application(a), jeton(std::move(j)) {}

  void configurer() {
    // Large enough for a vault file or a backup sent by the page.
    serveur.set_payload_max_length(128u * 1024 * 1024);
    // Idle connections end soon, so that stopping the server is prompt.
    serveur.set_keep_alive_timeout(1);

    serveur.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // A page of another site reaching 127.0.0.1 through a name of its own
      // (DNS rebinding) carries another Host header.
      if (req.get_header_value_count("Host") != 1 || req.get_header_value("Host") != hoteAttendu) {
        refuser(res, 403, "Accès refusé : en-tête Host inattendu.\n");
        return httplib::Server::HandlerResponse::Handled;
      }
      bool lecture = req.method == "GET" || req.method == "HEAD";
      bool evenement = req.method == "POST" && req.path == "/evenement";
      if (!lecture && !evenement) {
        res.set_header("Allow", req.path == "/evenement" ? "POST" : "GET, HEAD");
        refuser(res, 405, "Méthode non autorisée.\n");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    // Methods the library does not know end here as 400 before any routing.
    serveur.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      static const char* connues[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
      bool connue = false;
      for (const char* m : connues) connue = connue || req.method == m;
      if (res.status == 400 && !req.method.empty() && !connue) refuser(res, 405, "Méthode non autorisée.\n");
    });

    serveur.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const Ressource& r = resoudreRessource(req.path);
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Content-Type-Options", "nosniff");
      if (std::string_view(r.chemin) == "/index.html")
        res.set_content(insererJeton(std::string(r.contenu()), jeton), typeMime(r.chemin).c_str());
      else
        res.set_content(r.octets, r.taille, typeMime(r.chemin).c_str());
    });

    serveur.Post("/evenement", [this](const httplib::Request& req, httplib::Response& res) {
      if (!egauxEnTempsConstant(req.get_header_value("X-Kobel-Jeton"), jeton))
        return refuser(res, 403, "Accès refusé : jeton absent ou invalide.\n");
      if (req.has_header("Origin") && req.get_header_value("Origin") != origineAttendue)
        return refuser(res, 403, "Accès refusé : origine étrangère.\n");
      if (req.get_header_value("Sec-Fetch-Site") == "cross-site")
        return refuser(res, 403, "Accès refusé : requête d'un autre site.\n");
      try {
        res.set_content(application.traiter(req.body), "application/json");
        res.set_header("Cache-Control", "no-store");
      } catch (const std::exception& e) {
        refuser(res, 500, e.what());
      }
    });
  }
};

ServeurDev::ServeurDev(Application& application, std::string jeton)
    : interne_(std::make_unique<Interne>(application, std::move(jeton))) {
  interne_->configurer();
}

ServeurDev::~ServeurDev() = default;

int ServeurDev::lier(int port) {
  auto& s = interne_->serveur;
  int lie = port == 0 ? s.bind_to_any_port("127.0.0.1") : (s.bind_to_port("127.0.0.1", port) ? port : -1);
  if (lie <= 0) return -1;
  interne_->port = lie;
  interne_->hoteAttendu = "127.0.0.1:" + std::to_string(lie);
  interne_->origineAttendue = "http://" + interne_->hoteAttendu;
  return lie;
}

bool ServeurDev::ecouter() { return interne_->serveur.listen_after_bind(); }

void ServeurDev::arreter() { interne_->serveur.stop(); }

}  // namespace kobel::hote
