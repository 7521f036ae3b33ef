// The shell: side bar of modules grouped by space, top bar, the open module's
// screen, the home page's module panel, the placeholders and the notice.
#include <string>

#include "ui/core/droits.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"

namespace kobel {

namespace {

// Sets two CSS variables in an inline style. Everything nested in the element inherits them, so
// one call on a group colours all its entries.
std::string styleAccent(std::string_view espace) {
  auto c = couleursEspace(espace);
  return "--accent:" + std::string(c.accent) + ";--accent-vif:" + std::string(c.vif);
}

// One line of the side bar. Its click sends "coquille.ouvrir" with the module's id, and the open
// module is marked both by a class and by aria-current for screen readers.
Noeud entreeModule(Contexte& ctx, const ModuleApp& m) {
  bool actif = ctx.moduleOuvert() == m.id;
  Noeud b = el("button", "entree-module");
  b.attr("type", "button").attr("data-module", std::string(m.id)).action("coquille.ouvrir", std::string(m.id));
  b.classeSi(actif, "actif");
  if (actif) b.aria("current", "page");
  b << (el("span", "icone").aria("hidden", "true") << std::string(m.icon));
  b << (el("span", "textes") << (el("strong") << m.label) << (el("small") << m.description));
  auto& marques = extensionsCoquille().marquesMenu;
  // A mark is optional twice over: the module may have none registered, and a registered one may
  // return nothing for this context. The entry is then drawn without it.
  if (auto it = marques.find(m.id); it != marques.end())
    if (std::optional<Noeud> marque = it->second(ctx)) b << std::move(*marque);
  return b;
}

Noeud barreLaterale(Contexte& ctx) {
  Noeud barre = el("aside", "barre-laterale");
  barre << (el("div", "marque") << Noeud("img").attr("src", "/logo-kobel.png").attr("alt", "ZAMBU KOLI"_fr)
                                << (el("span", "devise") << "CRÉER ET GÉRER SON ENTREPRISE"_fr));
  // An empty name means the business is not set up yet and shows an invitation instead. A real
  // name is user data, so it is excluded from translation.
  std::string nom = nomEntrepriseAffiche(ctx);
  Noeud entreprise = el("div", "entreprise-courante");
  entreprise << (el("span", "etiquette") << "Entreprise"_fr);
  if (nom.empty()) entreprise << (el("strong", "a-configurer") << "À configurer"_fr);
  else entreprise << (el("strong").sansTraduction().testid("nom-entreprise") << nom);
  barre << entreprise;

  Noeud nav = el("nav", "navigation-modules");
  nav.aria("label", "Modules ZAMBU KOLI"_fr);
  // Spaces and modules are matched on the French name of the space, whatever the interface
  // language. Changing that name in one table only would make the modules vanish from the menu.
  for (const auto& espace : ESPACES) {
    Noeud groupe = el("section", "groupe-espace").style(styleAccent(espace.nom.fr));
    groupe.attr("data-espace", std::string(espace.nom.fr));
    // Counts the entries the current user may open. At 0 the whole group is skipped, so no heading
    // stands above an empty list.
    int n = 0;
    Noeud liste = el("div", "liste-modules");
    for (const auto& m : MODULES) {
      if (m.espace != espace.nom.fr || !moduleAutorise(ctx, m.id)) continue;
      liste << entreeModule(ctx, m);
      ++n;
    }
    if (!n) continue;
    groupe << (el("h2", "titre-espace") << espace.nom) << liste;
    nav << groupe;
  }
  barre << nav;

  Noeud pied = el("footer", "pied-barre");
  // Blocks registered by other parts of the program come in their registration order, above the
  // version.
  for (auto& bloc : extensionsCoquille().piedBarre) pied << bloc(ctx);
  pied << (el("span", "version") << std::string("v" KOBEL_VERSION));
  barre << pied;
  return barre;
}

// Drawn in place of a screen the role may not open. It takes no context and shows only the
// module's label, none of its data.
Noeud placeholderInterdit(const ModuleApp& m) {
  Noeud s = el("section", "carte placeholder").testid("module-interdit");
  s << (el("h2") << ("🔐 " + tr(m.label)));
  s << (el("p") << "Votre rôle ne donne pas accès à ce module. Demandez au propriétaire si vous en avez besoin."_fr);
  return s;
}

// Drawn for a module the role may open but for which the session has no screen. The stage number
// comes from the module's own entry in the table.
Noeud placeholderPreparation(const ModuleApp& m) {
  Noeud s = el("section", "carte placeholder").testid("module-en-preparation");
  s << (el("h2") << (std::string(m.icon) + " " + tr(m.label)));
  s << (el("p", "description") << m.description);
  s << (el("p") << traduire("Il est en cours de construction et arrivera avec l'étape {1} du développement, par une mise à jour automatique."_fr,
                            {{"1", std::to_string(m.etape)}}));
  return s;
}

// Applies the same space and rights filter as the side bar, so both offer the same modules. Here a
// space keeps its card and title even when no module passes the filter.
Noeud panneauModules(Contexte& ctx) {
  Noeud panneau = el("section", "panneau-modules").testid("panneau-modules");
  panneau.aria("label", "Tous les modules"_fr);
  for (const auto& espace : ESPACES) {
    Noeud carte = el("div", "carte-espace").style(styleAccent(espace.nom.fr));
    carte.attr("data-espace", std::string(espace.nom.fr));
    carte << (el("h3") << espace.nom);
    Noeud liste = el("div", "boutons-espace");
    for (const auto& m : MODULES) {
      if (m.espace != espace.nom.fr || !moduleAutorise(ctx, m.id)) continue;
      Noeud b = el("button", "bouton-module");
      b.attr("type", "button").action("coquille.ouvrir", std::string(m.id));
      b << (std::string(m.icon) + " " + tr(m.label));
      liste << b;
    }
    carte << liste;
    panneau << carte;
  }
  return panneau;
}

// The order of the page is fixed by these steps: registered blocks, then the dashboard's own
// screen if the session has one, then the module panel, which is drawn in every case.
Noeud pageAccueil(Contexte& ctx) {
  Noeud page = Noeud::fragment();
  for (auto& bloc : extensionsCoquille().accueil) page << bloc(ctx);
  if (EcranModule* widgets = ctx.session.ecran("dashboard")) page << widgets->rendre(ctx);
  page << panneauModules(ctx);
  return page;
}

// The order of the tests matters. Rights come first, so a forbidden module's screen is never asked
// to draw. The dashboard comes before the general lookup because its screen is only one part of
// the home page. A module left without a screen gets the placeholder.
Noeud ecranOuvert(Contexte& ctx, const ModuleApp& m) {
  if (!moduleAutorise(ctx, m.id)) return placeholderInterdit(m);
  if (m.id == "dashboard") return pageAccueil(ctx);
  if (EcranModule* e = ctx.session.ecran(m.id)) return e->rendre(ctx);
  return placeholderPreparation(m);
}

}  // namespace

// Draws the whole page from the context on each call. The accent of the open module's space is set
// on the root; the side bar groups and the home page cards override it with their own.
Noeud rendreCoquille(Contexte& ctx) {
  const ModuleApp& m = moduleDe(ctx.moduleOuvert());
  Noeud app = el("div", "coquille").style(styleAccent(m.espace));
  app.attr("data-module-ouvert", std::string(m.id));
  app << barreLaterale(ctx);

  Noeud principal = el("main", "zone-principale");
  for (auto& b : extensionsCoquille().bannieres) principal << b(ctx);
  std::string nom = nomEntrepriseAffiche(ctx);
  Noeud entete = el("header", "barre-haute");
  entete << (el("p", "surtitre") << traduire("ZAMBU KOLI · {1}"_fr, {{"1", tr(espaceDe(m.espace).nom)}}));
  entete << (el("h1") << m.label);
  Noeud ligne = el("p", "sous-titre");
  // The separator is added only along with a name, so the line does not begin with a dot when the
  // business has none.
  if (!nom.empty()) ligne << (el("span").sansTraduction() << nom) << " · ";
  ligne << m.description;
  entete << ligne;
  principal << entete;
  principal << (el("div", "contenu-module").attr("data-testid", "ecran-" + std::string(m.id)) << ecranOuvert(ctx, m));
  app << principal;

  // Overlays come after the main area in the document, and the notice zone after them. The zone is
  // present even when there is no notice to show.
  for (auto& s : extensionsCoquille().superpositions) app << s(ctx);
  Noeud zoneToast = el("div", "zone-toast");
  if (!ctx.session.toast.empty()) zoneToast << (el("div", "toast").role("status") << ctx.session.toast);
  app << zoneToast;
  return app;
}

}  // namespace kobel
