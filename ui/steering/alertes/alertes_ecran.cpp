// The alerts screen (module "alertes"): one panel listing the alerts in their
// order, each with its mark, its text and "Voir" when the user may open the
// module that holds the detail; and the count beside the module in the menu.
#include "ui/core/droits.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/session.hpp"
#include "ui/steering/alertes/alertes.hpp"

namespace kobel {

namespace {

// The list the user sees: the account balances only for a role that may see
// the money figures.
Alertes alertesVisibles(Contexte& ctx) { return listeAlertes(ctx.env, peutFaire(ctx, DROIT_VOIR_MARGES)); }

Noeud entreeAlerte(Contexte& ctx, const Alerte& a) {
  const bool urgent = a.niveau == "urgent";
  Noeud li = el("li", "alerte").classe(urgent ? "urgent" : "attention");
  li.attr("data-alerte", a.id);
  li << (el("span", "marque-alerte").aria("hidden", "true") << (urgent ? "🔴" : "🟠"));
  li << (el("span", "texte-alerte").sansTraduction() << a.texte);
  if (moduleAutorise(ctx, a.module))
    li << bouton("Voir"_fr, "coquille.ouvrir", a.module).classe("bouton-secondaire");
  return li;
}

class EcranAlertes : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    const Alertes alertes = alertesVisibles(ctx);
    Noeud carte = el("section", "carte liste-alertes").testid("liste-alertes");
    if (alertes.empty()) {
      carte << (el("p", "rien-a-signaler").testid("rien-a-signaler")
                << ("✅ " + tr("Rien à signaler : aucun crédit en retard, aucune rupture de stock, aucune échéance "
                               "proche, aucun document qui expire."_fr)));
      return carte;
    }
    Noeud liste = el("ul", "alertes");
    for (const auto& a : alertes) liste << entreeAlerte(ctx, a);
    carte << std::move(liste);
    return carte;
  }
  const TableActions* actions() const override {
    static const TableActions table = {};
    return &table;
  }
};

const bool inscrit = [] {
  extensionsCoquille().marquesMenu["alertes"] = [](Contexte& ctx) -> std::optional<Noeud> {
    if (!moduleAutorise(ctx, "alertes")) return std::nullopt;
    const size_t n = alertesVisibles(ctx).size();
    if (!n) return std::nullopt;
    Noeud b = el("span", "badge").testid("badge-alertes");
    b.aria("label", traduire("{1} alerte(s) à suivre"_fr, {{"1", std::to_string(n)}}));
    b << std::to_string(n);
    return b;
  };
  return inscrireEcran("alertes", [] { return std::make_unique<EcranAlertes>(); });
}();

}  // namespace

}  // namespace kobel
