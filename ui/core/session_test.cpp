#include "ui/core/session.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/modules.hpp"

namespace kobel {

namespace {
using essai::compter;

// A screen that writes a record, then fails when asked to.
class EcranEssai : public EcranModule {
 public:
  Noeud rendre(Contexte&) override { return el("p") << "essai"; }
  const TableActions* actions() const override {
    static const TableActions table = {
        {"enregistrer", OUVRIR_LE_MODULE, &EcranEssai::enregistrer},
        {"echouer", OUVRIR_LE_MODULE, &EcranEssai::enregistrer},
        {"annuler", DROIT_ANNULER, &EcranEssai::enregistrer},
        {"discret", OUVRIR_LE_MODULE, &EcranEssai::discret},
    };
    return &table;
  }
  void enregistrer(Contexte& ctx, const Evenement& e) {
    ctx.stockage().ajouterEnFin("kobel-durim-essai-v1", Json{{"id", e.cible}});
    if (e.nom() == "echouer") throw ErreurMetier("Le nom du client est obligatoire."_fr);
    ctx.notifier("Enregistré");
  }
  // Notifies, then says the page needs nothing new (as a file export does).
  void discret(Contexte& ctx, const Evenement&) {
    ctx.notifier("Fichier enregistré");
    ctx.sansRendu();
  }
};
const bool inscrit = inscrireModuleEssai("essai-coquille") &&
                     inscrireEcran("essai-coquille", [] { return std::make_unique<EcranEssai>(); });
}  // namespace

TEST(Coquille, BarreLateraleEspacesEtModules) {
  essai::Banc b;
  std::string h = essai::Banc::html(b.envoyer("demarrer"));
  EXPECT_EQ(MODULES.size(), 29u);
  EXPECT_EQ(compter(h, "data-module=\""), 29u);
  EXPECT_EQ(compter(h, "class=\"titre-espace\""), 8u);
  EXPECT_NE(h.find("aria-label=\"Modules ZAMBU KOLI\""), std::string::npos);
  EXPECT_NE(h.find("À configurer"), std::string::npos);
  EXPECT_NE(h.find("ZAMBU KOLI · PILOTAGE"), std::string::npos);
  EXPECT_EQ(compter(h, "class=\"carte-espace\""), 8u);
  EXPECT_NE(h.find("v" KOBEL_VERSION), std::string::npos);
  EXPECT_EQ(couleursEspace("inconnu").accent, "#016aa8");
  EXPECT_EQ(couleursEspace("STOCKER").vif, "#8e4711");
}

TEST(Coquille, ModuleSansEcranMontreLaPreparation) {
  essai::Banc b;
  std::string h = essai::Banc::html(b.ouvrir("previsions"));
  EXPECT_NE(h.find("data-testid=\"module-en-preparation\""), std::string::npos);
  EXPECT_NE(h.find("l'étape 7 du développement"), std::string::npos);
  EXPECT_NE(h.find("--accent:#016aa8"), std::string::npos);
  EXPECT_NE(h.find("aria-current=\"page\""), std::string::npos);
}

TEST(Coquille, EvenementDUnModuleNonOuvertRefuse) {
  essai::Banc b;
  b.envoyer("demarrer");
  auto r = b.envoyer("essai-coquille.enregistrer", Json::object(), "x");
  EXPECT_EQ(essai::Banc::effets(r, "alerte").size(), 1u);
  EXPECT_FALSE(b.stockage.lireTexte("kobel-durim-essai-v1"));
}

TEST(Coquille, ErreurAnnuleLEvenementEntier) {
  essai::Banc b;
  b.ouvrir("essai-coquille");
  auto r = b.envoyer("essai-coquille.echouer", Json::object(), "x");
  ASSERT_EQ(essai::Banc::effets(r, "alerte").size(), 1u);
  EXPECT_EQ(essai::Banc::effets(r, "alerte")[0], "Le nom du client est obligatoire.");
  EXPECT_FALSE(b.stockage.lireTexte("kobel-durim-essai-v1"));
  EXPECT_EQ(essai::Banc::html(r).find("class=\"toast\""), std::string::npos);  // no success notice
}

TEST(Coquille, NoticeRemplaceeEtRetardRedemarre) {
  essai::Banc b;
  b.ouvrir("essai-coquille");
  auto r1 = b.envoyer("essai-coquille.enregistrer", Json::object(), "a");
  EXPECT_NE(essai::Banc::html(r1).find("role=\"status\">✓ Enregistré"), std::string::npos);
  auto r2 = b.envoyer("essai-coquille.enregistrer", Json::object(), "b");
  // The end of the first notice's delay does not hide the second one.
  auto fin1 = b.envoyer("coquille.toast-fin", Json::object(), "1");
  EXPECT_NE(essai::Banc::html(fin1).find("class=\"toast\""), std::string::npos);
  auto fin2 = b.envoyer("coquille.toast-fin", Json::object(), "2");
  EXPECT_EQ(essai::Banc::html(fin2).find("class=\"toast\""), std::string::npos);
  EXPECT_EQ(essai::Banc::effets(r2, "differe", "action")[0], "coquille.toast-fin");
}

TEST(Coquille, NoticeDessineeMemeSansNouvellePage) {
  essai::Banc b;
  b.ouvrir("essai-coquille");
  auto r = b.envoyer("essai-coquille.discret");
  EXPECT_NE(essai::Banc::html(r).find("role=\"status\">✓ Fichier enregistré"), std::string::npos);
}

// The page shows these boxes itself: their buttons come translated with them.
TEST(Coquille, BoitesPorteursDeLeursBoutonsTraduits) {
  for (auto [langue, ok, annuler] : {std::tuple{"fr", "OK", "Annuler"}, std::tuple{"ha", "To", "Soke"}}) {
    essai::Banc b;
    b.stockage.ecrireTexte("kobel-durim-langue", langue);
    b.envoyer("demarrer");
    Contexte ctx(b.env, b.session);
    ctx.alerte("Stock insuffisant.");
    ctx.confirmer("Annuler la vente ?", "ventes.annuler", "V1");
    ctx.demander("Motif :", "erreur", "ventes.motif", "V1");
    const auto& e = ctx.effets();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]["libelles"], (Json{{"ok", ok}})) << langue;
    for (size_t i : {1u, 2u}) EXPECT_EQ(e[i]["libelles"], (Json{{"ok", ok}, {"annuler", annuler}})) << langue;
    EXPECT_EQ(e[1]["action"], "ventes.annuler");
    EXPECT_EQ(e[2]["defaut"], "erreur");
  }
  definirLangue("fr", {});
}

// An action missing from the screen's table is refused before any handler
// runs; a second screen under the same id never replaces the first.
TEST(Coquille, ActionHorsDeLaTableRefuseeEtInscriptionUnique) {
  essai::Banc b;
  b.ouvrir("essai-coquille");
  auto r = b.envoyer("essai-coquille.inventee", Json::object(), "x");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
  EXPECT_FALSE(b.stockage.lireTexte("kobel-durim-essai-v1"));
  EXPECT_FALSE(inscrireEcran("essai-coquille", [] { return std::make_unique<EcranEssai>(); }));
  EXPECT_FALSE(inscrireModuleEssai("catalogue"));
  EXPECT_TRUE(moduleExiste("essai-coquille"));
  EXPECT_EQ(compter(essai::Banc::html(b.envoyer("demarrer")), "data-module=\""), 29u);  // never in the side bar
  b.ouvrir("essai-coquille");
  r = b.envoyer("essai-coquille.annuler", Json::object(), "y");  // the owner holds "annuler"
  EXPECT_TRUE(essai::Banc::effets(r, "alerte").empty());
}

namespace {
// A shell scope of the tests: one action for anybody, one needing a right no role holds.
int appels = 0;
const bool porteeInscrite = [] {
  extensionsCoquille().gestionnaires["essai-portee"] = {
      {{"libre", OUVRIR_LE_MODULE, [](Contexte&, const Evenement&) { ++appels; }},
       {"reserve", Droit{"droit-inexistant"}, [](Contexte&, const Evenement&) { ++appels; }}},
      false,
      ""};
  return true;
}();
}  // namespace

// Shell scopes follow the rule of screens: each name listed with its right,
// any other name refused before a handler runs.
TEST(Coquille, PorteesDeLaCoquilleRefusentLesNomsHorsTable) {
  const std::string refus = "Action refusée : votre rôle ne permet pas cette opération.";
  essai::Banc b;
  b.envoyer("demarrer");
  appels = 0;
  EXPECT_TRUE(essai::Banc::effets(b.envoyer("essai-portee.libre"), "alerte").empty());
  EXPECT_EQ(appels, 1);
  for (const char* nom : {"essai-portee.reserve", "essai-portee.inventee"}) {
    EXPECT_EQ(essai::Banc::effets(b.envoyer(nom), "alerte"), std::vector<std::string>{refus}) << nom;
    EXPECT_EQ(appels, 1) << nom;
  }
  // The real scopes (the settings sections with their module open).
  b.ouvrir("parametres");
  auto avant = b.stockage.instantane();
  for (const char* nom : {"entreprise.inventee", "sauvegarde.inventee", "preferences.inventee", "session.inventee",
                          "verrou.inventee", "entreprise.traiter"})
    EXPECT_EQ(essai::Banc::effets(b.envoyer(nom), "alerte"), std::vector<std::string>{refus}) << nom;
  EXPECT_EQ(b.stockage.instantane(), avant);
}

namespace {
// A screen that writes down when the shell enters and leaves it, and what its
// handlers find of the fields of their own event.
class EcranCycle : public EcranModule {
 public:
  static std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
  }
  Noeud rendre(Contexte&) override { return el("p") << "cycle"; }
  const TableActions* actions() const override {
    static const TableActions table = {
        {"taper", OUVRIR_LE_MODULE, &EcranCycle::noter},
        {"reserve", Droit{"droit-inexistant"}, &EcranCycle::noter},
    };
    return &table;
  }
  void entrer(Contexte&) override { journal().push_back("entrer"); }
  void quitter(Contexte&) override { journal().push_back("quitter"); }

 protected:
  void lireChamps(Contexte&, const Evenement& e) override {
    if (e.valeurs.contains("texte")) texte_ = e.champ("texte");
  }

 private:
  void noter(Contexte&, const Evenement& e) { journal().push_back(std::string(e.nom()) + ":" + texte_); }
  std::string texte_;
};
const bool cycleInscrit = inscrireModuleEssai("essai-cycle") &&
                          inscrireEcran("essai-cycle", [] { return std::make_unique<EcranCycle>(); });
}  // namespace

// entrer / quitter once per change of the module shown: another module, the
// lock screen; a handler finds the fields of its own event already read, and
// a refused action reads nothing.
TEST(Coquille, ModuleEntreEtQuitteEtChampsLusAvantLeGestionnaire) {
  auto& journal = EcranCycle::journal();
  essai::Banc b;
  essai::poserVendeurEtProprietaire(b);
  b.envoyer("demarrer");
  b.envoyer("verrou.choisir", Json::object(), "p");
  b.envoyer("verrou.entrer", Json{{"pin", "1234"}});
  journal.clear();

  b.envoyer("coquille.ouvrir", Json::object(), "essai-cycle");
  b.envoyer("coquille.ouvrir", Json::object(), "essai-cycle");  // already shown: nothing
  b.envoyer("essai-cycle.taper", Json{{"texte", "riz"}});
  b.envoyer("essai-cycle.reserve", Json{{"texte", "refusé"}});
  b.envoyer("essai-cycle.taper", Json::object());  // no such field: what was typed stays
  EXPECT_EQ(journal, (std::vector<std::string>{"entrer", "taper:riz", "taper:riz"}));

  journal.clear();
  b.envoyer("coquille.ouvrir", Json::object(), "catalogue");
  b.envoyer("coquille.ouvrir", Json::object(), "essai-cycle");
  b.envoyer("session.verrouiller");
  b.envoyer("coquille.activite", Json{{"inactifMs", 0}});  // still locked: nothing
  b.envoyer("verrou.choisir", Json::object(), "p");
  b.envoyer("verrou.entrer", Json{{"pin", "1234"}});  // signing in shows the home page
  b.envoyer("coquille.ouvrir", Json::object(), "essai-cycle");
  EXPECT_EQ(journal, (std::vector<std::string>{"quitter", "entrer", "quitter", "entrer"}));
}

}  // namespace kobel
