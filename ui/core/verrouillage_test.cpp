// The lock screen, sign-in, the lock and the rights as the page sees them.
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/utilisateurs.hpp"

namespace kobel {

namespace {

using essai::Banc;

bool contient(const Json& r, const std::string& motif) { return Banc::html(r).find(motif) != std::string::npos; }

using essai::compter;

Utilisateur personne(std::string id, std::string prenom, std::string role, std::string pin = "") {
  Utilisateur u;
  u.id = id;
  u.nom = "Diallo";
  u.prenom = std::move(prenom);
  u.identifiant = id;
  u.role = std::move(role);
  u.statut = "Actif";
  u.createdAt = "2026-03-01T08:00:00.000Z";
  if (!pin.empty()) {
    u.pinSel = "0123456789abcdef0123456789abcdef";
    u.pinEmpreinte = *empreintePin(pin, u.pinSel);
  }
  return u;
}

// An owner (PIN 2222), a seller (1111) and a manager (3333): PIN login is on.
void equipe(Banc& b) {
  std::vector<Json> j;
  for (const auto& u : {personne("awa", "Awa", "Propriétaire", "2222"), personne("moussa", "Moussa", "Vendeur", "1111"),
                        personne("ibra", "Ibrahim", "Gérant", "3333")})
    j.push_back(versJson(u));
  b.stockage.enregistrerCollection(CLE_UTILISATEURS, j);
}

Json entrerPin(Banc& b, const std::string& pin) { return b.envoyer("verrou.entrer", Json{{"pin", pin}}); }

}  // namespace

TEST(Verrouillage, SansPinDuProprietairePasDeVerrou) {
  Banc b;
  auto r = b.envoyer("demarrer");
  EXPECT_FALSE(contient(r, "ecran-verrou"));
  EXPECT_FALSE(contient(r, "session.verrouiller"));
  b.envoyer("coquille.activite", Json{{"inactifMs", 10 * 3600 * 1000}});
  EXPECT_FALSE(contient(b.envoyer("coquille.ouvrir", Json::object(), "parametres"), "ecran-verrou"));
}

TEST(Verrouillage, DemarrageVerrouilleEtSeulesLesConnexionsPassent) {
  Banc b;
  equipe(b);
  auto r = b.envoyer("demarrer");
  ASSERT_TRUE(contient(r, "data-testid=\"ecran-verrou\""));
  EXPECT_TRUE(contient(r, "Qui êtes-vous ?"));
  EXPECT_TRUE(contient(r, "data-testid=\"connexion-awa\""));
  EXPECT_FALSE(contient(r, "data-testid=\"pin\""));  // three users: nobody preselected

  // Nothing but sign-in reaches the program.
  std::string avant = *b.stockage.lireTexte(CLE_UTILISATEURS);
  b.envoyer("coquille.ouvrir", Json::object(), "utilisateurs");
  b.envoyer("utilisateurs.nouveau");
  b.envoyer("utilisateurs.basculer", Json::object(), "moussa");
  b.envoyer("entreprise.ouvrir");
  b.envoyer("session.verrouiller");
  r = b.envoyer("touche.echap");
  EXPECT_TRUE(contient(r, "ecran-verrou"));
  EXPECT_EQ(*b.stockage.lireTexte(CLE_UTILISATEURS), avant);

  r = b.envoyer("verrou.choisir", Json::object(), "moussa");
  EXPECT_TRUE(contient(r, "Code PIN de Moussa"));
  EXPECT_TRUE(contient(r, "type=\"submit\" aria-disabled=\"true\""));
  r = b.envoyer("verrou.pin", Json::object(), "pin", "111");
  EXPECT_FALSE(r.contains("html"));  // the button's state did not change
  r = b.envoyer("verrou.pin", Json::object(), "pin", "1111");
  EXPECT_FALSE(contient(r, "aria-disabled"));
  r = entrerPin(b, "1111");
  EXPECT_FALSE(contient(r, "ecran-verrou"));
  EXPECT_EQ(b.magasinSession[std::string(CLE_SESSION)], "moussa");
  EXPECT_TRUE(contient(r, "data-testid=\"utilisateur-courant\""));
  EXPECT_TRUE(contient(r, "data-module-ouvert=\"dashboard\""));
  // A reload keeps him signed in.
  EXPECT_FALSE(contient(b.envoyer("demarrer"), "ecran-verrou"));
}

TEST(Verrouillage, ChampPinGardeLesChiffres) {
  Banc b;
  equipe(b);
  b.envoyer("demarrer");
  b.envoyer("verrou.choisir", Json::object(), "awa");
  auto r = b.envoyer("verrou.pin", Json::object(), "pin", "12a3-456789");
  ASSERT_EQ(Banc::effets(r, "valeur", "valeur").size(), 1u);
  EXPECT_EQ(Banc::effets(r, "valeur", "valeur")[0], "12345678");
  // Only while the field still holds what the event carried: digits typed
  // since then are not taken back.
  EXPECT_EQ(Banc::effets(r, "valeur", "si")[0], "12a3-456789");
  EXPECT_FALSE(contient(r, "disabled"));
  // Digits alone need no correction.
  EXPECT_TRUE(Banc::effets(b.envoyer("verrou.pin", Json::object(), "pin", "1234"), "valeur", "valeur").empty());
  // An empty field asks for the PIN at the field, and focuses it.
  r = entrerPin(b, "");
  EXPECT_TRUE(contient(r, "Saisissez votre code PIN."));
  EXPECT_TRUE(contient(r, "aria-describedby=\"message-verrou\""));
  EXPECT_EQ(Banc::effets(r, "focus", "selecteur"), std::vector<std::string>{"[data-testid=\"pin\"]"});
  // A PIN too short is not even an attempt.
  entrerPin(b, "12");
  EXPECT_TRUE(contient(entrerPin(b, "12"), "ecran-verrou"));
  EXPECT_FALSE(contient(entrerPin(b, "12"), "Code PIN incorrect."));
  // Sent before the field dropped a stray letter: the digits are the PIN.
  r = entrerPin(b, "22x22");
  EXPECT_FALSE(contient(r, "ecran-verrou"));
}

// Typing right after choosing loses nothing: the field of another user (or
// of the other mode) is a new element that takes the focus as it appears, so
// no delayed focus selects what is being typed; the same user again keeps
// his field, emptied, and the focus goes back to it at once.
TEST(Verrouillage, ChoisirUnUtilisateurNeReprendPasLaSaisie) {
  Banc b;
  equipe(b);
  b.envoyer("demarrer");
  auto idChamp = [](const Json& r) {
    const std::string h = Banc::html(r);
    size_t p = h.find("id=\"pin-verrou");
    if (p == std::string::npos) p = h.find("id=\"code-verrou");
    return p == std::string::npos ? std::string() : h.substr(p, h.find('"', p + 4) - p);
  };
  auto r = b.envoyer("verrou.choisir", Json::object(), "moussa");
  const std::string champMoussa = idChamp(r);
  ASSERT_FALSE(champMoussa.empty());
  EXPECT_TRUE(contient(r, "for=\"" + champMoussa.substr(4)));  // the label names the new field
  EXPECT_TRUE(Banc::effets(r, "focus", "selecteur").empty());

  r = b.envoyer("verrou.choisir", Json::object(), "awa");
  const std::string champAwa = idChamp(r);
  EXPECT_NE(champAwa, champMoussa);
  EXPECT_TRUE(Banc::effets(r, "focus", "selecteur").empty());

  r = b.envoyer("verrou.choisir", Json::object(), "awa");
  EXPECT_EQ(idChamp(r), champAwa);
  EXPECT_EQ(Banc::effets(r, "valeur", "valeur"), std::vector<std::string>{""});
  ASSERT_EQ(Banc::effets(r, "focus", "selecteur").size(), 1u);
  for (const auto& e : r["effets"])
    if (e.value("type", "") == "focus") {
      EXPECT_EQ(e.value("delai", -1), 0);
    }

  // To the recovery code and back: new fields each time, no delayed focus.
  r = b.envoyer("verrou.secours");
  const std::string champCode = idChamp(r);
  EXPECT_EQ(champCode.rfind("id=\"code-verrou", 0), 0u);
  EXPECT_TRUE(Banc::effets(r, "focus", "selecteur").empty());
  r = b.envoyer("verrou.secours");
  EXPECT_NE(idChamp(r), champAwa);
  EXPECT_TRUE(Banc::effets(r, "focus", "selecteur").empty());
  r = b.envoyer("verrou.secours");
  r = b.envoyer("verrou.choisir", Json::object(), "awa");  // from the recovery form: a new PIN field
  EXPECT_NE(idChamp(r), champAwa);
  EXPECT_TRUE(Banc::effets(r, "focus", "selecteur").empty());
}

TEST(Verrouillage, CinqEchecsPausePourLaDureeDuProgramme) {
  Banc b;
  equipe(b);
  b.envoyer("demarrer");
  b.envoyer("verrou.choisir", Json::object(), "awa");
  for (int i = 0; i < 4; ++i) {
    auto r = entrerPin(b, "9999");
    EXPECT_TRUE(contient(r, "Code PIN incorrect.")) << i;
    EXPECT_EQ(Banc::effets(r, "valeur", "valeur")[0], "");  // the field is cleared
  }
  auto r = entrerPin(b, "9999");
  EXPECT_TRUE(contient(r, "Trop d'essais : attendez 30 secondes."));
  EXPECT_EQ(Banc::effets(r, "differe", "action")[0], "verrou.fin-pause");

  // Inside the pause even the right PIN does nothing; a reload does not lift it.
  r = entrerPin(b, "2222");
  EXPECT_TRUE(contient(r, "ecran-verrou"));
  b.envoyer("demarrer");
  b.envoyer("verrou.choisir", Json::object(), "awa");
  r = entrerPin(b, "2222");
  EXPECT_TRUE(contient(r, "ecran-verrou"));
  EXPECT_TRUE(contient(r, "attendez 30 secondes"));

  // The pause is the owner's: the seller may still sign in... and out again.
  b.envoyer("verrou.choisir", Json::object(), "moussa");
  EXPECT_FALSE(contient(entrerPin(b, "1111"), "ecran-verrou"));
  b.envoyer("session.verrouiller");

  b.horloge.avancer(30'001);
  b.envoyer("verrou.choisir", Json::object(), "awa");
  r = b.envoyer("verrou.fin-pause");
  EXPECT_FALSE(contient(r, "attendez 30 secondes"));
  // The count started again from zero: four more failures give no pause.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(contient(entrerPin(b, "0000"), "Code PIN incorrect."));
  EXPECT_FALSE(contient(entrerPin(b, "2222"), "ecran-verrou"));
}

TEST(Verrouillage, VerrouillerEffaceLaSessionEtRameneALAccueil) {
  Banc b;
  equipe(b);
  b.magasinSession[std::string(CLE_SESSION)] = "awa";
  b.envoyer("demarrer");
  b.envoyer("coquille.ouvrir", Json::object(), "parametres");
  auto r = b.envoyer("session.verrouiller");
  EXPECT_TRUE(contient(r, "ecran-verrou"));
  EXPECT_EQ(b.magasinSession.count(std::string(CLE_SESSION)), 0u);
  // A reload after the lock shows the lock screen again.
  EXPECT_TRUE(contient(b.envoyer("demarrer"), "ecran-verrou"));
  b.envoyer("verrou.choisir", Json::object(), "awa");
  EXPECT_TRUE(contient(entrerPin(b, "2222"), "data-module-ouvert=\"dashboard\""));
}

TEST(Verrouillage, InactiviteVerrouilleApresLeDelai) {
  Banc b;
  equipe(b);
  b.magasinSession[std::string(CLE_SESSION)] = "awa";
  b.stockage.ecrireTexte(CLE_VERROUILLAGE_MINUTES, "2");
  b.envoyer("demarrer");
  auto r = b.envoyer("coquille.activite", Json{{"inactifMs", 119'000}});
  EXPECT_FALSE(r.contains("html"));
  r = b.envoyer("coquille.activite", Json{{"inactifMs", 121'000}});
  EXPECT_TRUE(contient(r, "ecran-verrou"));
  EXPECT_EQ(b.magasinSession.count(std::string(CLE_SESSION)), 0u);
}

TEST(Verrouillage, CodeDeSecoursConnecteLePremierProprietaireActif) {
  Banc b;
  equipe(b);
  std::string code = creerCodeSecours(b.env);
  b.envoyer("demarrer");
  auto r = b.envoyer("verrou.secours");
  EXPECT_TRUE(contient(r, "Code de secours du propriétaire"));
  EXPECT_TRUE(contient(r, "XXXX-XXXX-XXXX"));
  r = b.envoyer("verrou.code", Json{{"code", "AAAA-AAAA-AAAA"}});
  EXPECT_TRUE(contient(r, "Code de secours incorrect."));
  std::string saisi = normaliserCodeSecours(code);
  for (auto& c : saisi) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  r = b.envoyer("verrou.code", Json{{"code", " " + saisi.substr(0, 6) + " " + saisi.substr(6)}});
  EXPECT_FALSE(contient(r, "ecran-verrou"));
  EXPECT_EQ(b.magasinSession[std::string(CLE_SESSION)], "awa");
}

TEST(Verrouillage, SeulCompteConnectablePreselectionne) {
  Banc b;
  std::vector<Json> j = {versJson(personne("awa", "Awa", "Propriétaire", "2222")),
                         versJson(personne("moussa", "Moussa", "Vendeur"))};  // no PIN: not listed
  b.stockage.enregistrerCollection(CLE_UTILISATEURS, j);
  auto r = b.envoyer("demarrer");
  EXPECT_TRUE(contient(r, "Code PIN de Awa"));
  EXPECT_FALSE(contient(r, "connexion-moussa"));
}

TEST(Verrouillage, UneSessionPerimeeVerrouille) {
  Banc b;
  equipe(b);
  b.magasinSession[std::string(CLE_SESSION)] = "disparu";
  EXPECT_TRUE(contient(b.envoyer("demarrer"), "ecran-verrou"));
}

TEST(Droits, LeVendeurVoitSesModulesEtRienDAutre) {
  Banc b;
  equipe(b);
  b.magasinSession[std::string(CLE_SESSION)] = "moussa";
  std::string h = Banc::html(b.envoyer("demarrer"));
  EXPECT_EQ(compter(h, "class=\"titre-espace\""), 4u);
  for (auto espace : {"PILOTAGE", "VENDRE", "STOCKER", "ADMINISTRATION"})
    EXPECT_NE(h.find(std::string(">") + espace + "</h2>"), std::string::npos) << espace;
  EXPECT_EQ(compter(h, "data-module=\""), 8u);
  EXPECT_EQ(compter(h, "class=\"carte-espace\""), 8u);  // every space card on the home page
  // The welcome panel shows, without the button that would open the company dialog.
  EXPECT_NE(h.find("data-testid=\"bienvenue\""), std::string::npos);
  EXPECT_EQ(h.find("entreprise.ouvrir"), std::string::npos);

  // Forged events for modules or handlers he may not use are refused.
  auto r = b.envoyer("coquille.ouvrir", Json::object(), "utilisateurs");
  EXPECT_TRUE(contient(r, "data-testid=\"module-interdit\""));
  std::string avant = *b.stockage.lireTexte(CLE_UTILISATEURS);
  r = b.envoyer("utilisateurs.basculer", Json::object(), "ibra");
  EXPECT_EQ(Banc::effets(r, "alerte").size(), 1u);
  EXPECT_EQ(*b.stockage.lireTexte(CLE_UTILISATEURS), avant);
  r = b.envoyer("entreprise.ouvrir");
  EXPECT_EQ(Banc::effets(r, "alerte").size(), 1u);
  EXPECT_FALSE(contient(r, "dialogue-entreprise"));
  r = b.envoyer("entreprise.enregistrer", Json{{"nom", "Piratée"}});
  EXPECT_FALSE(b.stockage.lireTexte("kobel-durim-structure"));
}

TEST(Droits, LeGerantVoitLesSalairesQuandLeProprietaireLAutorise) {
  Banc b;
  equipe(b);
  b.magasinSession[std::string(CLE_SESSION)] = "ibra";
  std::string h = Banc::html(b.envoyer("demarrer"));
  EXPECT_EQ(h.find("data-module=\"paie\""), std::string::npos);
  EXPECT_EQ(h.find("data-module=\"utilisateurs\""), std::string::npos);
  b.stockage.ecrireTexte(CLE_GERANT_SALAIRES, "oui");
  h = Banc::html(b.envoyer("coquille.ouvrir", Json::object(), "dashboard"));
  EXPECT_NE(h.find("data-module=\"paie\""), std::string::npos);
  EXPECT_NE(h.find("data-module=\"personnel\""), std::string::npos);
  EXPECT_EQ(h.find("data-module=\"parametres\""), std::string::npos);
}

// The backup password typed in the settings is dropped by "Verrouiller" and by
// the inactivity lock, and so is a backup asked for with it and not yet
// written: the next person never finds it, nor a file written without it.
TEST(Verrouillage, LeVerrouOublieLeMotDePasseDeSauvegarde) {
  const std::string mdp = "Baobab-2026";
  for (bool parInactivite : {false, true}) {
    for (bool sauvegardeDemandee : {false, true}) {
      Banc b;
      equipe(b);
      b.magasinSession[std::string(CLE_SESSION)] = "awa";
      b.stockage.ecrireTexte(CLE_VERROUILLAGE_MINUTES, "2");
      b.envoyer("demarrer");
      b.envoyer("coquille.ouvrir", Json::object(), "parametres");
      auto r = b.envoyer(sauvegardeDemandee ? "sauvegarde.sauvegarder" : "sauvegarde.brouillon", Json{{"motDePasse", mdp}});
      ASSERT_TRUE(contient(r, "value=\"" + mdp + "\""));
      const std::string secretAvant = "data-secret=\"sauvegarde-0\"";
      EXPECT_TRUE(contient(r, secretAvant));
      r = parInactivite ? b.envoyer("coquille.activite", Json{{"inactifMs", 121'000}}) : b.envoyer("session.verrouiller");
      ASSERT_TRUE(contient(r, "ecran-verrou"));
      // The delayed backup arrives under the lock: refused.
      if (sauvegardeDemandee) EXPECT_TRUE(Banc::effets(b.envoyer("sauvegarde.executer-sauvegarde"), "telecharger", "nom").empty());
      b.envoyer("verrou.choisir", Json::object(), "awa");
      entrerPin(b, "2222");
      r = b.envoyer("coquille.ouvrir", Json::object(), "parametres");
      std::string h = Banc::html(r);
      EXPECT_EQ(h.find(mdp), std::string::npos) << parInactivite << sauvegardeDemandee;
      EXPECT_EQ(h.find(secretAvant), std::string::npos);  // the page drops what it kept, too
      EXPECT_TRUE(contient(r, "💾 Sauvegarder maintenant"));
      EXPECT_FALSE(contient(r, "data-testid=\"bouton-sauvegarder\" disabled"));
      // Nor is the backup written later without its password.
      EXPECT_TRUE(Banc::effets(b.envoyer("sauvegarde.executer-sauvegarde"), "telecharger", "nom").empty());
    }
  }
}

}  // namespace kobel
