// The users screen as the page drives it.
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/utilisateurs.hpp"

namespace kobel {

namespace {
using essai::Banc;
using essai::compter;
using essai::numeroFormulaire;
bool contient(const Json& r, const std::string& motif) { return Banc::html(r).find(motif) != std::string::npos; }

Json fiche(std::string nom, std::string prenom, std::string identifiant, std::string role, std::string pin = "",
           std::string pin2 = "") {
  return Json{{"nom", nom},   {"prenom", prenom}, {"identifiant", identifiant}, {"fonction", ""},
              {"structure", ""}, {"role", role},  {"pin", pin},                 {"pinConfirmation", pin2}};
}

std::string codeAffiche(const std::string& html) {
  auto p = html.find("data-testid=\"code-secours\"");
  if (p == std::string::npos) return {};
  p = html.find('>', p) + 1;
  return html.substr(p, html.find('<', p) - p);
}
}  // namespace

TEST(EcranUtilisateurs, PremierPinDuProprietaireMontreLeCodeUneFois) {
  Banc b;
  auto r = b.ouvrir("utilisateurs");
  EXPECT_TRUE(contient(r, "Connexion pas encore activée."));
  EXPECT_TRUE(contient(r, "Aucun utilisateur à afficher."));
  b.envoyer("utilisateurs.nouveau");
  // A seller with a PIN before the owner has one: refused in the form.
  r = b.envoyer("utilisateurs.enregistrer", fiche("Diallo", "Moussa", "moussa", "Vendeur", "1111", "1111"));
  // At the PIN field, tied to it.
  EXPECT_TRUE(contient(r, "aria-invalid=\"true\" aria-describedby=\"erreur-pin\""));
  EXPECT_TRUE(contient(r, "id=\"erreur-pin\" data-testid=\"erreur-utilisateur\">Donnez d'abord un code PIN au propriétaire"));
  EXPECT_FALSE(b.stockage.lireTexte(CLE_UTILISATEURS));
  // The form keeps what was typed, never the PIN.
  EXPECT_TRUE(contient(r, "value=\"moussa\""));
  EXPECT_FALSE(contient(r, "1111"));

  r = b.envoyer("utilisateurs.enregistrer", fiche("Diallo", "Moussa", "moussa", "Vendeur"));
  EXPECT_FALSE(contient(r, "formulaire-utilisateur"));
  EXPECT_TRUE(contient(r, "✓ Utilisateur enregistré"));

  b.envoyer("utilisateurs.nouveau");
  r = b.envoyer("utilisateurs.enregistrer", fiche("Sow", "Awa", "awa", "Propriétaire", "482913", "482913"));
  std::string code = codeAffiche(Banc::html(r));
  ASSERT_EQ(code.size(), 14u);
  EXPECT_TRUE(contient(r, "Notez ce code maintenant"));
  EXPECT_TRUE(verifierCodeSecours(b.stockage, code));
  for (const auto& [cle, texte] : b.stockage.instantane()) {
    EXPECT_EQ(texte.find(normaliserCodeSecours(code)), std::string::npos) << cle;
    EXPECT_EQ(texte.find("482913"), std::string::npos) << cle;
  }
  // PIN login is now on, but the owner who set it keeps working until he locks.
  EXPECT_FALSE(contient(r, "ecran-verrou"));
  EXPECT_TRUE(contient(r, "session.verrouiller"));
  r = b.envoyer("utilisateurs.code-note");
  EXPECT_FALSE(contient(r, "code-secours"));
  EXPECT_TRUE(contient(r, "Connexion activée."));
  EXPECT_TRUE(contient(r, "après 15 minutes sans activité"));

  // Changing the owner's PIN later shows nothing.
  auto awa = lireUtilisateurs(b.stockage).front();
  b.envoyer("utilisateurs.modifier", Json::object(), awa.id);
  r = b.envoyer("utilisateurs.enregistrer", fiche("Sow", "Awa", "awa", "Propriétaire", "1234", "1234"));
  EXPECT_FALSE(contient(r, "code-secours"));
  EXPECT_TRUE(verifierCodeSecours(b.stockage, code));
}

TEST(EcranUtilisateurs, RechercheFiltreCompteurs) {
  Banc b;
  b.ouvrir("utilisateurs");
  for (auto [nom, prenom, id, role] : {std::tuple{"Diallo", "Moussa", "moussa", "Vendeur"},
                                      std::tuple{"Sow", "Élodie", "elodie", "Comptable"},
                                      std::tuple{"Issa", "Awa", "awa", "Propriétaire"}}) {
    b.envoyer("utilisateurs.nouveau");
    b.envoyer("utilisateurs.enregistrer", fiche(nom, prenom, id, role));
  }
  auto moussa = lireUtilisateurs(b.stockage)[2];
  auto r = b.envoyer("utilisateurs.basculer", Json::object(), moussa.id);
  EXPECT_TRUE(contient(r, "data-testid=\"compteur-utilisateurs\"><span class=\"icone-compteur\" aria-hidden=\"true\">👥</span><strong class=\"valeur-compteur\">3<"));
  EXPECT_TRUE(contient(r, "data-testid=\"compteur-actifs\"><span class=\"icone-compteur\" aria-hidden=\"true\">✅</span><strong class=\"valeur-compteur\">2<"));
  EXPECT_TRUE(contient(r, "🛡️</span><strong class=\"valeur-compteur\">1<"));
  EXPECT_TRUE(contient(r, "Réactiver"));

  r = b.envoyer("utilisateurs.chercher", Json::object(), "recherche", "ÉLO");
  EXPECT_TRUE(contient(r, ">1 résultat(s)<"));
  EXPECT_TRUE(contient(r, "data-testid=\"ligne-elodie\""));
  r = b.envoyer("utilisateurs.chercher", Json::object(), "recherche", "vendeur");  // the role counts too
  EXPECT_TRUE(contient(r, "data-testid=\"ligne-moussa\""));
  b.envoyer("utilisateurs.chercher", Json::object(), "recherche", "");
  r = b.envoyer("utilisateurs.filtre", Json::object(), "filtre", "Suspendu");
  EXPECT_TRUE(contient(r, ">1 résultat(s)<"));
  r = b.envoyer("utilisateurs.chercher", Json::object(), "recherche", "awa");
  EXPECT_TRUE(contient(r, "Aucun utilisateur à afficher."));
}

TEST(EcranUtilisateurs, ReglagesStockesAussitot) {
  Banc b;
  b.ouvrir("utilisateurs");
  b.envoyer("utilisateurs.gerant-salaires", Json{{"gerantSalaires", true}});
  EXPECT_EQ(*b.stockage.lireTexte(CLE_GERANT_SALAIRES), "oui");
  b.envoyer("utilisateurs.gerant-salaires", Json{{"gerantSalaires", false}});
  EXPECT_EQ(*b.stockage.lireTexte(CLE_GERANT_SALAIRES), "non");
  b.envoyer("utilisateurs.delai", Json::object(), "delai", "20");
  auto r = b.envoyer("utilisateurs.delai", Json::object(), "delai", "0");
  EXPECT_EQ(*b.stockage.lireTexte(CLE_VERROUILLAGE_MINUTES), "20");
  EXPECT_TRUE(contient(r, "value=\"0\""));  // shown, not stored
  b.envoyer("utilisateurs.delai", Json::object(), "delai", "2.6");
  EXPECT_EQ(*b.stockage.lireTexte(CLE_VERROUILLAGE_MINUTES), "3");
}

TEST(EcranUtilisateurs, UnChangementDeRoleSuitAussitotDansLaBarre) {
  Banc b;
  b.ouvrir("utilisateurs");
  b.envoyer("utilisateurs.nouveau");
  b.envoyer("utilisateurs.enregistrer", fiche("Sow", "Awa", "awa", "Propriétaire", "2222", "2222"));
  b.envoyer("utilisateurs.code-note");
  b.envoyer("utilisateurs.nouveau");
  b.envoyer("utilisateurs.enregistrer", fiche("Sow", "Issa", "issa", "Propriétaire", "3333", "3333"));
  auto issa = lireUtilisateurs(b.stockage).front();
  // Issa signs in, then demotes himself: the side bar follows at once.
  b.envoyer("session.verrouiller");
  b.envoyer("verrou.choisir", Json::object(), issa.id);
  b.envoyer("verrou.entrer", Json{{"pin", "3333"}});
  b.envoyer("coquille.ouvrir", Json::object(), "utilisateurs");
  b.envoyer("utilisateurs.modifier", Json::object(), issa.id);
  auto r = b.envoyer("utilisateurs.enregistrer", fiche("Sow", "Issa", "issa", "Vendeur"));
  EXPECT_EQ(Banc::html(r).find("data-module=\"parametres\""), std::string::npos);
  EXPECT_TRUE(contient(r, "data-testid=\"module-interdit\""));
  EXPECT_TRUE(contient(r, "<small>Vendeur</small>"));
}

TEST(EcranUtilisateurs, EcritureRefuseeAnnonceeEtRienDEcrit) {
  Banc b;
  b.ouvrir("utilisateurs");
  b.envoyer("utilisateurs.nouveau");
  // The store filled up to its size limit with small rows: the next record does not fit.
  b.stockage.limiterPages(12);
  try {
    for (int i = 0; i < 1000; ++i)
      b.stockage.ajouterEnFin("kobel-durim-essai-v1", Json{{"id", std::to_string(i)}, {"x", std::string(40, 'x')}});
  } catch (const ErreurStockage&) {
  }
  auto r = b.envoyer("utilisateurs.enregistrer",
                     fiche(std::string(LONGUEUR_NOM, 'x'), std::string(LONGUEUR_NOM, 'y'), "awa", "Propriétaire"));
  ASSERT_EQ(Banc::effets(r, "alerte").size(), 1u);
  EXPECT_EQ(Banc::effets(r, "alerte")[0], "Sauvegarde locale impossible. Vérifiez l'espace disponible.");
  EXPECT_TRUE(contient(r, "formulaire-utilisateur"));
  EXPECT_TRUE(lireUtilisateurs(b.stockage).empty());
}

// Each opening of the form is a form of its own: its PIN fields carry its number
// (the page never keeps what was typed in them across openings), and a save
// sent from an earlier opening is ignored.
TEST(EcranUtilisateurs, UnPinNeSuitJamaisUnAutreFormulaire) {
  Banc b;
  b.ouvrir("utilisateurs");
  for (auto [nom, prenom, id] : {std::tuple{"Diallo", "Moussa", "moussa"}, std::tuple{"Sow", "Awa", "awa"}}) {
    b.envoyer("utilisateurs.nouveau");
    b.envoyer("utilisateurs.enregistrer", fiche(nom, prenom, id, "Vendeur"));
  }
  auto liste = lireUtilisateurs(b.stockage);
  ASSERT_EQ(liste.size(), 2u);
  const std::string moussa = liste[0].identifiant == "moussa" ? liste[0].id : liste[1].id;
  const std::string awa = liste[0].identifiant == "awa" ? liste[0].id : liste[1].id;

  // The number every PIN field and the hidden field of this opening carry.
  auto numero = [](const Json& r) {
    const std::string h = Banc::html(r);
    const std::string n = numeroFormulaire(h);
    if (n.empty()) return n;
    EXPECT_EQ(compter(h, "data-secret=\"" + n + "\""), 2u);  // PIN and its confirmation
    return n;
  };
  std::vector<std::string> vus;
  vus.push_back(numero(b.envoyer("utilisateurs.modifier", Json::object(), moussa)));
  vus.push_back(numero(b.envoyer("utilisateurs.modifier", Json::object(), awa)));
  vus.push_back(numero(b.envoyer("utilisateurs.modifier", Json::object(), awa)));  // the same one again
  b.envoyer("utilisateurs.fermer");
  vus.push_back(numero(b.envoyer("utilisateurs.nouveau")));
  vus.push_back(numero(b.envoyer("utilisateurs.nouveau")));
  for (size_t i = 0; i < vus.size(); ++i) {
    EXPECT_FALSE(vus[i].empty());
    for (size_t j = 0; j < i; ++j) EXPECT_NE(vus[i], vus[j]);
  }

  // A new user's form, with a PIN typed, then "Modifier" on Awa: a save still
  // carrying the new user's form (sent before the page showed Awa's) writes
  // nothing on Awa.
  b.envoyer("utilisateurs.nouveau");
  Json nouvelle = fiche("Issa", "Ali", "ali", "Propriétaire", "4321", "4321");
  nouvelle["formulaire"] = numero(b.envoyer("utilisateurs.brouillon", nouvelle));
  std::string numeroAwa = numero(b.envoyer("utilisateurs.modifier", Json::object(), awa));
  auto r = b.envoyer("utilisateurs.enregistrer", nouvelle);
  EXPECT_TRUE(contient(r, "value=\"awa\""));  // Awa's form stays open, as it was
  for (const auto& u : lireUtilisateurs(b.stockage)) {
    EXPECT_TRUE(u.pinEmpreinte.empty()) << u.identifiant;
    EXPECT_NE(u.identifiant, "ali");
  }
  // Awa's own form saves.
  Json deAwa = fiche("Sow", "Awa", "awa", "Gérant");
  deAwa["formulaire"] = numeroAwa;
  b.envoyer("utilisateurs.enregistrer", deAwa);
  for (const auto& u : lireUtilisateurs(b.stockage))
    if (u.id == awa) EXPECT_EQ(u.role, "Gérant");
}

}  // namespace kobel
