/*
 * Every operation but the plain download turns on whether env.hote is set. With a host the work
 * goes out as a named command; without one it goes to the context's tab or stops. appelerHote
 * turns a refusal into an exception, while nomPlateforme falls back to a fixed text.
 */
#include "ui/core/pont.hpp"

namespace kobel {

bool estSousHote(const Environnement& env) { return env.hote != nullptr; }

Json appelerHote(Environnement& env, const std::string& commande, const Json& arguments) {
  if (!env.hote)
    throw ErreurMetier(traduire("Commande indisponible hors de l'application : {1}"_fr, {{"1", commande}}));
  ResultatHote r = env.hote->appeler(commande, arguments);
  if (!r.ok) throw ErreurMetier(trTexte(r.erreur));
  return r.valeur;
}

std::string nomPlateforme(Environnement& env) {
  if (env.hote) {
    ResultatHote r = env.hote->appeler("platform_name", Json::object());
    // A refusal or a value that is not text falls through to the browser's name.
    if (r.ok && r.valeur.is_string()) return r.valeur.get<std::string>();
  }
  return tr("Navigateur de développement"_fr);
}

void ouvrirDocumentCommercial(Contexte& ctx, const std::string& page, const std::string& reference,
                              const std::string& type) {
  if (estSousHote(ctx.env)) {
    appelerHote(ctx.env, "open_commercial_document", Json{{"html", page}, {"reference", reference}, {"kind", type}});
    return;
  }
  // Type "facture" and reference "12" give "facture-12.html".
  ctx.ouvrirOnglet(page, type + "-" + reference + ".html");
}

void telechargerDansNavigateur(Contexte& ctx, const std::string& nom, const std::string& type,
                               const std::string& contenu) {
  ctx.telechargerTexte(nom, type, contenu);
}

}  // namespace kobel
