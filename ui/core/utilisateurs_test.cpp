/*
 * Checks the rules behind user accounts: which modules and actions a role opens, when PIN login is
 * on, how PINs and the recovery code are stored, and which saves or suspensions are refused. The
 * tests call the core functions directly, without the screen, and those that need storage build
 * their own essai::Banc, fill it with users or raw text, then read back what was kept. The stored
 * user list is the state most of them turn on: it decides whether PIN login is on, which decides
 * whether the session's user or the owner's role applies. Refusals arrive as ErreurMetier, and the
 * table tests compare their exact wording, so rewording a message means changing it here too.
 */
#include "ui/core/utilisateurs.hpp"

#include <gtest/gtest.h>

#include <set>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/modules.hpp"

namespace kobel {

namespace {

using essai::personne;

void poser(essai::Banc& b, const std::vector<Utilisateur>& liste) { essai::poserUtilisateurs(b, liste); }

// Asks moduleAutorisePour about each entry of MODULES and collects the ids it accepts. Comparing
// whole sets makes a module opened by mistake fail just as a missing one does, and the order of
// MODULES does not matter.
std::set<std::string> modulesDe(std::string_view role, bool gerantSalaires) {
  std::set<std::string> r;
  for (const auto& m : MODULES)
    if (moduleAutorisePour(role, m.id, gerantSalaires)) r.insert(std::string(m.id));
  return r;
}

// Built from MODULES itself, so a module added there is at once expected for the Propriétaire, and
// for the Gérant unless sauf removes it. The other roles have their lists written out, so opening
// a new module to one of them also means editing its list.
std::set<std::string> tousLesModules() {
  std::set<std::string> r;
  for (const auto& m : MODULES) r.insert(std::string(m.id));
  return r;
}

// Works on its own copy of the set. Erasing an id that is not there does nothing, so a misspelt id
// in the list leaves the set whole instead of raising an error.
std::set<std::string> sauf(std::set<std::string> s, std::initializer_list<const char*> retirer) {
  for (auto m : retirer) s.erase(m);
  return s;
}

}  // namespace

TEST(Droits, ModulesParRole) {
  struct Cas {
    const char* role;
    bool gerantSalaires;
    std::set<std::string> attendus;
  };
  // The gerantSalaires switch matters to the Gérant alone: it adds personnel and paie to his
  // modules. The Vendeur is tried with it on and still gets neither, while the Comptable has both
  // with it off. A role that is not known opens nothing, even with the switch on.
  const std::vector<Cas> cas = {
      {"Propriétaire", false, tousLesModules()},
      {"Gérant", false, sauf(tousLesModules(), {"utilisateurs", "parametres", "personnel", "paie"})},
      {"Gérant", true, sauf(tousLesModules(), {"utilisateurs", "parametres"})},
      {"Vendeur", true, {"dashboard", "alertes", "caisse", "clients", "ventes-achats", "inventaire", "messages", "apprendre"}},
      {"Comptable", false,
       {"dashboard", "alertes", "clients", "ventes-achats", "fournisseurs", "finances", "comptabilite", "banque",
        "impots", "syscohada", "rapports", "analyses", "previsions", "conseiller", "personnel", "paie", "apprendre"}},
      {"Consultant", true,
       {"dashboard", "alertes", "rapports", "analyses", "conseiller", "previsions", "syscohada", "plan-affaires",
        "apprendre"}},
      {"Inconnu", true, {}},
  };
  for (const auto& c : cas) EXPECT_EQ(modulesDe(c.role, c.gerantSalaires), c.attendus) << c.role << " " << c.gerantSalaires;
}

TEST(Droits, ActionsParRole) {
  struct Cas {
    const char* role;
    bool gerantSalaires;
    std::set<std::string> attendues;
  };
  // For the Gérant the switch adds voirSalaires and nothing else. The Comptable sees salaries
  // without it, but may neither cancel nor supervise.
  const std::vector<Cas> cas = {
      {"Propriétaire", false, {"annuler", "voirMarges", "voirSalaires", "superviser"}},
      {"Gérant", false, {"annuler", "voirMarges", "superviser"}},
      {"Gérant", true, {"annuler", "voirMarges", "voirSalaires", "superviser"}},
      {"Vendeur", true, {}},
      {"Comptable", false, {"voirMarges", "voirSalaires"}},
      {"Consultant", false, {"voirMarges"}},
  };
  for (const auto& c : cas) {
    std::set<std::string> r;
    // "inconnue" is tried with every role and expected in no set, so a right the code does not
    // know must be refused, even to the Propriétaire.
    for (auto a : {"annuler", "voirMarges", "voirSalaires", "superviser", "inconnue"})
      if (peutFairePour(c.role, Droit{a}, c.gerantSalaires)) r.insert(a);
    EXPECT_EQ(r, c.attendues) << c.role << " " << c.gerantSalaires;
  }
}

TEST(Droits, RoleCourantSuitLaConnexionEtLeCommutateur) {
  essai::Banc b;
  Contexte ctx(b.env, b.session);
  // Without an owner PIN, a stored session does not change the role.
  poser(b, {personne("v", "Vendeur"), personne("p", "Propriétaire")});
  // The session holds a user's id, not a role; the role is looked up in the stored users each time
  // it is asked for.
  b.magasinSession[std::string(CLE_SESSION)] = "v";
  EXPECT_EQ(roleCourant(ctx), "Propriétaire");
  poser(b, {personne("v", "Vendeur", "Actif", "1111"), personne("g", "Gérant", "Actif", "3333"),
            personne("p", "Propriétaire", "Actif", "2222")});
  // The session still says "v", as it did when the answer was Propriétaire. Only the stored list
  // has changed: "p" now has a PIN, so PIN login is on and the session's user counts.
  EXPECT_EQ(roleCourant(ctx), "Vendeur");
  b.magasinSession[std::string(CLE_SESSION)] = "g";
  EXPECT_EQ(roleCourant(ctx), "Gérant");
  b.stockage.ecrireTexte(CLE_GERANT_SALAIRES, "oui");
  EXPECT_TRUE(gerantVoitSalaires(b.stockage));
  b.stockage.ecrireTexte(CLE_GERANT_SALAIRES, "Oui");  // only "oui" opens them
  EXPECT_FALSE(gerantVoitSalaires(b.stockage));
}

TEST(Connexion, PinValide) {
  for (auto ok : {"1234", "00000000", "12345"}) EXPECT_TRUE(pinValide(ok)) << ok;
  // The Arabic digits take two bytes each in UTF-8, so those four make eight bytes and would pass
  // a length check on bytes; it is the test for 0 to 9 that must refuse them. Spaces around a PIN
  // are not trimmed but refused.
  for (auto ko : {"", "123", "123456789", "12a4", " 1234", "1234 ", "١٢٣٤", "12.4", "-123"}) EXPECT_FALSE(pinValide(ko)) << ko;
}

TEST(Connexion, EmpreinteEtConnexionActivee) {
  // A fixed PIN and salt with their known digest. If the computation changes, this line fails, and
  // digests already stored would no longer match the PINs people type.
  EXPECT_EQ(*empreintePin("1234", "00112233445566778899aabbccddeeff"),
            "f10628b313cb17828a9bee4a576321791a65a6c2d8e0d91e4cd35979d9f6b747");
  Utilisateur p = personne("p", "Propriétaire", "Actif", "2222");
  EXPECT_TRUE(verifierPin(p, "2222"));
  EXPECT_FALSE(verifierPin(p, "2223"));
  // A digest left without its salt must refuse even the right PIN.
  p.pinSel.clear();
  EXPECT_FALSE(verifierPin(p, "2222"));

  // PIN login: an active owner with a PIN; a suspended one or a seller does not count.
  EXPECT_FALSE(connexionActivee({personne("v", "Vendeur", "Actif", "1111"), personne("p", "Propriétaire")}));
  // Each owner meets one half of the rule: "p" has a PIN but is suspended, "q" is active but has
  // no PIN. Both halves must hold for the same person, so login stays off.
  EXPECT_FALSE(connexionActivee({personne("p", "Propriétaire", "Suspendu", "2222"), personne("q", "Propriétaire")}));
  EXPECT_TRUE(connexionActivee({personne("v", "Vendeur"), personne("p", "Propriétaire", "Actif", "2222")}));
}

TEST(Connexion, DelaiDeVerrouillage) {
  essai::Banc b;
  EXPECT_EQ(minutesVerrouillage(b.stockage), 15);
  struct Cas {
    const char* stocke;
    int lu;
  };
  // A stored value below one minute falls back to 15 before any rounding, which is why "0.5" reads
  // as 15 and not as 1. From one minute up, the value is rounded, so "2.6" reads as 3.
  for (auto [stocke, lu] : {Cas{"30", 30}, Cas{"0", 15}, Cas{"abc", 15}, Cas{"", 15}, Cas{"0.5", 15}, Cas{"2.6", 3}}) {
    b.stockage.ecrireTexte(CLE_VERROUILLAGE_MINUTES, stocke);
    EXPECT_EQ(minutesVerrouillage(b.stockage), lu) << stocke;
  }
  // Starts from 20 and not from the default: had the refused 0 been stored, it would read back as
  // 15 and the check for 20 would fail.
  b.stockage.ecrireTexte(CLE_VERROUILLAGE_MINUTES, "20");
  EXPECT_FALSE(definirMinutesVerrouillage(b.stockage, 0));
  EXPECT_EQ(minutesVerrouillage(b.stockage), 20);
  EXPECT_TRUE(definirMinutesVerrouillage(b.stockage, 2.6));
  EXPECT_EQ(*b.stockage.lireTexte(CLE_VERROUILLAGE_MINUTES), "3");
}

TEST(CodeSecours, CreeMontreUneFoisStockeSeulementSelEtEmpreinte) {
  essai::Banc b;
  std::string code = creerCodeSecours(b.env);
  // Three groups of four symbols and two hyphens: 4 + 1 + 4 + 1 + 4 = 14, which puts the hyphens
  // at positions 4 and 9.
  ASSERT_EQ(code.size(), 14u);
  EXPECT_EQ(code[4], '-');
  EXPECT_EQ(code[9], '-');
  for (size_t i = 0; i < code.size(); ++i)
    if (i != 4 && i != 9) {
      // The alphabet leaves out I, O, 0 and 1, which are easily mistaken for one another when a
      // code is copied by hand.
      EXPECT_NE(std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(code[i]), std::string::npos);
    }

  std::string stocke = *b.stockage.lireTexte(CLE_CODE_SECOURS);
  auto j = *lireJson(stocke);
  EXPECT_EQ(texteDe(j, "sel").size(), 32u);
  EXPECT_EQ(texteDe(j, "empreinte").size(), 64u);
  EXPECT_EQ(stocke.find(code.substr(0, 4)), std::string::npos);
  // The digest covers the normalised code, without its hyphens. Both creation and checking must
  // normalise first, or a code typed without hyphens would never match.
  EXPECT_EQ(texteDe(j, "empreinte"), *empreintePin(normaliserCodeSecours(code), texteDe(j, "sel")));

  // Typed as people type it.
  std::string brut = normaliserCodeSecours(code);
  std::string minuscules;
  // The cast to unsigned char is needed because std::tolower is undefined for a negative char
  // value.
  for (char c : brut) minuscules += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& saisi : {code, brut, minuscules, " " + brut.substr(0, 4) + " " + brut.substr(4, 4) + "  " + brut.substr(8) + " ",
                                   minuscules.substr(0, 6) + "-" + minuscules.substr(6)})
    EXPECT_TRUE(verifierCodeSecours(b.stockage, saisi)) << saisi;
  std::string faux = brut;
  // Swaps the first symbol for another one of the same alphabet, so the code is well formed and
  // wrong by a single symbol.
  faux[0] = faux[0] == 'A' ? 'B' : 'A';
  // Eleven symbols, none, or thirteen are refused too: the whole code must match, and neither a
  // correct beginning nor extra text at the end is accepted.
  for (const std::string& saisi : {faux, brut.substr(0, 11), std::string(), brut + "A"})
    EXPECT_FALSE(verifierCodeSecours(b.stockage, saisi)) << saisi;

  // A new code replaces the old one; an unreadable record refuses everything.
  std::string autre = creerCodeSecours(b.env);
  EXPECT_NE(autre, code);
  EXPECT_FALSE(verifierCodeSecours(b.stockage, code));
  EXPECT_TRUE(verifierCodeSecours(b.stockage, autre));
  b.stockage.ecrireTexte(CLE_CODE_SECOURS, "{pas du json");
  EXPECT_FALSE(verifierCodeSecours(b.stockage, autre));
  // Normalising keeps ASCII letters and digits and raises the letters to capitals. The hyphen, the
  // space, the tab and both bytes of é are dropped, which leaves ABCD9.
  EXPECT_EQ(normaliserCodeSecours("ab-c d\té9"), "ABCD9");
}

TEST(Utilisateurs, VerificationsDansLOrdre) {
  struct Cas {
    const char* nom;
    std::vector<Utilisateur> avant;
    SaisieUtilisateur fiche;
    const char* erreur;  // "" = accepted
  };
  Utilisateur proprioSansPin = personne("p", "Propriétaire");
  Utilisateur proprioAvecPin = personne("p", "Propriétaire", "Actif", "2222");
  auto fiche = [](std::string id, std::string identifiant, std::string role, std::string pin = "", std::string pin2 = "") {
    SaisieUtilisateur f;
    f.id = std::move(id);
    f.nom = "Diallo";
    f.prenom = "Awa";
    f.identifiant = std::move(identifiant);
    f.role = std::move(role);
    f.pin = std::move(pin);
    f.pinConfirmation = std::move(pin2);
    return f;
  };
  // Breaks several rules at once: a login name made of spaces, a PIN of two digits and a different
  // confirmation. The message shows which check runs first, and that spaces alone count as empty.
  SaisieUtilisateur vide = fiche("", "  ", "Vendeur", "12", "34");
  // The PIN's format is checked before the two entries are compared, so a confirmation typed
  // beside an empty PIN gives the 4 to 8 digits message, not the one about different PINs. With
  // both left empty there is no PIN to check, and the save passes.
  const std::vector<Cas> cas = {
      // 1 comes before everything else, even a bad PIN.
      {"obligatoires", {proprioSansPin}, vide, "Nom, prénom et identifiant sont obligatoires."},
      // 2 before 3: a taken login name, whatever its case.
      {"identifiant pris", {proprioSansPin}, fiche("", "ID-P", "Vendeur", "12"), "Cet identifiant existe déjà."},
      {"identifiant accentué", {[] { auto u = personne("e", "Vendeur"); u.identifiant = "Éric"; return u; }()},
       fiche("", "éRIC", "Vendeur"), "Cet identifiant existe déjà."},
      {"pin trop court", {proprioSansPin}, fiche("", "awa", "Propriétaire", "123", "123"),
       "Le code PIN doit contenir 4 à 8 chiffres."},
      {"confirmation seule", {proprioSansPin}, fiche("", "awa", "Propriétaire", "", "1234"),
       "Le code PIN doit contenir 4 à 8 chiffres."},
      {"pins différents", {proprioSansPin}, fiche("", "awa", "Propriétaire", "1234", "1235"),
       "Les deux codes PIN sont différents."},
      {"vendeur avant le propriétaire", {proprioSansPin}, fiche("", "awa", "Vendeur", "1234", "1234"),
       "Donnez d'abord un code PIN au propriétaire : c'est lui qui pourra toujours se connecter."},
      {"vendeur sans pin", {proprioSansPin}, fiche("", "awa", "Vendeur"), ""},
      {"vendeur après le propriétaire", {proprioAvecPin}, fiche("", "awa", "Vendeur", "1234", "1234"), ""},
      // 4: the only active owner keeps his role...
      {"dernier propriétaire", {proprioAvecPin}, fiche("p", "id-p", "Gérant"), "Il faut toujours au moins un propriétaire actif."},
      {"dernier propriétaire, un autre suspendu", {proprioAvecPin, personne("q", "Propriétaire", "Suspendu")},
       fiche("p", "id-p", "Gérant"), "Il faut toujours au moins un propriétaire actif."},
      // ...but a suspended owner may be demoted, and so may an owner who is not the last one.
      {"propriétaire suspendu rétrogradé", {proprioAvecPin, personne("q", "Propriétaire", "Suspendu")},
       fiche("q", "id-q", "Vendeur"), ""},
      {"deux propriétaires actifs", {proprioAvecPin, personne("q", "Propriétaire")}, fiche("p", "id-p", "Gérant"), ""},
      {"le même identifiant pour soi", {proprioSansPin}, fiche("p", "ID-P", "Propriétaire"), ""},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    poser(b, c.avant);
    // The raw text of the list is kept so that a refused save can be shown to have left it
    // unchanged to the byte.
    std::string avant = *b.stockage.lireTexte(CLE_UTILISATEURS);
    std::string erreur;
    try {
      // The refusal is thrown inside the transaction and must come out of it as ErreurMetier, with
      // its message intact, to reach the catch below.
      b.stockage.transaction([&] { enregistrerUtilisateur(b.env, c.fiche); });
    } catch (const ErreurMetier& e) {
      erreur = e.what();
    }
    EXPECT_EQ(erreur, c.erreur) << c.nom;
    if (*c.erreur) {
      EXPECT_EQ(*b.stockage.lireTexte(CLE_UTILISATEURS), avant) << c.nom;
    }
  }
}

TEST(Utilisateurs, CreationEtModification) {
  essai::Banc b;
  poser(b, {personne("p", "Propriétaire")});
  SaisieUtilisateur f;
  f.nom = "  Diallo ";
  f.prenom = " Awa";
  f.identifiant = " awa ";
  f.fonction = "Caissière";
  f.role = "Propriétaire";
  f.pin = f.pinConfirmation = "482913";
  auto r = enregistrerUtilisateur(b.env, f);
  // The first owner PIN turns PIN login on and gives a recovery code.
  EXPECT_FALSE(r.codeSecours.empty());
  auto liste = lireUtilisateurs(b.stockage);
  ASSERT_EQ(liste.size(), 2u);
  const Utilisateur& u = liste.front();  // newest first
  EXPECT_EQ(u.nom, "Diallo");
  EXPECT_EQ(u.prenom, "Awa");
  EXPECT_EQ(u.identifiant, "awa");
  EXPECT_EQ(u.statut, "Actif");
  // The bench's clock is fixed, so the creation time can be compared exactly.
  EXPECT_EQ(u.createdAt, "2026-03-31T08:15:00.000Z");
  EXPECT_EQ(u.pinSel.size(), 32u);
  EXPECT_TRUE(verifierPin(u, "482913"));
  std::string stocke = *b.stockage.lireTexte(CLE_UTILISATEURS);
  EXPECT_EQ(stocke.find("482913"), std::string::npos);

  // Editing without a PIN keeps the digest; changing it later gives no new code.
  SaisieUtilisateur g = f;
  // The id is what turns the same form into an edit. Without it the save would be a creation, and
  // would be refused because "awa" is already taken.
  g.id = u.id;
  g.pin = g.pinConfirmation = "";
  g.fonction = "Gérante";
  auto r2 = enregistrerUtilisateur(b.env, g);
  EXPECT_TRUE(r2.codeSecours.empty());
  EXPECT_EQ(lireUtilisateurs(b.stockage).front().pinEmpreinte, u.pinEmpreinte);
  g.pin = g.pinConfirmation = "1111";
  EXPECT_TRUE(enregistrerUtilisateur(b.env, g).codeSecours.empty());
  EXPECT_TRUE(verifierPin(lireUtilisateurs(b.stockage).front(), "1111"));

  // Fields written by another version survive an edit.
  auto j = b.stockage.lireCollection(CLE_UTILISATEURS);
  j[0]["telephone"] = "+227 90 00 00 00";
  // The form has no telephone, so the edit below must change the stored object in place.
  // Rebuilding the record from the form's fields would lose the number.
  b.stockage.enregistrerCollection(CLE_UTILISATEURS, j);
  enregistrerUtilisateur(b.env, g);
  EXPECT_EQ(texteDe(b.stockage.lireCollection(CLE_UTILISATEURS)[0], "telephone"), "+227 90 00 00 00");
}

TEST(Utilisateurs, SuspensionEtReactivation) {
  struct Cas {
    const char* nom;
    std::vector<Utilisateur> avant;
    const char* cible;
    const char* connecte;
    const char* erreur;
    const char* statutApres;
  };
  // The person suspending himself is a seller with an active owner beside him, so the last-owner
  // rule cannot be what stops him. A suspended second owner does not count towards that rule,
  // while an active one does, even without a PIN.
  const std::vector<Cas> cas = {
      {"soi-même", {personne("p", "Propriétaire", "Actif", "1"), personne("v", "Vendeur")}, "v", "v",
       "Vous ne pouvez pas suspendre votre propre compte.", "Actif"},
      {"dernier propriétaire", {personne("p", "Propriétaire"), personne("q", "Propriétaire", "Suspendu")}, "p", "",
       "Il faut toujours au moins un propriétaire actif.", "Actif"},
      {"un propriétaire parmi deux", {personne("p", "Propriétaire"), personne("q", "Propriétaire")}, "p", "q", "",
       "Suspendu"},
      {"un vendeur", {personne("p", "Propriétaire"), personne("v", "Vendeur")}, "v", "p", "", "Suspendu"},
      {"réactivation", {personne("p", "Propriétaire"), personne("v", "Vendeur", "Suspendu")}, "v", "p", "", "Actif"},
      {"inconnu", {personne("p", "Propriétaire")}, "x", "", "Cet utilisateur n'existe plus.", ""},
  };
  for (const auto& c : cas) {
    essai::Banc b;
    poser(b, c.avant);
    std::string erreur;
    try {
      basculerStatut(b.env, {c.cible, c.connecte});
    } catch (const ErreurMetier& e) {
      erreur = e.what();
    }
    EXPECT_EQ(erreur, c.erreur) << c.nom;
    // For the unknown id no user matches, so no status is compared; that case rests on its message
    // alone.
    for (const auto& u : lireUtilisateurs(b.stockage))
      if (u.id == c.cible) {
        EXPECT_EQ(u.statut, c.statutApres) << c.nom;
      }
  }
}

TEST(Utilisateurs, SuspendreLeSeulProprietaireAvecPinCoupeLaConnexion) {
  essai::Banc b;
  poser(b, {personne("p", "Propriétaire", "Actif", "2222"), personne("q", "Propriétaire")});
  EXPECT_TRUE(connexionActivee(b.env));
  // Allowed because "q" is still an active owner, and the last-owner rule does not ask for a PIN.
  // But "q" has none, so no active owner with a PIN remains and PIN login goes off.
  basculerStatut(b.env, {"p", ""});
  EXPECT_FALSE(connexionActivee(b.env));
}

TEST(Utilisateurs, LectureIndulgenteEtMinuscules) {
  essai::Banc b;
  // Three entries give two users: the bare string is skipped, the number given as a name reads as
  // empty, and the object without an id is kept.
  b.stockage.ecrireTexte(CLE_UTILISATEURS, "[{\"id\":\"a\",\"nom\":1},\"x\",{\"nom\":\"sans id\"}]");
  auto l = lireUtilisateurs(b.stockage);
  ASSERT_EQ(l.size(), 2u);  // every object, with or without an id
  EXPECT_EQ(l[0].nom, "");
  EXPECT_EQ(l[1].nom, "sans id");
  b.stockage.ecrireTexte(CLE_UTILISATEURS, "pas du json");
  EXPECT_TRUE(lireUtilisateurs(b.stockage).empty());
  EXPECT_FALSE(connexionActivee(b.env));
  // Ÿ is the telling letter: É and é are 32 code points apart, but ÿ comes 121 before Ÿ, so adding
  // a fixed offset would get it wrong.
  EXPECT_EQ(minuscules("ÉLODIE Çà ÎLE Ÿ"), "élodie çà île ÿ");
}

}  // namespace kobel

namespace kobel {

// A hand-edited owner without an id stays through the save of another user.
TEST(Utilisateurs, ProprietaireSansIdGardeALaSauvegarde) {
  essai::Banc b;
  b.stockage.ecrireTexte(CLE_UTILISATEURS,
                         R"([{"nom":"Diallo","prenom":"Awa","identifiant":"awa","role":"Propriétaire","statut":"Actif"}])");
  SaisieUtilisateur f;
  f.nom = "Sow";
  f.prenom = "Issa";
  f.identifiant = "issa";
  enregistrerUtilisateur(b.env, f);
  auto liste = lireUtilisateurs(b.stockage);
  ASSERT_EQ(liste.size(), 2u);
  // The new user goes in front, so the owner who was alone in the list is now second.
  EXPECT_EQ(liste[1].identifiant, "awa");
  EXPECT_TRUE(liste[1].proprietaire());
  // Login names stay unique against him too.
  f.identifiant = " AWA ";
  // Trimmed and lowered, " AWA " is "awa". Neither this form nor the stored owner has an id, so a
  // check that skipped the user himself by comparing ids alone would take the two for one person
  // and let the name through.
  EXPECT_THROW(enregistrerUtilisateur(b.env, f), ErreurMetier);
}

}  // namespace kobel

namespace kobel {

// The users view: every object (an owner without an id counts for the sign-in
// rule), kept until the users change, and private to its store.
TEST(Utilisateurs, VueGardeLesObjetsSansIdEtSuitLesChangements) {
  essai::Banc b;
  b.stockage.ecrireTexte(CLE_UTILISATEURS, R"([{"id":"v","nom":"Ba","role":"Vendeur","statut":"Actif"},)"
                                           R"({"nom":"Diallo","role":"Propriétaire","statut":"Actif"}])");
  auto v1 = vueUtilisateurs(b.env);
  ASSERT_EQ(v1->size(), 2u);
  EXPECT_EQ((*v1)[1].nom, "Diallo");
  // Compares the pointers, not the users: as long as nothing is written, the list must not be read
  // again into a new view.
  EXPECT_EQ(vueUtilisateurs(b.env), v1);  // unchanged: the same view

  SaisieUtilisateur f;
  f.nom = "Sow";
  f.prenom = "Issa";
  f.identifiant = "issa";
  enregistrerUtilisateur(b.env, f);
  auto v2 = vueUtilisateurs(b.env);
  ASSERT_EQ(v2->size(), 3u);
  EXPECT_EQ((*v2)[0].nom, "Sow");
  EXPECT_EQ((*v2)[2].nom, "Diallo");
  EXPECT_EQ(v1->size(), 2u);  // a reader holding the old view keeps it

  // A second bench has a store of its own, with no users. A view kept once for the whole program,
  // rather than for each store, would show the three users from above here.
  essai::Banc autre;
  EXPECT_TRUE(vueUtilisateurs(autre.env)->empty());
}

}  // namespace kobel
