// The dashboard (module "dashboard"), drawn on the home page under the welcome
// panel and above the module panel: the today panel (four figures, the week's
// best sellers as bars) and, for a role that may see the money figures, the
// money panel. Every figure is a button opening its module. The figures are
// computed once when the screen is entered and kept until it is left.
#include <cmath>
#include <optional>

#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/steering/tableau/tableau.hpp"

namespace kobel {

namespace {

std::string nombreSvg(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", x);
  return b;
}

// A figure as a button: its label, value and small line, opening `module`.
Noeud boutonChiffre(TexteFr libelle, std::string valeur, std::string petit, std::string_view module,
                    std::string testid, bool alerte = false) {
  Noeud b = el("button", "chiffre bouton-chiffre").classeSi(alerte, "alerte");
  b.attr("type", "button").action("coquille.ouvrir", std::string(module)).testid(std::move(testid));
  b << (el("span", "libelle") << libelle) << (el("strong") << std::move(valeur));
  if (!petit.empty()) b << (el("small").sansTraduction() << std::move(petit));
  return b;
}

// One bar row: the label, the bar drawn in SVG (its width the share of the
// first best seller), the amount in text.
Noeud ligneBarre(const MeilleurArticle& m, double largeur) {
  Noeud ligne = el("li", "ligne-barre");
  ligne << (el("span", "libelle-barre").sansTraduction() << m.libelle);
  Noeud svg("svg");
  svg.attr("class", "barre").attr("viewBox", "0 0 100 12").attr("preserveAspectRatio", "none")
      .attr("aria-hidden", "true").attr("data-largeur", nombreSvg(largeur));
  svg << Noeud("rect").attr("class", "fond").attr("x", "0").attr("y", "0").attr("width", "100").attr("height", "12")
                      .attr("rx", "3");
  svg << Noeud("rect").attr("class", "plein").attr("x", "0").attr("y", "0").attr("width", nombreSvg(largeur))
                      .attr("height", "12").attr("rx", "3");
  ligne << std::move(svg);
  ligne << (el("strong", "montant-barre") << formatMontant(m.montant));
  return ligne;
}

class EcranTableau : public EcranModule {
 public:
  void entrer(Contexte& ctx) override { chiffres_ = chiffresTableau(ctx.env, peutFaire(ctx, DROIT_VOIR_MARGES)); }
  void quitter(Contexte&) override { chiffres_.reset(); }

  Noeud rendre(Contexte& ctx) override {
    const bool argent = peutFaire(ctx, DROIT_VOIR_MARGES);
    if (!chiffres_ || chiffres_->avecArgent != argent) chiffres_ = chiffresTableau(ctx.env, argent);
    const ChiffresTableau& c = *chiffres_;
    Noeud page = Noeud::fragment();
    page << panneauJour(c);
    if (argent) page << panneauArgent(c);
    return page;
  }
  const TableActions* actions() const override {
    static const TableActions table = {};
    return &table;
  }

 private:
  static Noeud panneauJour(const ChiffresTableau& c) {
    Noeud p = el("section", "carte tableau-jour").testid("tableau-jour");
    p << (el("h2") << (tr("Aujourd'hui"_fr) + " · " + dateLongue(c.aujourdhui)));
    Noeud ligne = el("div", "statistiques statistiques-tableau");
    ligne << boutonChiffre("Ventes du jour"_fr, formatMontant(c.jour.ventes),
                           traduire("{1} vente(s)"_fr, {{"1", std::to_string(c.jour.nombre)}}), "ventes-achats",
                           "ventes-du-jour");
    ligne << boutonChiffre("Argent encaissé"_fr, formatMontant(c.jour.encaisse), "", "caisse", "argent-encaisse");
    ligne << boutonChiffre("Ventes de la semaine"_fr, formatMontant(c.ventesSemaine), "", "ventes-achats",
                           "ventes-semaine");
    ligne << boutonChiffre("Crédits à recevoir"_fr, formatMontant(c.aRecevoir),
                           c.clientsEnRetard ? traduire("{1} client(s) en retard"_fr,
                                                        {{"1", std::to_string(c.clientsEnRetard)}})
                                             : tr("aucun retard"_fr),
                           "clients", "credits-a-recevoir", c.clientsEnRetard > 0);
    p << std::move(ligne);
    if (!c.meilleurs.empty()) {
      Noeud bloc = el("div", "meilleurs-articles").testid("meilleurs-articles");
      bloc << (el("h3") << "Ce qui se vend le mieux cette semaine"_fr);
      Noeud liste = el("ol", "barres");
      const std::vector<double> largeurs = largeursBarres(c.meilleurs);
      for (size_t i = 0; i < c.meilleurs.size(); ++i) liste << ligneBarre(c.meilleurs[i], largeurs[i]);
      bloc << std::move(liste);
      p << std::move(bloc);
    }
    return p;
  }

  static Noeud panneauArgent(const ChiffresTableau& c) {
    Noeud p = el("section", "carte tableau-argent").testid("tableau-argent");
    p << (el("h2") << "Argent"_fr);
    std::string detail;
    for (const auto& compte : c.comptes) {
      if (!detail.empty()) detail += " · ";
      detail += compte.nom + " " + formatMontant(compte.solde);
    }
    Noeud ligne = el("div", "statistiques statistiques-tableau");
    ligne << boutonChiffre("Argent disponible"_fr, formatMontant(c.disponible), detail, "finances",
                           "argent-disponible");
    ligne << boutonChiffre("Bénéfice du mois"_fr, formatMontant(c.benefice),
                           traduire("ventes {1} · dépenses {2}"_fr,
                                    {{"1", formatMontant(c.ventesMois)}, {"2", formatMontant(c.depensesMois)}}),
                           "finances", "benefice-du-mois", c.benefice < 0);
    p << std::move(ligne);
    return p;
  }

  std::optional<ChiffresTableau> chiffres_;
};

const bool inscrit = inscrireEcran("dashboard", [] { return std::make_unique<EcranTableau>(); });

}  // namespace

}  // namespace kobel
