#pragma once
// The host command interface as the interface sees it. Inside the window (or the
// development server started with --hote) a real host answers; in a plain
// browser there is none, and the bridge operations fall back to browser
// behaviours (downloads, new tabs). Tests replace the host with a fake.
#include <map>
#include <string>
#include <variant>

#include "ui/core/json.hpp"

namespace kobel {

// A command's answer: a value (text, object or null) or one French error text.
struct ResultatHote {
  bool ok = true;
  Json valeur;         // on success
  std::string erreur;  // on failure, shown to the user as it is
  static ResultatHote succes(Json v = nullptr) { return {true, std::move(v), {}}; }
  static ResultatHote echec(std::string e) { return {false, nullptr, std::move(e)}; }
};

class Hote {
 public:
  virtual ~Hote() = default;
  // Runs the named command with its named arguments (every argument a text).
  virtual ResultatHote appeler(const std::string& commande, const Json& arguments) = 0;
};

}  // namespace kobel
