// The reports screen (module "rapports"): one card per report with its title,
// description and "Exporter (CSV)"; the file is built when its button is
// pressed and saved through the host, or refused in words when too large.
#include "ui/core/csv.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/html.hpp"
#include "ui/core/modules.hpp"
#include "ui/steering/rapports/rapports.hpp"

namespace kobel {

namespace {

class EcranRapports : public EcranModule {
 public:
  Noeud rendre(Contexte&) override {
    Noeud page = Noeud::fragment();
    Noeud grille = el("div", "grille-rapports").testid("grille-rapports");
    for (const auto& r : RAPPORTS) {
      Noeud carte = el("section", "carte carte-rapport").testid("rapport-" + std::string(r.id));
      carte << (el("span", "icone-rapport").aria("hidden", "true") << "📄");
      carte << (el("h2") << r.titre) << (el("p", "description") << r.description);
      carte << bouton("Exporter (CSV)"_fr, "rapports.exporter", std::string(r.id)).classe("bouton-principal");
      grille << std::move(carte);
    }
    page << std::move(grille);
    page << (el("p", "indice-rapports")
             << "Le journal comptable et la balance s'exportent depuis Comptabilité simplifiée. Les états SYSCOHADA "
                "(compte de résultat, bilan) arriveront à l'étape 7."_fr);
    return page;
  }
  const TableActions* actions() const override {
    static const TableActions table = {{"exporter", OUVRIR_LE_MODULE, &EcranRapports::exporter}};
    return &table;
  }

 private:
  void exporter(Contexte& ctx, const Evenement& e) {
    const auto f = construireRapport(ctx.env, e.cible, peutFaire(ctx, DROIT_VOIR_SALAIRES));
    if (!f) return;
    if (f->tropGrand) {
      ctx.alerte(tr("Ce rapport dépasserait 8 Mo : il est trop grand pour un seul fichier."_fr));
      return;
    }
    enregistrerCsv(ctx, f->nom, f->texte);
  }
};

const bool inscrit = inscrireEcran("rapports", [] { return std::make_unique<EcranRapports>(); });

}  // namespace

}  // namespace kobel
