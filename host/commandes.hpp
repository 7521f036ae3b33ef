#pragma once
// The host command table: each command takes named text arguments and returns
// a value or one French error text. Arguments are decoded before a command
// runs; then each command checks its input in a fixed order and touches the
// file system only through the platform layer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/plateforme.hpp"
#include "ui/core/hote.hpp"

namespace kobel::hote {

struct DefinitionCommande {
  std::string nom;
  std::vector<std::string> arguments;  // every one required, every one a text
};

// The complete command set, in its documented order.
const std::vector<DefinitionCommande>& tableCommandes();

struct OptionsCommandes {
  // Nanoseconds since 1970-01-01 UTC (the suffix of exported file names);
  // default: the system clock.
  std::function<int64_t()> nanosecondes;
  // The process id written into page names; default: getpid.
  std::function<int64_t()> processus;
};

class CommandesHote : public kobel::Hote {
 public:
  explicit CommandesHote(const Plateforme& plateforme, OptionsCommandes options = {});
  ResultatHote appeler(const std::string& commande, const Json& arguments) override;
  // save_backup written straight to its temporary file as the pieces come.
  ResultatHote enregistrerSauvegardeEnFlux(const std::string& horodatage, const std::string& motif,
                                           const RedacteurSauvegarde& rediger) override;

 private:
  const Plateforme& plateforme_;
  OptionsCommandes options_;
};

}  // namespace kobel::hote
