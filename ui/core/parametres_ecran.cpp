// The settings screen (module "parametres"): a banner, then the numbered
// sections registered through inscrireSectionParametres. Sections 01
// (organisation), 02 (preferences) and 04 (application) are drawn here; 03
// (protection) belongs to the backups. A part that adds a panel to a numbered
// section registers it with the same number and its own id: within one number
// the section itself comes first, then the panels by id.
#include <algorithm>

#include "ui/core/parametres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/preferences.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"

namespace kobel {

namespace {

// The section that heads each number; other ids of the same number are panels.
bool estTeteDeSection(const std::string& id) {
  return id == "organisation" || id == "preferences" || id == "protection" || id == "application";
}

Noeud enteteSection(TexteFr numero, TexteFr titre, const std::string& idTitre) {
  Noeud t = Noeud::fragment();
  t << (el("p", "numero-section") << numero);
  t << (el("h2").id(idTitre) << titre);
  return t;
}

Noeud carteValeur(TexteFr libelle, const std::string& valeur, bool traduireValeur = false) {
  Noeud c = el("div", "carte-valeur");
  c << (el("span", "libelle-valeur") << libelle);
  if (valeur.empty()) c << (el("strong", "non-renseigne") << "Non renseigné"_fr);
  else if (traduireValeur) c << (el("strong") << trTexte(valeur));
  else c << (el("strong").sansTraduction() << valeur);
  return c;
}

Noeud sectionOrganisation(Contexte& ctx) {
  const Structure& s = structureCourante(ctx);
  Noeud sec = el("section", "section-parametres").testid("section-organisation");
  sec.aria("labelledby", std::string("titre-organisation"));
  Noeud tete = el("div", "tete-section");
  tete << (el("div") << enteteSection("01 · ORGANISATION"_fr, "🏢 Votre entreprise"_fr, "titre-organisation"));
  if (peutModifierEntreprise(ctx))
    tete << bouton("Modifier mon entreprise"_fr, "entreprise.ouvrir").classe("bouton-principal");
  sec << std::move(tete);
  Noeud grille = el("div", "grille-valeurs");
  grille << carteValeur("Nom de l'entreprise"_fr, rogner(s.nom));
  grille << carteValeur("Forme / statut"_fr, s.type, true);
  grille << carteValeur("Région"_fr, rogner(s.region));
  grille << carteValeur("Commune"_fr, rogner(s.commune));
  grille << carteValeur("Responsable principal"_fr, rogner(s.responsable));
  sec << std::move(grille);
  return sec;
}

Noeud sectionPreferences(Contexte& ctx) {
  Noeud sec = el("section", "section-parametres").testid("section-preferences");
  sec.aria("labelledby", std::string("titre-preferences"));
  sec << (el("div") << enteteSection("02 · PRÉFÉRENCES"_fr, "🌍 Préférences générales"_fr, "titre-preferences"));
  sec << (el("p", "texte-section") << "Langue de l'interface. Les données enregistrées ne changent pas."_fr);
  sec << (el("div", "choix-preferences") << choixLangue(ctx) << choixPays(ctx));
  return sec;
}

Noeud sectionApplication(Contexte& ctx) {
  (void)ctx;
  Noeud sec = el("section", "section-parametres").testid("section-application");
  sec.aria("labelledby", std::string("titre-application"));
  sec << (el("p", "numero-section").id("titre-application") << "04 · APPLICATION"_fr);
  Noeud carte = el("div", "carte carte-application");
  carte << (el("h2") << "Application"_fr);
  carte << (el("p", "nom-application") << (el("strong") << "ZAMBU KOLI"_fr));
  carte << (el("p", "version-installee").testid("version-installee")
            << traduire("Version installée : {1}"_fr, {{"1", std::string(KOBEL_VERSION)}}));
  sec << std::move(carte);
  // The update panel registers itself as a panel of section 4 and follows here.
  return sec;
}

class EcranParametres : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    Noeud page = Noeud::fragment();
    Noeud bandeau = el("section", "bandeau-ecran").testid("bandeau-parametres");
    bandeau << (el("p", "surtitre-bandeau") << "CONFIGURATION · ZAMBU KOLI"_fr);
    bandeau << (el("h2") << "Paramètres"_fr);
    bandeau << (el("p") << "Votre entreprise, vos préférences de langue et de pays, la protection de vos données et la version du logiciel."_fr);
    page << bandeau;

    auto sections = sectionsParametres();
    std::stable_sort(sections.begin(), sections.end(), [](const SectionParametres& a, const SectionParametres& b) {
      if (a.ordre != b.ordre) return a.ordre < b.ordre;
      bool ta = estTeteDeSection(a.id), tb = estTeteDeSection(b.id);
      if (ta != tb) return ta;
      return a.id < b.id;
    });
    for (const auto& s : sections) page << s.rendre(ctx);
    return page;
  }
  // The sections send their events under their own scopes (entreprise.,
  // sauvegarde., preferences.): the screen itself has none.
  const TableActions* actions() const override {
    static const TableActions aucune;
    return &aucune;
  }
};

const bool inscrit = [] {
  inscrireSectionParametres("organisation", 1, sectionOrganisation);
  inscrireSectionParametres("preferences", 2, sectionPreferences);
  inscrireSectionParametres("application", 4, sectionApplication);
  inscrireEcran("parametres", [] { return std::make_unique<EcranParametres>(); });
  return true;
}();

}  // namespace

}  // namespace kobel
