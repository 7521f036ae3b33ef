#include "host/serveur_dev.hpp"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "ui/core/application.hpp"
#include "ui/core/hote.hpp"  // TAILLE_MAX_SAUVEGARDE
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

// The body goes out as it is: the library compresses every body set with
// set_content when the browser accepts it (Brotli costs tens of milliseconds per
// event and saves nothing on the loopback), never a body given by a provider
// of known length.
void envoyer(httplib::Response& res, std::string corps, const std::string& type) {
  auto texte = std::make_shared<std::string>(std::move(corps));
  res.set_content_provider(texte->size(), type.c_str(),
                           [texte](size_t debut, size_t longueur, httplib::DataSink& sortie) {
                             return sortie.write(texte->data() + debut, longueur);
                           });
}

void envoyer(httplib::Response& res, const char* octets, size_t taille, const std::string& type) {
  res.set_content_provider(taille, type.c_str(), [octets](size_t debut, size_t longueur, httplib::DataSink& sortie) {
    return sortie.write(octets + debut, longueur);
  });
}

void refuser(httplib::Response& res, int statut, const char* texte) {
  res.status = statut;
  envoyer(res, texte, "text/plain; charset=utf-8");
}

// Requests are short on the loopback: a connection that stops sending for a
// second is dropped, and the pool is large enough that stalled connections
// never hold every worker while a real event waits.
constexpr size_t FILS_SERVEUR = 128;

}  // namespace

struct ServeurDev::Interne {
  Application& application;
  std::string jeton;
  httplib::Server serveur;
  int port = -1;
  std::string hoteAttendu, origineAttendue;
  bool lectureCles = false;
  int delaiLectureS = 1;

  Interne(Application& a, std::string j) : application(a), jeton(std::move(j)) {}

  void configurer() {
    // Large enough for a vault file or a backup sent by the page: the largest
    // backup, its text escaped once more inside the event (at most about
    // twice as long for the escaped quotes of a backup's texts).
    serveur.set_payload_max_length(2 * TAILLE_MAX_SAUVEGARDE + 16u * 1024 * 1024);
    // Idle connections end soon, so that stopping the server is prompt.
    serveur.set_keep_alive_timeout(1);
    serveur.set_read_timeout(delaiLectureS, 0);
    serveur.set_write_timeout(5, 0);
    serveur.set_tcp_nodelay(true);
    serveur.new_task_queue = [] { return new httplib::ThreadPool(FILS_SERVEUR); };
    // No other page may frame the interface (clickjacking).
    serveur.set_default_headers({{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}});

    serveur.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // A page of another site reaching 127.0.0.1 through a name of its own
      // (DNS rebinding) carries another Host header.
      if (req.get_header_value_count("Host") != 1 || req.get_header_value("Host") != hoteAttendu) {
        refuser(res, 403, "Accès refusé : en-tête Host inattendu.\n");
        return httplib::Server::HandlerResponse::Handled;
      }
      bool lecture = req.method == "GET" || req.method == "HEAD";
      bool evenement = req.method == "POST" && (req.path == "/evenement" || (lectureCles && req.path == "/cle"));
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
        envoyer(res, insererJeton(std::string(r.contenu()), jeton), typeMime(r.chemin));
      else
        envoyer(res, r.octets, r.taille, typeMime(r.chemin));
    });

    serveur.Post("/evenement", [this](const httplib::Request& req, httplib::Response& res) {
      if (!autorise(req, res)) return;
      try {
        envoyer(res, application.traiter(req.body), "application/json");
        res.set_header("Cache-Control", "no-store");
      } catch (const std::exception& e) {
        refuser(res, 500, e.what());
      }
    });

    // Test tool: the text of the store key named by the body (404 when absent),
    // read through the running server since the data folder is locked.
    if (lectureCles)
      serveur.Post("/cle", [this](const httplib::Request& req, httplib::Response& res) {
        if (!autorise(req, res)) return;
        auto valeur = application.lireCle(req.body);
        if (!valeur) return refuser(res, 404, "Clé absente.\n");
        envoyer(res, std::move(*valeur), "text/plain; charset=utf-8");
        res.set_header("Cache-Control", "no-store");
      });
  }

  bool autorise(const httplib::Request& req, httplib::Response& res) const {
    if (!egauxEnTempsConstant(req.get_header_value("X-Kobel-Jeton"), jeton))
      refuser(res, 403, "Accès refusé : jeton absent ou invalide.\n");
    else if (req.has_header("Origin") && req.get_header_value("Origin") != origineAttendue)
      refuser(res, 403, "Accès refusé : origine étrangère.\n");
    else if (req.get_header_value("Sec-Fetch-Site") == "cross-site")
      refuser(res, 403, "Accès refusé : requête d'un autre site.\n");
    else
      return true;
    return false;
  }
};

ServeurDev::ServeurDev(Application& application, std::string jeton, bool lectureCles, int delaiLectureS)
    : interne_(std::make_unique<Interne>(application, std::move(jeton))) {
  interne_->lectureCles = lectureCles;
  interne_->delaiLectureS = delaiLectureS;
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
