#pragma once
// The host command interface as the interface sees it. Inside the window (or the
// development server started with --hote) a real host answers; in a plain
// browser there is none, and the bridge operations fall back to browser
// behaviours (downloads, new tabs). Tests replace the host with a fake.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "ui/core/json.hpp"

namespace kobel {

// The largest backup document, in bytes: what the host writes and what the
// reader accepts. Decades of history of a busy shop fit (a shop with 100 000
// sales and 300 000 stock movements is about 170 MB, 225 MB encrypted), and a
// file this size can still be chosen and read back through the page.
inline constexpr size_t TAILLE_MAX_SAUVEGARDE = 400'000'000;

// A command's answer: a value (text, object or null) or one French error text.
struct ResultatHote {
  bool ok = true;
  Json valeur;         // on success
  std::string erreur;  // on failure, shown to the user as it is
  static ResultatHote succes(Json v = nullptr) { return {true, std::move(v), {}}; }
  static ResultatHote echec(std::string e) { return {false, nullptr, std::move(e)}; }
};

// A backup document handed over in pieces: the writer calls `morceau` for
// each piece in order; `morceau` returns false when the host gives up (the
// writer then stops). The writer may throw: the host keeps nothing and the
// exception goes on to the caller.
using MorceauSauvegarde = std::function<bool(std::string_view)>;
using RedacteurSauvegarde = std::function<void(const MorceauSauvegarde& morceau)>;

class Hote {
 public:
  virtual ~Hote() = default;
  // Runs the named command with its named arguments (every argument a text).
  virtual ResultatHote appeler(const std::string& commande, const Json& arguments) = 0;
  // save_backup with the content written in pieces, so that a large document
  // never stands whole in memory. Same checks, same answer and same errors as
  // save_backup. This default gathers the pieces and calls save_backup.
  virtual ResultatHote enregistrerSauvegardeEnFlux(const std::string& horodatage, const std::string& motif,
                                                   const RedacteurSauvegarde& rediger) {
    std::string contenu;
    rediger([&](std::string_view m) {
      contenu.append(m);
      return true;
    });
    return appeler("save_backup", Json{{"contenu", std::move(contenu)}, {"horodatage", horodatage}, {"motif", motif}});
  }
};

}  // namespace kobel
