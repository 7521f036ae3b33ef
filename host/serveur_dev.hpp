#pragma once
// The development server: the interface over HTTP on 127.0.0.1 for browsers
// and browser tests. Only the loopback address, only its own Host header,
// events only with the per-run token and never from another site.
#include <memory>
#include <string>

namespace kobel {
class Application;
}

namespace kobel::hote {

class ServeurDev {
 public:
  // lectureCles: also answers POST /cle (test tool, token required);
  // delaiLectureS: how long a connection may take to send its request.
  ServeurDev(Application& application, std::string jeton, bool lectureCles = false, int delaiLectureS = 1);
  ~ServeurDev();
  // Binds 127.0.0.1:port (0: a free port); returns the port, or -1.
  int lier(int port);
  // Serves until arreter() is called.
  bool ecouter();
  void arreter();

 private:
  struct Interne;
  std::unique_ptr<Interne> interne_;
};

// 32 hexadecimal characters from the system's random source.
std::string nouveauJeton();

// index.html with <meta name="kobel-jeton" content="..."> right before </head>.
std::string insererJeton(std::string html, const std::string& jeton);

}  // namespace kobel::hote
