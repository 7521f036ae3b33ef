#include "host/commandes.hpp"

#include <unistd.h>

#include <chrono>
#include <map>

namespace kobel::hote {

const std::vector<DefinitionCommande>& tableCommandes() {
  static const std::vector<DefinitionCommande> table = {
      {"save_backup", {"contenu", "horodatage", "motif"}},
      {"open_backup_folder", {}},
      {"save_vault_file", {"nom", "base64"}},
      {"open_vault_file", {"nom"}},
      {"delete_vault_file", {"nom"}},
      {"save_report_csv", {"filename", "content"}},
      {"save_report_pdf", {"filename", "contentB64"}},
      {"save_relais_lot", {"filename", "content"}},
      {"open_commercial_document", {"html", "reference", "kind"}},
      {"open_report_document", {"html"}},
      {"platform_name", {}},
  };
  return table;
}

namespace {

using Arguments = std::map<std::string, std::string>;

const DefinitionCommande* trouverCommande(const std::string& nom) {
  for (const auto& d : tableCommandes())
    if (d.nom == nom) return &d;
  return nullptr;
}

}  // namespace

CommandesHote::CommandesHote(const Plateforme& plateforme, OptionsCommandes options)
    : plateforme_(plateforme), options_(std::move(options)) {
  if (!options_.nanosecondes)
    options_.nanosecondes = [] {
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    };
  if (!options_.processus) options_.processus = [] { return static_cast<int64_t>(::getpid()); };
}

ResultatHote CommandesHote::appeler(const std::string& commande, const Json& arguments) {
  const DefinitionCommande* definition = trouverCommande(commande);
  if (!definition || commande != "platform_name") return ResultatHote::echec("Commande inconnue : " + commande);

  // Decoding comes first: nothing runs with a missing or non-text argument.
  const std::string prefixe = "Arguments invalides pour la commande " + commande + " : ";
  if (!arguments.is_object() && !arguments.is_null())
    return ResultatHote::echec(prefixe + "un objet d'arguments est attendu.");
  Arguments args;
  for (const auto& nom : definition->arguments) {
    auto it = arguments.is_object() ? arguments.find(nom) : arguments.end();
    if (!arguments.is_object() || it == arguments.end() || !it->is_string())
      return ResultatHote::echec(prefixe + "« " + nom + " » manquant ou n'est pas un texte.");
    args[nom] = it->get<std::string>();
  }

  if (commande == "platform_name")
    return ResultatHote::succes(plateforme_.nomSysteme() + " / " + plateforme_.architecture());
  return ResultatHote::echec("Commande inconnue : " + commande);
}

}  // namespace kobel::hote
